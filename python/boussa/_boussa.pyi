# The extension module (python/src/module.cpp): the library and the front end
# compiled into the package. boussa.Model wraps its Model.
from typing import Any, List, Sequence, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

class ModelError(OSError):
    """A model file that cannot be read, or is not a model (or, with
    strict=True, has a fault)."""

class Model:
    # Reads the file once (a regular file, a pipe or a device).
    @overload
    def __init__(self, path: Union[str, bytes], strict: bool) -> None: ...
    # A model from a file's bytes read before: what a pickle holds.
    @overload
    def __init__(self, path: Union[str, bytes], content: bytes, strict: bool,
                 stream: bool) -> None: ...
    @property
    def epoch(self) -> float: ...
    @property
    def first_year(self) -> float: ...
    @property
    def last_year(self) -> float: ...
    @property
    def name(self) -> str: ...
    @property
    def warning(self) -> str: ...
    @property
    def content(self) -> bytes: ...
    @property
    def strict(self) -> bool: ...
    @property
    def stream(self) -> bool: ...
    # Equal-sized flat float64 arrays; returns declination, inclination,
    # total intensity, grid variation (float32), horizontal, north, east,
    # down (float64), out_of_span (bool), with rates the annual changes of
    # D, I, F, H, X, Y, Z (float64) after them, and the warnings' texts.
    def field(self, lat: npt.NDArray[np.float64], lon: npt.NDArray[np.float64],
              alt_km: npt.NDArray[np.float64], year: npt.NDArray[np.float64],
              shape: Sequence[int], origin: Sequence[int], guards: bool,
              threads: int, rates: bool) -> Tuple[Tuple[npt.NDArray[Any], ...], List[str]]: ...
