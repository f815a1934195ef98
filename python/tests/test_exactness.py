"""The package's floats are the C library's, to the bit."""

import re

import numpy as np
import pytest
import boussa
from conftest import IGRF14_FIXTURE, CHECKOUT, same_bits


def reference_inputs(name):
    """A committed reference set's inputs (alt, lat, lon, time) in its order:
    the text set (hex bit patterns) or the binary one (33-byte rows)."""
    path = IGRF14_FIXTURE / name
    if path.suffix == ".txt":
        rows = [line.split() for line in path.read_text().splitlines()
                if line and not line.startswith("#")]
        bits = np.array([[int(word, 16) for word in row[:4]] for row in rows], dtype=np.uint32)
        return bits.view(np.float32).T
    rows = np.fromfile(path, dtype=np.dtype([("floats", "<f4", 8), ("status", "u1")]))
    return rows["floats"][:, :4].T


def assert_same_as_c(field, c_outputs):
    grid = np.where(c_outputs[3] == -999.0, np.float32(np.nan), c_outputs[3])
    for name, expected in zip(("declination", "inclination", "total_intensity"), c_outputs):
        assert same_bits(getattr(field, name), expected), name
    assert same_bits(field.grid_variation, grid)


@pytest.mark.parametrize("name", ["expected_bits.txt", "expected_bits.bin"])
def test_reference_set_matches_the_c_library(c_library, name):
    alt, lat, lon, time = reference_inputs(name)
    assert lat.size >= 300
    c_library.load(IGRF14_FIXTURE)
    expected = c_library.evaluate(lat, lon, alt, time)
    # The set holds heights and times outside the model's range on purpose.
    with pytest.warns(UserWarning):
        field = boussa.Model(IGRF14_FIXTURE / "wmm.dat").field(lat, lon, alt, time,
                                                               guards=False)
    assert_same_as_c(field, expected)


def test_bundled_model_matches_the_c_library_at_random_points(c_library):
    rng = np.random.default_rng(20261222)
    count = 20000
    lat = rng.uniform(-90, 90, count).astype(np.float32)
    lat[:4] = [90, -90, 55, -55]
    lon = rng.uniform(-360, 360, count).astype(np.float32)
    alt = rng.uniform(-1, 850, count).astype(np.float32)
    time = rng.uniform(2025, 2030, count).astype(np.float32)
    # Runs of equal inputs, so the library's caches are hit as well as missed.
    lat[100:200] = lat[100]
    time[300:400] = time[300]
    c_library.load(CHECKOUT / "data")
    expected = c_library.evaluate(lat, lon, alt, time)
    assert_same_as_c(boussa.Model().field(lat, lon, alt, time), expected)


def test_inputs_are_rounded_to_float32_as_the_library_takes_them():
    model = boussa.Model()
    lat = np.array([45.123456789012345])
    exact = model.field(lat, 10.0, 0.0, 2026.0)
    rounded = model.field(lat.astype(np.float32), 10.0, 0.0, 2026.0)
    assert same_bits(exact.declination, rounded.declination)


def test_components_follow_from_the_library_floats():
    f = boussa.Model().field([10.0, 70.0], [20.0, -150.0], 0.0, 2026.0)
    assert f.horizontal.dtype == np.float64
    np.testing.assert_allclose(np.hypot(f.north, f.east), f.horizontal, rtol=1e-12)
    np.testing.assert_allclose(np.hypot(f.horizontal, f.down), f.total_intensity, rtol=1e-6)
    np.testing.assert_allclose(np.degrees(np.arctan2(f.east, f.north)), f.declination,
                               atol=1e-5)


def test_results_do_not_depend_on_the_order_of_points():
    rng = np.random.default_rng(7)
    lat = rng.uniform(-89, 89, 500)
    lon = rng.uniform(-180, 180, 500)
    model = boussa.Model()
    forward = model.field(lat, lon, 0.0, 2027.0)
    backward = model.field(lat[::-1], lon[::-1], 0.0, 2027.0)
    assert same_bits(backward.total_intensity[::-1], forward.total_intensity)
    assert same_bits(backward.declination[::-1], forward.declination)


def test_the_docstring_states_the_measured_accuracy():
    """The package's accuracy figures are the README's measured table: the
    worst up to 89.5 degrees of latitude, within half a degree of the poles,
    and for declination within 60 degrees of the equator."""
    rows = {}
    for line in (CHECKOUT / "README.md").read_text(encoding="utf-8").splitlines():
        match = re.match(r"\| ([\d.]+) to ([\d.]+) +\|((?: [^|]+ \|){5})$", line)
        if match:
            rows[float(match[1])] = [float(cell) for cell in match[3].split("|")[:-1]]
    assert sorted(rows) == [0, 60, 80, 89, 89.5]
    f_max, i_max, d_max = 0, 2, 3  # the columns F max, F RMS, I max, D max, D RMS
    away = [row for start, row in rows.items() if start < 89.5]
    stated = {max(row[f_max] for row in away), max(row[i_max] for row in away),
              max(row[d_max] for row in away), rows[0][d_max],
              rows[89.5][f_max], rows[89.5][i_max], rows[89.5][d_max]}
    written = {float(number) for number in
               re.findall(r"(?<![\w.])\d+(?:\.\d+)?(?:e-?\d+)?", boussa.__doc__)}
    assert stated <= written, stated - written
