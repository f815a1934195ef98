// Load-time constants and tables, checked against their exact values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "boussa.h"
#include "interface/model_state.h"
#include "test_support.h"

namespace boussa {
namespace {

using test::loadModelText;

const ModelState &state = modelState;

TEST(Preparation, EllipsoidConstantsAreTheRoundedExactValues) {
  ASSERT_EQ(loadModelText(test::syntheticModelText()), LOAD_OK);
  EXPECT_EQ(state.majorSq, 40680632.0f);
  EXPECT_EQ(state.minorSq, 40408300.0f);
  EXPECT_EQ(state.diffSq, 272331.59375f);  // not majorSq - minorSq = 272332
  EXPECT_EQ(state.majorPow4, 1654913847263232.0f);
  EXPECT_EQ(state.diffPow4, 22083079766016.0f);
  EXPECT_EQ(state.refRadiusKm, 6371.2002f);
  EXPECT_EQ(state.maxDegree, 12);
  EXPECT_EQ(state.sinML[0], 0.0f);
  EXPECT_EQ(state.cosML[0], 1.0f);
  EXPECT_EQ(state.poleP[0], 1.0f);
}

TEST(Preparation, SchmidtFactorsAndRecursionConstants) {
  // A model of g(1,0) alone still prepares every degree up to 12.
  ASSERT_EQ(loadModelText("2020.0 ONE\n1 0 -30000 0 0 0\n9999\n"), LOAD_OK);
  EXPECT_EQ(state.maxDegree, 12);
  const float orderZero[] = {1.0f, 1.0f, 1.5f, 2.5f, 4.375f};
  for (int n = 0; n <= 4; ++n) EXPECT_EQ(state.legendre[0][n], orderZero[n]) << "n " << n;
  EXPECT_EQ(state.legendre[1][1], 1.0f);
  EXPECT_EQ(state.legendre[1][2], static_cast<float>(std::sqrt(3.0)));
  EXPECT_EQ(state.legendre[2][2],
            static_cast<float>(static_cast<double>(state.legendre[1][2]) * std::sqrt(0.25)));
  EXPECT_EQ(state.recurK[0][2], static_cast<float>(1.0 / 3.0));
  EXPECT_EQ(state.recurK[1][2], 0.0f);
  EXPECT_EQ(state.recurK[2][3], 0.0f);
  EXPECT_EQ(state.recurK[0][3], static_cast<float>(4.0 / 15.0));
  EXPECT_EQ(state.recurK[12][12], static_cast<float>((121.0 - 144.0) / (23.0 * 21.0)));
  for (int n = 1; n <= 12; ++n) {
    EXPECT_EQ(state.degreeFactor[n], static_cast<float>(n + 1));
    EXPECT_EQ(state.orderFactor[n], static_cast<float>(n));
    // Every factor is the product of its predecessor and one root, rounded once.
    for (int m = 1; m <= n; ++m) {
      const double fraction = static_cast<double>((n - m + 1) * (m == 1 ? 2 : 1)) / (n + m);
      EXPECT_EQ(
          state.legendre[m][n],
          static_cast<float>(static_cast<double>(state.legendre[m - 1][n]) * std::sqrt(fraction)))
          << n << "," << m;
    }
  }
}

TEST(Preparation, CoefficientsCarryTheFactorOfTheirOwnDegreeAndOrder) {
  ASSERT_EQ(loadModelText("2020.0 T\n"
                          "1 1 -1500.5 4700.25 7.5 -25.125\n"
                          "2 0 -2500 0 -11.5 0\n"
                          "3 2 1250.75 -300.5 2.25 -4.5\n"
                          "9999\n"),
            LOAD_OK);
  // g(1,1) and h(1,1): factor 1.
  EXPECT_EQ(state.coef[1][1], -1500.5f);
  EXPECT_EQ(state.coef[1][0], 4700.25f);
  EXPECT_EQ(state.svCoef[1][1], 7.5f);
  EXPECT_EQ(state.svCoef[1][0], -25.125f);
  // Order 0: the order-0 factor only (3/2 for degree 2).
  EXPECT_EQ(state.coef[0][2], -3750.0f);
  EXPECT_EQ(state.svCoef[0][2], -17.25f);
  // (3, 2): both members of the pair by the same rounded factor.
  const double factor = state.legendre[2][3];
  EXPECT_EQ(state.coef[2][3], static_cast<float>(1250.75 * factor));
  EXPECT_EQ(state.coef[3][1], static_cast<float>(-300.5 * factor));
  EXPECT_EQ(state.svCoef[2][3], static_cast<float>(2.25 * factor));
  EXPECT_EQ(state.svCoef[3][1], static_cast<float>(-4.5 * factor));
  EXPECT_EQ(state.coef[0][0], 0.0f);
}

TEST(Preparation, LoadResetsTheCacheKeys) {
  ASSERT_EQ(loadModelText(test::syntheticModelText()), LOAD_OK);
  test::evaluate(1.0f, 60.0f, 20.0f, 2021.0f);
  ASSERT_EQ(loadModelText(test::syntheticModelText()), LOAD_OK);
  EXPECT_EQ(state.lastTime, -1000.0f);
  EXPECT_EQ(state.lastAltKm, -1000.0f);
  EXPECT_EQ(state.lastLatDeg, -1000.0f);
  EXPECT_EQ(state.lastLonDeg, -1000.0f);
}

TEST(Preparation, ReloadingTheSameFileRebuildsTheSameTables) {
  const std::string model = test::syntheticModelText();
  ASSERT_EQ(loadModelText(model), LOAD_OK);
  const ModelState loaded = state;
  const float nan = std::nanf("");
  for (const float lat : {10.0f, 90.0f, nan, -45.0f}) test::evaluate(3.0f, lat, 20.0f, 2021.0f);
  ASSERT_EQ(loadModelText(model), LOAD_OK);
  EXPECT_EQ(state.epoch, loaded.epoch);
  EXPECT_EQ(std::memcmp(state.coef, loaded.coef, sizeof state.coef), 0);
  EXPECT_EQ(std::memcmp(state.svCoef, loaded.svCoef, sizeof state.svCoef), 0);
  EXPECT_EQ(std::memcmp(state.legendre, loaded.legendre, sizeof state.legendre), 0);
  EXPECT_EQ(std::memcmp(state.recurK, loaded.recurK, sizeof state.recurK), 0);
  EXPECT_EQ(std::memcmp(state.degreeFactor, loaded.degreeFactor, sizeof state.degreeFactor), 0);
  EXPECT_EQ(std::memcmp(state.orderFactor, loaded.orderFactor, sizeof state.orderFactor), 0);
}

}  // namespace
}  // namespace boussa
