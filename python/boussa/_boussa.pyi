# The extension module (python/src/module.cpp): the library and the front end
# compiled into the package. boussa.Model wraps its Model.
from typing import Any, List, Optional, Sequence, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

class ModelError(OSError):
    """A model file that cannot be read, or is not a model (or, with
    strict=True, has a fault)."""

class Model:
    # Reads the file once (a regular file, a pipe or a device); engine is
    # "float" or "double", max_degree None for the model's own.
    @overload
    def __init__(self, path: Union[str, bytes], strict: bool, engine: str,
                 max_degree: Optional[int]) -> None: ...
    # A model from a file's bytes read before: what a pickle holds.
    @overload
    def __init__(self, path: Union[str, bytes], content: bytes, strict: bool,
                 stream: bool, engine: str, max_degree: Optional[int]) -> None: ...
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
    @property
    def engine(self) -> str: ...
    @property
    def max_degree(self) -> Optional[int]: ...
    # What the float engine leaves out of the model ("... has terms to
    # degree 13: the float engine leaves out degree 13"), or "".
    @property
    def degree_notice(self) -> str: ...
    # Equal-sized flat float64 arrays; returns declination, inclination,
    # total intensity, grid variation (float32), horizontal, north, east,
    # down (float64), out_of_span (bool), with rates the annual changes of
    # D, I, F, H, X, Y, Z (float64) after them, with geocentric_frame B_r,
    # B_theta, B_phi (float64) after those and with both their rates last,
    # and the warnings' texts. With geocentric, lat is geocentric latitude
    # and alt_km the radius.
    def field(self, lat: npt.NDArray[np.float64], lon: npt.NDArray[np.float64],
              alt_km: npt.NDArray[np.float64], year: npt.NDArray[np.float64],
              shape: Sequence[int], origin: Sequence[int], guards: bool,
              threads: int, rates: bool, geocentric: bool,
              geocentric_frame: bool) -> Tuple[Tuple[npt.NDArray[Any], ...], List[str]]: ...
    # Equal-sized flat float64 arrays of decimal years and heights; returns
    # the eight positions of the poles (float64, in the order of Poles) and
    # the warnings' texts.
    def poles(self, year: npt.NDArray[np.float64], alt_km: npt.NDArray[np.float64],
              shape: Sequence[int],
              guards: bool) -> Tuple[Tuple[npt.NDArray[np.float64], ...], List[str]]: ...
