"""The inputs at the edges, in one table: each case is refused in the tool's
words, or gives the bits of the plain call it stands for."""

import datetime as dt
import re
import warnings
from fractions import Fraction
from typing import Any, Callable, NamedTuple, Optional

import numpy as np
import pandas as pd
import pytest

import boussa

MODEL = boussa.Model()
GRID = np.arange(12, dtype=np.float64).reshape(3, 4) * 7.0 - 40.0
SUMMER = {"time": dt.datetime(2026, 7, 1, 12)}  # naive: UTC


class Refused(NamedTuple):
    error: type
    message: str


class Like(NamedTuple):
    """The same bits, shape and dtypes as the call with `plain` arguments (a
    C-ordered result), and what else must hold of the result."""
    plain: dict
    check: Optional[Callable[[Any], bool]] = None


def point(**given):
    return {"lat": 45.0, "lon": 10.0, "alt_km": 0.0, "time": 2026.5, **given}


def all_nan(field):
    return all(np.isnan(values).all() for values in field[:8]) and not field.out_of_span.any()


CASES = [
    pytest.param(point(lat=[1.0, 2.0], lon=[1.0, 2.0, 3.0]), Refused(
        ValueError, "the shapes do not broadcast together: lat (2,), lon (3,), alt_km (), time ()"),
        id="shapes that do not broadcast"),
    pytest.param(point(lat=np.empty(0)), Like(point(lat=[]), lambda f: f.north.shape == (0,)),
                 id="empty array"),
    pytest.param(point(lat=np.zeros((0, 3)), lon=np.zeros(3)),
                 Like(point(lat=np.empty((0, 3))), lambda f: f.declination.shape == (0, 3)),
                 id="empty 2-D array"),
    pytest.param(point(lat=np.array(45.0)),
                 Like(point(), lambda f: isinstance(f.declination, np.float32)), id="0-d array"),
    pytest.param(point(lat=np.float16(45.5), lon=np.array([10.25], dtype=np.float16)),
                 Like(point(lat=45.5, lon=[10.25])), id="float16"),
    pytest.param(point(lat=np.array([45, -30], dtype=np.int8), alt_km=np.uint16(3)),
                 Like(point(lat=[45.0, -30.0], alt_km=3.0)), id="integers"),
    pytest.param(point(lat=np.array([45.0, Fraction(1, 2), np.float32(2.5)], dtype=object)),
                 Like(point(lat=[45.0, 0.5, 2.5])), id="object array of numbers"),
    pytest.param(point(lat=10 ** 400),
                 Refused(ValueError, "lat: int too large to convert to float"),
                 id="an int beyond float64"),
    pytest.param(point(time=np.array([2026, 10 ** 400], dtype=object)),
                 Refused(ValueError, "time[1]: int too large to convert to float"),
                 id="a year beyond float64"),
    pytest.param(point(lat=np.array([45.0, None], dtype=object)),
                 Refused(TypeError, "lat[1]: None is not a number"), id="object array with None"),
    pytest.param(point(lon="10"), Refused(TypeError, "lon: '10' is not a number"), id="string"),
    pytest.param(point(alt_km=[[False], [True]]),
                 Refused(TypeError, "alt_km[0, 0]: False is not a number"), id="booleans"),
    pytest.param(point(lat=1 + 2j), Refused(TypeError, "lat: (1+2j) is not a number"),
                 id="complex"),
    pytest.param(point(lat=np.array(["2026-01-01"], dtype="datetime64[D]")),
                 Refused(TypeError, "lat: an array of datetime64[D] is not numbers"),
                 id="datetimes as latitude"),
    # A mask is the caller's word that the values behind it are not data.
    pytest.param(point(lat=np.ma.masked_array([45, 0], mask=[0, 1])),
                 Refused(ValueError, "lat: a masked array; pass lat.astype(float).filled(np.nan) "
                                     "or the unmasked values"), id="masked integers"),
    pytest.param(point(alt_km=np.ma.masked_array([0.0, 1e20], mask=[0, 1])),
                 Refused(ValueError, "alt_km: a masked array; pass alt_km.filled(np.nan) or the "
                                     "unmasked values"), id="masked floats"),
    pytest.param(point(time=np.ma.masked_array(np.array(["2026-07-01", "2026-08-01"],
                                                        dtype="datetime64[D]"), mask=[1, 0])),
                 Refused(ValueError, "time: a masked array; pass "
                                     "time.filled(np.datetime64('NaT')) or the unmasked values"),
                 id="masked datetimes"),
    pytest.param(point(lon=np.ma.masked), Refused(
        ValueError, "lon: a masked array; pass lon.filled(np.nan) or the unmasked values"),
        id="numpy's masked constant"),
    pytest.param(point(lat=np.ma.masked_array([45.0, 50.0], mask=[0, 0], fill_value=1e20),
                       time=np.ma.masked_array([2026.5, 2027.0])),
                 Like(point(lat=[45.0, 50.0], time=[2026.5, 2027.0])), id="masks hiding nothing"),
    pytest.param(point(lat=GRID[:, ::2], lon=GRID[::-1, 1::2]),
                 Like(point(lat=GRID[:, ::2].copy(), lon=GRID[::-1, 1::2].copy())),
                 id="non-contiguous arrays"),
    pytest.param(point(lat=np.asfortranarray(GRID), lon=np.asfortranarray(GRID[::-1])),
                 Like(point(lat=GRID.copy(), lon=GRID[::-1].copy())),
                 id="Fortran-ordered arrays"),
    pytest.param(point(lat=[45.0, np.nan]),
                 Like(point(lat=[45.0, np.nan]),
                      lambda f: np.isnan(f.total_intensity[1]) and np.isfinite(f.north[0])),
                 id="NaN latitude"),
    pytest.param(point(time=np.nan), Like(point(time=np.nan), all_nan), id="NaN time"),
    pytest.param(point(time=np.datetime64("NaT")), Like(point(time=np.nan), all_nan),
                 id="numpy NaT"),
    pytest.param(point(time=pd.NaT), Like(point(time=np.nan), all_nan), id="pandas NaT"),
    pytest.param(point(time=pd.Series([pd.Timestamp("2026-07-01 12:00"), pd.NaT])),
                 Like(point(time=[SUMMER["time"], np.datetime64("NaT")])),
                 id="pandas times with NaT"),
    pytest.param(point(time=dt.datetime(2026, 7, 1, 14, tzinfo=dt.timezone(dt.timedelta(hours=2)))),
                 Like(point(**SUMMER)), id="datetime with a time zone"),
    pytest.param(point(time=np.array([dt.datetime(2026, 7, 1, 5, tzinfo=dt.timezone(
        -dt.timedelta(hours=7))), dt.date(2026, 7, 1)], dtype=object)),
        Like(point(time=np.array(["2026-07-01T12:00", "2026-07-01"], dtype="datetime64[m]"))),
        id="datetimes of several zones and dates"),
    pytest.param(point(time=pd.Series(pd.date_range("2026-07-01 14:00", periods=2, freq="D",
                                                    tz="Europe/Paris"))),
                 Like(point(time=np.array(["2026-07-01T12:00", "2026-07-02T12:00"],
                                          dtype="datetime64[m]"))),
                 id="pandas times with a time zone"),
    pytest.param(point(time=[dt.date(2026, 1, 1), 2026.5]),
                 Refused(TypeError, "time[1]: 2026.5 among datetimes is not a datetime or a date"),
                 id="dates and numbers"),
    pytest.param(point(time=np.array([2026.5, dt.date(2026, 1, 1)], dtype=object)),
                 Refused(TypeError, "time[1]: datetime.date(2026, 1, 1) among numbers is not a "
                                    "number"), id="numbers and dates"),
    pytest.param(point(time=np.array([2026, Fraction(4053, 2)], dtype=object)),
                 Like(point(time=[2026.0, 2026.5])), id="object array of years"),
    pytest.param(point(lat=np.empty(0), time=np.array([], dtype=object)),
                 Like(point(lat=[], time=[])), id="empty object array of times"),
    pytest.param(point(time=np.array(["1970-03-01T12:00", "1970-01-01T00:00:01"],
                                     dtype="datetime64[ps]")),
                 Like(point(time=np.array(["1970-03-01T12:00", "1970-01-01T00:00:01"],
                                          dtype="datetime64[s]"))), id="picoseconds"),
    pytest.param(point(time=np.datetime64("1970-01-01T00:00:01", "as")),
                 Like(point(time=np.datetime64("1970-01-01T00:00:01"))), id="attoseconds"),
]


@pytest.mark.parametrize("given, expected", CASES)
def test_edge_cases(given, expected):
    if isinstance(expected, Refused):
        with pytest.raises(expected.error, match=f"^{re.escape(expected.message)}$"):
            MODEL.field(**given)
        return
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        field = MODEL.field(**given)
        plain = MODEL.field(**expected.plain)
    for name, values, wanted in zip(field._fields, field, plain):
        assert np.shape(values) == np.shape(wanted), name
        assert np.asarray(values).dtype == np.asarray(wanted).dtype, name
        assert np.asarray(values).tobytes() == np.asarray(wanted).tobytes(), name
        assert np.ndim(values) == 0 or values.flags.c_contiguous, name
    assert expected.check is None or expected.check(field)


@pytest.mark.parametrize("argument", ["lat", "alt_km", "time"])
def test_rows_of_unequal_lengths_are_refused_naming_the_argument(argument):
    with pytest.raises(ValueError, match=f"^{argument}: setting an array element with a sequence"):
        MODEL.field(**point(**{argument: [[1.0, 2.0], [3.0]]}))
