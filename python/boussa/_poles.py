"""The result of Model.poles."""

from typing import NamedTuple

import numpy as _np
import numpy.typing as _npt


class Poles(NamedTuple):
    """The dip poles and the geomagnetic poles of a model at each time.

    Attributes
    ----------
    north_dip_lat, north_dip_lon : float64, degrees
        The north dip pole: where the horizontal field vanishes and the field
        points down (inclination +90), in geodetic latitude on the WGS 84
        ellipsoid at the height given, longitude east -180 to 180.
    south_dip_lat, south_dip_lon : float64, degrees
        The south dip pole, where the field points up (inclination -90).
    north_geomagnetic_lat, north_geomagnetic_lon : float64, degrees
        Where the axis of the model's dipole (g(1,0), g(1,1), h(1,1) at the
        time) leaves the northern hemisphere, in geocentric latitude on the
        sphere.
    south_geomagnetic_lat, south_geomagnetic_lon : float64, degrees
        Its antipode.

    Notes
    -----
    The command-line tool's `boussa poles` gives the same positions (to 4
    decimals), from the same front-end code; its column names are these
    names. Published pole tables give the dip poles so (geodetic, on the
    ellipsoid, from the whole model: engine="double") and the geomagnetic
    poles in geocentric latitude.

    The dip poles are found by Newton's method on X = Y = 0 from the least H
    on a coarse grid of each hemisphere, until a step is under 0.005 km with
    the float engine (whose binary32 results resolve X and Y near a pole to
    about 0.01 nT: a jitter of about 0.002 km; a fine grid of evaluations
    finds the least H within 0.01 km of its poles) and under 1e-6 km with
    the double engine (the poles of IGRF-13 from 1900 to 1985 within 0.001
    km of the least H on a 0.0005 km grid of an independent synthesis). The
    geomagnetic poles are in closed form, in binary64.
    """

    north_dip_lat: _npt.NDArray[_np.float64]
    north_dip_lon: _npt.NDArray[_np.float64]
    south_dip_lat: _npt.NDArray[_np.float64]
    south_dip_lon: _npt.NDArray[_np.float64]
    north_geomagnetic_lat: _npt.NDArray[_np.float64]
    north_geomagnetic_lon: _npt.NDArray[_np.float64]
    south_geomagnetic_lat: _npt.NDArray[_np.float64]
    south_geomagnetic_lon: _npt.NDArray[_np.float64]
