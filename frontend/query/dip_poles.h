// The model's poles: the dip poles, where the field is vertical, found by
// iterating on the model; and the geomagnetic poles, where the axis of its
// dipole meets the sphere, in closed form.
#ifndef BOUSSA_FRONTEND_QUERY_DIP_POLES_H
#define BOUSSA_FRONTEND_QUERY_DIP_POLES_H

#include <functional>

#include "query/magnetic_field.h"

namespace boussa_cli {

struct PolePosition {
  double lat_deg;  // latitude (geodetic for a dip pole, geocentric for a geomagnetic pole)
  double lon_deg;  // longitude, east positive, -180..180
};

// One dip pole as found.
struct DipPole {
  PolePosition position;
  double horizontal;  // H there, in the unit of the coefficient file (nT)
  double last_step_km;  // length of the last step of the iteration
  bool converged;       // the last step was under the tolerance
};

struct DipPoles {
  DipPole north;  // where the field points down (inclination +90)
  DipPole south;  // where it points up (inclination -90)
};

// The field at a place and time: evaluate_field over a model, or a stand-in.
using FieldAtPlace = std::function<MagneticField(const FieldQuery &)>;

// The step under which the iteration stops, for the library's binary32
// arithmetic (note 2 of find_dip_poles) and for a binary64 synthesis, whose
// X and Y are smooth to far below a millimetre: Newton's method then ends on
// a step of the order of the error left.
inline constexpr double kDipPoleToleranceKm = 0.005;
inline constexpr double kBinary64DipPoleToleranceKm = 1e-6;

// The radius on which the tool measures how far a pole moves: the mean
// radius of WGS 84, R1 = (2a + b) / 3.
inline constexpr double kMeanEarthRadiusKm = 6371.0088;

// find_dip_poles - the places where the horizontal field vanishes.
//
// Given:   evaluate  the field at (lat, lon, alt, year): evaluate_field over
//                    the model that holds the year, or a stand-in
//          year      decimal year
//          alt_km    height above the WGS 84 ellipsoid
//          tolerance_km  the step under which the iteration stops:
//                    kDipPoleToleranceKm for the library's evaluation,
//                    kBinary64DipPoleToleranceKm for a binary64 synthesis
// Returned: the north and the south dip pole at that height
// Notes:
//  1. The start is the least H on a coarse grid of each hemisphere (every
//     2 degrees of latitude from 30 to 88 degrees, every 5 of longitude:
//     2,160 evaluations a hemisphere). From there Newton's method solves
//     X = Y = 0 in kilometres north and east on the ellipsoid at the height
//     (radii of curvature of WGS 84), its Jacobian by central differences
//     over 0.5 km, five evaluations a step, until a step is under
//     tolerance_km, at most 40 steps.
//  2. Accuracy: the library takes binary32 latitudes (0.85 m apart from 64
//     to 128 degrees) and returns binary32 D, I and F, so near a pole X and
//     Y are resolved to about 0.01 nT where they grow by some 10 nT a
//     kilometre: the steps end in a jitter of about 0.002 km, hence the
//     tolerance of 0.005 km. A fine grid of evaluations around the poles of
//     the bundled model finds its least H within 0.01 km of them (the test).
//     A binary64 synthesis has no such jitter, and Newton's method converges
//     quadratically: with kBinary64DipPoleToleranceKm the last step is under
//     1e-6 km, and the poles of IGRF-13 (1900 to 2017, at 0 and 400 km) are
//     within 0.001 km of the least H that grids of GeographicLib evaluations
//     down to every 0.0005 km find (the test: 0.0005 km at most, the grid's
//     resolution).
//  3. A pole within half a degree of a geographic pole is outside the
//     method's reach (the east direction turns too fast there); none of the
//     models' epochs has one there.
DipPoles find_dip_poles(const FieldAtPlace &evaluate, double year, double alt_km,
                        double tolerance_km = kDipPoleToleranceKm);

struct GeomagneticPoles {
  PolePosition north;  // where the dipole axis leaves the northern hemisphere
  PolePosition south;  // its antipode
};

// geomagnetic_poles - the poles of the model's dipole.
//
// Given:   g10, g11, h11  the degree-1 Schmidt semi-normalised coefficients at
//                         the time (nT), not all zero
// Returned: the points where the dipole axis meets the sphere, in geocentric
//           latitude: the north pole at colatitude acos(-g10 / B0) and
//           longitude atan2(-h11, -g11), B0 = sqrt(g10^2 + g11^2 + h11^2),
//           for the usual negative g10; the south pole its antipode
// Notes:   closed form, in binary64; the north pole is the one in the
//          northern hemisphere whatever the sign of g10.
GeomagneticPoles geomagnetic_poles(double g10, double g11, double h11);

// great_circle_km - how far apart two places are on the sphere of
// kMeanEarthRadiusKm, their latitudes taken as the sphere's (the haversine
// formula, which keeps its precision for near places, a pole's yearly move).
double great_circle_km(PolePosition a, PolePosition b);

}  // namespace boussa_cli

#endif
