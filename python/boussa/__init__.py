"""boussa - the Earth's main magnetic field, bit for bit as the Boussa library
computes it, for numpy arrays of places and times.

    import boussa
    model = boussa.Model()                       # the bundled IGRF-14 model
    f = model.field(45.4, -75.7, 0.0, 2026.5)
    print(f.declination, f.inclination, f.total_intensity)

Arguments broadcast like numpy's: model.field(lat_grid, lon_grid, 0, times)
evaluates every point of the broadcast shape, in several threads for a large
call. Dask arrays give a lazy result evaluated chunk by chunk (on a Dask
cluster, too: a Model pickles), xarray DataArrays give DataArrays with units;
Field.to_xarray() and Field.to_dataframe() give the other forms. The package
carries its own copy of the library (compiled from the same sources with the
same arithmetic), so it needs no installed libboussa.

Method and accuracy are the library's: the spherical-harmonic expansion of the
main field to degree and order 12 at geodetic positions on WGS 84, in binary32
arithmetic. The components are in the local geodetic frame: X north, Y east
and Z down along the normal to the WGS 84 ellipsoid (not towards the Earth's
centre), in nT; angles in degrees; times in decimal years (the year plus the
fraction of that year elapsed; datetimes are converted), which the library
takes as binary32: 64 minutes apart from 1024 to 2048, up to 0.013 nT (the
double engine below takes them in binary64).
Against a binary64 evaluation of the same model (measured on IGRF-14; the
table in Model.field and the project's README) the results differ, up to 89.5
degrees of latitude, by at most 0.1 nT in total intensity and 7e-5 degrees in
inclination; declination by 1e-4 degrees within 60 degrees of the equator and
up to 0.024 degrees near the magnetic dip poles. Within half a degree of the
geographic poles the errors grow to 3.2 nT, 0.0028 degrees in inclination and
0.034 degrees in declination. model.field(..., rates=True) adds the annual
change of D, I, F, H, X, Y and Z, as the command-line tool's --rates gives it
(a FieldWithRates; its accuracy there). Model(engine="double") sums the whole
model (or max_degree) in binary64 instead, as the tool's --engine double does;
model.poles(time) gives the dip and geomagnetic poles, as its `boussa poles`.
geocentric=True with radius_km= takes geocentric places and frame="geocentric"
adds B_r, B_theta, B_phi (a GeocentricField), as the tool's --geocentric,
--radius-km and --frame geocentric.
"""

from ._boussa import ModelError
from ._field import Field, FieldWithRates, GeocentricField, GeocentricFieldWithRates
from ._model import Model
from ._poles import Poles
from ._times import decimal_years
from ._version import __version__

ModelError.__module__ = __name__

__all__ = ["Field", "FieldWithRates", "GeocentricField", "GeocentricFieldWithRates", "Model",
           "ModelError", "Poles", "__version__", "decimal_years"]
