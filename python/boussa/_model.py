"""A main-field model, and its evaluation at arrays of points."""

import hashlib as _hashlib
import os as _os
import sys as _sys
import warnings as _warnings
from typing import Any, Dict, List, Literal, Optional, Sequence, Tuple, Union, overload

import numpy as _np
import numpy.typing as _npt

from . import _boussa
from ._field import (Field, FieldWithRates, GeocentricField, GeocentricFieldWithRates, Points,
                     is_instance, make_field)
from ._poles import Poles
from ._times import (TimeLike, as_array, as_float64, element_name, is_number, plain, utc_times,
                     years_of)

# IGRF-14 in SHC form, 1900 to 2030, the tool's default too.
_BUNDLED_MODEL = _os.path.join(_os.path.dirname(__file__), "IGRF14.shc")

# The arguments of Model.field that name points, in order.
INPUT_NAMES = ("lat", "lon", "alt_km", "time")
# The same for geocentric places (geocentric=True).
GEOCENTRIC_INPUT_NAMES = ("lat", "lon", "radius_km", "time")

FRAMES = ("geodetic", "geocentric")


def input_names(geocentric: bool) -> Tuple[str, ...]:
    """The names of the point arguments, for places geodetic or geocentric."""
    return GEOCENTRIC_INPUT_NAMES if geocentric else INPUT_NAMES

# With threads=None a call takes one thread for each this many points, up to
# one a core. Starting a thread and copying the model (every interval of an
# SHC model) cost about what 1,000 to 2,000 points do, so that fewer points a
# thread gain little or lose (python/bench/thread_scaling.py measures it).
POINTS_A_THREAD = 5_000

PathLike = Union[str, bytes, "_os.PathLike[str]", "_os.PathLike[bytes]"]


def _check_flag(name: str, value: object) -> None:
    if not isinstance(value, (bool, _np.bool_)):
        raise TypeError(f"{name}: {value!r} is not True or False")


def _check_threads(threads: object) -> None:
    if threads is None:
        return
    if isinstance(threads, (bool, _np.bool_)) or not isinstance(threads, (int, _np.integer)):
        raise TypeError(f"threads: {threads!r} is not a number of threads, or None")
    if threads < 1:
        raise ValueError(f"threads: {threads} is not 1 or more")


def _check_max_degree(max_degree: object) -> None:
    if max_degree is None:
        return
    if isinstance(max_degree, (bool, _np.bool_)) or not isinstance(max_degree,
                                                                   (int, _np.integer)):
        raise TypeError(f"max_degree: {max_degree!r} is not a degree, or None")
    if max_degree > _np.iinfo(_np.intc).max:  # the front end's int, as the tool's option
        raise ValueError(f"max_degree: {max_degree} is too large")
    if max_degree < _np.iinfo(_np.intc).min:
        raise ValueError(f"max_degree: {max_degree} is too small")


def _cores() -> int:
    """The cores this process may run on."""
    if hasattr(_os, "sched_getaffinity"):
        return len(_os.sched_getaffinity(0))
    return _os.cpu_count() or 1


