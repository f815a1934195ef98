/*
 * Converts places and field vectors between the geodetic and geocentric frames. A geodetic place
 * goes through ellipsoid_position, which yields the spherical position for the synthesis together
 * with the tilt that local_vector and spherical_vector need to turn its result. The way back,
 * geodetic_point, is a closed form with no iteration. Angles in degrees enter through
 * sincos_degrees, so that poles and quarter turns come out exact.
 */
#include "engine/earth_frames.h"

#include <cmath>
#include <numbers>

namespace boussa_cli {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;
// First eccentricity squared, e^2 = f (2 - f), and e^4.
constexpr double kEccentricitySq = kWgs84Flattening * (2 - kWgs84Flattening);
constexpr double kEccentricityPow4 = kEccentricitySq * kEccentricitySq;

}  // namespace

void sincos_degrees(double angle_deg, double &sine, double &cosine) {
  // The angle less its nearest multiple of 90 degrees, which is exact: both
  // are multiples of the angle's ulp and the difference is at most 45. Below
  // 2^51 quarter turns the nearest whole number comes from adding and taking
  // away 1.5 * 2^52; remquo, slower, takes the rest.
  constexpr double kRoundingShift = 0x1.8p52;
  constexpr double kMaxShifted = 0x1p50;
  double reduced = 0;
  unsigned quadrant = 0;
  // NaN and infinities fail this test and go to remquo, which returns NaN for them.
  if (std::fabs(angle_deg) < kMaxShifted) {
    // The sum lies where doubles are whole numbers, so adding rounds and subtracting recovers the
    // quotient; the compiler must not reassociate it. For 100 degrees, 1.11 becomes 1, leaving 10
    // degrees in quadrant 1, where the sine is cos 10 and the cosine -sin 10.
    const double quarters = (angle_deg / 90 + kRoundingShift) - kRoundingShift;
    reduced = (angle_deg - 90 * quarters) * kRadiansPerDegree;
    // The mask also wraps negative turns: -90 degrees gives -1, which becomes 3. The quotient can
    // exceed an int, hence long long.
    quadrant = static_cast<unsigned>(static_cast<long long>(quarters) & 3);
  } else {
    int quarters = 0;
    reduced = std::remquo(angle_deg, 90.0, &quarters) * kRadiansPerDegree;
    // remquo promises only the low bits and the sign of the quotient, which is enough modulo 4.
    quadrant = static_cast<unsigned>(quarters) & 3u;
  }
  const double s = std::sin(reduced);
  const double c = std::cos(reduced);
  switch (quadrant) {
    case 0:
      sine = s;
      cosine = c;
      break;
    case 1:
      sine = c;
      cosine = -s;
      break;
    case 2:
      sine = -s;
      cosine = -c;
      break;
    default:
      sine = -c;
      cosine = s;
      break;
  }
  // An exact zero is +0 (cos 90 would be -0), so that signs follow the angle.
  cosine += 0.0;
  sine += 0.0;
}

EllipsoidPosition ellipsoid_position(double latitude_deg, double altitude_km) {
  double sin_lat = 0;
  double cos_lat = 0;
  sincos_degrees(latitude_deg, sin_lat, cos_lat);
  // Stays at or above 1 - e^2, so the root below is real and never zero.
  const double w_sq = 1 - kEccentricitySq * sin_lat * sin_lat;
  const double prime_vertical = kWgs84MajorKm / std::sqrt(w_sq);  // N
  const double axis_distance = (prime_vertical + altitude_km) * cos_lat;
  const double equator_height = (prime_vertical * (1 - kEccentricitySq) + altitude_km) * sin_lat;
  const double radius = std::sqrt(axis_distance * axis_distance + equator_height * equator_height);
  const double inverse_radius = 1 / radius;
  EllipsoidPosition result{};
  result.position = {radius, equator_height * inverse_radius, axis_distance * inverse_radius};
  // The tilt's cosine and sine. At latitude 0 they are 1 and 0, as N = a and the radius is a + h.
  result.rotation = {(prime_vertical * w_sq + altitude_km) * inverse_radius,
                     kEccentricitySq * prime_vertical * sin_lat * cos_lat * inverse_radius};
  return result;
}

