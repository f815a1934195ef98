// The WGS 84 conversions of the binary64 engine against GeographicLib's
// Geocentric, and the exact cases: angles in degrees, the poles, the equator.
#include "engine/earth_frames.h"

#include <GeographicLib/Geocentric.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace boussa_cli {
namespace {

// Checks the conversions between geodetic and geocentric places, and between spherical and local
// vector components, against an independent library. Places written by hand pin the exact results
// at the poles and the equator, and random places compare the rest within tolerances near binary64
// rounding. Two of the tests also convert back, so a pair of functions must undo each other as
// well as match the reference. GeographicLib works in metres here and the engine in kilometres, so
// coordinates are scaled by 1000 on the way in or out. Each random generator has a fixed seed,
// which keeps a failure repeatable.
constexpr double kRadiansPerDegree = std::numbers::pi / 180;

// An Earth-centred, Earth-fixed position (km) of a geocentric point.
struct Cartesian {
  double x, y, z;
};

// The angle is measured from the north pole, so z takes the cosine and the distance from the axis
// takes the sine. These are the ordinary radian functions, so a place at colatitude 90 and radius
// 6378.137 gets a z of about 4e-13 km, not zero.
Cartesian cartesian(const GeocentricPoint &point) {
  const double colatitude = point.colatitude_deg * kRadiansPerDegree;
  const double longitude = point.longitude_deg * kRadiansPerDegree;
  return {point.radius_km * std::sin(colatitude) * std::cos(longitude),
          point.radius_km * std::sin(colatitude) * std::sin(longitude),
          point.radius_km * std::cos(colatitude)};
}

TEST(SincosDegrees, IsExactAtQuarterTurnsAndWithinAnUlpElsewhere) {
  struct Case {
    double angle, sine, cosine;
  };
  // Scaling 360 by a power of two changes only the exponent, so 360 * 2^60 is still an exact
  // number of whole turns and must reduce to angle 0.
  const Case exact[] = {{0, 0, 1},     {90, 1, 0},      {180, 0, -1},  {270, -1, 0},
                        {-90, -1, 0},  {360, 0, 1},     {-180, 0, -1}, {450, 1, 0},
                        {360 * 0x1p60, 0, 1},  {-360 * 0x1p60, 0, 1},   {30, 0.5, std::sqrt(3.0) / 2},
                        {-150, -0.5, -std::sqrt(3.0) / 2}};
  for (const Case &c : exact) {
    double sine = 0, cosine = 0;
    sincos_degrees(c.angle, sine, cosine);
    // Just over 2^-52, about 2.22e-16, the spacing of doubles from 1 upwards.
    EXPECT_NEAR(sine, c.sine, 2.3e-16) << c.angle;
    EXPECT_NEAR(cosine, c.cosine, 2.3e-16) << c.angle;
    if (c.sine == 0) {
      EXPECT_EQ(sine, 0.0) << c.angle;
      // Negative zero compares equal to 0.0, so the sign needs its own check: a zero must come out
      // positive, even for -180 or 270 degrees.
      EXPECT_FALSE(std::signbit(sine)) << c.angle;
    }
    if (c.cosine == 0) {
      EXPECT_EQ(cosine, 0.0) << c.angle;
      EXPECT_FALSE(std::signbit(cosine)) << c.angle;
    }
  }
  // Away from quarter turns, as the radian functions give within an ulp, and
  // the same for an angle and its value ten turns away (angles of multiples
  // of 2^-10, so that both are exact).
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> angles(-720, 720);
  for (int i = 0; i < 10000; ++i) {
    // Scales by 1024, rounds and scales back: 12.3456 becomes 12641.8944, then 12642, then
    // 12.345703125. Adding 3600 to such a value loses no bits, so the two calls below get angles
    // exactly ten turns apart.
    const double angle = std::ldexp(std::round(std::ldexp(angles(random), 10)), -10);
    double sine = 0, cosine = 0, sine_turned = 0, cosine_turned = 0;
    sincos_degrees(angle, sine, cosine);
    sincos_degrees(angle + 3600, sine_turned, cosine_turned);
    // The remainder is exact and lies within -180 to 180 (700 gives -20), so the reference is not
    // spoiled by rounding a large angle in radians.
    const double radians = std::remainder(angle, 360.0) * kRadiansPerDegree;
    EXPECT_NEAR(sine, std::sin(radians), 4e-16) << angle;
    EXPECT_NEAR(cosine, std::cos(radians), 4e-16) << angle;
    EXPECT_EQ(sine, sine_turned) << angle;
    EXPECT_EQ(cosine, cosine_turned) << angle;
  }
  double sine = 0, cosine = 0;
  for (const double angle : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    sincos_degrees(angle, sine, cosine);
    EXPECT_TRUE(std::isnan(sine) && std::isnan(cosine)) << angle;
  }
}

TEST(EllipsoidPosition, PolesAndEquatorAreExact) {
  // The polar radius, a(1 - f), about 6356.752 km.
  constexpr double kMinorKm = kWgs84MajorKm * (1 - kWgs84Flattening);
  for (const double altitude : {0.0, 350.0}) {
    for (const double latitude : {90.0, -90.0}) {
      const EllipsoidPosition at = ellipsoid_position(latitude, altitude);
      EXPECT_EQ(at.position.sin_colatitude, 0.0) << latitude;
      EXPECT_EQ(at.position.cos_colatitude, latitude > 0 ? 1.0 : -1.0) << latitude;
      EXPECT_NEAR(at.position.radius_km, kMinorKm + altitude, 1e-11) << latitude;
      // At the poles and on the equator the ellipsoid's normal passes through the centre, so the
      // geodetic and geocentric verticals coincide and the rotation must be exactly the identity.
      EXPECT_EQ(at.rotation.sin_tilt, 0.0) << latitude;
      EXPECT_EQ(at.rotation.cos_tilt, 1.0) << latitude;
    }
    const EllipsoidPosition equator = ellipsoid_position(0, altitude);
    EXPECT_EQ(equator.position.cos_colatitude, 0.0);
    EXPECT_EQ(equator.position.sin_colatitude, 1.0);
    EXPECT_EQ(equator.position.radius_km, kWgs84MajorKm + altitude);
    EXPECT_EQ(equator.rotation.sin_tilt, 0.0);
    EXPECT_EQ(equator.rotation.cos_tilt, 1.0);
  }
}

TEST(GeocentricPoint, AgreesWithGeographicLib) {
  const GeographicLib::Geocentric &earth = GeographicLib::Geocentric::WGS84();
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> latitudes(-90, 90), longitudes(-180, 180),
      heights(-100, 1000);
  for (int i = 0; i < 20000; ++i) {
    const GeodeticPoint point{latitudes(random), longitudes(random), heights(random)};
    double x = 0, y = 0, z = 0;
    earth.Forward(point.latitude_deg, point.longitude_deg, point.altitude_km * 1000, x, y, z);
    const double axis_distance = std::hypot(x, y) / 1000;
    const double radius = std::hypot(axis_distance, z / 1000);
    // The arctangent of the two distances stays accurate close to the poles, where an arccosine of
    // z over the radius would lose digits.
    const double colatitude = std::atan2(axis_distance, z / 1000) / kRadiansPerDegree;

    const GeocentricPoint geocentric = geocentric_point(point);
    EXPECT_NEAR(geocentric.radius_km, radius, 1e-11) << point.latitude_deg;
    EXPECT_NEAR(geocentric.colatitude_deg, colatitude, 1e-13) << point.latitude_deg;
    EXPECT_EQ(geocentric.longitude_deg, point.longitude_deg);

    // The tilt is the geodetic latitude less the geocentric one.
    const FrameRotation rotation =
        ellipsoid_position(point.latitude_deg, point.altitude_km).rotation;
    // Positive in the northern hemisphere: at latitude 45 on the surface it is about 0.19 degrees,
    // or 0.0034 radians.
    const double tilt = (point.latitude_deg - (90 - colatitude)) * kRadiansPerDegree;
    EXPECT_NEAR(std::atan2(rotation.sin_tilt, rotation.cos_tilt), tilt, 3e-15)
        << point.latitude_deg;
    EXPECT_NEAR(std::hypot(rotation.sin_tilt, rotation.cos_tilt), 1.0, 5e-16);

    // And back.
    const GeodeticPoint back = geodetic_point(geocentric);
    EXPECT_NEAR(back.latitude_deg, point.latitude_deg, 1e-13);
    EXPECT_NEAR(back.altitude_km, point.altitude_km, 2e-11);
  }
}

TEST(GeodeticPoint, AgreesWithGeographicLibFromTheSurfaceToTheMoonsDistance) {
  const GeographicLib::Geocentric &earth = GeographicLib::Geocentric::WGS84();
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> radii(6000, 50000), colatitudes(0, 180),
      longitudes(-180, 180);
  // Places random draws would miss: both polar axes, the equator, points below the surface, one
  // only 100 km from the centre and one at 384400 km. The first lies about 0.75 km under the north
  // pole, so its height is negative.
  std::vector<GeocentricPoint> points = {{6356.0, 0, 0},   {7000, 180, 10}, {6378.137, 90, 0},
                                         {40000, 90, 45},  {6300, 0, 0},    {100, 45, 0},
                                         {384400, 60, 0}};
  for (int i = 0; i < 20000; ++i) {
    points.push_back({radii(random), colatitudes(random), longitudes(random)});
  }
  for (const GeocentricPoint &point : points) {
    const Cartesian at = cartesian(point);
    double latitude = 0, longitude = 0, height = 0;
    earth.Reverse(at.x * 1000, at.y * 1000, at.z * 1000, latitude, longitude, height);
    const GeodeticPoint geodetic = geodetic_point(point);
    EXPECT_NEAR(geodetic.latitude_deg, latitude, 1e-13) << point.radius_km << ' '
                                                        << point.colatitude_deg;
    // The allowance grows with distance, as rounding does: about 3.8e-9 km at 384400 km. The major
    // radius is its floor, so the place at radius 100 is still allowed about 6.4e-11 km.
    EXPECT_NEAR(geodetic.altitude_km, height / 1000, 1e-14 * std::max(point.radius_km, kWgs84MajorKm))
        << point.radius_km << ' ' << point.colatitude_deg;
    EXPECT_EQ(geodetic.longitude_deg, point.longitude_deg);
  }
}

// At 10 km from the centre, latitude and altitude must both be NaN instead of a plausible wrong
// place, while 100 km must still convert.
TEST(GeodeticPoint, IsNotANumberNearTheCentre) {
  const GeodeticPoint centre = geodetic_point({10, 45, 0});
  EXPECT_TRUE(std::isnan(centre.latitude_deg));
  EXPECT_TRUE(std::isnan(centre.altitude_km));
}

TEST(LocalVector, TurnsAsGeographicLibsLocalFrame) {
  const GeographicLib::Geocentric &earth = GeographicLib::Geocentric::WGS84();
  std::mt19937_64 random(9);
  std::uniform_real_distribution<double> latitudes(-90, 90), longitudes(-180, 180),
      heights(0, 1000), components(-50000, 50000);
  // Forward fills the matrix only if the vector already holds nine elements, so the size must be
  // set here.
  std::vector<double> rotation(9);  // east, north, up to Earth-fixed, row-major
  for (int i = 0; i < 5000; ++i) {
    // The first two rounds take the poles, 90 and then -90; later ones draw the latitude.
    const GeodeticPoint point{i < 2 ? 90.0 - 180 * i : latitudes(random), longitudes(random),
                              heights(random)};
    const SphericalVector vector{components(random), components(random), components(random)};
    double x = 0, y = 0, z = 0;
    earth.Forward(point.latitude_deg, point.longitude_deg, point.altitude_km * 1000, x, y, z,
                  rotation);
    // The vector in Earth-fixed axes from the spherical unit vectors, then in
    // GeographicLib's east, north, up.
    const GeocentricPoint at = geocentric_point(point);
    const double colatitude = at.colatitude_deg * kRadiansPerDegree;
    const double longitude = at.longitude_deg * kRadiansPerDegree;
    const double st = std::sin(colatitude), ct = std::cos(colatitude);
    const double sl = std::sin(longitude), cl = std::cos(longitude);
    // Theta points south, towards growing colatitude, and phi points east, hence the minus signs
    // on theta in z and on phi in x.
    const double fixed[3] = {
        vector.radial * st * cl + vector.theta * ct * cl - vector.phi * sl,
        vector.radial * st * sl + vector.theta * ct * sl + vector.phi * cl,
        vector.radial * ct - vector.theta * st};
    // Multiplies by the transpose: element (k, column) is at 3k + column, so a column is one local
    // axis in Earth-fixed coordinates. Column 0 is east, 1 north and 2 up, which is why down is
    // compared with minus the last.
    const auto along = [&](int column) {
      return rotation[0 + column] * fixed[0] + rotation[3 + column] * fixed[1] +
             rotation[6 + column] * fixed[2];
    };
    const LocalVector local =
        local_vector(vector, ellipsoid_position(point.latitude_deg, point.altitude_km).rotation);
    constexpr double kTolerance = 1e-10;  // nT of 50,000
    EXPECT_NEAR(local.north, along(1), kTolerance) << point.latitude_deg;
    EXPECT_NEAR(local.east, along(0), kTolerance) << point.latitude_deg;
    EXPECT_NEAR(local.down, -along(2), kTolerance) << point.latitude_deg;

    const SphericalVector back =
        spherical_vector(local, ellipsoid_position(point.latitude_deg, point.altitude_km).rotation);
    EXPECT_NEAR(back.radial, vector.radial, 4e-11);
    EXPECT_NEAR(back.theta, vector.theta, 4e-11);
    // The rotation turns about the east axis, so phi must return unchanged, while radial and theta
    // are mixed and pick up rounding.
    EXPECT_EQ(back.phi, vector.phi);
  }
}

}  // namespace
}  // namespace boussa_cli
