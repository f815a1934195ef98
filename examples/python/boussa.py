"""boussa - the Earth's main magnetic field from Python, through ctypes.

    import boussa
    f = boussa.field(45.4, -75.7, 0.0, 2026.0)
    print(f.declination, f.inclination, f.total_intensity)

The shared library is the file named by the environment variable
BOUSSA_LIBRARY, or else libboussa.so.1 found by the system's loader
(LD_LIBRARY_PATH, then the ldconfig cache). The model is loaded on the first
call of field(), from $BOUSSA_DATA/wmm.dat (./wmm.dat when BOUSSA_DATA is not
set), or explicitly with load(directory).

The library keeps one model in static state and its calls must not overlap;
this module serialises them with a lock.
"""

import ctypes
import os
import threading
from typing import NamedTuple, Optional

__all__ = ["BoussaError", "Field", "load", "field", "epoch"]

# From include/boussa.h: LOAD_OK, NO_GRID_VARIATION, BOUSSA_FILE_NAME, BOUSSA_SPAN_YEARS.
_LOAD_OK = 0
_NO_GRID_VARIATION = -999.0
_FILE_NAME = "wmm.dat"
_SPAN_YEARS = 5.0


class BoussaError(Exception):
    """The library or its model could not be loaded."""


class Field(NamedTuple):
    """The main field at one place and time.

    declination      degrees east of true north, -180..180
    inclination      degrees, downward positive, -90..90
    total_intensity  in the unit of the coefficient file (usually nT)
    grid_variation   degrees, -180..180 for a longitude in -180..180, where
                     |latitude| >= 55; else None
    out_of_span      True when the time lies outside the five years that
                     begin at the model epoch (decided on every call, as the
                     library does on the first after a load)
    """

    declination: float
    inclination: float
    total_intensity: float
    grid_variation: Optional[float]
    out_of_span: bool


_lock = threading.Lock()
_library = None
_epoch = None


def _open_library():
    """Returns the shared library with the argument types of its two calls."""
    global _library
    if _library is None:
        name = os.environ.get("BOUSSA_LIBRARY") or "libboussa.so.1"
        try:
            library = ctypes.CDLL(name)
        except OSError as error:
            raise BoussaError(
                f"cannot open the Boussa library {name!r} ({error}); set "
                "BOUSSA_LIBRARY to its path or put its directory on LD_LIBRARY_PATH"
            ) from error
        out = ctypes.POINTER(ctypes.c_float)
        library.BoussaInit.argtypes = [out]
        library.BoussaInit.restype = ctypes.c_int
        library.Boussa.argtypes = [ctypes.c_float] * 4 + [out] * 4
        library.Boussa.restype = ctypes.c_int
        _library = library
    return _library


def _restore_data_directory(value):
    """Sets BOUSSA_DATA back to value (None: not set)."""
    if value is None:
        os.environ.pop("BOUSSA_DATA", None)
    else:
        os.environ["BOUSSA_DATA"] = value


def _load_locked(directory):
    """load() for a caller that holds _lock."""
    global _epoch
    library = _open_library()
    previous = os.environ.get("BOUSSA_DATA")
    if directory is not None:
        os.environ["BOUSSA_DATA"] = os.fspath(directory)
    epoch_out = ctypes.c_float()
    if library.BoussaInit(ctypes.byref(epoch_out)) != _LOAD_OK:
        where = os.environ.get("BOUSSA_DATA", ".")
        _restore_data_directory(previous)
        raise BoussaError(f"cannot load the model {where}/{_FILE_NAME}")
    _epoch = epoch_out.value
    return _epoch


def load(directory=None):
    """Loads the model wmm.dat and returns its epoch (decimal year).

    directory  the directory that holds wmm.dat; it becomes BOUSSA_DATA for
               this process. None keeps BOUSSA_DATA as it is.

    Raises BoussaError when the library or the file cannot be opened; a model
    loaded earlier and BOUSSA_DATA then stay as they were.
    """
    with _lock:
        return _load_locked(directory)


def _outside_span(year, model_epoch):
    """Whether the time lies outside the span, worked as the library works it:
    the years since the epoch in binary64 from binary32 inputs, rounded once."""
    years = ctypes.c_float(ctypes.c_float(year).value - model_epoch).value
    return years < 0.0 or years > _SPAN_YEARS


def field(lat, lon, alt_km, year):
    """The main field at geodetic latitude and longitude lat, lon (degrees),
    alt_km above the WGS 84 ellipsoid, at the decimal year `year`.

    Loads the model first if no load has succeeded yet. Returns a Field;
    raises ValueError for a latitude outside -90..90 (or NaN) and BoussaError
    when the model cannot be loaded.
    """
    if not -90.0 <= lat <= 90.0:
        raise ValueError(f"latitude {lat!r} is not between -90 and 90")
    with _lock:
        if _epoch is None:
            _load_locked(None)
        dec, dip, total, grid = (ctypes.c_float() for _ in range(4))
        _library.Boussa(
            alt_km, lat, lon, year,
            ctypes.byref(dec), ctypes.byref(dip), ctypes.byref(total), ctypes.byref(grid))
        out_of_span = _outside_span(year, _epoch)
    return Field(
        dec.value,
        dip.value,
        total.value,
        None if grid.value == _NO_GRID_VARIATION else grid.value,
        out_of_span,
    )


def epoch():
    """The epoch of the loaded model (decimal year), or None before a load."""
    return _epoch
