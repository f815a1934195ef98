// Magnetic elements in the geodetic frame, and grid variation.
#include "eval/magnetic_elements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "boussa.h"
#include "eval/evaluation.h"
#include "eval/lanes.h"
#include "interface/model_state.h"
#include "test_support.h"

namespace boussa {
namespace {

// magneticElements' result as a value (the path for every processor; the
// paths agree, InstructionSetPaths).
MagneticElements elementsOf(const ModelState &state, const SphericalField &field, float latDeg,
                            float lonDeg) {
  MagneticElements elements{};
  magneticElements<Sse2>(state, field, latDeg, lonDeg, elements);
  return elements;
}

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
      {170.0f, 80.0f, -20.0f, -170.0f},    // 190 folds once
      {-170.0f, -80.0f, -20.0f, 170.0f},   // -190 folds once
      {179.0f, 89.0f, -540.0f, 359.0f},    // each fold at most once
      {10.0f, 60.0f, -170.0f, 180.0f},     // exactly 180 stays
      {-170.0f, -60.0f, -10.0f, -180.0f},  // exactly -180 stays
      {10.0f, 60.0f, 370.0f, 0.0f},        // 10 - 370 = -360, folds to 0
      {0.5f, 90.0f, 180.0f, -179.5f},
      // The raw value is stored before the fold: 300.06998 - 360. Folding the
      // unrounded 300.07 would give -59.93001.
      {10.3f, 60.0f, -289.77f, -59.930023f},
      {-12.71f, 70.0f, -289.77f, -82.94f},  // raw 277.06; unrounded: -82.94001
  };
  for (const Case &c : cases) {
    EXPECT_EQ(gridVariation(c.dec, c.lat, c.lon), c.expected)
        << c.dec << " " << c.lat << " " << c.lon;
  }
}

TEST(MagneticElements, ComponentsInTheGeodeticFrame) {
  ModelState state{};
  state.cosRot = 1.0f;
  state.sinRot = 0.0f;
  // North 3, east 4, down 12: H = 5, F = 13.
  const MagneticElements e = elementsOf(state, SphericalField{-12.0f, -3.0f, 4.0f}, 20.0f, 0.0f);
  EXPECT_EQ(e.totalIntensity, 13.0f);
  EXPECT_EQ(e.decDeg, static_cast<float>(std::atan2(4.0, 3.0) / kDegToRad));
  EXPECT_EQ(e.dipDeg, static_cast<float>(std::atan2(12.0, 5.0) / kDegToRad));
  EXPECT_EQ(e.gridVarDeg, NO_GRID_VARIATION);

  // Due south and straight up: the full quadrant range.
  const MagneticElements south = elementsOf(state, SphericalField{5.0f, 2.0f, 0.0f}, 0.0f, 0.0f);
  EXPECT_EQ(south.decDeg, static_cast<float>(std::atan2(0.0, -2.0) / kDegToRad));
  EXPECT_LT(south.dipDeg, 0.0f);

  // A tilted frame mixes the radial and colatitudinal components.
  state.cosRot = 0.6f;
  state.sinRot = 0.8f;
  const MagneticElements tilted = elementsOf(state, SphericalField{-10.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
  EXPECT_NEAR(tilted.dipDeg, std::atan2(6.0, 8.0) * 180 / std::numbers::pi, 1e-5);
  EXPECT_EQ(tilted.decDeg, 0.0f);
}

TEST(MagneticElements, GridVariationFollowsTheDeclinationWritten) {
  // Declination and grid variation of the synthetic model at 0.2 km in 2022,
  // from the separate Python implementation of the arithmetic
  // (tests/fixtures/igrf14/make_expected_bits.py).
  ASSERT_EQ(test::loadModelText(test::syntheticModelText()), LOAD_OK);
  struct Case {
    float lat, lon, dec, gridVar;
  };
  const Case cases[] = {
      {55.0f, -170.0f, 157.3983f, -32.601685f},    // 327.3983 folds
      {55.0f, 95.0f, 84.43872f, -10.561279f},      // no fold
      {72.5f, 179.5f, 140.36966f, -39.13034f},     // -39.13034 as it stands
      {72.5f, 0.0f, -70.765564f, -70.765564f},     // the declination itself
      {-55.0f, -20.0f, -141.60574f, -161.60574f},  // south: plus the longitude
      {-55.0f, 95.0f, 139.6679f, -125.33211f},     // 234.6679 folds
      {-88.0f, -170.0f, 16.100794f, -153.8992f},
      {-88.0f, 179.5f, 27.358126f, -153.14188f},  // 206.858126 folds
  };
  for (const Case &c : cases) {
    const test::Evaluation e = test::evaluate(0.2f, c.lat, c.lon, 2022.0f);
    EXPECT_TRUE(test::sameBits(e.decDeg, c.dec)) << c.lat << " " << c.lon << ": " << e.decDeg;
    EXPECT_TRUE(test::sameBits(e.gridVarDeg, c.gridVar))
        << c.lat << " " << c.lon << ": " << e.gridVarDeg;
  }
  EXPECT_EQ(test::evaluate(0.2f, 54.9f, 10.0f, 2022.0f).gridVarDeg, NO_GRID_VARIATION);
}

}  // namespace
}  // namespace boussa
