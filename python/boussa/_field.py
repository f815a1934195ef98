"""The result of Model.field, and its forms as an xarray Dataset and a pandas
DataFrame."""

import sys as _sys
from typing import Any, Dict, List, NamedTuple, Optional, Sequence, Tuple

import numpy as _np
import numpy.typing as _npt

from ._version import __version__

_FRAME = ("in the local geodetic frame: X north, Y east, Z down along the normal to the "
          "WGS 84 ellipsoid")

# The units and description of every output, for the attributes of the
# xarray form (units as UDUNITS writes them; out_of_span has none).
ATTRIBUTES: Dict[str, Dict[str, str]] = {
    "declination": {
        "units": "degree", "long_name": "magnetic declination D",
        "description": "the angle from true north to the horizontal component of the field, "
                       "positive east, -180 to 180"},
    "inclination": {
        "units": "degree", "long_name": "magnetic inclination I",
        "description": "the angle from the horizontal plane to the field, positive downward, "
                       "-90 to 90"},
    "total_intensity": {
        "units": "nT", "long_name": "total intensity F",
        "description": "the strength of the field"},
    "grid_variation": {
        "units": "degree", "long_name": "grid variation",
        "description": "declination minus longitude in the north, plus longitude in the "
                       "south, where |latitude| >= 55 degrees; NaN elsewhere"},
    "horizontal": {
        "units": "nT", "long_name": "horizontal intensity H",
        "description": "H = F cos I, in binary64 from the binary32 F and I"},
    "north": {
        "units": "nT", "long_name": "north component X",
        "description": f"X = H cos D, {_FRAME}"},
    "east": {
        "units": "nT", "long_name": "east component Y",
        "description": f"Y = H sin D, {_FRAME}"},
    "down": {
        "units": "nT", "long_name": "down component Z",
        "description": f"Z = F sin I, {_FRAME}"},
    "out_of_span": {
        "long_name": "time outside the model's span",
        "description": "true where the time lies outside the model's span, where the model "
                       "is extrapolated"},
}

# The annual changes of FieldWithRates, in its order: each named after the
# output it is the rate of, and described as the tool's --rates describes it.
_RATE_OF = {
    "declination_per_year": ("declination", "degree/year", "dD",
                             "(X dY - Y dX) / H^2; NaN where H = 0"),
    "inclination_per_year": ("inclination", "degree/year", "dI", "(H dZ - Z dH) / F^2"),
    "total_intensity_per_year": ("total_intensity", "nT/year", "dF",
                                 "(X dX + Y dY + Z dZ) / F"),
    "horizontal_per_year": ("horizontal", "nT/year", "dH", "(X dX + Y dY) / H; NaN where H = 0"),
    "north_per_year": ("north", "nT/year", "dX", "X(t + 1) - X(t)"),
    "east_per_year": ("east", "nT/year", "dY", "Y(t + 1) - Y(t)"),
    "down_per_year": ("down", "nT/year", "dZ", "Z(t + 1) - Z(t)"),
}
RATE_NAMES: Tuple[str, ...] = tuple(_RATE_OF)
for _name, (_of, _units, _symbol, _formula) in _RATE_OF.items():
    ATTRIBUTES[_name] = {
        "units": _units,
        "long_name": f"annual change {_symbol} of the {ATTRIBUTES[_of]['long_name']}",
        "description": f"{_symbol} = {_formula}, at the time t, with X, Y, Z of the "
                       "coefficient set that holds t (linear in time within it, so their "
                       "differences over a year are their rates)"}

_ROTATION = ("X, Y, Z turned in binary64 through the angle t between the ellipsoid normal "
             "and the radius at the point")
