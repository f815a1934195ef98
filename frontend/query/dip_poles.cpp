#include "query/dip_poles.h"

#include <cmath>
#include <numbers>

namespace boussa_cli {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

// WGS 84.
constexpr double kEquatorialRadiusKm = 6378.137;
constexpr double kFlattening = 1 / 298.257223563;

constexpr double kDifferenceStepKm = 0.5;
constexpr int kMaxSteps = 40;

double wrapped_longitude(double lon_deg) {
  double lon = std::remainder(lon_deg, 360.0);
  if (lon == -180) lon = 180;
  return lon;
}

// Degrees of latitude and of longitude per kilometre north and east at a
// latitude and height: the radii of curvature of the meridian and of the
// prime vertical, plus the height.
struct DegreesPerKm {
  double north;
  double east;
};

DegreesPerKm degrees_per_km(double lat_deg, double alt_km) {
  const double e2 = kFlattening * (2 - kFlattening);
  const double s = std::sin(lat_deg * kDegToRad);
  const double w = std::sqrt(1 - e2 * s * s);
  const double meridian = kEquatorialRadiusKm * (1 - e2) / (w * w * w) + alt_km;
  const double prime_vertical = kEquatorialRadiusKm / w + alt_km;
  return {kRadToDeg / meridian, kRadToDeg / (prime_vertical * std::cos(lat_deg * kDegToRad))};
}

struct Horizontal {
  double north;  // X
  double east;   // Y
};

Horizontal horizontal_at(const FieldAtPlace &evaluate, PolePosition at, double alt_km,
                         double year) {
  const MagneticField field = evaluate({at.lat_deg, at.lon_deg, alt_km, year});
  return {field.north, field.east};
}

// The node of least H on a coarse grid of one hemisphere.
PolePosition coarse_start(const FieldAtPlace &evaluate, bool north, double year,
                          double alt_km) {
  PolePosition best{north ? 90.0 : -90.0, 0.0};
  double least = INFINITY;
  for (int lat = 30; lat <= 88; lat += 2) {
    for (int lon = -180; lon < 180; lon += 5) {
      const PolePosition at{static_cast<double>(north ? lat : -lat), static_cast<double>(lon)};
      const double horizontal = evaluate({at.lat_deg, at.lon_deg, alt_km, year}).horizontal;
      if (horizontal < least) {
        least = horizontal;
        best = at;
      }
    }
  }
  return best;
}

// Newton's method on X = Y = 0 from a start, in kilometres north and east.
DipPole refine(const FieldAtPlace &evaluate, PolePosition at, double year, double alt_km,
               double tolerance_km) {
  DipPole pole{at, INFINITY, INFINITY, false};
  for (int step = 0; step < kMaxSteps; ++step) {
    const DegreesPerKm scale = degrees_per_km(at.lat_deg, alt_km);
    const double dn = kDifferenceStepKm * scale.north;
    const double de = kDifferenceStepKm * scale.east;
    const Horizontal here = horizontal_at(evaluate, at, alt_km, year);
    const Horizontal north = horizontal_at(evaluate, {at.lat_deg + dn, at.lon_deg}, alt_km, year);
    const Horizontal south = horizontal_at(evaluate, {at.lat_deg - dn, at.lon_deg}, alt_km, year);
    const Horizontal east = horizontal_at(evaluate, {at.lat_deg, at.lon_deg + de}, alt_km, year);
    const Horizontal west = horizontal_at(evaluate, {at.lat_deg, at.lon_deg - de}, alt_km, year);
    // Jacobian of (X, Y) by (km north, km east).
    const double xn = (north.north - south.north) / (2 * kDifferenceStepKm);
    const double yn = (north.east - south.east) / (2 * kDifferenceStepKm);
    const double xe = (east.north - west.north) / (2 * kDifferenceStepKm);
    const double ye = (east.east - west.east) / (2 * kDifferenceStepKm);
    const double determinant = xn * ye - xe * yn;
    if (!(std::fabs(determinant) > 0)) break;
    const double step_north = -(ye * here.north - xe * here.east) / determinant;
    const double step_east = -(xn * here.east - yn * here.north) / determinant;
    at = {at.lat_deg + step_north * scale.north,
          wrapped_longitude(at.lon_deg + step_east * scale.east)};
    pole.last_step_km = std::hypot(step_north, step_east);
    if (pole.last_step_km < tolerance_km) {
      pole.converged = true;
      break;
    }
  }
  pole.position = at;
  pole.horizontal = evaluate({at.lat_deg, at.lon_deg, alt_km, year}).horizontal;
  return pole;
}

}  // namespace

DipPoles find_dip_poles(const FieldAtPlace &evaluate, double year, double alt_km,
                        double tolerance_km) {
  DipPoles poles{};
  for (const bool north : {true, false}) {
    const PolePosition start = coarse_start(evaluate, north, year, alt_km);
    (north ? poles.north : poles.south) = refine(evaluate, start, year, alt_km, tolerance_km);
  }
  return poles;
}

GeomagneticPoles geomagnetic_poles(double g10, double g11, double h11) {
  // The dipole's axis points along -(g11, h11, g10) (x to 0 E, y to 90 E,
  // z to the north pole) from the centre; the north pole is its end with
  // z >= 0.
  const double sign = g10 <= 0 ? 1.0 : -1.0;
  const double x = -sign * g11;
  const double y = -sign * h11;
  const double z = -sign * g10;
  const PolePosition north{std::atan2(z, std::hypot(x, y)) * kRadToDeg,
                           std::atan2(y, x) * kRadToDeg};
  return {north, {-north.lat_deg, wrapped_longitude(north.lon_deg + 180)}};
}

double great_circle_km(PolePosition a, PolePosition b) {
  const double half_lat = (b.lat_deg - a.lat_deg) * kDegToRad / 2;
  const double half_lon = (b.lon_deg - a.lon_deg) * kDegToRad / 2;
  const double s = std::sin(half_lat) * std::sin(half_lat) +
                   std::cos(a.lat_deg * kDegToRad) * std::cos(b.lat_deg * kDegToRad) *
                       std::sin(half_lon) * std::sin(half_lon);
  return 2 * kMeanEarthRadiusKm * std::asin(std::sqrt(std::fmin(s, 1.0)));
}

}  // namespace boussa_cli