def _thread_count(threads: Optional[int], points: int) -> int:
    if threads is not None:
        return min(int(threads), max(1, points))  # a thread a point at most, as the loop takes
    return max(1, min(_cores(), points // POINTS_A_THREAD))


def numbers(name: str, value: object, origin: Sequence[int] = ()) -> _npt.NDArray[_np.float64]:
    """An argument as float64, refused with TypeError unless it holds real
    numbers (integers and floats of any width, or objects that are such
    numbers), with ValueError for a number beyond float64 (as_float64).
    origin is the place of its first element in the whole argument, for
    naming the element at fault."""
    array = as_array(name, value)
    kind = array.dtype.kind
    if kind in "iuf":
        return array.astype(_np.float64, copy=False)
    if kind in "OUSbc":
        for k, element in enumerate(array.flat):
            if not is_number(element):
                raise TypeError(f"{element_name(name, k, array.shape, origin)}: "
                                f"{plain(element)!r} is not a number")
        if kind == "O":
            return as_float64(name, array, origin)
    raise TypeError(f"{name}: an array of {array.dtype} is not numbers")


def _broadcast_flat(names: Sequence[str], arrays: Sequence[_npt.NDArray[_np.float64]]
                   ) -> Tuple[Tuple[int, ...], List[_npt.NDArray[_np.float64]]]:
    """The shape the arrays broadcast to, and each broadcast to it as one
    contiguous row; a ValueError naming each input's shape where they do not
    broadcast."""
    try:
        shape = _np.broadcast_shapes(*(array.shape for array in arrays))
    except ValueError:
        shapes = ", ".join(f"{name} {array.shape}" for name, array in zip(names, arrays))
        raise ValueError(f"the shapes do not broadcast together: {shapes}") from None
    return shape, [_np.ascontiguousarray(_np.broadcast_to(array, shape)).reshape(-1)
                   for array in arrays]


def _check_frame(frame: object) -> None:
    if not isinstance(frame, str) or frame not in FRAMES:
        raise ValueError(f"frame: {frame!r} is not 'geodetic' or 'geocentric'")


def _height_argument(alt_km: object, radius_km: object, geocentric: bool) -> object:
    """The third point argument: alt_km (0 when not given), or with
    geocentric=True radius_km, which then takes its place; refused as the
    command-line tool refuses --alt-km with --geocentric."""
    if geocentric:
        if alt_km is not None:
            raise TypeError("alt_km: not taken with geocentric=True; give radius_km, the "
                            "distance from the Earth's centre, in its place")
        if radius_km is None:
            raise TypeError("radius_km: geocentric=True needs radius_km, the distance from "
                            "the Earth's centre in km")
        return radius_km
    if radius_km is not None:
        raise TypeError("radius_km: taken only with geocentric=True (alt_km is the height "
                        "above the ellipsoid)")
    return 0.0 if alt_km is None else alt_km


def _pandas_index(arguments: Sequence[object], names: Sequence[str]) -> Any:
    """The index of the pandas Series among the arguments, or None; refused
    when two Series carry different indexes (numpy would pair their elements
    by position, pandas by label)."""
    pandas = _sys.modules.get("pandas")
    if pandas is None:
        return None
    index, first = None, None
    for name, value in zip(names, arguments):
        if not isinstance(value, pandas.Series):
            continue
        if index is None:
            index, first = value.index, name
        elif not value.index.equals(index):
            raise ValueError(f"{first} and {name} are pandas Series with different indexes; "
                             "align them first")
    return index


class Model:
    """A main-field model.

    Parameters
    ----------
    path : str, bytes or os.PathLike, optional
        A coefficient file in the World Magnetic Model layout (of any name),
        or a time-dependent model in SHC form such as IGRF14.shc (told by its
        content), in a regular file, a pipe or a device (up to 4 MiB). None
        (the default) is the bundled IGRF-14 model.
    strict : bool, default False
        Whether a fault of a coefficient file (a malformed, missing or
        doubled record, a line longer than the library reads as one, text
        after the closing line of nines) is an error. By default it is a
        UserWarning naming the file, the line and the fault, since the
        library itself skips or ignores it without a word.
    engine : {"float", "double"}, default "float"
        The arithmetic: "float" is the library's, binary32 to degree 12,
        the bits of the C library; "double" sums the whole model (every
        degree of an SHC model's intervals or of a coefficient file's
        records), or max_degree, in binary64, as the command-line tool's
        --engine double does: its X, Y, Z and H are binary64, its D, I, F
        and grid variation derived from them and rounded once to float32,
        its annual change the exact time derivative of the linear model.
        Its components agree with an independent binary64 synthesis
        (GeographicLib's SphericalHarmonic) within 1e-14 of |B| at degree
        13 (the project's README). It takes only a coefficient file without
        faults (ModelError for one with a fault, even with strict=False).
    max_degree : int or None, default None
        The highest degree the double engine sums; None for the model's
        own. The float engine sums degree 12 and no other.

    Raises
    ------
    ModelError
        (an OSError) for a file that cannot be read or is not a model, in the
        command-line tool's words.
    ValueError
        For an engine other than "float" and "double", and a max_degree
        below 1 or, with the float engine, other than 12.

    Warns
    -----
    UserWarning
        Once, when the model is made (not when it is unpickled): a
        coefficient file's faults, and with the float engine terms past
        degree 12 that it leaves out (not for the bundled model, whose
        degree-13 terms from 2000 on are a known cut).

    Notes
    -----
    For an SHC model each time is evaluated with the epoch interval that
    holds it, [E(k), E(k+1)) with the last one closed, rates towards the next
    epoch; a time before the first or after the last epoch takes the nearest
    interval. The file is read once, when the object is made, so later
    changes to it do not affect the object.

    A Model pickles to its file's bytes, its path (for messages) and its
    options, so it can be sent to other processes and machines
    (multiprocessing, joblib, Dask workers) and gives the same bits there;
    unpickling does not repeat the file's warning.

    Each Model holds models of its own: Model objects may be used from any
    thread, calls on different models run in parallel (the GIL is released
    while points are evaluated), and calls on one model from several threads
    at once are safe (a call that finds it busy works on a copy). Nothing is
    written to disk and the environment is not touched, so processes forked
    or started from this one are not affected. Results never depend on what
    was evaluated before, nor on the number of threads.
    """

    path: Union[str, bytes]

    def __init__(self, path: Optional[PathLike] = None, *, strict: bool = False,
                 engine: str = "float", max_degree: Optional[int] = None) -> None:
        _check_flag("strict", strict)
        if not isinstance(engine, str):
            raise TypeError(f"engine: {engine!r} is not 'float' or 'double'")
        _check_max_degree(max_degree)
        self.path = _BUNDLED_MODEL if path is None else _os.fspath(path)
        # As bytes, the file system's own: a str path may hold bytes that are
        # not UTF-8 as surrogates (os.listdir, pathlib), which fsencode restores.
        self._model = _boussa.Model(_os.fsencode(self.path), bool(strict), engine,
                                    None if max_degree is None else int(max_degree))
        if self._model.warning:
            _warnings.warn(self._model.warning, stacklevel=2)
        if path is not None and self._model.degree_notice:
            _warnings.warn(f'{self._model.degree_notice} (use engine="double")', stacklevel=2)

    def _options(self) -> Tuple[Union[str, bytes], bytes, bool, bool, str, Optional[int]]:
        """What the model is made from: path, bytes and options."""
        model = self._model
        return (self.path, model.content, model.strict, model.stream, model.engine,
                model.max_degree)

    def __reduce__(self) -> Tuple[Any, Tuple[Union[str, bytes], bytes, bool, bool, str,
                                             Optional[int]]]:
        return (_model_from_bytes, self._options())

    def __dask_tokenize__(self) -> Tuple[Any, ...]:
        # Dask names a graph after what it holds: two Models of the same bytes
        # and options name it alike.
        path, content, *options = self._options()
        return ("boussa.Model", path, *options, _hashlib.sha256(content).hexdigest())

    @property
    def epoch(self) -> _np.float32:
        """The model's epoch in decimal years (float32; an SHC model's first)."""
        return _np.float32(self._model.epoch)

    @property
    def span(self) -> Tuple[float, float]:
        """The years (first, last) over which the model holds without
        extrapolation: epoch to epoch + 5, or an SHC model's first and last
        epochs."""
        return (self._model.first_year, self._model.last_year)

    @property
    def name(self) -> str:
        """The model's name, from its file."""
        return self._model.name

    @property
    def engine(self) -> str:
        """The engine that evaluates the model: "float" or "double"."""
        return self._model.engine

    @property
    def max_degree(self) -> Optional[int]:
        """The highest degree the double engine sums, as asked for; None
        for the model's own."""
        return self._model.max_degree

    @property
    def _described(self) -> Dict[str, Any]:
        """The model's name, file and engine, for the attributes of a result."""
        described: Dict[str, Any] = {"model": self.name, "model_file": _os.fsdecode(self.path),
                                     "engine": self.engine}
        if self.max_degree is not None:
            described["max_degree"] = self.max_degree
        return described

    def __repr__(self) -> str:
        first, last = self.span
        engine = "" if self.engine == "float" else f", engine={self.engine!r}"
        if self.max_degree is not None:
            engine += f", max_degree={self.max_degree}"
        return f"boussa.Model({self.path!r}{engine}) ({self.name}, {first:g} to {last:g})"

    @overload
    def field(self, lat: _npt.ArrayLike, lon: _npt.ArrayLike,
              alt_km: Optional[_npt.ArrayLike] = None, time: TimeLike = None, *,
              guards: bool = True, threads: Optional[int] = None,
              rates: Literal[False] = False, frame: Literal["geodetic"] = "geodetic",
              geocentric: bool = False, radius_km: Optional[_npt.ArrayLike] = None) -> Field: ...

    @overload
    def field(self, lat: _npt.ArrayLike, lon: _npt.ArrayLike,
              alt_km: Optional[_npt.ArrayLike] = None, time: TimeLike = None, *,
              guards: bool = True, threads: Optional[int] = None,
              rates: Literal[True], frame: Literal["geodetic"] = "geodetic",
              geocentric: bool = False, radius_km: Optional[_npt.ArrayLike] = None) -> FieldWithRates: ...

    @overload
    def field(self, lat: _npt.ArrayLike, lon: _npt.ArrayLike,
              alt_km: Optional[_npt.ArrayLike] = None, time: TimeLike = None, *,
              guards: bool = True, threads: Optional[int] = None,
              rates: Literal[False] = False, frame: Literal["geocentric"],
              geocentric: bool = False, radius_km: Optional[_npt.ArrayLike] = None) -> GeocentricField: ...

    @overload
    def field(self, lat: _npt.ArrayLike, lon: _npt.ArrayLike,
              alt_km: Optional[_npt.ArrayLike] = None, time: TimeLike = None, *,
              guards: bool = True, threads: Optional[int] = None,
              rates: Literal[True], frame: Literal["geocentric"],
              geocentric: bool = False, radius_km: Optional[_npt.ArrayLike] = None) -> GeocentricFieldWithRates: ...

    @overload
    def field(self, lat: _npt.ArrayLike, lon: _npt.ArrayLike,
              alt_km: Optional[_npt.ArrayLike] = None, time: TimeLike = None, *,
              guards: bool = True, threads: Optional[int] = None,
              rates: bool, frame: str = "geodetic", geocentric: bool = False, radius_km: Optional[_npt.ArrayLike] = None) -> Field: ...

    def field(self, lat: _npt.ArrayLike, lon: _npt.ArrayLike,
              alt_km: Optional[_npt.ArrayLike] = None, time: TimeLike = None, *,
              guards: bool = True, threads: Optional[int] = None,
              rates: bool = False, frame: str = "geodetic", geocentric: bool = False, radius_km: Optional[_npt.ArrayLike] = None) -> Field:
        """The main field at points given by arrays that broadcast together.

        Parameters
        ----------
        lat : array_like of float
            Geodetic latitude on WGS 84, degrees north, -90 to 90; with
            geocentric=True the geocentric latitude (the angle at the
            Earth's centre from the equatorial plane), -90 to 90.
        lon : array_like of float
            Longitude, degrees east.
        alt_km : array_like of float, default 0
            Height above the WGS 84 ellipsoid (not above the geoid or sea
            level), km. Not taken with geocentric=True.
        time : array_like, datetime or None, default None
            Decimal years, numpy.datetime64 values, datetime / date objects
            or pandas times (naive ones are UTC, ones with a time zone are
            converted); None is the current UTC time. A datetime becomes the
            year plus the fraction of that year elapsed (of 365 or 366 days:
            2026-07-02T12:00 is 2026.5), in float64, exact to a fraction of
            a second (see decimal_years). The float engine (the library) then
            takes the time as binary32, as it takes every input: from 1024 to
            2048 those are 1/8192 year (64 minutes) apart, so a time is
            rounded by up to 32 minutes, which moves a component by up to
            0.013 nT (the field changes by up to about 220 nT a year at the
            surface). The double engine takes every input as float64.
        guards : bool, default True
            False turns off the validity guards: an altitude below -100 km or
            above 100,000 km, a longitude outside -360 to 360 and a time more
            than 50 years outside the model's span are otherwise errors.
        threads : int or None, default None
            How many threads to evaluate the points in; None takes one for
            each 5,000 points, up to one a core the process may run on. The
            results are the same bits in any number of threads.
        rates : bool, default False
            True adds the annual change of D, I, F, H, X, Y and Z at each
            point, as the command-line tool's --rates gives it: a
            FieldWithRates.
        frame : {"geodetic", "geocentric"}, default "geodetic"
            "geocentric" adds the components in the geocentric spherical
            frame, as the tool's --frame geocentric gives them: b_r (outward
            from the Earth's centre), b_theta (southward, towards increasing
            geocentric colatitude), b_phi (east), float64 nT, and with
            rates=True their annual changes b_r_per_year, b_theta_per_year,
            b_phi_per_year: a GeocentricField (GeocentricFieldWithRates).
            north, east and down stay in the local geodetic frame.
        geocentric : bool, default False
            True takes lat as geocentric latitude and radius_km in place of
            alt_km, as the tool's --geocentric with --radius-km: each place
            is turned into geodetic latitude and height above WGS 84 in
            binary64 (H. Vermeille's closed form, within 5e-14 degrees and
            3e-11 km of GeographicLib's Geocentric), which the guards and
            warnings then take; the float engine then rounds them to
            binary32 as it rounds any input (6e-8 relative: within 0.43 m of
            latitude, 0.6 mm of a height of 10 km).
        radius_km : array_like of float, optional
            With geocentric=True (and only then), the distance from the
            Earth's centre, km, above 0 and not within about 43 km of the
            centre (e.g. 6771.2 for a satellite 400 km up at the equator).

        The arguments broadcast as numpy's do, and may be numbers of any
        width (integers, float16 to float64), lists, arrays in any layout, or
        pandas Series (whose index the result keeps: Field.to_dataframe).
        Dask arrays give a lazy Field of Dask arrays, evaluated chunk by chunk
        where they are computed (each chunk in one thread unless `threads` is
        given). xarray DataArrays broadcast by dimension name (their indexes
        must be equal where they share a dimension) and give DataArrays with
        their dimensions and coordinates, the units and a description in
        each one's attributes; the other arguments must then be scalars.

        Returns
        -------
        Field
            The nine outputs, each of the broadcast shape: declination,
            inclination (degrees), total_intensity (nT), grid_variation
            (degrees) as float32, the library's own; horizontal, north, east,
            down (float64, nT, derived from them in binary64) in the local
            geodetic frame: X north (along the meridian, towards the north
            pole), Y east, Z down along the normal to the WGS 84 ellipsoid at
            the point (not towards the Earth's centre; a geocentric frame
            differs from it by up to about 0.19 degrees of latitude);
            out_of_span (bool). Scalar inputs give numpy scalars. With
            rates=True a FieldWithRates: the same nine, and the seven annual
            changes (float64, degrees/year and nT/year) as attributes. With
            frame="geocentric" a GeocentricField (with rates=True a
            GeocentricFieldWithRates): those, and b_r, b_theta, b_phi
            (float64, nT; B_r positive outward, so "down" towards the centre
            is -B_r; B_theta positive southward) with their rates, as
            attributes.

        Raises
        ------
        ValueError
            For shapes that do not broadcast, and for a point refused, named
            by its element in the broadcast shape (in the whole array for a
            Dask chunk), in the command-line tool's words: "lat[1, 2]: '95' is
            not between -90 and 90". Nothing is evaluated when a point is
            refused (for Dask arrays: in its chunk).
        TypeError
            For an argument that is not numbers (strings, booleans, None),
            naming its element, and for times of other kinds; for alt_km
            with geocentric=True, geocentric=True without radius_km, and
            radius_km without geocentric=True, naming the argument.

        Warns
        -----
        UserWarning
            Once a call (a chunk, for Dask arrays) for heights outside -1 to
            850 km and once for times outside the model's span, naming the
            first such point and counting the others.

        Notes
        -----
        With the float engine (the default) method and accuracy are the
        library's: the model summed to degree and order 12 in binary32
        arithmetic (a model's terms past degree 12, such
        as IGRF's degree 13 from 2000 on, are left out; against an
        independent IGRF-13 grid that is up to 21 nT in X, 17 nT in Y and 31
        nT in Z, RMS 7, 6 and 9 nT). What the binary32 arithmetic costs,
        measured against a binary64 evaluation of the same model (IGRF-14, 2
        million random points at 0 to 10 km, 2025 to 2030):

        ==================  ==========  ===========  ===========
        abs(latitude), deg  F max, nT   I max, deg   D max, deg
        ==================  ==========  ===========  ===========
        0 to 60             0.08        4e-5         1e-4
        60 to 80            0.08        4e-5         0.002
        80 to 89            0.09        7e-5         0.024
        89 to 89.5          0.10        7e-5         0.001
        89.5 to 90          3.2         0.0028       0.034
        ==================  ==========  ===========  ===========

        Declination is least accurate near the magnetic dip poles, where H is
        small, and every element within half a degree of the geographic
        poles. The rates' accuracy is in FieldWithRates. The double engine
        sums the whole model in binary64 (see Model); its D, I, F and grid
        variation are rounded once to float32.

        NaN elements, and NaT times, give NaN outputs. The points are
        evaluated in C order of the broadcast shape, each with the
        coefficient set that holds its time, so runs along a parallel or a
        time series make use of the library's caches; in several threads
        each takes a run of consecutive points.

        Examples
        --------
        >>> import numpy as np
        >>> import boussa
        >>> model = boussa.Model()
        >>> f = model.field([45.4, -33.9], [-75.7, 18.4], 0.0, np.datetime64("2026-07-01"))
        >>> f.declination.dtype, f.north.dtype, f.declination.shape
        (dtype('float32'), dtype('float64'), (2,))
        >>> print(f"D = {f.declination[0]:.3f} deg, F = {f.total_intensity[0]:.1f} nT")
        D = -12.560 deg, F = 53261.6 nT

        A grid: latitudes down a column, longitudes along a row.

        >>> grid = model.field(np.arange(-60, 61, 30)[:, None], np.arange(0, 360, 90), 0, 2026.5)
        >>> grid.down.shape
        (5, 4)

        The annual change of D (in arc-minutes) and of Z near Ottawa, as the
        tool's --rates gives it.

        >>> r = model.field(45.4, -75.7, 0.0, 2026.5, rates=True)
        >>> print(f"{r.declination_per_year * 60:.2f}'/year, {r.down_per_year:.1f} nT/year")
        4.76'/year, -124.0 nT/year

        A satellite 6771.2 km from the centre, at geocentric latitude 30,
        its field in the geocentric frame.

        >>> s = model.field(30.0, 10.0, time=2026.5, geocentric=True, radius_km=6771.2,
        ...                 frame="geocentric")
        >>> print(f"B_r = {s.b_r:.1f}, B_theta = {s.b_theta:.1f}, B_phi = {s.b_phi:.1f} nT")
        B_r = -22771.9, B_theta = -25519.7, B_phi = 953.2 nT
        """
        _check_flag("guards", guards)
        _check_threads(threads)
        _check_flag("rates", rates)
        _check_flag("geocentric", geocentric)
        _check_frame(frame)
        geocentric = bool(geocentric)
        geocentric_frame = frame == "geocentric"
        names = input_names(geocentric)
        arguments = (lat, lon, _height_argument(alt_km, radius_km, geocentric), time)
        if any(is_instance(value, "xarray", "DataArray") for value in arguments):
            from . import _lazy

            return _lazy.xarray_field(self, arguments, guards, threads, bool(rates), geocentric,
                                      geocentric_frame)
        if any(is_instance(value, "dask.array", "Array") for value in arguments):
            from . import _lazy

            return _lazy.dask_field(self, arguments, guards, threads, bool(rates), geocentric,
                                    geocentric_frame)
        index = _pandas_index(arguments, names)
        inputs: Dict[str, Any] = {name: numbers(name, value)
                                  for name, value in zip(names, arguments[:3])}
        inputs["time"] = utc_times(time)
        arrays = [inputs["lat"], inputs["lon"], inputs[names[2]], years_of(inputs["time"])]
        values = self._evaluate(arrays, (), guards, threads, bool(rates), geocentric,
                                geocentric_frame, stacklevel=3)
        result = make_field(values, bool(rates), geocentric_frame)
        # The index describes a 1-D result of its length alone.
        if index is not None and _np.shape(values[0]) != (len(index),):
            index = None
        result._points = Points(inputs, index, self._described)
        return result

    def poles(self, time: TimeLike = None, alt_km: _npt.ArrayLike = 0.0, *,
              guards: bool = True) -> Poles:
        """The dip poles and the geomagnetic poles at each time.

        Parameters
        ----------
        time : array_like, datetime or None, default None
            As for field: decimal years, datetimes of any kind, or None for
            the current UTC time.
        alt_km : array_like of float, default 0
            Height of the dip poles above the WGS 84 ellipsoid, km.
        guards : bool, default True
            As for field.

        Returns
        -------
        Poles
            The eight positions (float64, degrees) of the broadcast shape of
            time and alt_km, numpy scalars for scalars: the dip poles in
            geodetic latitude at the height, the geomagnetic poles in
            geocentric latitude, by the model's engine, as the command-line
            tool's `boussa poles` gives them. NaN times give NaN.

        Raises
        ------
        ValueError
            For a time or a height refused, named by its element, in the
            tool's words (as for field); a height that is not finite or is
            beyond binary32 even with guards=False, as the tool refuses it,
            since no pole can be searched for there.
        ModelError
            Where a dip pole is not found at a time (the iteration does not
            settle), naming the time; for the geomagnetic poles of a
            coefficient file the binary64 reader does not take.

        Warns
        -----
        UserWarning
            As for field: heights outside -1 to 850 km, times outside the
            model's span.

        Examples
        --------
        >>> import boussa
        >>> poles = boussa.Model(engine="double").poles(2026.5)
        >>> print(f"{poles.north_dip_lat:.2f} N, {poles.north_dip_lon:.2f} E")
        85.43 N, 133.97 E
        """
        _check_flag("guards", guards)
        years = years_of(utc_times(time))
        heights = numbers("alt_km", alt_km)
        shape, flat = _broadcast_flat(("time", "alt_km"), [years, heights])
        positions, warning_texts = self._model.poles(flat[0], flat[1], shape, bool(guards))
        for text in warning_texts:
            _warnings.warn(text, stacklevel=2)
        if shape == ():
            return Poles(*(position[0] for position in positions))
        return Poles(*(position.reshape(shape) for position in positions))

    def _evaluate(self, arrays: List[_npt.NDArray[_np.float64]], origin: Sequence[int],
                  guards: bool, threads: Optional[int], rates: bool, geocentric: bool,
                  geocentric_frame: bool, stacklevel: int) -> List[Any]:
        """The nine outputs (then those of extra_names) at the points of
        float64 arrays (lat, lon, alt_km or with geocentric radius_km,
        decimal years) broadcast, the block at origin of the whole array
        (empty for the whole), for Model.field and Dask's chunks."""
        shape, flat = _broadcast_flat(input_names(geocentric), arrays)
        outputs = self._model.field(flat[0], flat[1], flat[2], flat[3], shape,
                                    tuple(origin) or (0,) * len(shape), guards,
                                    _thread_count(threads, flat[0].size), rates, geocentric,
                                    geocentric_frame)
        results, warning_texts = outputs
        for text in warning_texts:
            _warnings.warn(text, stacklevel=stacklevel)
        if shape == ():
            return [result[0] for result in results]
        return [result.reshape(shape) for result in results]


def _model_from_bytes(path: Union[str, bytes], content: bytes, strict: bool, stream: bool,
                      engine: str = "float", max_degree: Optional[int] = None) -> Model:
    """A pickled Model made again from its file's bytes and options (pickles
    made before the engine was an option are of the float engine)."""
    model = Model.__new__(Model)
    model.path = path
    model._model = _boussa.Model(_os.fsencode(path), content, strict, stream, engine, max_degree)
    return model