# The components in the geocentric spherical frame (frame="geocentric"), in
# the order of GeocentricField, and their rates.
ATTRIBUTES.update({
    "b_r": {
        "units": "nT", "long_name": "radial component B_r",
        "description": f"B_r = -X sin t - Z cos t, positive outward from the Earth's centre; "
                       f"{_ROTATION}"},
    "b_theta": {
        "units": "nT", "long_name": "colatitudinal component B_theta",
        "description": f"B_theta = -X cos t + Z sin t, positive southward (towards increasing "
                       f"geocentric colatitude); {_ROTATION}"},
    "b_phi": {
        "units": "nT", "long_name": "longitudinal component B_phi",
        "description": "B_phi = Y, positive east"},
})
FRAME_NAMES: Tuple[str, ...] = ("b_r", "b_theta", "b_phi")
FRAME_RATE_NAMES: Tuple[str, ...] = tuple(f"{name}_per_year" for name in FRAME_NAMES)
for _name, _rate in zip(FRAME_NAMES, FRAME_RATE_NAMES):
    ATTRIBUTES[_rate] = {
        "units": "nT/year", "long_name": f"annual change of the {ATTRIBUTES[_name]['long_name']}",
        "description": "dX, dY, dZ turned into the geocentric spherical frame as X, Y, Z are"}

# The same for the inputs, as coordinates.
COORDINATE_ATTRIBUTES: Dict[str, Dict[str, str]] = {
    "lat": {"units": "degree_north", "long_name": "geodetic latitude (WGS 84)"},
    "lon": {"units": "degree_east", "long_name": "longitude"},
    "alt_km": {"units": "km", "long_name": "height above the WGS 84 ellipsoid"},
    "time": {"long_name": "time (UTC)"},
    "radius_km": {"units": "km", "long_name": "distance from the Earth's centre"},
}
# The latitude of a geocentric place (geocentric=True).
_GEOCENTRIC_LATITUDE = {"units": "degree_north", "long_name": "geocentric latitude"}
_DECIMAL_TIME = {"long_name": "time (UTC) in decimal years",
                 "description": "the year plus the fraction of it elapsed"}


class Points(NamedTuple):
    """What a Field was evaluated at: its inputs as evaluated and not
    broadcast (lat, lon, alt_km as float64, or for geocentric places lat,
    lon, radius_km; time as datetime64 in UTC or as decimal years; numpy or
    Dask arrays), the pandas index of a 1-D result of
    pandas Series (None if none), and the model's name, file and engine as
    the Dataset's attributes."""

    inputs: Dict[str, Any]
    index: Any
    model: Dict[str, Any]


class _FieldValues(NamedTuple):
    declination: _npt.NDArray[_np.float32]
    inclination: _npt.NDArray[_np.float32]
    total_intensity: _npt.NDArray[_np.float32]
    grid_variation: _npt.NDArray[_np.float32]
    horizontal: _npt.NDArray[_np.float64]
    north: _npt.NDArray[_np.float64]
    east: _npt.NDArray[_np.float64]
    down: _npt.NDArray[_np.float64]
    out_of_span: _npt.NDArray[_np.bool_]


