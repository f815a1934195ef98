"""Geocentric places (geocentric=True, radius_km=) and the geocentric frame
(frame="geocentric"): the tool's numbers, its refusals, threads and Dask."""

import csv
import io
import subprocess

import dask.array as da
import numpy as np
import pytest
import xarray as xr

import boussa
from conftest import CHECKOUT, TOOL_COLUMNS, same_outputs, same_values

pytestmark = pytest.mark.filterwarnings("ignore:IGRF14.shc has terms to degree 13")

BUNDLED_SHC = CHECKOUT / "data" / "IGRF14.shc"

# The outputs the tool writes with --frame geocentric --rates, by the
# package's names: the library's four, H, the three components and the rates.
_GEOCENTRIC_COLUMNS = {
    **{name: TOOL_COLUMNS[name] for name in
       ("declination", "inclination", "total_intensity", "grid_variation", "horizontal",
        "declination_per_year", "inclination_per_year", "total_intensity_per_year",
        "horizontal_per_year")},
    "b_r": "b_r", "b_theta": "b_theta", "b_phi": "b_phi",
    "b_r_per_year": "b_r_per_year", "b_theta_per_year": "b_theta_per_year",
    "b_phi_per_year": "b_phi_per_year",
}


def _geocentric_points(count, seed=3):
    """Geocentric places from below the surface to beyond a satellite's
    height, the poles and the equator among them, at times in the model's
    span."""
    rng = np.random.default_rng(seed)
    lat = rng.uniform(-90, 90, count)
    lat[:3] = [90.0, -90.0, 0.0]
    radius = rng.uniform(6300, 12000, count)
    return lat, rng.uniform(-180, 180, count), radius, rng.uniform(1900, 2030, count)


def _tool_geocentric(tool, engine, points, frame="geocentric"):
    """The tool's batch --rates --frame on lat_gc, lon, r_km, year rows: each
    column as the numbers it wrote, NaN where it left one empty."""
    rows = io.StringIO()
    writer = csv.writer(rows, lineterminator="\n")
    writer.writerow(["lat_gc", "lon", "r_km", "year"])
    writer.writerows(zip(*(map(repr, map(float, values)) for values in points)))
    done = subprocess.run([tool, "batch", "--rates", "--frame", frame, "--engine", engine,
                           "--model", str(BUNDLED_SHC), "-"],
                          input=rows.getvalue(), capture_output=True, text=True, check=True)
    table = list(csv.DictReader(io.StringIO(done.stdout)))
    columns = set(_GEOCENTRIC_COLUMNS.values()) | set(TOOL_COLUMNS.values())
    return {column: np.array([float(row[column]) if row[column] else np.nan for row in table])
            for column in table[0] if column in columns}


@pytest.mark.parametrize("engine", ["float", "double"])
def test_geocentric_places_and_frame_give_the_tools_bits(boussa_tool, engine):
    lat, lon, radius, years = _geocentric_points(400)
    model = boussa.Model(BUNDLED_SHC, engine=engine)
    with pytest.warns(UserWarning):  # heights outside -1 to 850 km
        field = model.field(lat, lon, time=years, rates=True, geocentric=True, radius_km=radius,
                            frame="geocentric")
    assert isinstance(field, boussa.GeocentricFieldWithRates)
    expected = _tool_geocentric(boussa_tool, engine, (lat, lon, radius, years))
    for name, column in _GEOCENTRIC_COLUMNS.items():
        value = getattr(field, name)
        assert value.dtype == (np.float32 if name in boussa.Field._fields[:4] else np.float64)
        assert same_values(value, expected[column].astype(value.dtype)), name
    # X, Y, Z of a geocentric place are the tool's geodetic frame there.
    geodetic = _tool_geocentric(boussa_tool, engine, (lat, lon, radius, years), "geodetic")
    for name in ("north", "east", "down", "north_per_year", "east_per_year", "down_per_year"):
        assert same_values(getattr(field, name), geodetic[TOOL_COLUMNS[name]]), name


