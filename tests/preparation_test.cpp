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

// This is a reference to the live model, so each check reads what the last load left. A test that
// compares two loads has to copy the struct first.
const ModelState &state = modelState;

TEST(Preparation, EllipsoidConstantsAreTheRoundedExactValues) {
  ASSERT_EQ(loadModelText(test::syntheticModelText()), LOAD_OK);
  EXPECT_EQ(state.majorSq, 40680632.0f);
  EXPECT_EQ(state.minorSq, 40408300.0f);
  // Floats near 4e7 are 4 apart, so both stored squares are multiples of 4 and subtracting them
  // can only give another, 272332. Near 272331 floats are 1/32 apart, so rounding the exact
  // difference once keeps the fraction 19/32.
  EXPECT_EQ(state.diffSq, 272331.59375f);  // not majorSq - minorSq = 272332
  EXPECT_EQ(state.majorPow4, 1654913847263232.0f);
  EXPECT_EQ(state.diffPow4, 22083079766016.0f);
  EXPECT_EQ(state.refRadiusKm, 6371.2002f);
  EXPECT_EQ(state.maxDegree, 12);
  // The order-0 entries are sin 0 and cos 0, which hold for any longitude, so they are expected
  // before any evaluation.
  EXPECT_EQ(state.sinML[0], 0.0f);
  EXPECT_EQ(state.cosML[0], 1.0f);
  EXPECT_EQ(state.poleP[0], 1.0f);
}

// The Schmidt factors of every (n, m) as the preparation rounds them: each is
// its predecessor times one root, rounded once to binary32. Row m, from n = m.
constexpr float kSchmidtFactors[13][13] = {
    {1.0f, 1.0f, 1.5f, 2.5f, 4.375f, 7.875f, 14.4375f, 26.8125f, 50.273438f, 94.96094f, 180.42578f,
     344.44922f, 660.19434f},
    {1.0f, 1.7320508f, 3.0618622f, 5.533986f, 10.166581f, 18.903124f, 35.469604f, 67.03125f,
     127.403465f, 243.28607f, 466.38644f, 897.02747f},
    {0.8660254f, 1.9364917f, 3.913119f, 7.685213f, 14.944232f, 28.960812f, 56.082367f, 108.65004f,
     210.69193f, 409.04797f, 795.1299f},
    {0.7905694f, 2.0916502f, 4.7062125f, 9.962821f, 20.478386f, 41.419575f, 82.98284f, 165.28035f,
     327.96802f, 649.2208f},
    {0.73951006f, 2.21853f, 5.456862f, 12.348931f, 26.736221f, 56.37574f, 116.87086f, 239.51398f,
     486.91562f},
    {0.7015608f, 2.3268137f, 6.1744657f, 14.830587f, 33.69095f, 73.91562f, 158.4236f, 334.02136f},
    {0.67169327f, 2.4218247f, 6.865228f, 17.39793f, 41.320087f, 94.117645f, 208.29892f},
    {0.6472599f, 2.5068269f, 7.5335245f, 20.043186f, 49.604355f, 117.05389f},
    {0.6267067f, 2.5839777f, 8.182596f, 22.760038f, 58.526943f},
    {0.6090494f, 2.6547847f, 8.814925f, 25.543253f},
    {0.5936279f, 2.720345f, 9.432471f},
    {0.5799795f, 2.7814841f},
    {0.5677681f},
};

// sqrt((2 - [m = 0]) (n - m)! / (n + m)!) (2n - 1)!! / (n - m)!, in binary64.
double schmidtClosedForm(int n, int m) {
  // tgamma(k + 1) is k!, so this is (n - m)! / (n + m)!. For (2, 1) it is 1/6; sqrt(2/6) times 3!!
  // = 3, over 1! = 1, gives 1.7320508, the table's second entry in row 1.
  const double ratio = std::tgamma(n - m + 1) / std::tgamma(n + m + 1);
  double doubleFactorial = 1.0;
  // For n of 0 or 1 the loop does not run and the product stays 1.
  for (int k = 2 * n - 1; k > 1; k -= 2) doubleFactorial *= k;
  return std::sqrt((m == 0 ? 1.0 : 2.0) * ratio) * doubleFactorial / std::tgamma(n - m + 1);
}

