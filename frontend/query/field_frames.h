// The frames a field's components are given in: the local geodetic frame of
// a MagneticField (X north, Y east, Z down along the ellipsoid normal) or the
// geocentric spherical frame (B_r, B_theta, B_phi).
#ifndef BOUSSA_FRONTEND_QUERY_FIELD_FRAMES_H
#define BOUSSA_FRONTEND_QUERY_FIELD_FRAMES_H

#include "engine/earth_frames.h"
#include "query/annual_change.h"

namespace boussa_cli {

// The frame of the components written.
enum class Frame {
  kGeodetic,    // X north, Y east, Z down along the WGS 84 ellipsoid normal
  kGeocentric,  // B_r outward, B_theta southward (towards increasing colatitude), B_phi east
};

// The field and its yearly rates in the geocentric spherical frame.
struct GeocentricComponents {
  SphericalVector field;   // B_r, B_theta, B_phi (nT)
  SphericalVector change;  // their rates (nT/year); set only where the rates are
};

// geocentric_components - a result's X, Y, Z and their rates turned into the
// geocentric spherical frame.
//
// Given:   query   the place (geodetic latitude and height) of the result
//          result  the field there and, with `rates`, its annual change
//          rates   whether to turn the rates as well
// Returned: B_r = -X sin t - Z cos t, B_theta = -X cos t + Z sin t, B_phi = Y,
//           t the angle between the ellipsoid normal and the radius there
//           (ellipsoid_position, spherical_vector), and the rates alike
// Notes:   the rotation is binary64 and exact to 2 ulp of the largest
//          component (1e-15 of F); what limits the float engine's B_r, B_theta,
//          B_phi is its X, Y, Z, derived from its binary32 D, I and F (about
//          1e-7 of F, a few thousandths of a nT).
GeocentricComponents geocentric_components(const FieldQuery &query, const FieldResult &result,
                                           bool rates);

}  // namespace boussa_cli

#endif