class Field(_FieldValues):
    """The main field at each point of the broadcast shape of the inputs.

    Attributes
    ----------
    declination : float32, degrees
        D, the angle from true north to the horizontal component, positive
        east, -180 to 180.
    inclination : float32, degrees
        I, the angle from the horizontal plane to the field, positive
        downward, -90 to 90.
    total_intensity : float32, nT
        F, in the unit of the model's coefficients (nT).
    grid_variation : float32, degrees
        Declination minus longitude in the north, plus longitude in the
        south, where |latitude| >= 55 degrees; NaN elsewhere.
    horizontal : float64, nT
        H = F cos I.
    north, east, down : float64, nT
        X = H cos D, Y = H sin D, Z = F sin I: the components in the local
        geodetic frame, X north, Y east and Z down along the normal to the
        WGS 84 ellipsoid at the point (not towards the Earth's centre).
    out_of_span : bool
        Whether the time lies outside the model's span, where the model is
        extrapolated.

    Notes
    -----
    The float32 values are the library's own; the float64 ones are derived
    from them in binary64, as the command-line tool derives them. Each is a
    numpy array of the broadcast shape (numpy scalars for scalar inputs), a
    lazy Dask array for Dask inputs, an xarray DataArray for DataArray
    inputs. A Field is a named tuple of these nine; `to_xarray` and
    `to_dataframe` give it with its coordinates, units and descriptions.
    """

    _points: Optional[Points]
    # The outputs besides the nine of the tuple, attributes, in order.
    _EXTRA_NAMES: Tuple[str, ...] = ()

    def outputs(self) -> Dict[str, Any]:
        """Every output by name, in order: the nine of the tuple, then those
        of a subclass (the seven annual changes of a FieldWithRates, the
        three components of a GeocentricField, and their rates)."""
        values = dict(self._asdict())
        for name in self._EXTRA_NAMES:
            values[name] = getattr(self, name)
        return values

    def __repr__(self) -> str:
        if not self._EXTRA_NAMES:
            return super().__repr__()
        extras = ", ".join(f"{name}={getattr(self, name)!r}" for name in self._EXTRA_NAMES)
        return f"{super().__repr__()[:-1]}, {extras})"

    def to_xarray(self) -> Any:
        """The field as an xarray Dataset of its outputs (nine variables,
        sixteen with the annual changes, twelve or twenty-two with the
        geocentric components), each with its units, long name and
        description in its attributes.

        For DataArray inputs the variables keep the inputs' dimensions and
        coordinates. Otherwise the inputs are coordinates (lat, lon, alt_km,
        time, on the dimensions they vary along); an axis along which one
        input alone varies, and varies along no other, is named after it (a
        grid of lat[:, None] and lon[None, :] has dimensions lat and lon), a
        1-D result of pandas inputs is indexed by their index, and other axes
        are dim_0, dim_1, ... Dask values stay lazy. Needs xarray.
        """
        import xarray

        points = getattr(self, "_points", None)
        attrs = {"software": f"boussa {__version__}"}
        if points is not None:
            attrs.update(points.model)
        values = self.outputs()
        if isinstance(self.declination, xarray.DataArray):
            return xarray.Dataset(values, attrs=attrs)
        shape = tuple(_np.shape(self.declination))
        dims, coords = _dimensions_and_coordinates(shape, points)
        variables = {name: (dims, value, ATTRIBUTES[name]) for name, value in values.items()}
        return xarray.Dataset(variables, coords=coords, attrs=attrs)

    def to_dataframe(self) -> Any:
        """The field as a pandas DataFrame, a row a point in C order.

        The columns are the inputs broadcast (lat, lon, alt_km, time: times
        given as datetimes are datetime64 in UTC, others decimal years), then
        the outputs (the nine, and the seven annual changes of a
        FieldWithRates); results of two dimensions and more are flattened.
        A 1-D result of pandas Series inputs keeps their index, others have a
        RangeIndex. For DataArray inputs it is to_xarray().to_dataframe():
        indexed by the dimensions. Dask values are computed, together. Needs
        pandas.
        """
        import pandas

        if is_instance(self.declination, "xarray", "DataArray"):
            return self.to_xarray().to_dataframe()
        points = getattr(self, "_points", None)
        inputs = points.inputs if points is not None else {}
        outputs = self.outputs()
        names = list(inputs) + list(outputs)
        values = _computed(list(inputs.values()) + list(outputs.values()))
        shape = _np.shape(values[len(inputs)])
        columns = {name: _np.broadcast_to(value, shape).ravel()
                   for name, value in zip(names, values)}
        return pandas.DataFrame(columns, index=None if points is None else points.index)


