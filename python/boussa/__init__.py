"""boussa - the Earth's main magnetic field, bit for bit as the Boussa library
computes it, for numpy arrays of places and times.

    import boussa
    model = boussa.Model()                       # the bundled IGRF-14, 1900 to 2030
    f = model.field(45.4, -75.7, 0.0, 2026.5)
    print(f.declination, f.inclination, f.total_intensity)

Arguments broadcast like numpy's: model.field(lat_grid, lon_grid, 0, times)
evaluates every point of the broadcast shape. The package carries its own copy
of the library (compiled from the same sources with the same arithmetic), so it
needs no installed libboussa.

Method and accuracy are the library's: the spherical-harmonic expansion of the
main field to degree and order 12 at geodetic positions on WGS 84, in binary32
arithmetic. Against a binary64 evaluation of the same model (measured on
IGRF-14; the table in the project's README) the results differ, up to 89.5
degrees of latitude, by at most 0.1 nT in total intensity and 7e-5 degrees in
inclination; declination by 1e-4 degrees within 60 degrees of the equator and
up to 0.024 degrees near the magnetic dip poles. Within half a degree of the
geographic poles the errors grow to 3.2 nT, 0.0028 degrees in inclination and
0.034 degrees in declination.
"""

import datetime as _datetime
import os as _os
import warnings as _warnings
from typing import NamedTuple

import numpy as _np

from . import _boussa
from ._boussa import ModelError

ModelError.__module__ = __name__

__all__ = ["Field", "Model", "ModelError", "decimal_years"]

# IGRF-14 in SHC form, 1900 to 2030, the tool's default too.
_BUNDLED_MODEL = _os.path.join(_os.path.dirname(__file__), "IGRF14.shc")


class Field(NamedTuple):
    """The main field at each point of the broadcast shape.

    declination      float32, degrees east of true north, -180..180
    inclination      float32, degrees, downward positive, -90..90
    total_intensity  float32, in the unit of the model (nT)
    grid_variation   float32, degrees, -180..180 where |latitude| >= 55, else NaN
    horizontal       float64, H = F cos I
    north            float64, X = H cos D
    east             float64, Y = H sin D
    down             float64, Z = F sin I
    out_of_span      bool, the time lies outside the model's span, where the
                     model is extrapolated

    The float32 values are the library's own; the float64 components are
    derived from them in binary64. Scalar inputs give numpy scalars.
    """

    declination: _np.ndarray
    inclination: _np.ndarray
    total_intensity: _np.ndarray
    grid_variation: _np.ndarray
    horizontal: _np.ndarray
    north: _np.ndarray
    east: _np.ndarray
    down: _np.ndarray
    out_of_span: _np.ndarray


def _decimal_years_of_datetimes(times):
    """Decimal years of a datetime64 array: the year plus the fraction of it
    elapsed, so the start of 1 January is the whole year."""
    years = times.astype("datetime64[Y]")
    year_start = years.astype("datetime64[us]")
    next_year = (years + 1).astype("datetime64[us]")
    elapsed = (times.astype("datetime64[us]") - year_start) / (next_year - year_start)
    return years.astype(_np.int64) + 1970 + elapsed


def _as_utc_naive(value):
    """A date or datetime as a naive datetime in UTC (naive ones are UTC)."""
    if isinstance(value, _datetime.datetime):
        if value.tzinfo is not None:
            value = value.astimezone(_datetime.timezone.utc).replace(tzinfo=None)
        return value
    if isinstance(value, _datetime.date):
        return _datetime.datetime(value.year, value.month, value.day)
    raise TypeError(f"time: {value!r} among datetimes is not a datetime or a date")


def decimal_years(time=None):
    """Times as decimal years (float64).

    Given a number or array of decimal years (returned as they are),
    numpy.datetime64 values, or datetime.datetime / datetime.date objects
    (naive ones taken as UTC), or None for the current UTC time. NaT gives NaN.
    """
    if time is None:
        time = _datetime.datetime.now(_datetime.timezone.utc)
    if isinstance(time, _datetime.date):
        time = _np.datetime64(_as_utc_naive(time), "us")
    array = _np.asarray(time)
    if array.dtype.kind == "M":
        return _decimal_years_of_datetimes(array)
    if array.dtype.kind == "O":
        flat = [_as_utc_naive(value) for value in array.ravel()]
        datetimes = _np.array(flat, dtype="datetime64[us]").reshape(array.shape)
        return _decimal_years_of_datetimes(datetimes)
    if array.dtype.kind not in "iuf":
        raise TypeError(
            f"time: an array of {array.dtype} is not decimal years, datetime64 or datetimes")
    return array.astype(_np.float64)


