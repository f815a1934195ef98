// Geocentric places and components of the query layer against GeographicLib's
// Geocentric (an independent conversion; only that class is used): a
// geocentric place read by check_query, and a result's X, Y, Z turned into
// B_r, B_theta, B_phi.
#include "query/field_frames.h"

#include <GeographicLib/Geocentric.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "query/query_checks.h"

namespace boussa_cli {
namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
const ModelSpan kSpan{1900, 2030};

// GeographicLib's WGS 84 in km.
const GeographicLib::Geocentric &wgs84_km() {
  static const GeographicLib::Geocentric earth(kWgs84MajorKm, kWgs84Flattening);
  return earth;
}

// A geocentric place given as text (lat_gc, lon, r_km) is read as the
// geodetic place GeographicLib finds for the same Cartesian point: within the
// bounds stated for to_geodetic (5e-14 degrees, 3e-11 km), at random places
// from 6000 to 50,000 km from the centre, the poles and the equator among them.
TEST(FieldFrames, AGeocentricPlaceIsItsGeodeticPlace) {
  std::mt19937_64 random(18);
  std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180), radius(6000, 50000);
  struct Place {
    double lat_gc, lon, radius_km;
  };
  std::vector<Place> places = {{90, 0, 6400}, {-90, 10, 6771.2}, {0, -75, 6378.137}, {45, 3, 7000}};
  for (int i = 0; i < 2000; ++i) places.push_back({lat(random), lon(random), radius(random)});
  for (const Place &p : places) {
    const std::string lat_text = std::to_string(p.lat_gc), lon_text = std::to_string(p.lon),
                      radius_text = std::to_string(p.radius_km);
    QueryInputs inputs{{"--lat", lat_text}, {"--lon", lon_text}, {"--radius-km", radius_text},
                       {"--year", "2020"},  false,               false,
                       true};
    const CheckedQuery checked = check_query(inputs, kSpan, false);
    ASSERT_EQ(checked.problem, "");
    const double lat_gc = std::stod(lat_text), lon_deg = std::stod(lon_text),
                 radius_km = std::stod(radius_text);
    EXPECT_EQ(checked.as_given.lat_deg, lat_gc);
    EXPECT_EQ(checked.as_given.alt_km, radius_km);
    const double rho = radius_km * std::cos(lat_gc * kDegToRad);
    double lat_ref = 0, lon_ref = 0, height_ref = 0;
    wgs84_km().Reverse(rho * std::cos(lon_deg * kDegToRad), rho * std::sin(lon_deg * kDegToRad),
                       radius_km * std::sin(lat_gc * kDegToRad), lat_ref, lon_ref, height_ref);
    // The input's own sines and cosines round at 1e-16: a few ulp of the
    // radius (1e-12 km), well within the bound.
    EXPECT_NEAR(checked.query.lat_deg, lat_ref, 5e-14) << lat_text << ' ' << radius_text;
    EXPECT_NEAR(checked.query.alt_km, height_ref, 3e-11) << lat_text << ' ' << radius_text;
    EXPECT_EQ(checked.query.lon_deg, lon_deg);
  }
}

// A geocentric radius with no geodetic height, or none at all, is refused
// with or without the guards; the guards take the height it comes to.
TEST(FieldFrames, ARadiusThatIsNoPlaceIsRefused) {
  struct Case {
    const char *radius;
    bool guards;
    const char *problem;
  };
  const Case cases[] = {
      {"0", false, "--radius-km: '0' is not above 0 km from the Earth's centre"},
      {"-6400", false, "--radius-km: '-6400' is not above 0 km from the Earth's centre"},
      {"10", false,
       "--radius-km: '10' is too near the Earth's centre for a geodetic latitude and height"},
      {"6000", true,
       "--radius-km: '6000' (a height of -367.416 km) is below -100 km, where the model has no "
       "physical meaning (--no-guards evaluates it anyway)"},
      {"6000", false, ""},
  };
  for (const Case &c : cases) {
    const QueryInputs inputs{{"--lat", "45"}, {"--lon", "-75"}, {"--radius-km", c.radius},
                             {"--year", "2020"}, false, false, true};
    EXPECT_EQ(check_query(inputs, kSpan, c.guards).problem, c.problem) << c.radius;
  }
  // The height warning is the geodetic height's: 400 km up is within the heights.
  const QueryInputs orbit{{"--lat", "45"}, {"--lon", "-75"}, {"--radius-km", "6771.2"},
                          {"--year", "2020"}, false, false, true};
  EXPECT_EQ(check_query(orbit, kSpan, true).warnings, 0u);
}

// The components in the geocentric frame are the field vector projected on
// the radial, southward and east unit vectors of the place, the vector built
// in Cartesian coordinates from GeographicLib's local (east, north, up) axes.
TEST(FieldFrames, GeocentricComponentsAreTheVectorOnTheSphericalAxes) {
  std::mt19937_64 random(1802);
  std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180), height(-1, 1000),
      component(-60000, 60000);
  for (int i = 0; i < 2000; ++i) {
    const FieldQuery query{lat(random), lon(random), height(random), 2020};
    FieldResult result{};
    result.field.north = component(random);
    result.field.east = component(random);
    result.field.down = component(random);
    result.change.north = component(random) / 500;
    result.change.east = component(random) / 500;
    result.change.down = component(random) / 500;
    const GeocentricComponents got = geocentric_components(query, result, true);

    double x = 0, y = 0, z = 0;
    std::vector<double> m(9);  // columns: east, north, up in Cartesian axes
    wgs84_km().Forward(query.lat_deg, query.lon_deg, query.alt_km, x, y, z, m);
    const double r = std::hypot(x, y, z);
    const double p = std::hypot(x, y);
    const std::array<double, 3> radial{x / r, y / r, z / r};
    const double lon_rad = std::atan2(y, x);
    const std::array<double, 3> east{-std::sin(lon_rad), std::cos(lon_rad), 0};
    // Southward: increasing colatitude.
    const std::array<double, 3> south{z / r * std::cos(lon_rad), z / r * std::sin(lon_rad), -p / r};
    const auto project = [&m](double north, double east_c, double down,
                              const std::array<double, 3> &axis) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) {
        const double v = m[3 * k + 0] * east_c + m[3 * k + 1] * north - m[3 * k + 2] * down;
        sum += v * axis[k];
      }
      return sum;
    };
    const MagneticField &f = result.field;
    const AnnualChange &c = result.change;
    // Both rotations are binary64: within 1e-15 of the largest component
    // (1e-10 nT), here checked to 1e-9 nT.
    EXPECT_NEAR(got.field.radial, project(f.north, f.east, f.down, radial), 1e-9);
    EXPECT_NEAR(got.field.theta, project(f.north, f.east, f.down, south), 1e-9);
    EXPECT_NEAR(got.field.phi, project(f.north, f.east, f.down, east), 1e-9);
    EXPECT_NEAR(got.change.radial, project(c.north, c.east, c.down, radial), 1e-11);
    EXPECT_NEAR(got.change.theta, project(c.north, c.east, c.down, south), 1e-11);
    EXPECT_NEAR(got.change.phi, project(c.north, c.east, c.down, east), 1e-11);
  }
}

}  // namespace
}  // namespace boussa_cli
