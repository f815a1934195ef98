"""SHC models read directly: each time evaluated with the epoch interval that
holds it, as the tool chooses it."""

import subprocess

import numpy as np
import pytest

import boussa
from conftest import same_bits

pytestmark = pytest.mark.filterwarnings("ignore:time .* is outside the model's span")


@pytest.fixture(scope="module")
def igrf14(shared_data):
    return shared_data / "IGRF14.shc"


def converted(tool, shc, epoch, directory):
    """The tool's coefficient file for the interval that starts at epoch."""
    out = directory / str(epoch) / "wmm.dat"
    out.parent.mkdir()
    subprocess.run([tool, "convert-shc", str(shc), "--epoch", str(epoch), "-o", str(out)],
                   check=True, capture_output=True)
    return out


def test_each_time_uses_the_interval_that_holds_it(igrf14, boussa_tool, c_library, tmp_path):
    model = boussa.Model(igrf14)
    assert model.span == (1900.0, 2030.0)
    rng = np.random.default_rng(5)
    # Times in intervals mixed at random, and the edges of intervals: an epoch
    # belongs to the interval it starts, the last epoch to the last interval.
    starts = np.array([1900.0, 1945.0, 2015.0, 2020.0, 2025.0])
    times = rng.choice(starts, 3000) + rng.uniform(0, 5, 3000)
    times[:5] = starts
    times[5] = 2030.0
    lat = rng.uniform(-90, 90, times.size)
    lon = rng.uniform(-180, 180, times.size)
    alt = rng.uniform(0, 400, times.size)
    field = model.field(lat, lon, alt, times)
    for start in starts:
        chosen = (times >= start) & (times < start + 5) | ((start == 2025.0) & (times == 2030.0))
        c_library.load(converted(boussa_tool, igrf14, start, tmp_path).parent)
        expected = c_library.evaluate(*(array[chosen].astype(np.float32)
                                        for array in (lat, lon, alt, times)))
        assert same_bits(field.total_intensity[chosen], expected[2]), start
        assert same_bits(field.declination[chosen], expected[0]), start


def test_times_outside_the_epochs_use_the_nearest_interval(igrf14, boussa_tool, c_library,
                                                          tmp_path):
    times = [1899.0, 1900.0, 2030.0, 2031.0]
    field = boussa.Model(igrf14).field(50.0, 10.0, 0.0, times)
    assert field.out_of_span.tolist() == [True, False, False, True]
    for index, start in ((0, 1900.0), (3, 2025.0)):
        c_library.load(converted(boussa_tool, igrf14, start, tmp_path).parent)
        point = (np.array([value], dtype=np.float32) for value in (50.0, 10.0, 0.0, times[index]))
        assert same_bits(field.total_intensity[index], c_library.evaluate(*point)[2][0])


def test_the_bundled_model_is_the_last_interval_of_igrf14(igrf14):
    lat = np.linspace(-90, 90, 181)
    times = np.linspace(2025, 2030, 181)
    from_shc = boussa.Model(igrf14).field(lat, 30.0, 0.0, times)
    bundled = boussa.Model().field(lat, 30.0, 0.0, times)
    assert same_bits(from_shc.total_intensity, bundled.total_intensity)
    assert same_bits(from_shc.inclination, bundled.inclination)


@pytest.mark.parametrize("name", ["igrf.dat", "a name with spaces.shc", "x" * 200 + ".shc"])
def test_an_shc_model_is_told_by_its_content_whatever_its_name(igrf14, tmp_path, name):
    renamed = tmp_path / name
    renamed.write_bytes(igrf14.read_bytes())
    model = boussa.Model(renamed)
    assert model.span == (1900.0, 2030.0) and " " not in model.name


def test_a_malformed_shc_model_names_its_line(igrf14, tmp_path):
    lines = igrf14.read_text().splitlines()
    data = next(i for i, line in enumerate(lines) if line.split()[:2] == ["1", "0"])
    lines[data] = "1 0 oops"
    broken = tmp_path / "broken.shc"
    broken.write_text("\n".join(lines) + "\n")
    with pytest.raises(boussa.ModelError, match=f"{broken}:{data + 1}: "):
        boussa.Model(broken)


def test_an_shc_model_of_one_epoch_is_refused_in_the_tool_s_words(tmp_path):
    one_epoch = tmp_path / "one.shc"
    one_epoch.write_text("1 1 1\n2020\n1 0 1\n1 1 3\n1 -1 5\n")
    with pytest.raises(boussa.ModelError,
                       match=f"{one_epoch}: the model has one epoch; a time-dependent model "
                             "needs two or more"):
        boussa.Model(one_epoch)