TEST(Preparation, SchmidtFactorsAndRecursionConstants) {
  // A model of g(1,0) alone still prepares every degree up to 12.
  ASSERT_EQ(loadModelText("2020.0 ONE\n1 0 -30000 0 0 0\n9999\n"), LOAD_OK);
  EXPECT_EQ(state.maxDegree, 12);
  for (int m = 0; m <= 12; ++m) {
    for (int n = m; n <= 12; ++n) {
      // The expected rows start at n = m, hence the column n - m, while the model's table is
      // indexed by n itself: (3, 2) is [2][1] here and [2][3] there.
      const float factor = kSchmidtFactors[m][n - m];
      EXPECT_EQ(state.schmidtFactor[m][n], factor) << n << "," << m;
      // The rounding of twelve products drifts by a few parts in 1e7 at most.
      EXPECT_NEAR(factor, schmidtClosedForm(n, m), 1e-6 * factor) << n << "," << m;
    }
  }
  // The values follow ((n - 1)^2 - m^2) / ((2n - 1)(2n - 3)), indexed [m][n]. For m = 0, n = 3
  // that is 4 / (5 * 3). It vanishes at n = m + 1 and is negative at n = m, so the checks cover
  // all three cases.
  EXPECT_EQ(state.recurK[0][2], static_cast<float>(1.0 / 3.0));
  EXPECT_EQ(state.recurK[1][2], 0.0f);
  EXPECT_EQ(state.recurK[2][3], 0.0f);
  EXPECT_EQ(state.recurK[0][3], static_cast<float>(4.0 / 15.0));
  EXPECT_EQ(state.recurK[12][12], static_cast<float>((121.0 - 144.0) / (23.0 * 21.0)));
  for (int n = 1; n <= 12; ++n) {
    EXPECT_EQ(state.degreeFactor[n], static_cast<float>(n + 1));
    EXPECT_EQ(state.orderFactor[n], static_cast<float>(n));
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
  EXPECT_EQ(gEntry(state.coef, 1, 1), -1500.5f);
  EXPECT_EQ(hEntry(state.coef, 1, 1), 4700.25f);
  EXPECT_EQ(gEntry(state.svCoef, 1, 1), 7.5f);
  EXPECT_EQ(hEntry(state.svCoef, 1, 1), -25.125f);
  // Order 0: the order-0 factor only (3/2 for degree 2).
  EXPECT_EQ(gEntry(state.coef, 2, 0), -3750.0f);
  EXPECT_EQ(gEntry(state.svCoef, 2, 0), -17.25f);
  // (3, 2): both members of the pair by the same rounded factor.
  const double factor = kSchmidtFactors[2][1];  // (3, 2)
  // The coefficients are exact in binary32 and the factor is a widened float, so the binary64
  // product is exact and the cast rounds just once. That is why equality can be demanded.
  EXPECT_EQ(gEntry(state.coef, 3, 2), static_cast<float>(1250.75 * factor));
  EXPECT_EQ(hEntry(state.coef, 3, 2), static_cast<float>(-300.5 * factor));
  EXPECT_EQ(gEntry(state.svCoef, 3, 2), static_cast<float>(2.25 * factor));
  EXPECT_EQ(hEntry(state.svCoef, 3, 2), static_cast<float>(-4.5 * factor));
  EXPECT_EQ(state.coef[0][0], 0.0f);
}

TEST(Preparation, LoadResetsTheCacheKeys) {
  ASSERT_EQ(loadModelText(test::syntheticModelText()), LOAD_OK);
  // Without an evaluation between the loads, the test would pass even if only the first load set
  // the keys.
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
  // A full copy, because the evaluations and the second load below write to the struct that state
  // refers to.
  const ModelState loaded = state;
  const float nan = std::nanf("");
  // The pole and NaN latitudes take the evaluation through unusual inputs, and the last, ordinary
  // latitude runs on whatever they left behind.
  for (const float lat : {10.0f, 90.0f, nan, -45.0f}) test::evaluate(3.0f, lat, 20.0f, 2021.0f);
  ASSERT_EQ(loadModelText(model), LOAD_OK);
  EXPECT_EQ(state.epoch, loaded.epoch);
  // Comparing bytes is stricter than comparing floats: it tells -0 from 0. Only tables fixed at
  // load time are compared, since those that depend on place or time may differ after the
  // evaluations.
  EXPECT_EQ(std::memcmp(state.coef, loaded.coef, sizeof state.coef), 0);
  EXPECT_EQ(std::memcmp(state.svCoef, loaded.svCoef, sizeof state.svCoef), 0);
  EXPECT_EQ(std::memcmp(state.schmidtFactor, loaded.schmidtFactor, sizeof state.schmidtFactor), 0);
  EXPECT_EQ(std::memcmp(state.recurK, loaded.recurK, sizeof state.recurK), 0);
  EXPECT_EQ(std::memcmp(state.degreeFactor, loaded.degreeFactor, sizeof state.degreeFactor), 0);
  EXPECT_EQ(std::memcmp(state.orderFactor, loaded.orderFactor, sizeof state.orderFactor), 0);
}

}  // namespace
}  // namespace boussa
