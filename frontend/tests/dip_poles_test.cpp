// The dip poles of the bundled model against a fine grid of evaluations
// around them, and the geomagnetic poles against the dipole field they are
// the poles of.
#include "query/dip_poles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "model/model_location.h"
#include "pole_search.h"

namespace {

using boussa_cli::PolePosition;
using boussa_cli::test::distance_km;
using boussa_cli::test::kDegToRad;
using boussa_cli::test::least_horizontal_near;

TEST(DipPoles, WhereAFineGridOfTheModelFindsTheLeastHorizontalField) {
  boussa_cli::LoadedModel bundled =
      boussa_cli::load_model(std::filesystem::path(BOUSSA_SOURCE_DIR) / "data" / "wmm.dat");
  boussa::Model &model = bundled.model;
  const auto evaluate = [&model](const boussa_cli::FieldQuery &at) {
    return boussa_cli::evaluate_field(model, at);
  };
  struct Case {
    double year;
    double alt_km;
  };
  for (const Case c : {Case{2025.0, 0}, Case{2027.5, 0}, Case{2026.5, 400}}) {
    const boussa_cli::DipPoles poles =
        boussa_cli::find_dip_poles(evaluate, c.year, c.alt_km);
    for (const bool north : {true, false}) {
      const boussa_cli::DipPole &pole = north ? poles.north : poles.south;
      SCOPED_TRACE(testing::Message() << c.year << " " << c.alt_km << " km "
                                      << (north ? "north" : "south") << " at "
                                      << pole.position.lat_deg << ", " << pole.position.lon_deg
                                      << ", last step " << pole.last_step_km << " km");
      EXPECT_TRUE(pole.converged);
      EXPECT_LT(pole.horizontal, 0.5);
      // Where the poles are this decade: near 85.5 N 135 E and 63.8 S 135 E.
      EXPECT_GT(north ? pole.position.lat_deg : -pole.position.lat_deg, north ? 84.0 : 63.0);
      const double inclination =
          evaluate({pole.position.lat_deg, pole.position.lon_deg, c.alt_km, c.year}).inclination_deg;
      EXPECT_GT(north ? inclination : -inclination, 89.999);
      // Two searches on grids, 2 km across every 0.1 km, then 0.2 km across
      // every 0.005 km around the first one's least H.
      const boussa_cli::test::HorizontalAt horizontal = [&](PolePosition at) {
        return evaluate({at.lat_deg, at.lon_deg, c.alt_km, c.year}).horizontal;
      };
      const PolePosition coarse = least_horizontal_near(horizontal, pole.position, 10, 0.1);
      const PolePosition fine = least_horizontal_near(horizontal, coarse, 20, 0.005);
      EXPECT_LT(distance_km(fine, pole.position), 0.01);
    }
  }
}

// The dipole field's horizontal components on the sphere, up to a factor,
// at colatitude theta and longitude phi (radians): minus the derivatives of
// g10 cos(theta) + (g11 cos(phi) + h11 sin(phi)) sin(theta).
struct DipoleHorizontal {
  double south;  // B_theta
  double east;   // B_phi
};

DipoleHorizontal dipole_horizontal(double g10, double g11, double h11, double theta, double phi) {
  return {-(-g10 * std::sin(theta) + (g11 * std::cos(phi) + h11 * std::sin(phi)) * std::cos(theta)),
          -(-g11 * std::sin(phi) + h11 * std::cos(phi))};
}

TEST(GeomagneticPoles, WhereTheDipoleFieldIsVertical) {
  struct Case {
    double g10, g11, h11;
  };
  for (const Case c : {Case{-29350.0, -1410.3, 4545.5},  // IGRF-14, 2025
                       Case{-31543.0, -2298.0, 5922.0},  // IGRF, 1900
                       Case{-30000.0, 0.0, 0.0},         // axial
                       Case{-100.0, 3000.0, -2000.0},    // steep tilt
                       Case{25000.0, 1000.0, 500.0}}) {  // reversed
    SCOPED_TRACE(testing::Message() << c.g10 << " " << c.g11 << " " << c.h11);
    const boussa_cli::GeomagneticPoles poles = boussa_cli::geomagnetic_poles(c.g10, c.g11, c.h11);
    EXPECT_GE(poles.north.lat_deg, 0);
    EXPECT_DOUBLE_EQ(poles.south.lat_deg, -poles.north.lat_deg);
    EXPECT_NEAR(std::fabs(std::remainder(poles.south.lon_deg - poles.north.lon_deg, 360.0)), 180,
                1e-12);
    const double b0 = std::sqrt(c.g10 * c.g10 + c.g11 * c.g11 + c.h11 * c.h11);
    if (c.g10 < 0) {
      // The closed form: colatitude acos(-g10 / B0), longitude atan2(-h11, -g11).
      EXPECT_NEAR(90 - poles.north.lat_deg, std::acos(-c.g10 / b0) / kDegToRad, 1e-9);
      if (c.g11 != 0 || c.h11 != 0) {
        EXPECT_NEAR(poles.north.lon_deg, std::atan2(-c.h11, -c.g11) / kDegToRad, 1e-9);
      }
    }
    for (const PolePosition pole : {poles.north, poles.south}) {
      const DipoleHorizontal h = dipole_horizontal(
          c.g10, c.g11, c.h11, (90 - pole.lat_deg) * kDegToRad, pole.lon_deg * kDegToRad);
      EXPECT_LT(std::hypot(h.south, h.east), 1e-11 * b0);
    }
  }
  // The axial dipole's poles are the geographic ones.
  EXPECT_DOUBLE_EQ(boussa_cli::geomagnetic_poles(-30000, 0, 0).north.lat_deg, 90);
  // IGRF-14 at 2025: near 80.8 N 72.7 W.
  const PolePosition now = boussa_cli::geomagnetic_poles(-29350.0, -1410.3, 4545.5).north;
  EXPECT_NEAR(now.lat_deg, 80.8, 0.05);
  EXPECT_NEAR(now.lon_deg, -72.8, 0.05);
}

}  // namespace
