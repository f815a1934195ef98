"""Model.field for Dask arrays, lazily and chunk by chunk, and for xarray
DataArrays, broadcast by dimension name. Imported only when such an object is
given, and imports Dask or xarray only then."""

from typing import Any, List, Optional, Sequence, Tuple

import numpy as _np
import numpy.typing as _npt

from ._field import ATTRIBUTES, Field, Points, extra_names, is_instance, make_field
from ._model import Model, input_names, numbers
from ._times import utc_times, years_of

# The nine outputs of a chunk in one block, so that Dask evaluates each chunk
# once for all of them; the others (extra_names, float64) after them.
_NINE = [(name, kind) for name, kind in zip(Field._fields, ("f4",) * 4 + ("f8",) * 4 + ("?",))]


def _outputs(rates: bool, geocentric_frame: bool) -> _np.dtype[Any]:
    """The record of a chunk's outputs."""
    return _np.dtype(_NINE + [(name, "f8") for name in extra_names(rates, geocentric_frame)])


def _origin(block_info: Any) -> List[int]:
    """Where a chunk's first element lies in the whole array."""
    return [start for start, _ in block_info[None]["array-location"]]


def _numbers_chunk(chunk: Any, name: str, block_info: Any = None) -> _npt.NDArray[_np.float64]:
    """A chunk of an argument as numbers (see numbers), an element at fault
    named by its index in the whole argument."""
    return numbers(name, chunk, _origin(block_info))


def _years_chunk(chunk: Any, block_info: Any = None) -> _npt.NDArray[_np.float64]:
    """A chunk of times as decimal years, named as _numbers_chunk names."""
    return years_of(utc_times(chunk, _origin(block_info)))


def _field_chunk(lat: Any, lon: Any, alt_km: Any, years: Any, model: Model, guards: bool,
                 threads: int, rates: bool, geocentric: bool, geocentric_frame: bool,
                 block_info: Any = None) -> _npt.NDArray[Any]:
    """The outputs at a chunk's points (_outputs) in one record array; a
    point refused is named by its index in the whole array."""
    values = model._evaluate([lat, lon, alt_km, years], _origin(block_info), guards, threads,
                             rates, geocentric, geocentric_frame, stacklevel=2)
    outputs = _np.empty(_np.shape(values[0]), dtype=_outputs(rates, geocentric_frame))
    for name, value in zip(outputs.dtype.names or (), values):
        outputs[name] = value
    return outputs


def _as_float64(name: str, value: Any) -> Tuple[Any, Any]:
    """An argument as float64 (a Dask array converted chunk by chunk), and as
    the Field shows it: times given as datetime64 stay so."""
    dask_array = is_instance(value, "dask.array", "Array")
    if name != "time":
        if not dask_array:
            return numbers(name, value), None
        if value.dtype.kind in "iuf":
            return value.astype(_np.float64), None
        return value.map_blocks(_numbers_chunk, name, dtype=_np.float64,
                                meta=_np.empty((0,) * value.ndim, _np.float64)), None
    if dask_array:
        years = value.map_blocks(_years_chunk, dtype=_np.float64,
                                 meta=_np.empty((0,) * value.ndim, _np.float64))
        return years, value if value.dtype.kind == "M" else years
    shown = utc_times(value)
    return years_of(shown), shown


def dask_field(model: Model, arguments: Sequence[Any], guards: bool, threads: Optional[int],
               rates: bool, geocentric: bool, geocentric_frame: bool) -> Field:
    """Model.field with Dask arrays among the arguments: a Field of lazy Dask
    arrays, of the broadcast shape and the arguments' chunks."""
    import dask.array

    names = input_names(geocentric)
    converted = [_as_float64(name, value) for name, value in zip(names, arguments)]
    arrays = [array for array, _ in converted]
    for name, array in zip(names, arrays):
        if any(_np.isnan(length) for length in _np.shape(array)):
            raise ValueError(f"{name}: a Dask array of unknown shape {array.shape}; "
                             "give its chunk sizes first (compute_chunk_sizes())")
    try:
        shape = _np.broadcast_shapes(*(_np.shape(array) for array in arrays))
    except ValueError:
        shapes = ", ".join(f"{name} {_np.shape(array)}" for name, array in zip(names, arrays))
        raise ValueError(f"the shapes do not broadcast together: {shapes}") from None
    broadcast = dask.array.broadcast_arrays(*arrays)
    kinds = _outputs(rates, geocentric_frame)
    outputs = dask.array.map_blocks(
        _field_chunk, *broadcast, model=model, guards=guards,
        threads=1 if threads is None else threads, rates=rates, geocentric=geocentric,
        geocentric_frame=geocentric_frame, dtype=kinds, meta=_np.empty((0,) * len(shape), kinds))
    result = make_field([outputs[name] for name in kinds.names or ()], rates, geocentric_frame)
    inputs = {name: array for name, (array, _) in zip(names[:3], converted)}
    inputs["time"] = converted[3][1]
    result._points = Points(inputs, None, model._described)
    return result


def xarray_field(model: Model, arguments: Sequence[Any], guards: bool, threads: Optional[int],
                 rates: bool, geocentric: bool, geocentric_frame: bool) -> Field:
    """Model.field with xarray DataArrays among the arguments: they broadcast
    by dimension name, and the Field is of DataArrays with their dimensions
    and coordinates (lazy where they hold Dask arrays)."""
    import xarray

    arrays = []
    for name, value in zip(input_names(geocentric), arguments):
        if isinstance(value, xarray.DataArray):
            arrays.append(value)
            continue
        if _np.ndim(value) != 0:
            raise TypeError(f"{name}: {type(value).__name__} of shape {_np.shape(value)} among "
                            "xarray DataArrays has no dimension names; give a DataArray or a "
                            "scalar")
        arrays.append(xarray.DataArray(utc_times(value) if name == "time"
                                       else numbers(name, value)))
    try:
        aligned = xarray.align(*arrays, join="exact")
    except ValueError as error:
        raise ValueError(f"the DataArrays' indexes differ: {error}") from None
    broadcast = xarray.broadcast(*aligned)
    lat, lon, height, time = (array.data for array in broadcast)
    frame = "geocentric" if geocentric_frame else "geodetic"
    if geocentric:
        inner = model.field(lat, lon, time=time, guards=guards, threads=threads, rates=rates,
                            frame=frame, geocentric=True, radius_km=height)
    else:
        inner = model.field(lat, lon, height, time, guards=guards, threads=threads, rates=rates,
                            frame=frame)
    template = broadcast[0]
    result = make_field([xarray.DataArray(value, dims=template.dims, coords=template.coords,
                                          name=name, attrs=ATTRIBUTES[name])
                         for name, value in inner.outputs().items()], rates, geocentric_frame)
    result._points = Points({}, None, model._described)
    return result