class FieldWithRates(Field):
    """A Field with the annual change of seven of its outputs, as
    Model.field(..., rates=True) gives it.

    The nine outputs of Field are its tuple, so that code written for a Field
    works on it unchanged; the seven rates are attributes besides them (and
    variables or columns of to_xarray and to_dataframe, after the nine).

    Attributes
    ----------
    declination_per_year, inclination_per_year : float64, degrees per year
        dD = (X dY - Y dX) / H^2 and dI = (H dZ - Z dH) / F^2; dD is NaN
        where H = 0.
    total_intensity_per_year, horizontal_per_year : float64, nT per year
        dF = (X dX + Y dY + Z dZ) / F and dH = (X dX + Y dY) / H; dH is NaN
        where H = 0.
    north_per_year, east_per_year, down_per_year : float64, nT per year
        dX, dY, dZ: the change of X, Y and Z over the year from the time
        given, in the same local geodetic frame.

    Notes
    -----
    The rates are the command-line tool's (boussa field --rates), computed
    by the same code: within the coefficient set that holds the time t (for
    an SHC model its epoch interval) X, Y and Z are linear in time, so
    X(t + 1) - X(t) with that set is the exact rate of X, and likewise Y and
    Z; the rates of D, I, F and H are the derivatives at t of those elements
    as functions of X, Y, Z, in binary64 from the library's binary32 results.
    Against a binary64 finite difference of the same model, at 414 places
    across the globe at 0 and 350 km and three times, they agree within
    0.041 nT/year (dX, dY, dZ, dH, dF) and 3.4e-5 degrees/year (dD, dI); dD
    within 2.5e-4 degrees/year where H < 2000 nT, its error growing as 1/H.
    Near the end of an interval t + 1 lies in the next one, or beyond the
    model's span: the rates are still those of the set that holds t. With
    Model(engine="double") dX, dY and dZ are the synthesis of the
    coefficients' rates, the exact time derivative, and the other four
    follow from them by the same formulas.
    """

    declination_per_year: _npt.NDArray[_np.float64]
    inclination_per_year: _npt.NDArray[_np.float64]
    total_intensity_per_year: _npt.NDArray[_np.float64]
    horizontal_per_year: _npt.NDArray[_np.float64]
    north_per_year: _npt.NDArray[_np.float64]
    east_per_year: _npt.NDArray[_np.float64]
    down_per_year: _npt.NDArray[_np.float64]

    _EXTRA_NAMES = RATE_NAMES


class GeocentricField(Field):
    """A Field with the components in the geocentric spherical frame too,
    as Model.field(..., frame="geocentric") gives it.

    The nine outputs of Field are its tuple (north, east and down still in
    the local geodetic frame); the three components are attributes besides
    them (and variables or columns of to_xarray and to_dataframe, after the
    nine).

    Attributes
    ----------
    b_r : float64, nT
        B_r = -X sin t - Z cos t: along the radius from the Earth's centre,
        positive outward (up; the geocentric "down" is -B_r).
    b_theta : float64, nT
        B_theta = -X cos t + Z sin t: along the meridian, positive southward
        (towards increasing geocentric colatitude; the geocentric north
        component is -B_theta).
    b_phi : float64, nT
        B_phi = Y: positive east.

    Notes
    -----
    t is the angle between the WGS 84 ellipsoid normal and the radius at the
    point (the geodetic latitude less the geocentric one, up to about 0.19
    degrees). The components are the command-line tool's (boussa field
    --frame geocentric), turned by the same code: the rotation is binary64
    and exact to 2 ulp of the largest component (1e-15 of F). What limits
    the float engine's B_r, B_theta, B_phi is its X, Y, Z, derived from its
    binary32 D, I and F (about 1e-7 of F, a few thousandths of a nT).
    """

    b_r: _npt.NDArray[_np.float64]
    b_theta: _npt.NDArray[_np.float64]
    b_phi: _npt.NDArray[_np.float64]

    _EXTRA_NAMES = FRAME_NAMES


class GeocentricFieldWithRates(FieldWithRates):
    """A FieldWithRates with the components of a GeocentricField and their
    annual changes, as Model.field(..., rates=True, frame="geocentric")
    gives it.

    Attributes
    ----------
    b_r, b_theta, b_phi : float64, nT
        As in GeocentricField.
    b_r_per_year, b_theta_per_year, b_phi_per_year : float64, nT per year
        The annual changes dX, dY, dZ turned into the geocentric spherical
        frame as X, Y, Z are: the rates of B_r, B_theta and B_phi, signed as
        they are.
    """

    b_r: _npt.NDArray[_np.float64]
    b_theta: _npt.NDArray[_np.float64]
    b_phi: _npt.NDArray[_np.float64]
    b_r_per_year: _npt.NDArray[_np.float64]
    b_theta_per_year: _npt.NDArray[_np.float64]
    b_phi_per_year: _npt.NDArray[_np.float64]

    _EXTRA_NAMES = RATE_NAMES + FRAME_NAMES + FRAME_RATE_NAMES


