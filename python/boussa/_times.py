"""Times as decimal years: numbers, numpy.datetime64, datetime and date
objects, and pandas times with or without a time zone."""

import datetime as _datetime
import decimal as _decimal
import numbers as _numbers
import sys as _sys
from typing import Any, Optional, Sequence, Tuple, Union

import numpy as _np
import numpy.typing as _npt

# What a time may be given as: decimal years, datetime64 values or datetime /
# date objects (naive ones are UTC), one or an array of them; None is now.
TimeLike = Union[_npt.ArrayLike, _datetime.date, Sequence[_datetime.date], None]


def element_name(name: str, index: int, shape: Tuple[int, ...],
                 origin: Sequence[int] = ()) -> str:
    """"lat[2, 3]" for the element at a flat index of an array of that shape,
    whose first element is at origin in the whole array; the bare name for a
    scalar."""
    if not shape:
        return name
    position = [int(p) for p in _np.unravel_index(index, shape)]
    if origin:
        position = [p + int(o) for p, o in zip(position, origin)]
    return f"{name}[{', '.join(str(p) for p in position)}]"


def _unmasked(name: str, value: object) -> object:
    """An argument as given, or the data of a masked array none of whose
    elements is masked; ValueError naming the argument for one with masked
    elements, whose mask numpy would otherwise drop without a word (and
    evaluate the values hidden behind it)."""
    if not isinstance(value, _np.ma.MaskedArray):
        return value
    if not _np.any(value.mask):  # numpy's nomask, or no element masked
        return value.data
    kind = value.dtype.kind
    filled = ("filled(np.datetime64('NaT'))" if kind == "M" else "filled(np.nan)" if kind == "f"
              else "astype(float).filled(np.nan)")
    raise ValueError(f"{name}: a masked array; pass {name}.{filled} or the unmasked values")


def as_array(name: str, value: object) -> _npt.NDArray[Any]:
    """An argument as a numpy array; numpy's ValueError for one it cannot
    make (a list of rows of unequal lengths) and a ValueError for a masked
    array with masked elements (see _unmasked), naming the argument."""
    value = _unmasked(name, value)
    try:
        return _np.asarray(value)
    except ValueError as error:
        raise ValueError(f"{name}: {error}") from None


def is_number(value: object) -> bool:
    """Whether an element of an object array is a real number (not a bool)."""
    if isinstance(value, (bool, _np.bool_)):
        return False
    return isinstance(value, (_numbers.Real, _decimal.Decimal))


def as_float64(name: str, array: _npt.NDArray[Any],
               origin: Sequence[int] = ()) -> _npt.NDArray[_np.float64]:
    """An object array of real numbers (is_number) as float64; ValueError
    naming the element for a number float64 cannot hold (an int of 400
    digits), whose OverflowError would name nothing. origin as for
    element_name."""
    try:
        return array.astype(_np.float64)
    except OverflowError:
        for k, value in enumerate(array.flat):
            try:
                float(value)
            except OverflowError as error:
                raise ValueError(f"{element_name(name, k, array.shape, origin)}: {error}") from None
        raise


def plain(value: object) -> object:
    """A numpy scalar as the Python value it holds, for messages."""
    return value.item() if isinstance(value, _np.generic) else value


def _is_nat(value: object) -> bool:
    pandas = _sys.modules.get("pandas")
    return pandas is not None and value is pandas.NaT


def _as_utc_naive(value: _datetime.date) -> Any:
    """A date or datetime as a naive datetime in UTC (naive ones are UTC);
    pandas' NaT as numpy's."""
    if _is_nat(value):
        return _np.datetime64("NaT")
    if isinstance(value, _datetime.datetime):
        if value.tzinfo is not None:
            value = value.astimezone(_datetime.timezone.utc).replace(tzinfo=None)
        return value
    return _datetime.datetime(value.year, value.month, value.day)


def _is_datetime(value: object) -> bool:
    return isinstance(value, (_datetime.date, _np.datetime64)) or _is_nat(value)


def _decimal_years_of_datetimes(times: _npt.NDArray[Any]) -> Any:
    """Decimal years of a datetime64 array: the year plus the fraction of it
    elapsed, so the start of 1 January is the whole year."""
    # Units finer than a nanosecond hold only days about 1970 (a picosecond's
    # int64 spans 106 days), too few for numpy to convert them to years.
    if _np.datetime_data(times.dtype)[0] in ("ps", "fs", "as"):
        times = times.astype("datetime64[us]")
    years = times.astype("datetime64[Y]")
    year_start = years.astype("datetime64[us]")
    next_year = (years + 1).astype("datetime64[us]")
    elapsed = (times.astype("datetime64[us]") - year_start) / (next_year - year_start)
    return years.astype(_np.int64) + 1970 + elapsed


