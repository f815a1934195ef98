// The spherical-harmonic sum: against the closed-form field of an axial
// dipole, the geographic-axis path against the ordinary one, and the cached,
// regrouped summation against the formulas summed term by term.
#include "eval/harmonic_synthesis.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>

#include "boussa.h"
#include "eval/observer_position.h"
#include "interface/model_state.h"
#include "interface/precision.h"
#include "test_support.h"

namespace boussa {
namespace {

using test::evaluate;

constexpr CacheMisses kNoMisses{false, false, false};

// synthesizeField's result as a value.
SphericalField summedField(ModelState &state, float years, const CacheMisses &misses) {
  SphericalField field{};
  synthesizeField(state, years, misses, field);
  return field;
}

// The field summed as the formulas read, one term at a time, from the model
// tables and the last evaluation's position and longitude tables: every
// Legendre value, time-adjusted coefficient and longitude combination made
// afresh, each product of three formed left to right. Off the axis only.
SphericalField termByTermField(const ModelState &s, float years) {
  float p[kTableSize][kTableSize] = {};  // [m][n]
  float dp[kTableSize][kTableSize] = {};
  p[0][0] = 1.0f;  // P(0, 0)
  const double cosTheta = wide(s.cosTheta);
  const double sinTheta = wide(s.sinTheta);
  const double ratioUnrounded = wide(s.refRadiusKm) / wide(s.radiusKm);
  const float ratio = stored(ratioUnrounded);
  float power = stored(ratioUnrounded * wide(ratio));
  float bTheta = 0.0f, bPhi = 0.0f, bRad = 0.0f;
  for (int n = 1; n <= s.maxDegree; ++n) {
    power = stored(wide(power) * wide(ratio));
    for (int m = 0; m <= n; ++m) {
      if (m == n) {
        p[m][n] = stored(sinTheta * wide(p[m - 1][n - 1]));
        dp[m][n] = stored(sinTheta * wide(dp[m - 1][n - 1]) + cosTheta * wide(p[m - 1][n - 1]));
      } else if (n == 1) {
        p[0][1] = stored(cosTheta * wide(p[0][0]));
        dp[0][1] = stored(cosTheta * wide(dp[0][0]) - sinTheta * wide(p[0][0]));
      } else {
        const float p2 = m == n - 1 ? 0.0f : p[m][n - 2];
        const float dp2 = m == n - 1 ? 0.0f : dp[m][n - 2];
        const double k = wide(s.recurK[m][n]);
        p[m][n] = stored(cosTheta * wide(p[m][n - 1]) - k * wide(p2));
        dp[m][n] = stored(cosTheta * wide(dp[m][n - 1]) - sinTheta * wide(p[m][n - 1]) -
                          k * wide(dp2));
      }
      const float g =
          stored(wide(gEntry(s.coef, n, m)) + wide(years) * wide(gEntry(s.svCoef, n, m)));
      const float h =
          m == 0 ? 0.0f
                 : stored(wide(hEntry(s.coef, n, m)) + wide(years) * wide(hEntry(s.svCoef, n, m)));
      const float term = stored(wide(power) * wide(p[m][n]));
      const double cosML = wide(s.cosML[m]);
      const double sinML = wide(s.sinML[m]);
      const float cosinePart =
          m == 0 ? stored(cosML * wide(g)) : stored(cosML * wide(g) + sinML * wide(h));
      const float sinePart =
          m == 0 ? stored(sinML * wide(g)) : stored(sinML * wide(g) - cosML * wide(h));
      bTheta = stored(wide(bTheta) - wide(cosinePart) * wide(dp[m][n]) * wide(power));
      bPhi = stored(wide(bPhi) + wide(s.orderFactor[m]) * wide(sinePart) * wide(term));
      bRad = stored(wide(bRad) + wide(s.degreeFactor[n]) * wide(cosinePart) * wide(term));
    }
  }
  return {bRad, bTheta, stored(wide(bPhi) / sinTheta)};
}

TEST(HarmonicSynthesis, AxialDipoleMatchesItsClosedForm) {
  // Only g(1,0): B_r = 2 g (a/r)^3 cos(theta), B_theta = g (a/r)^3 sin(theta).
  constexpr double g10 = -30000.0;
  ASSERT_EQ(test::loadModelText("2020.0 DIPOLE\n1 0 -30000 0 0 0\n9999\n"), LOAD_OK);
  for (const float alt : {0.0f, 5.0f, 400.0f}) {
    for (const float lat : {-89.0f, -55.0f, -20.0f, 0.0f, 1.0f, 33.3f, 60.0f, 89.9f}) {
      const test::Evaluation e = evaluate(alt, lat, 12.5f, 2022.0f);
      const SphericalField field = summedField(modelState, 2.0f, kNoMisses);
      EXPECT_EQ(field.bPhi, 0.0f);
      if (lat == 0.0f && alt == 0.0f) {
        EXPECT_EQ(field.bRad, 0.0f);
      }
      EXPECT_EQ(e.decDeg, 0.0f);

      const test::GeocentricPosition at = test::geocentricPosition(alt, lat);
      const double scale = std::pow(6371.2 / at.radiusKm, 3);
      const double bRad = 2 * g10 * scale * at.cosTheta;
      const double bTheta = g10 * scale * at.sinTheta;
      const double tilt = at.tilt;
      const double north = -bTheta * std::cos(tilt) - bRad * std::sin(tilt);
      const double down = bTheta * std::sin(tilt) - bRad * std::cos(tilt);
      EXPECT_NEAR(e.totalIntensity, std::hypot(north, down), 0.02) << alt << " " << lat;
      // Near the poles sinTheta comes from 1 - cosTheta^2 with a rounded
      // cosTheta, which costs a few 1e-5 degrees of inclination at 89.9.
      EXPECT_NEAR(e.dipDeg, std::atan2(down, north) * 180 / std::numbers::pi, 1e-4)
          << alt << " " << lat;
    }
  }
}

TEST(HarmonicSynthesis, AxisPathAgreesWithThePoleOffTheAxis) {
  // At the poles sinTheta is 2^-25, so the ordinary path divides by it. Put
  // the same point exactly on the axis and the order-1 recursion in poleP must
  // give the same longitudinal component to a few units in the last place.
  ASSERT_EQ(test::loadModelText(test::syntheticModelText()), LOAD_OK);
  for (const float lat : {90.0f, -90.0f}) {
    for (const float lon : {0.0f, 37.0f, -120.0f}) {
      evaluate(0.0f, lat, lon, 2021.0f);
      ASSERT_EQ(modelState.sinTheta, std::ldexp(1.0f, -25));
      const SphericalField offAxis = summedField(modelState, 1.0f, kNoMisses);
      ModelState onAxis = modelState;
      onAxis.sinTheta = 0.0f;
      const SphericalField axis = summedField(onAxis, 1.0f, {true, false, false});
      ASSERT_TRUE(std::isfinite(offAxis.bPhi));
      EXPECT_NEAR(axis.bPhi, offAxis.bPhi,
                  8 * std::fabs(std::nextafter(axis.bPhi, 0.0f) - axis.bPhi))
          << lat << " " << lon;
      EXPECT_NEAR(axis.bRad, offAxis.bRad, 1e-3 * std::fabs(axis.bRad));
    }
  }
}

TEST(HarmonicSynthesis, AxisPathGivesTheReferenceBits) {
  // Exactly on the axis, which latitude +-90 reaches only some 6400 km below
  // the ellipsoid (and latitude -270, taken as given, at the surface), bPhi is
  // the sum through poleP alone. A rounding dropped there (of poleP, of the
  // axis term or of the running sum) moves an output of some of these points
  // by one unit in the last place, which the check against the ordinary path
  // above lets through. The expected bits come from the separate
  // implementation: make_expected_bits.py axis, in tests/fixtures/igrf14,
  // evaluates these points in this order.
  struct Case {
    float altKm, latDeg, lonDeg, timeYears;
    int status;
    std::uint32_t dec, dip, total, gridVar;
  };
  const Case cases[] = {
      {-6418.79f, 90.0f, -120.0f, 2025.0f, 0, 0xc31b643f, 0xc286ef42, 0x70a3e299, 0xc20d90fc},
      {-6418.79f, -90.0f, -120.0f, 2027.5f, 0, 0x431a3429, 0xc288168c, 0x70a7abdc, 0x4208d0a4},
      {-6390.0f, -90.0f, 90.0f, 2025.0f, 0, 0x408e5fd8, 0xc287d10c, 0x76fd9c16, 0x42bce5fe},
      {-6429.0f, -90.0f, -45.0f, 2025.0f, 0, 0xc302e456, 0xc2882da2, 0x6f1df694, 0xc32fe456},
      {-6418.79f, 90.0f, 0.0f, 2025.0f, 0, 0x42a93b11, 0xc286f2dd, 0x70a3e076, 0x42a93b11},
      {-6400.0f, 90.0f, 37.0f, 2025.0f, 0, 0x423f2a12, 0xc2871f09, 0x74496f91, 0x412ca848},
      {0.0f, -270.0f, 0.0f, 2025.0f, 0, 0x415f40c9, 0x42b0635f, 0x475e3276, 0x415f40c9},
  };
  test::setDataDirectory(BOUSSA_SOURCE_DIR "/tests/fixtures/igrf14");
  float epoch = 0.0f;
  ASSERT_EQ(BoussaInit(&epoch), LOAD_OK);
  for (const Case &c : cases) {
    const test::Evaluation e = evaluate(c.altKm, c.latDeg, c.lonDeg, c.timeYears);
    ASSERT_EQ(modelState.sinTheta, 0.0f) << c.altKm << " " << c.latDeg << " is off the axis";
    const test::Evaluation expected{c.status, std::bit_cast<float>(c.dec),
                                    std::bit_cast<float>(c.dip), std::bit_cast<float>(c.total),
                                    std::bit_cast<float>(c.gridVar)};
    EXPECT_TRUE(test::matchesReference(e, expected))
        << c.altKm << " km " << c.latDeg << " " << c.lonDeg << " " << c.timeYears << std::hex
        << ": got " << std::bit_cast<std::uint32_t>(e.decDeg) << " "
        << std::bit_cast<std::uint32_t>(e.dipDeg) << " "
        << std::bit_cast<std::uint32_t>(e.totalIntensity) << " "
        << std::bit_cast<std::uint32_t>(e.gridVarDeg) << ", status " << e.status;
  }
}

TEST(HarmonicSynthesis, TimeAdjustmentRoundsOnceAfterTheProduct) {
  // Degree 1 only, where every Schmidt factor is 1, so the tables hold the
  // file's numbers. The time-adjusted coefficient coef + years * svCoef is
  // formed in binary64 and rounded once; rounding years * svCoef to binary32
  // first gives another float in the cases marked, so a precision slip there
  // is caught.
  ASSERT_EQ(test::loadModelText("2020.0 T\n"
                                "1 0 -7.25 0 9.4 0\n"
                                "1 1 10.5 -2.5 -8.1 6.7\n"
                                "9999\n"),
            LOAD_OK);
  struct Case {
    float time;  // years since the epoch: the float time minus 2020
    float g10, g11, h11;
  };
  const Case cases[] = {
      // years 1.300048828125; binary32 alone: 4.970458, -0.030396461, 6.210327
      {2021.3f, 4.9704585f, -0.030396003f, 6.2103267f},
      // years 3.699951171875; binary32 alone gives 27.529541 for g10
      {2023.7f, 27.52954f, -19.469606f, 22.289673f},
      // years -1.4000244140625, before the epoch
      {2018.6f, -20.410229f, 21.840199f, -11.880163f},
  };
  for (const Case &c : cases) {
    evaluate(0.0f, 10.0f, 10.0f, c.time);
    const TimeRow &degree1 = synthesis::rowsOf(modelState.rows, 1).time;
    EXPECT_EQ(degree1.g[0], c.g10) << c.time;
    EXPECT_EQ(degree1.g[1], c.g11) << c.time;
    EXPECT_EQ(degree1.h[1], c.h11) << c.time;
  }
}

TEST(HarmonicSynthesis, CachedRowsGiveTheTermByTermSums) {
  // Walks that leave each cache, and each combination of them, valid between
  // calls, on the bundled model and on one where every table entry differs.
  // After each evaluation the rows it left are summed again and compared, to
  // the bit, with the sums made afresh term by term.
  enum class Walk { everything, track, parallel, timeSeries, heightOnly, same };
  const std::string models[] = {"bundled", "synthetic"};
  for (const std::string &model : models) {
    if (model == "bundled") {
      test::setDataDirectory(BOUSSA_SOURCE_DIR "/data");
      float epoch = 0.0f;
      ASSERT_EQ(BoussaInit(&epoch), LOAD_OK);
    } else {
      ASSERT_EQ(test::loadModelText(test::syntheticModelText()), LOAD_OK);
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    float alt = 0.0f, lat = 0.0f, lon = 0.0f, time = modelState.epoch;
    int mismatches = 0;
    for (const Walk walk : {Walk::everything, Walk::track, Walk::parallel, Walk::timeSeries,
                            Walk::heightOnly, Walk::same, Walk::everything}) {
      for (int step = 0; step < 400; ++step) {
        const bool place = walk == Walk::everything || walk == Walk::track;
        if (place || walk == Walk::heightOnly) alt = 100.0f * unit(random) - 1.0f;
        if (place) lat = 180.0f * unit(random) - 90.0f;
        if (place || walk == Walk::parallel) lon = 720.0f * unit(random) - 360.0f;
        if (walk == Walk::everything || walk == Walk::timeSeries) {
          time = modelState.epoch + 10.0f * unit(random) - 3.0f;
        }
        evaluate(alt, lat, lon, time);
        const float years = yearsSinceEpoch(modelState, time);
        const SphericalField cached = summedField(modelState, years, kNoMisses);
        const SphericalField fresh = termByTermField(modelState, years);
        const bool same = test::sameBits(cached.bRad, fresh.bRad) &&
                          test::sameBits(cached.bTheta, fresh.bTheta) &&
                          test::sameBits(cached.bPhi, fresh.bPhi);
        if (!same && ++mismatches <= 3) {
          ADD_FAILURE() << model << " walk " << static_cast<int>(walk) << " at " << alt << " km "
                        << lat << " " << lon << " " << time << ": " << cached.bRad << " "
                        << cached.bTheta << " " << cached.bPhi << " against " << fresh.bRad
                        << " " << fresh.bTheta << " " << fresh.bPhi;
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << model;
  }
}

}  // namespace
}  // namespace boussa
