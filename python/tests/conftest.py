"""Shared fixtures: the checkout's files and the C library, one call at a time.

The tests import the installed package (tools/test-python.sh installs it into a
virtual environment). BOUSSA_LIBRARY names the C library (libboussa.so.1) the
results are compared with and BOUSSA_TOOL the command-line tool; tests that
need them, or ../shared, skip where they are absent, except in CI (CI=true),
where their absence is a failure.
"""

import csv
import ctypes
import io
import os
import subprocess
import threading
from pathlib import Path

import dask
import numpy as np
import pytest

CHECKOUT = Path(__file__).resolve().parents[2]
IGRF14_FIXTURE = CHECKOUT / "tests" / "fixtures" / "igrf14"
SHARED_DATA = Path(os.environ.get("BOUSSA_SHARED_DIR", CHECKOUT.parent / "shared")) / "data"


def _missing(what):
    if os.environ.get("CI") == "true":
        pytest.fail(f"{what} is missing (required in CI)")
    pytest.skip(f"{what} is missing")


class CLibrary:
    """The shared library through ctypes: load a directory's wmm.dat and
    evaluate points one call at a time, as any C program would."""

    def __init__(self, path):
        self._library = ctypes.CDLL(path)
        floats = ctypes.POINTER(ctypes.c_float)
        self._library.BoussaInit.argtypes = [floats]
        self._library.Boussa.argtypes = [ctypes.c_float] * 4 + [floats] * 4

    def load(self, directory):
        previous = os.environ.get("BOUSSA_DATA")
        os.environ["BOUSSA_DATA"] = os.fspath(directory)
        try:
            epoch = ctypes.c_float()
            assert self._library.BoussaInit(ctypes.byref(epoch)) == 0, directory
        finally:
            if previous is None:
                del os.environ["BOUSSA_DATA"]
            else:
                os.environ["BOUSSA_DATA"] = previous

    def evaluate(self, lat, lon, alt_km, year):
        """float32 arrays (declination, inclination, total, grid variation)
        for equal-length float32 arrays of inputs, in their order."""
        outputs = np.empty((4, len(lat)), dtype=np.float32)
        values = [ctypes.c_float() for _ in range(4)]
        pointers = [ctypes.byref(value) for value in values]
        for i in range(len(lat)):
            self._library.Boussa(alt_km[i], lat[i], lon[i], year[i], *pointers)
            outputs[:, i] = [value.value for value in values]
        return outputs


@pytest.fixture(scope="session")
def c_library():
    path = os.environ.get("BOUSSA_LIBRARY")
    if not path or not Path(path).is_file():
        _missing("the C library (BOUSSA_LIBRARY)")
    return CLibrary(path)


@pytest.fixture(scope="session")
def boussa_tool():
    """The command-line tool (BOUSSA_TOOL), for converting SHC models and for
    its results at the same points."""
    path = os.environ.get("BOUSSA_TOOL")
    if not path or not Path(path).is_file():
        _missing("the boussa tool (BOUSSA_TOOL)")
    return path


@pytest.fixture(scope="session")
def shared_data():
    if not SHARED_DATA.is_dir():
        _missing(f"the shared data {SHARED_DATA}")
    return SHARED_DATA


def same_bits(a, b):
    """Whether two float32 arrays hold the same bit patterns."""
    a = np.asarray(a, dtype=np.float32)
    b = np.asarray(b, dtype=np.float32)
    return a.shape == b.shape and np.array_equal(a.view(np.uint32), b.view(np.uint32))


# The tool's columns for each output, in its order.
TOOL_COLUMNS = {
    "declination": "declination_deg", "inclination": "inclination_deg",
    "total_intensity": "total_intensity_nt", "grid_variation": "grid_variation_deg",
    "horizontal": "horizontal_intensity_nt", "north": "north_nt", "east": "east_nt",
    "down": "down_nt",
    "declination_per_year": "declination_deg_per_year",
    "inclination_per_year": "inclination_deg_per_year",
    "total_intensity_per_year": "total_intensity_nt_per_year",
    "horizontal_per_year": "horizontal_intensity_nt_per_year",
    "north_per_year": "north_nt_per_year", "east_per_year": "east_nt_per_year",
    "down_per_year": "down_nt_per_year",
}


def random_points(model, count, seed=7):
    """Places over the globe, the poles among them, at heights the model is
    made for, at times over its span and a little beyond, the epochs (every
    five years from the first) among them and times just before them, where
    t + 1 lies in the next interval or past the span."""
    first, last = model.span
    rng = np.random.default_rng(seed)
    lat = rng.uniform(-90, 90, count)
    lat[:4] = [90.0, -90.0, 89.999, -89.999]
    years = rng.uniform(first - 2, last + 2, count)
    epochs = np.arange(first, last + 1, 5.0)[:max(0, count - 4) // 2]
    years[4:4 + len(epochs)] = epochs
    years[4 + len(epochs):4 + 2 * len(epochs)] = epochs - 1e-4
    return lat, rng.uniform(-180, 180, count), rng.uniform(-1, 850, count), years


def tool_outputs(tool, model_path, points, options=()):
    """The tool's batch --rates at the points, with further options: each of
    its columns as the numbers it wrote (shortest round-trip text, so the
    same bits), NaN where it left one empty."""
    rows = io.StringIO()
    writer = csv.writer(rows, lineterminator="\n")
    writer.writerow(["lat", "lon", "alt_km", "year"])
    writer.writerows(zip(*(map(repr, map(float, values)) for values in points)))
    done = subprocess.run([tool, "batch", "--rates", "--model", str(model_path), *options, "-"],
                          input=rows.getvalue(), capture_output=True, text=True, check=True)
    table = list(csv.DictReader(io.StringIO(done.stdout)))
    return {column: np.array([float(row[column]) if row[column] else np.nan for row in table])
            for column in TOOL_COLUMNS.values()}


def same_values(a, b):
    """Whether two arrays hold the same bytes, of whatever type, and shape."""
    return np.shape(a) == np.shape(b) and np.asarray(a).tobytes() == np.asarray(b).tobytes()


def same_outputs(a, b):
    """Whether two results hold the same outputs, by name, with the same bits
    (Dask values computed, DataArrays by their values)."""
    if list(a.outputs()) != list(b.outputs()):
        return False
    a, b = (dask.compute(*(getattr(value, "data", value) for value in field.outputs().values()))
            for field in (a, b))
    return all(np.asarray(x).dtype == np.asarray(y).dtype and same_values(x, y)
               for x, y in zip(a, b))


def at_once(count, run):
    """[run(0), ..., run(count - 1)], each called in a thread of its own, all
    started together."""
    results = [None] * count
    start = threading.Barrier(count)

    def call(k):
        start.wait()
        results[k] = run(k)

    threads = [threading.Thread(target=call, args=(k,)) for k in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results