def extra_names(rates: bool, geocentric_frame: bool) -> Tuple[str, ...]:
    """The outputs after the nine, in the order the extension gives them."""
    return ((RATE_NAMES if rates else ()) + (FRAME_NAMES if geocentric_frame else ()) +
            (FRAME_RATE_NAMES if rates and geocentric_frame else ()))


def make_field(values: Sequence[Any], rates: bool, geocentric_frame: bool) -> Field:
    """A Field of the nine outputs, or with `rates` a FieldWithRates of the
    nine and the seven rates, with `geocentric_frame` a GeocentricField (or
    GeocentricFieldWithRates) of those, B_r, B_theta, B_phi and with rates
    theirs, in the order of extra_names."""
    kind = ((GeocentricFieldWithRates if rates else GeocentricField) if geocentric_frame
            else (FieldWithRates if rates else Field))
    nine = len(Field._fields)
    result = kind(*values[:nine])
    for name, value in zip(extra_names(rates, geocentric_frame), values[nine:]):
        setattr(result, name, value)
    return result


def is_instance(value: object, module: str, name: str) -> bool:
    """isinstance(value, module.name) where that module is loaded; false, and
    nothing imported, where it is not (then value cannot be one)."""
    loaded = _sys.modules.get(module)
    return loaded is not None and isinstance(value, getattr(loaded, name))


def _computed(values: List[Any]) -> List[Any]:
    """The values as numpy arrays, Dask ones computed in one go."""
    if any(is_instance(value, "dask.array", "Array") for value in values):
        import dask

        values = list(dask.compute(*values))
    return [_np.asarray(value) for value in values]


def _dimensions_and_coordinates(shape: Tuple[int, ...],
                                points: Optional[Points]) -> Tuple[Tuple[str, ...], Dict[str, Any]]:
    """The dimension names of a result of that shape and the coordinates its
    inputs give it (see Field.to_xarray)."""
    inputs = points.inputs if points is not None else {}
    ndim = len(shape)
    # The axes along which each input varies, its shape aligned to the result's.
    aligned = {name: (1,) * (ndim - _np.ndim(value)) + tuple(_np.shape(value))
               for name, value in inputs.items()}
    varying = {name: tuple(axis for axis, length in enumerate(sizes) if length != 1)
               for name, sizes in aligned.items()}
    dims: Tuple[str, ...]
    if points is not None and points.index is not None:
        dims = (points.index.name or "index",)
        coords: Dict[str, Any] = {dims[0]: points.index}
    else:
        dims = tuple(_axis_name(axis, varying) for axis in range(ndim))
        coords = {}
    for name, value in inputs.items():
        if name in coords:
            continue
        attrs = COORDINATE_ATTRIBUTES[name]
        if name == "time" and value.dtype.kind != "M":
            attrs = _DECIMAL_TIME
        if name == "lat" and "radius_km" in inputs:
            attrs = _GEOCENTRIC_LATITUDE
        keep = varying[name]
        squeezed = _np.reshape(value, tuple(aligned[name][axis] for axis in keep))
        coords[name] = (tuple(dims[axis] for axis in keep), squeezed, attrs)
    return dims, coords


def _axis_name(axis: int, varying: Dict[str, Tuple[int, ...]]) -> str:
    """The input that alone varies along the axis and along no other, or
    dim_<axis>."""
    along = [name for name, axes in varying.items() if axis in axes]
    if len(along) == 1 and varying[along[0]] == (axis,):
        return along[0]
    return f"dim_{axis}"
