// The double-precision reference synthesis: closed forms of a dipole, and the
// library's results on a world grid within the rounding the header states.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "boussa.h"
#include "reference_field.h"
#include "test_support.h"

namespace {

using boussa::test::ReferenceField;
using boussa::test::ReferenceModel;
using boussa::test::referenceField;

// Checks the two places where an axial dipole has a simple closed form: at the equator the field
// is all north, -g times the cubed radius ratio, and at the poles all vertical and twice as
// strong.
TEST(ReferenceField, AxialDipoleAtEquatorAndPoles) {
  ReferenceModel dipole;
  dipole.epoch = 2020.0;
  dipole.g[1][0] = -30000.0;
  // Two years at +10 nT a year turn -30000 into -29980, the value expected at the equator for
  // 2022.
  dipole.gRate[1][0] = 10.0;
  const double a = 6378.137;  // geocentric radius at the equator, altitude 0
  const double b = 6356.7523142;
  const double ratio = 6371.2 / a;
  const ReferenceField equator = referenceField(dipole, 0.0, 0.0, 37.0, 2022.0);
  EXPECT_NEAR(equator.north, 29980.0 * ratio * ratio * ratio, 1e-9);
  EXPECT_NEAR(equator.east, 0.0, 1e-9);
  EXPECT_NEAR(equator.down, 0.0, 1e-9);

  const double polar = 6371.2 / b;
  for (const double lat : {90.0, -90.0}) {
    // Evaluated at the model's own epoch, so the yearly rate adds nothing and the factor is
    // exactly 2 * 30000.
    const ReferenceField pole = referenceField(dipole, 0.0, lat, -120.0, 2020.0);
    EXPECT_NEAR(pole.down, (lat > 0 ? 60000.0 : -60000.0) * polar * polar * polar, 1e-6) << lat;
    EXPECT_NEAR(pole.horizontal, 0.0, 1e-6) << lat;
  }
}

TEST(ReferenceField, LibraryAgreesWithinItsStatedRounding) {
  const std::filesystem::path file = std::filesystem::path(BOUSSA_SOURCE_DIR) / "data" / "wmm.dat";
  const ReferenceModel model = boussa::test::readReferenceModelFile(file.string());
  boussa::test::setDataDirectory(file.parent_path().string());
  float epoch = 0;
  ASSERT_EQ(BoussaInit(&epoch), LOAD_OK);
  ASSERT_EQ(epoch, static_cast<float>(model.epoch));

  double worstTotal = 0, worstInclination = 0, worstDeclination = 0;
  // Runs from -89 to 87, which keeps off the poles. The whole degrees, altitudes and 2027.5 are
  // exact in binary32, so the casts to float add no input error.
  for (int lat = -89; lat <= 89; lat += 4) {
    for (int lon = -180; lon < 180; lon += 5) {
      for (const double alt : {0.0, 400.0}) {
        const boussa::test::Evaluation got = boussa::test::evaluate(
            static_cast<float>(alt), static_cast<float>(lat), static_cast<float>(lon), 2027.5f);
        const ReferenceField want = referenceField(model, alt, lat, lon, 2027.5);
        worstTotal = std::fmax(worstTotal, std::fabs(got.totalIntensity - want.total));
        worstInclination =
            std::fmax(worstInclination, std::fabs(got.dipDeg - want.inclinationDeg));
        // Nearer the poles the horizontal field can become small, and the same rounding in its
        // components then turns the declination much further.
        if (std::abs(lat) <= 60) {
          worstDeclination =
              std::fmax(worstDeclination, std::fabs(got.decDeg - want.declinationDeg));
        }
      }
    }
  }
  EXPECT_LT(worstTotal, 0.07);
  EXPECT_LT(worstInclination, 5e-5);
  EXPECT_LT(worstDeclination, 5e-5);
  RecordProperty("worst_total_nt", std::to_string(worstTotal));
}

}  // namespace
