"""Model.poles: the tool's `boussa poles` numbers; the dip poles where the
horizontal field vanishes, the geomagnetic poles in closed form from the
model's dipole; shapes, errors and warnings as Model.field has them."""

import csv
import io
import math
import re
import subprocess
import warnings

import numpy as np
import pytest

import boussa
from conftest import CHECKOUT

BUNDLED_SHC = CHECKOUT / "data" / "IGRF14.shc"
COLUMNS = boussa.Poles._fields

pytestmark = pytest.mark.filterwarnings("ignore:IGRF14.shc has terms to degree 13")


def tool_poles(tool, *options):
    done = subprocess.run([tool, "poles", "--model", str(BUNDLED_SHC), *options],
                          capture_output=True, text=True, check=True)
    return list(csv.DictReader(io.StringIO(done.stdout)))


@pytest.mark.parametrize("engine", ["float", "double"])
@pytest.mark.parametrize("options, years, alt_km", [
    (["--from", "1900", "--to", "2030", "--step", "10"], np.arange(1900.0, 2031.0, 10.0), 0.0),
    (["--year", "2026.5", "--alt-km", "350"], 2026.5, 350.0),
])
def test_the_poles_are_the_tool_s(boussa_tool, engine, options, years, alt_km):
    rows = tool_poles(boussa_tool, "--engine", engine, *options)
    poles = boussa.Model(engine=engine).poles(years, alt_km)
    assert len(rows) == np.size(years)
    for name in COLUMNS:
        ours = [f"{value:.4f}" for value in np.atleast_1d(getattr(poles, name))]
        assert ours == [row[name] for row in rows], name


def shc_dipole(epoch):
    """g(1,0), g(1,1), h(1,1) of the bundled SHC model at one of its epochs,
    read from the file."""
    lines = [line.split() for line in BUNDLED_SHC.read_text().splitlines()
             if line.strip() and not line.startswith("#")]
    epochs = [float(value) for value in lines[1]]
    column = 2 + epochs.index(epoch)
    terms = {(int(line[0]), int(line[1])): float(line[column]) for line in lines[2:]}
    return terms[1, 0], terms[1, 1], terms[1, -1]


@pytest.mark.parametrize("epoch", [1900.0, 1965.0, 2000.0, 2025.0])
def test_the_geomagnetic_poles_are_the_dipole_axis(epoch):
    g10, g11, h11 = shc_dipole(epoch)
    b0 = math.sqrt(g10 * g10 + g11 * g11 + h11 * h11)
    north_lat = 90.0 - math.degrees(math.acos(-g10 / b0))
    north_lon = math.degrees(math.atan2(-h11, -g11))
    for engine in ("float", "double"):
        poles = boussa.Model(engine=engine).poles(epoch)
        assert abs(poles.north_geomagnetic_lat - north_lat) < 1e-9
        assert abs(poles.north_geomagnetic_lon - north_lon) < 1e-9
        assert abs(poles.south_geomagnetic_lat + north_lat) < 1e-9
        south_lon = poles.south_geomagnetic_lon - 180.0
        assert abs(south_lon - north_lon) < 1e-9 or abs(south_lon + 360.0 - north_lon) < 1e-9


@pytest.mark.parametrize("engine, inside_nt", [("float", 0.1), ("double", 1e-3)])
def test_the_dip_poles_are_where_the_horizontal_field_vanishes(engine, inside_nt):
    model = boussa.Model(engine=engine)
    for year, alt_km in ((1955.0, 0.0), (2026.5, 0.0), (2026.5, 400.0)):
        poles = model.poles(year, alt_km)
        for lat, lon in ((poles.north_dip_lat, poles.north_dip_lon),
                         (poles.south_dip_lat, poles.south_dip_lon)):
            at = model.field(lat, lon, alt_km, year)
            assert at.horizontal < inside_nt and abs(at.inclination) > 89.99
            # A kilometre away, along the meridian and along the parallel, H is
            # some nT: the pole is a point, not a flat minimum.
            step = 1.0 / 111.0
            around = model.field(lat + np.array([step, -step, 0, 0]),
                                 lon + np.array([0, 0, 1, -1]) * step / math.cos(math.radians(lat)),
                                 alt_km, year)
            assert np.all(around.horizontal > 1.0)
    # The double engine sums degree 13: its north pole lies some km from the float engine's.
    double, single = (boussa.Model(engine=e).poles(2026.5) for e in ("double", "float"))
    assert 0.01 < abs(double.north_dip_lon - single.north_dip_lon) < 2.0


def test_poles_broadcast_and_take_datetimes_as_field_does():
    model = boussa.Model()
    grid = model.poles(np.array([2000.0, 2010.0, 2020.0])[:, None], [[0.0, 100.0]])
    assert all(np.shape(values) == (3, 2) for values in grid)
    one = model.poles(2010.0, 100.0)
    assert all(isinstance(value, np.float64) for value in one)
    assert all(values[1, 1] == value for values, value in zip(grid, one))
    when = model.poles(np.datetime64("2026-07-02T12:00"))
    assert all(a == b for a, b in zip(when, model.poles(2026.5)))
    assert all(np.isnan(value) for value in model.poles(np.nan))


def test_times_and_heights_are_checked_as_field_checks_them():
    model = boussa.Model()
    with pytest.raises(ValueError, match=re.escape(
            "time[1]: '1800' is more than 50 years outside the model's span 1900.0 to 2030.0 "
            "(guards=False evaluates it anyway)")):
        model.poles([2020.0, 1800.0])
    with pytest.raises(ValueError, match="^the shapes do not broadcast together: "
                                         r"time \(2,\), alt_km \(3,\)$"):
        model.poles([2020.0, 2021.0], [0.0, 1.0, 2.0])
    with pytest.raises(TypeError, match="^alt_km: 'high' is not a number$"):
        model.poles(2020.0, "high")
    with pytest.raises(ValueError, match=re.escape(
            "alt_km: a masked array; pass alt_km.filled(np.nan) or the unmasked values")):
        model.poles(2020.0, np.ma.masked_array([0.0, 1e20], mask=[0, 1]))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        model.poles([2031.0, 2032.0])
    assert [str(warning.message) for warning in caught] == [
        "time 2031.0000 is outside the model's span 1900.0 to 2030.0; results are "
        "extrapolated (and 1 more point)"]


@pytest.mark.parametrize("alt_km, message", [
    ([0.0, np.inf], "alt_km[1]: 'inf' is not a number"),
    (-np.inf, "alt_km: '-inf' is not a number"),
    (1e300, "alt_km: '1e+300' is out of range"),
])
def test_a_height_the_tool_refuses_is_refused_before_the_search(alt_km, message):
    # With guards=False too, as `boussa poles --no-guards` refuses it: the
    # search would fail there, naming the time.
    model = boussa.Model()
    for guards in (True, False):
        with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
            model.poles(2026.0, alt_km, guards=guards)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        far = model.poles(2026.0, 1e6, guards=False)  # beyond the guards, but a height
    assert np.isfinite(far.north_dip_lat) and np.isfinite(far.south_dip_lat)