SphericalPosition spherical_position(const GeocentricPoint &point) {
  double sin_colat = 0;
  double cos_colat = 0;
  sincos_degrees(point.colatitude_deg, sin_colat, cos_colat);
  // The struct takes the cosine first, the reverse of sincos_degrees' output order.
  return {point.radius_km, cos_colat, sin_colat};
}

GeocentricPoint geocentric_point(const GeodeticPoint &point) {
  const SphericalPosition at = ellipsoid_position(point.latitude_deg, point.altitude_km).position;
  // atan2 keeps its accuracy near the poles, where an arc cosine would lose digits.
  return {at.radius_km, std::atan2(at.sin_colatitude, at.cos_colatitude) / kRadiansPerDegree,
          point.longitude_deg};
}

GeodeticPoint geodetic_point(const GeocentricPoint &point) {
  const SphericalPosition at = spherical_position(point);
  const double axis_distance = point.radius_km * at.sin_colatitude;  // p
  const double equator_height = point.radius_km * at.cos_colatitude;  // z
  // Vermeille's p, q, r, s, t, u, v, w, k and D.
  const double p = axis_distance * axis_distance / (kWgs84MajorKm * kWgs84MajorKm);
  const double q =
      (1 - kEccentricitySq) * equator_height * equator_height / (kWgs84MajorKm * kWgs84MajorKm);
  const double r = (p + q - kEccentricityPow4) / 6;
  GeodeticPoint result{std::nan(""), point.longitude_deg, std::nan("")};
  // Written as a negation so that a NaN also returns here; past this line r is positive and may
  // divide.
  if (!(r > 0)) return result;  // within the evolute, near the centre
  // s is 0 or more, so the root below is real and t is at least 1. On the equator s = 0 and t = 1.
  const double s = kEccentricityPow4 * p * q / (4 * r * r * r);
  const double t = std::cbrt(1 + s + std::sqrt(s * (2 + s)));
  const double u = r * (1 + t + 1 / t);
  const double v = std::sqrt(u * u + kEccentricityPow4 * q);
  const double w = kEccentricitySq * (u + v - q) / (2 * v);
  const double k = std::sqrt(u + v + w * w) - w;
  // On the equator at radius 2a: p = 4, k = 2 - e^2 and d = a k, so the height below is (1 / k) a
  // k = a, one semi-major axis up.
  const double d = k * axis_distance / (k + kEccentricitySq);
  const double hypotenuse = std::sqrt(d * d + equator_height * equator_height);
  // The half-angle form of atan2(z, d): for d = 3 and z = 4, 2 atan2(4, 3 + 5) = 53.13 degrees. On
  // the axis d = 0 and it gives +-90.
  result.latitude_deg = 2 * std::atan2(equator_height, d + hypotenuse) / kRadiansPerDegree;
  result.altitude_km = (k + kEccentricitySq - 1) / k * hypotenuse;
  return result;
}

LocalVector local_vector(const SphericalVector &vector, const FrameRotation &rotation) {
  // Theta points south and radial outward, hence the minus signs: with no tilt, north = -theta and
  // down = -radial.
  return {-vector.theta * rotation.cos_tilt - vector.radial * rotation.sin_tilt, vector.phi,
          vector.theta * rotation.sin_tilt - vector.radial * rotation.cos_tilt};
}

SphericalVector spherical_vector(const LocalVector &vector, const FrameRotation &rotation) {
  // The same coefficients as in local_vector, because this turn is its own inverse; the result is
  // ordered radial, theta, phi.
  return {-vector.north * rotation.sin_tilt - vector.down * rotation.cos_tilt,
          -vector.north * rotation.cos_tilt + vector.down * rotation.sin_tilt, vector.east};
}

}  // namespace boussa_cli
