// Annual change through the library against a binary64 finite difference of
// the same coefficients.
#include "query/annual_change.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <numbers>

#include "model/model_location.h"
#include "query/compass.h"
#include "reference_field.h"

namespace {

using boussa::test::ReferenceField;
using boussa_cli::AnnualChange;
using boussa_cli::FieldQuery;

const std::filesystem::path kBundledModel =
    std::filesystem::path(BOUSSA_SOURCE_DIR) / "data" / "wmm.dat";

// Central difference over +-0.01 year: exact for X, Y, Z (linear in time) and
// within 1e-9 of the derivative for the angles and intensities.
AnnualChange referenceChange(const boussa::test::ReferenceModel &model, const FieldQuery &q) {
  constexpr double kStep = 0.01;
  const ReferenceField before =
      boussa::test::referenceField(model, q.alt_km, q.lat_deg, q.lon_deg, q.year - kStep);
  const ReferenceField after =
      boussa::test::referenceField(model, q.alt_km, q.lat_deg, q.lon_deg, q.year + kStep);
  const auto rate = [](double from, double to) { return (to - from) / (2 * kStep); };
  double declination_step = after.declinationDeg - before.declinationDeg;
  if (declination_step > 180) declination_step -= 360;
  if (declination_step < -180) declination_step += 360;
  return {declination_step / (2 * kStep),  rate(before.inclinationDeg, after.inclinationDeg),
          rate(before.total, after.total), rate(before.horizontal, after.horizontal),
          rate(before.north, after.north), rate(before.east, after.east),
          rate(before.down, after.down),   true};
}

// The largest difference from the reference seen for each rate.
struct Worst {
  const char *name;
  double limit;
  double seen = 0;
};

TEST(AnnualChange, AgreesWithTheFiniteDifferenceAcrossTheGlobe) {
  const boussa::test::ReferenceModel model =
      boussa::test::readReferenceModelFile(kBundledModel.string());
  boussa_cli::LoadedModel bundled = boussa_cli::load_model(kBundledModel);
  // Limits in degrees or nT per year, about twice the largest differences
  // that the rounding of the library's binary32 results gave here (3.4e-5,
  // 3.1e-5 and 0.041 at most). Declination is measured apart where
  // H < 2000 nT, where its error grows as 1/H (2.5e-4 seen).
  Worst worst[] = {{"dD", 7e-5}, {"dI", 7e-5}, {"dF", 0.08}, {"dH", 0.08},
                   {"dX", 0.08}, {"dY", 0.08}, {"dZ", 0.08}, {"dD where H < 2000 nT", 5e-4}};
  // Times within the span, and one whose year after lies beyond it.
  for (const double year : {2025.0, 2027.4, 2029.6}) {
    for (const double alt_km : {0.0, 350.0}) {
      for (double lat = -88; lat <= 88; lat += 8) {
        for (double lon = -180; lon < 180; lon += 20) {
          const FieldQuery query{lat, lon, alt_km, year};
          const AnnualChange got = boussa_cli::evaluate_annual_change(
              bundled.model, query, boussa_cli::evaluate_field(bundled.model, query));
          const AnnualChange want = referenceChange(model, query);
          ASSERT_TRUE(got.has_declination);
          const bool weak = boussa::test::referenceField(model, alt_km, lat, lon, year).horizontal <
                            boussa_cli::kCompassUnreliableBelowNt;
          const double differences[] = {weak ? 0.0 : got.declination_deg - want.declination_deg,
                                        got.inclination_deg - want.inclination_deg,
                                        got.total - want.total,
                                        got.horizontal - want.horizontal,
                                        got.north - want.north,
                                        got.east - want.east,
                                        got.down - want.down,
                                        weak ? got.declination_deg - want.declination_deg : 0.0};
          for (std::size_t i = 0; i < std::size(worst); ++i) {
            worst[i].seen = std::fmax(worst[i].seen, std::fabs(differences[i]));
          }
        }
      }
    }
  }
  for (const Worst &w : worst) {
    std::cout << w.name << ": largest difference " << w.seen << " per year\n";
    EXPECT_LT(w.seen, w.limit) << w.name;
  }
}

TEST(AnnualChange, SignsFollowTheComponents) {
  // A field turning east and steepening: X falls, Y and Z grow.
  const auto now = boussa_cli::derive_components(0.0f, 60.0f, 50000.0f, -999.0f);
  boussa_cli::MagneticField later = now;
  later.north -= 10.0;
  later.east += 50.0;
  later.down += 20.0;
  const AnnualChange change = boussa_cli::annual_change(now, later);
  EXPECT_GT(change.declination_deg, 0.0);
  EXPECT_GT(change.inclination_deg, 0.0);
  EXPECT_NEAR(change.declination_deg, 50.0 / 25000.0 * 180.0 / std::numbers::pi, 1e-9);
  EXPECT_NEAR(change.horizontal, -10.0, 1e-9);
  EXPECT_NEAR(change.total, (-10.0 * 25000.0 + 20.0 * now.down) / 50000.0, 1e-6);
}

TEST(AnnualChange, VerticalFieldLeavesDeclinationAndHorizontalUndefined) {
  const auto now = boussa_cli::derive_components(12.0f, -90.0f, 60000.0f, -999.0f);
  const auto later = boussa_cli::derive_components(40.0f, -90.0f, 60010.0f, -999.0f);
  const AnnualChange change = boussa_cli::annual_change(now, later);
  EXPECT_FALSE(change.has_declination);
  EXPECT_TRUE(std::isnan(change.declination_deg));
  EXPECT_TRUE(std::isnan(change.horizontal));
  EXPECT_NEAR(change.total, 10.0, 1e-9);
  EXPECT_NEAR(change.inclination_deg, 0.0, 1e-9);  // the mean of the kink's two sides
}

}  // namespace