class Model:
    """A main-field model.

    Model() is the bundled IGRF-14 from 1900 to 2030 (IGRF14.shc, an SHC model
    as below; from 2025 it gives the bits of the C library's bundled wmm.dat);
    Model(path) reads a coefficient file
    in the World Magnetic Model layout, or a time-dependent model in SHC form
    such as IGRF14.shc (told by its content, not its name), from a regular
    file, a pipe or a device. For an SHC model each time is evaluated with the
    epoch interval that holds it, [E(k), E(k+1)) with the last one closed,
    rates towards the next epoch; a time before the first or after the last
    epoch takes the nearest interval. The file is read once, when the object
    is made, so later changes to it do not affect the object.

    A coefficient file is checked as it is read: a malformed, missing or
    doubled record, a line longer than the library reads as one, or text
    after the closing line of nines is a warning (UserWarning) naming the
    file, the line and the fault, since the library itself skips or ignores
    it without a word; strict=True makes it a ModelError instead.

    Each Model holds a model of its own: Model objects may be used from any
    thread, calls on different models run in parallel (the GIL is released
    while points are evaluated), and calls on one model from several threads
    at once are safe (a call that finds it busy works on a copy). Nothing is
    written to disk and the environment is not touched, so processes forked
    or started from this one are not affected. Results never depend on what
    was evaluated before.
    """

    def __init__(self, path=None, *, strict=False):
        if not isinstance(strict, (bool, _np.bool_)):
            raise TypeError(f"strict: {strict!r} is not True or False")
        self.path = _BUNDLED_MODEL if path is None else _os.fspath(path)
        self._model = _boussa.Model(self.path, bool(strict))
        if self._model.warning:
            _warnings.warn(self._model.warning, stacklevel=2)

    @property
    def epoch(self):
        """The model's epoch in decimal years (float32; an SHC model's first)."""
        return _np.float32(self._model.epoch)

    @property
    def span(self):
        """The years (first, last) over which the model holds without
        extrapolation: epoch to epoch + 5, or an SHC model's first and last epochs."""
        return (self._model.first_year, self._model.last_year)

    @property
    def name(self):
        """The model's name, from its file."""
        return self._model.name

    def __repr__(self):
        first, last = self.span
        return f"boussa.Model({self.path!r}) ({self.name}, {first:g} to {last:g})"

    def field(self, lat, lon, alt_km=0.0, time=None, *, guards=True):
        """The main field at points given by arrays that broadcast together.

        Given:
          lat     geodetic latitude, degrees north, -90..90 (WGS 84)
          lon     longitude, degrees east
          alt_km  height above the WGS 84 ellipsoid, km
          time    decimal years, numpy.datetime64 or datetime objects; None for
                  the current UTC time
          guards  False turns off the validity guards: an altitude below
                  -100 km or above 100,000 km, a longitude outside -360..360
                  and a time more than 50 years outside the model's span are
                  otherwise errors
        Returned: a Field of arrays of the broadcast shape.
        Raises ValueError naming the first element refused; warns (UserWarning)
        once a call for heights outside -1..850 km and times outside the span.
        NaN elements give NaN outputs. Points are evaluated in C order of the
        broadcast shape, so runs along a parallel or a time series make use of
        the library's caches.
        """
        if not isinstance(guards, (bool, _np.bool_)):
            raise TypeError(f"guards: {guards!r} is not True or False")
        arrays = [_np.asarray(value, dtype=_np.float64)
                  for value in (lat, lon, alt_km, decimal_years(time))]
        try:
            arrays = _np.broadcast_arrays(*arrays)
        except ValueError:
            shapes = ", ".join(f"{name} {array.shape}"
                               for name, array in zip(("lat", "lon", "alt_km", "time"), arrays))
            raise ValueError(f"the shapes do not broadcast together: {shapes}") from None
        shape = arrays[0].shape
        flat = [_np.ascontiguousarray(array).reshape(-1) for array in arrays]
        *results, warnings = self._model.field(*flat, shape, guards)
        for text in warnings:
            _warnings.warn(text, stacklevel=2)
        if shape == ():
            return Field(*(result[0] for result in results))
        return Field(*(result.reshape(shape) for result in results))
