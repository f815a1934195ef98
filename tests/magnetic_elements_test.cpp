// Magnetic elements in the geodetic frame, and grid variation.
#include "eval/magnetic_elements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "boussa.h"
#include "eval/evaluation.h"
#include "interface/model_state.h"
#include "test_support.h"

namespace boussa {
namespace {

TEST(MagneticElements, GridVariationTable) {
  struct Case {
    float dec, lat, lon, expected;
  };
  const std::vector<Case> cases = {
      {10.0f, 54.9f, 30.0f, NO_GRID_VARIATION},
      {10.0f, -54.9f, 30.0f, NO_GRID_VARIATION},
      {10.0f, NAN, 30.0f, NO_GRID_VARIATION},
      {10.0f, 55.0f, 30.0f, -20.0f},
      {10.0f, -55.0f, 30.0f, 40.0f},
      {170.0f, 80.0f, -20.0f, -170.0f},   // 190 folds once
      {-170.0f, -80.0f, -20.0f, 170.0f},  // -190 folds once
      {179.0f, 89.0f, -540.0f, 359.0f},   // each fold at most once
      {10.0f, 60.0f, 370.0f, 0.0f},       // 10 - 370 = -360, folds to 0
      {0.5f, 90.0f, 180.0f, -179.5f},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(gridVariation(c.dec, c.lat, c.lon), c.expected)
        << c.dec << " " << c.lat << " " << c.lon;
  }
  // The fold is a stored float: 10 - 0.1 rounds before 360 is added.
  EXPECT_EQ(gridVariation(-179.9f, 70.0f, 0.2f),
            static_cast<float>(static_cast<double>(static_cast<float>(-179.9f - 0.2)) + 360.0));
}

TEST(MagneticElements, ComponentsInTheGeodeticFrame) {
  ModelState state{};
  state.cosRot = 1.0f;
  state.sinRot = 0.0f;
  // North 3, east 4, down 12: H = 5, F = 13.
  const MagneticElements e =
      magneticElements(state, SphericalField{-12.0f, -3.0f, 4.0f}, 20.0f, 0.0f);
  EXPECT_EQ(e.totalIntensity, 13.0f);
  EXPECT_EQ(e.decDeg, static_cast<float>(std::atan2(4.0, 3.0) / kDegToRad));
  EXPECT_EQ(e.dipDeg, static_cast<float>(std::atan2(12.0, 5.0) / kDegToRad));
  EXPECT_EQ(e.gridVarDeg, NO_GRID_VARIATION);

  // Due south and straight up: the full quadrant range.
  const MagneticElements south =
      magneticElements(state, SphericalField{5.0f, 2.0f, 0.0f}, 0.0f, 0.0f);
  EXPECT_EQ(south.decDeg, static_cast<float>(std::atan2(0.0, -2.0) / kDegToRad));
  EXPECT_LT(south.dipDeg, 0.0f);

  // A tilted frame mixes the radial and colatitudinal components.
  state.cosRot = 0.6f;
  state.sinRot = 0.8f;
  const MagneticElements tilted =
      magneticElements(state, SphericalField{-10.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
  EXPECT_NEAR(tilted.dipDeg, std::atan2(6.0, 8.0) * 180 / 3.14159265358979, 1e-5);
  EXPECT_EQ(tilted.decDeg, 0.0f);
}

TEST(MagneticElements, GridVariationFollowsTheDeclinationWritten) {
  ASSERT_EQ(test::loadModelText(test::syntheticModelText()), LOAD_OK);
  for (const float lat : {55.0f, 72.5f, -55.0f, -88.0f}) {
    for (const float lon : {-170.0f, -20.0f, 0.0f, 95.0f, 179.5f}) {
      const test::Evaluation e = test::evaluate(0.2f, lat, lon, 2022.0f);
      EXPECT_EQ(e.gridVarDeg, gridVariation(e.decDeg, lat, lon));
      EXPECT_GE(e.gridVarDeg, -180.0f);
      EXPECT_LE(e.gridVarDeg, 180.0f);
    }
  }
  EXPECT_EQ(test::evaluate(0.2f, 54.9f, 10.0f, 2022.0f).gridVarDeg, NO_GRID_VARIATION);
}

}  // namespace
}  // namespace boussa
