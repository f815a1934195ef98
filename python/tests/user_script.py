"""A user's script that uses numpy alone: tools/test-python.sh checks it with
mypy --strict against the installed package's type hints, and runs it with
the package installed from its wheel.

    python3 user_script.py      prints a line about the field at a few places
"""

import datetime as dt
import pickle

import numpy as np
import numpy.typing as npt

import boussa


def declination_grid(model: boussa.Model, when: dt.datetime) -> npt.NDArray[np.float32]:
    """Declination on a 10-degree grid, degrees east of true north."""
    lat = np.linspace(-80.0, 80.0, 17)[:, np.newaxis]
    lon = np.arange(-180.0, 180.0, 10.0)[np.newaxis, :]
    field: boussa.Field = model.field(lat, lon, 0.0, when, threads=2)
    return field.declination


def main() -> None:
    model = boussa.Model(strict=True)
    grid = declination_grid(model, dt.datetime(2026, 7, 1, tzinfo=dt.timezone.utc))
    first, last = model.span
    years: npt.NDArray[np.float64] = boussa.decimal_years(np.datetime64("2026-07-01T12:00"))
    copy = pickle.loads(pickle.dumps(model))
    assert isinstance(copy, boussa.Model)
    track = copy.field([45.4, 45.5], [-75.7, -75.6], [0.1, 0.2], years, guards=False)
    north: npt.NDArray[np.float64] = track.north
    extrapolated: npt.NDArray[np.bool_] = track.out_of_span
    changing: boussa.FieldWithRates = copy.field(45.4, -75.7, 0.0, years, rates=True)
    declination_change: npt.NDArray[np.float64] = changing.declination_per_year
    satellite: boussa.GeocentricFieldWithRates = copy.field(
        30.0, 10.0, time=years, geocentric=True, radius_km=6771.2, frame="geocentric",
        rates=True)
    radial: npt.NDArray[np.float64] = satellite.b_r
    poles: boussa.Poles = boussa.Model(engine="double").poles(years)
    dip_lat: npt.NDArray[np.float64] = poles.north_dip_lat
    try:
        boussa.Model("/nonexistent/model.dat")
    except boussa.ModelError as error:
        missing = str(error)
    print(f"boussa {boussa.__version__}, {model.name} {first:g} to {last:g}: "
          f"declination {float(grid.min()):.1f} to {float(grid.max()):.1f} degrees, "
          f"X at Ottawa {float(north[0]):.0f} nT, D changing by "
          f"{float(declination_change) * 60:.1f}'/year, north dip pole at "
          f"{float(dip_lat):.2f} N, B_r at 400 km {float(radial):.0f} nT, "
          f"extrapolated {bool(extrapolated.any())}; "
          f"{missing}")


if __name__ == "__main__":
    main()