def test_the_geocentric_frame_is_the_geodetic_one_turned():
    # At the poles the ellipsoid normal is the radius: B_r = -Z, B_theta =
    # -X exactly; at the equator too, within the rounding of the tilt's
    # cosine; B_phi = Y everywhere, and elsewhere |B| is kept.
    model = boussa.Model()
    lat = np.array([90.0, -90.0, 0.0, 45.0, -30.0])
    field = model.field(lat, 20.0, 400.0, 2026.5, frame="geocentric")
    assert isinstance(field, boussa.GeocentricField)
    assert same_values(field.b_r[:2], -field.down[:2])
    assert same_values(field.b_theta[:2], -field.north[:2])
    assert np.allclose([field.b_r[2], field.b_theta[2]], [-field.down[2], -field.north[2]],
                       rtol=1e-15, atol=0)
    assert same_values(field.b_phi, field.east)
    length = np.sqrt(field.b_r ** 2 + field.b_theta ** 2 + field.b_phi ** 2)
    assert np.allclose(length, np.sqrt(field.north ** 2 + field.east ** 2 + field.down ** 2),
                       rtol=1e-14, atol=0)
    # The default call is unchanged: a plain Field of nine.
    plain = model.field(lat, 20.0, 400.0, 2026.5)
    assert type(plain) is boussa.Field and list(plain.outputs()) == list(boussa.Field._fields)
    assert same_outputs(plain, boussa.Field(*field))


@pytest.mark.parametrize("arguments, error, words", [
    ({"alt_km": 400.0, "geocentric": True, "radius_km": 6771.0}, TypeError,
     "alt_km: not taken with geocentric=True"),
    ({"geocentric": True}, TypeError, "radius_km: geocentric=True needs radius_km"),
    ({"radius_km": 6771.0}, TypeError, "radius_km: taken only with geocentric=True"),
    ({"frame": "enu"}, ValueError, "frame: 'enu' is not 'geodetic' or 'geocentric'"),
    ({"geocentric": 1, "radius_km": 6771.0}, TypeError, "geocentric: 1 is not True or False"),
    ({"geocentric": True, "radius_km": [6771.0, 0.0]}, ValueError,
     r"radius_km\[1\]: '0' is not above 0 km from the Earth's centre"),
    ({"geocentric": True, "radius_km": [6771.0, 6771.0, 20.0]}, ValueError,
     r"radius_km\[2\]: '20' is too near the Earth's centre"),
    ({"geocentric": True, "radius_km": [6771.0, 6000.0]}, ValueError,
     r"radius_km\[1\]: '6000' \(a height of -3\d\d\.\d{3} km\) is below -100 km"),
])
def test_refusals_name_the_argument(arguments, error, words):
    with pytest.raises(error, match=words):
        boussa.Model().field(10.0, 20.0, time=2026.5, **arguments)


def test_nan_elements_give_nan_outputs():
    field = boussa.Model().field([np.nan, 10.0, 10.0], 0.0, time=[2026.5, 2026.5, np.nan],
                                 geocentric=True, radius_km=[6771.0, np.nan, 6771.0],
                                 frame="geocentric", rates=True)
    assert np.isnan(field.b_r).all() and np.isnan(field.b_theta_per_year).all()
    assert np.isnan(field.north).all()


def test_threads_give_the_same_bits():
    lat, lon, radius, years = _geocentric_points(30_000, seed=11)
    model = boussa.Model()
    with pytest.warns(UserWarning):
        one, several = (model.field(lat, lon, time=years, rates=True, geocentric=True,
                                    radius_km=radius, frame="geocentric", threads=threads)
                        for threads in (1, 5))
    assert same_outputs(one, several)


def test_dask_and_xarray_give_the_numpy_bits_with_attributes():
    lat, lon, radius, years = _geocentric_points(1_000, seed=5)
    model = boussa.Model(engine="double")
    with pytest.warns(UserWarning):
        eager = model.field(lat, lon, time=years, rates=True, geocentric=True, radius_km=radius,
                            frame="geocentric")
        lazy = model.field(da.from_array(lat, chunks=300), lon, time=years, rates=True,
                           geocentric=True, radius_km=radius, frame="geocentric")
        assert isinstance(lazy.b_r, da.Array)
        assert same_outputs(eager, lazy)
        dataset = lazy.to_xarray()
        frame = lazy.to_dataframe()
    assert dataset.b_theta.attrs["units"] == "nT"
    assert "southward" in dataset.b_theta.attrs["description"]
    assert dataset.b_r_per_year.attrs["units"] == "nT/year"
    assert dataset.lat.attrs["long_name"] == "geocentric latitude"
    assert dataset.radius_km.attrs["units"] == "km"
    assert list(frame.columns[:4]) == ["lat", "lon", "radius_km", "time"]
    assert same_values(frame.b_phi.to_numpy(), eager.b_phi)
    points = xr.DataArray(lat, dims="track")
    with pytest.warns(UserWarning):
        arrays = model.field(points, 0.0, time=2026.5, geocentric=True,
                             radius_km=xr.DataArray(radius, dims="track"), frame="geocentric")
    assert arrays.b_r.dims == ("track",) and arrays.b_r.attrs["long_name"] == "radial component B_r"
