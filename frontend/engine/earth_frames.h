// Positions and field vectors on the WGS 84 ellipsoid in binary64: geodetic
// latitude and height to geocentric radius and colatitude and back, and the
// rotation between the local geodetic frame (north, east, down along the
// ellipsoid normal) and the geocentric spherical frame (radial, colatitudinal,
// longitudinal).
#ifndef BOUSSA_FRONTEND_ENGINE_EARTH_FRAMES_H
#define BOUSSA_FRONTEND_ENGINE_EARTH_FRAMES_H

namespace boussa_cli {

// WGS 84: semi-major axis (km) and flattening.
inline constexpr double kWgs84MajorKm = 6378.137;
inline constexpr double kWgs84Flattening = 1 / 298.257223563;

// A place by geodetic latitude (-90..90) and longitude (east positive) in
// degrees and height above the ellipsoid in km.
struct GeodeticPoint {
  double latitude_deg;
  double longitude_deg;
  double altitude_km;
};

// A place by distance from the Earth's centre in km, geocentric colatitude
// (0 at the north pole, 180 at the south pole) and longitude in degrees. The
// geocentric latitude is 90 - colatitude.
struct GeocentricPoint {
  double radius_km;
  double colatitude_deg;
  double longitude_deg;
};

// A place on its meridian as the harmonic synthesis takes it: the distance
// from the centre (km) and the cosine and sine of the geocentric colatitude.
struct SphericalPosition {
  double radius_km;
  double cos_colatitude;
  double sin_colatitude;  // 0 or more
};

// The angle by which the ellipsoid normal of a point leans from its radius,
// towards the equator (the geodetic latitude less the geocentric one), as its
// cosine and sine; it is 0 on the axis and on the equator.
struct FrameRotation {
  double cos_tilt;
  double sin_tilt;
};

// A geodetic point's spherical position and frame rotation.
struct EllipsoidPosition {
  SphericalPosition position;
  FrameRotation rotation;
};

// A vector in the local geodetic frame: north (X), east (Y), down (Z).
struct LocalVector {
  double north;
  double east;
  double down;
};

// A vector in the geocentric spherical frame: radial, positive outward (B_r);
// colatitudinal, positive southward, towards increasing colatitude (B_theta);
// longitudinal, positive east (B_phi).
struct SphericalVector {
  double radial;
  double theta;
  double phi;
};

// sincos_degrees - sine and cosine of an angle in degrees.
//
// Given:   angle_deg  any finite angle
// Returned: sine, cosine
// Notes:   The nearest multiple of 90 is first taken away, exactly, so
//          multiples of 90 give exact 0 and +-1 (zeros are +0) and the results
//          are within 1 ulp for any angle. NaN and infinities give NaN.
void sincos_degrees(double angle_deg, double &sine, double &cosine);

// ellipsoid_position - a geodetic point in geocentric spherical coordinates.
//
// Given:   latitude_deg  geodetic latitude, -90..90
//          altitude_km   height above the ellipsoid
// Returned: the radius and colatitude's cosine and sine; the frame rotation
// Notes:   1. Through the prime-vertical radius of curvature N = a / sqrt(1 -
//             e^2 sin^2 lat): the distance from the axis is p = (N + h) cos
//             lat, the height above the equator z = (N (1 - e^2) + h) sin lat,
//             r = sqrt(p^2 + z^2), cos colatitude = z / r, sin colatitude = p /
//             r. The tilt is formed without cancellation: cos = (N (1 - e^2
//             sin^2 lat) + h) / r, sin = e^2 N sin lat cos lat / r.
//          2. Each result is within a few ulp: against GeographicLib's
//             Geocentric at 200,000 random places from -100 to 1000 km, the
//             radius within 4e-12 km, the colatitude within 3e-14 degrees, the
//             tilt within 1e-15 rad. Latitude +-90 gives a sine of colatitude
//             and a tilt of exactly 0.
EllipsoidPosition ellipsoid_position(double latitude_deg, double altitude_km);

// spherical_position - a geocentric point as the synthesis takes it.
//
// Given:   point  radius and colatitude, 0..180 (the longitude is not used)
// Returned: the radius, the colatitude's cosine and sine (sincos_degrees)
SphericalPosition spherical_position(const GeocentricPoint &point);

// geocentric_point - a geodetic point in geocentric coordinates.
//
// Given:   point  geodetic latitude -90..90, longitude, height (km)
// Returned: radius, colatitude (atan2 of ellipsoid_position's sine and cosine,
//           in degrees) and the same longitude
// Notes:   as accurate as ellipsoid_position.
GeocentricPoint geocentric_point(const GeodeticPoint &point);

// geodetic_point - a geocentric point in geodetic coordinates.
//
// Given:   point  radius (km), colatitude 0..180, longitude
// Returned: geodetic latitude, the same longitude, height above the ellipsoid
// Notes:   1. The closed form of H. Vermeille, "Direct transformation from
//             geocentric coordinates to geodetic coordinates", J. Geodesy 76,
//             451-454 (2002), from the distance from the axis and the height
//             above the equator; no iteration.
//          2. It holds wherever (p^2 + (1 - e^2) z^2) / a^2 > e^4, that is
//             everywhere but within about 43 km of the Earth's centre, where
//             the latitude and height come out NaN.
//          3. Against GeographicLib's Geocentric at 200,000 random points from
//             6000 to 50,000 km from the centre: the latitude within 5e-14
//             degrees, the height within 3e-11 km (4 ulp of the radius). The
//             round trip from a geodetic point through geocentric_point gives
//             back the height within 5e-12 km.
GeodeticPoint geodetic_point(const GeocentricPoint &point);

// local_vector, spherical_vector - a vector turned from the geocentric
// spherical frame to the local geodetic one and back.
//
// Given:   vector    the components in the one frame
//          rotation  the frame rotation of the place (ellipsoid_position)
// Returned: the components in the other frame:
//             north = -theta cos t - radial sin t,  east = phi,
//             down  =  theta sin t - radial cos t;
//           radial = -north sin t - down cos t,  theta = -north cos t + down sin t
// Notes:   an exact rotation in binary64: each component within 2 ulp of the
//          largest.
LocalVector local_vector(const SphericalVector &vector, const FrameRotation &rotation);
SphericalVector spherical_vector(const LocalVector &vector, const FrameRotation &rotation);

}  // namespace boussa_cli

#endif