def _pandas_utc(time: object) -> Optional[_npt.NDArray[Any]]:
    """A pandas Series or Index of times with a time zone as datetime64 in
    UTC; None for anything else."""
    pandas = _sys.modules.get("pandas")
    if pandas is None or not isinstance(time, (pandas.Series, pandas.Index)):
        return None
    if not isinstance(time.dtype, pandas.DatetimeTZDtype):
        return None
    utc = time.dt.tz_convert(None) if isinstance(time, pandas.Series) else time.tz_convert(None)
    return _np.asarray(utc.to_numpy())


def utc_times(time: TimeLike, origin: Sequence[int] = ()) -> _npt.NDArray[Any]:
    """The times as given, as an array: float64 decimal years for numbers,
    datetime64 in UTC for datetimes of any kind (NaT for pandas' NaT).

    origin is the place of the array's first element in the whole array, for
    naming an element that is neither (see element_name). Raises TypeError
    for anything else.
    """
    if time is None:
        time = _datetime.datetime.now(_datetime.timezone.utc)
    zoned = _pandas_utc(time)
    if zoned is not None:
        return zoned
    if _is_nat(time):
        return _np.asarray(_np.datetime64("NaT", "us"))
    if isinstance(time, _datetime.date):
        return _np.asarray(_np.datetime64(_as_utc_naive(time), "us"))
    array = as_array("time", time)
    kind = array.dtype.kind
    if kind == "M":
        return array
    if kind in "iuf" or (kind == "O" and not array.size):
        return array.astype(_np.float64, copy=False)
    if kind == "O":
        flat = array.ravel()
        datetimes = _is_datetime(flat[0])
        fits = _is_datetime if datetimes else is_number
        for k, value in enumerate(flat):
            if not fits(value):
                name = element_name("time", k, array.shape, origin)
                if k == 0:
                    raise TypeError(f"{name}: {plain(value)!r} is not a number, a datetime "
                                    "or a date")
                among, wanted = (("datetimes", "a datetime or a date") if datetimes
                                 else ("numbers", "a number"))
                raise TypeError(f"{name}: {plain(value)!r} among {among} is not {wanted}")
        if not datetimes:
            return as_float64("time", array, origin)
        values = [_as_utc_naive(value) if isinstance(value, _datetime.date) else value
                  for value in flat]
        return _np.array(values, dtype="datetime64[us]").reshape(array.shape)
    raise TypeError(
        f"time: an array of {array.dtype} is not decimal years, datetime64 or datetimes")


def years_of(times: _npt.NDArray[Any]) -> _npt.NDArray[_np.float64]:
    """Decimal years (float64) of what utc_times gives."""
    if times.dtype.kind == "M":
        return _np.asarray(_decimal_years_of_datetimes(times), dtype=_np.float64)
    return times


def decimal_years(time: TimeLike = None) -> _npt.NDArray[_np.float64]:
    """Times as decimal years.

    Parameters
    ----------
    time : float, numpy.datetime64, datetime.datetime, datetime.date, array_like or None
        Decimal years (returned as they are), numpy.datetime64 values,
        datetime / date objects or pandas times (naive ones are UTC, ones
        with a time zone are converted to UTC), one or an array of them;
        None for the current UTC time. NaT (numpy's or pandas') gives NaN.

    Returns
    -------
    numpy.ndarray
        float64, of the shape of `time` (0-d for one time): the year plus the fraction of it
        elapsed, so that the start of 1 January (UTC) is the whole year.

    Notes
    -----
    The fraction is of that year's own length, 365 or 366 days (2026-07-02
    12:00 is 2026.5), taken in float64 from microseconds: exact to well under
    a second. Model.field with the float engine hands the library these
    times as binary32, as it hands it every input: from 1024 to 2048 those
    are 1/8192 year (64 minutes) apart, so a time is rounded by up to 32
    minutes there, which moves a component of the field by up to 0.013 nT
    (the double engine takes them as they are).

    Raises
    ------
    TypeError
        For anything else (strings, booleans, a mixture of numbers and
        datetimes), naming the element.
    """
    return years_of(utc_times(time))
