"""A grid on a Dask cluster of worker processes: the Model goes to them
pickled, the chunks are evaluated there, and the bits are those of the eager
call in one thread."""

import logging
import re
import subprocess
import sys

import dask
import dask.array as da
import distributed
import numpy as np
import pytest

import boussa
from conftest import CHECKOUT

pytestmark = [pytest.mark.filterwarnings("ignore:time .* is outside the model's span"),
              # Debian's distributed 2022.12 with its tornado
              pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")]

SMALL_SHC = CHECKOUT / "frontend" / "tests" / "fixtures" / "small.shc"


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                                  dashboard_address=":0", silence_logs=logging.ERROR) as cluster:
        with distributed.Client(cluster) as client:
            yield client


def same_bits(lazy, eager):
    computed = dask.compute(*lazy)
    return all(np.asarray(x).dtype == y.dtype and np.asarray(x).tobytes() == y.tobytes()
               for x, y in zip(computed, eager))


@pytest.mark.parametrize("path, times", [
    (None, np.array(["2026-01-01", "2026-04-01", "2026-07-01", "2026-10-01"],
                    dtype="datetime64[D]")),
    (SMALL_SHC, np.array([2014.0, 2016.5, 2020.0, 2026.0])),  # every interval, and beyond
])
def test_a_global_grid_at_four_times_on_worker_processes(client, path, times):
    model = boussa.Model(path)
    lat = np.arange(-89.5, 90.0, 1.0)
    lon = np.arange(-180.0, 180.0, 1.0)
    eager = model.field(lat[None, :, None], lon[None, None, :], 0.0, times[:, None, None],
                        threads=1)
    lazy = model.field(da.from_array(lat, chunks=45)[None, :, None],
                       da.from_array(lon, chunks=90)[None, None, :], 0.0,
                       da.from_array(times, chunks=1)[:, None, None])
    assert lazy.declination.npartitions == 64
    assert same_bits(lazy, eager)
    workers = client.run(lambda: __import__("os").getpid())
    assert len(set(workers.values())) == 3


def test_a_refused_point_on_a_worker_is_named_in_the_whole_array(client):
    lat = np.zeros(1000)
    lat[777] = -91.0
    lazy = boussa.Model().field(da.from_array(lat, chunks=100), 0.0, 0.0, 2026.0)
    with pytest.raises(ValueError, match=r"^lat\[777\]: '-91' is not between -90 and 90$"):
        lazy.total_intensity.compute()



def test_the_readme_s_dask_example_runs(tmp_path):
    readme = (CHECKOUT / "README.md").read_text()
    example = next(block for block in re.findall(r"```python\n(.*?)```", readme, re.S)
                   if "LocalCluster" in block)
    (tmp_path / "example.py").write_text(example)
    done = subprocess.run([sys.executable, "-W", "ignore", "example.py"], cwd=tmp_path,
                          capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    assert 40 < float(done.stdout) < 60  # the largest declination within 60 degrees of the equator
