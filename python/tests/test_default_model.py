"""The default model: the bundled IGRF-14 from 1900 to 2030, read as the SHC
model it is, and from 2025 on the bits of the library's bundled file."""

import subprocess
import warnings
from pathlib import Path

import numpy as np
import pytest

import boussa
from conftest import CHECKOUT, same_bits

BUNDLED_SHC = CHECKOUT / "data" / "IGRF14.shc"
FIELDS = ("declination", "inclination", "total_intensity", "grid_variation", "horizontal",
          "north", "east", "down", "out_of_span")


def assert_same_fields(a, b):
    for name in FIELDS:
        first, second = np.asarray(getattr(a, name)), np.asarray(getattr(b, name))
        assert first.dtype == second.dtype, name
        assert first.tobytes() == second.tobytes(), name


def test_the_package_carries_igrf14_and_takes_it_by_default():
    model = boussa.Model()
    assert Path(model.path) == Path(boussa.__file__).parent / "IGRF14.shc"
    assert Path(model.path).read_bytes() == BUNDLED_SHC.read_bytes()
    assert (model.name, model.span, model.epoch) == ("IGRF14", (1900.0, 2030.0), np.float32(1900))


def test_1980_takes_its_own_interval_without_a_warning(c_library, boussa_tool, tmp_path):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        field = boussa.Model().field(45, -75, 0, 1980.5)
    assert not field.out_of_span
    assert_same_fields(field, boussa.Model(BUNDLED_SHC).field(45, -75, 0, 1980.5))
    # The library with the interval from 1980 as the tool converts it.
    out = tmp_path / "wmm.dat"
    subprocess.run([boussa_tool, "convert-shc", str(BUNDLED_SHC), "--epoch", "1980", "-o",
                    str(out)], check=True, capture_output=True)
    c_library.load(tmp_path)
    point = [np.array([value], dtype=np.float32) for value in (45, -75, 0, 1980.5)]
    expected = c_library.evaluate(*point)
    assert same_bits(field.declination, expected[0][0])
    assert same_bits(field.total_intensity, expected[2][0])


@pytest.mark.parametrize("time, refused", [(1899.5, False), (2030.5, False),
                                           (1849.9, True), (2080.1, True)])
def test_outside_1900_to_2030_the_span_warns_and_the_guards_refuse(time, refused):
    if refused:
        with pytest.raises(ValueError, match="more than 50 years outside the model's span"):
            boussa.Model().field(45, -75, 0, time)
        return
    with pytest.warns(UserWarning, match="outside the model's span 1900.0 to 2030.0"):
        field = boussa.Model().field(45, -75, 0, time)
    assert field.out_of_span


def test_2025_to_2030_gives_the_bits_of_the_library_s_bundled_file():
    rng = np.random.default_rng(2025)
    count = 5000
    lat = rng.uniform(-90, 90, count)
    lat[:4] = [90, -90, 55, -55]
    lon = rng.uniform(-360, 360, count)
    alt = rng.uniform(-1, 850, count)
    time = rng.uniform(2025, 2030, count)
    time[:3] = [2025.0, 2030.0, 2029.999999]
    library_file = boussa.Model(CHECKOUT / "data" / "wmm.dat")
    assert_same_fields(boussa.Model().field(lat, lon, alt, time),
                       library_file.field(lat, lon, alt, time))
