// Time since the epoch, the span test, the geocentric position and the
// longitude tables, with their caches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

#include "boussa.h"
#include "interface/model_state.h"
#include "test_support.h"

namespace boussa {
namespace {

using test::evaluate;

const ModelState &state = modelState;

// A fresh load: the cache keys reset, so the next evaluation tests the span.
void loadSyntheticModel() {
  ASSERT_EQ(test::loadModelText(test::syntheticModelText(2020.0f)), LOAD_OK);
}

class ObserverPosition : public ::testing::Test {
 protected:
  void SetUp() override { loadSyntheticModel(); }
};

// The five stored position values.
struct Position {
  float radiusKm, cosTheta, sinTheta, cosRot, sinRot;
};

Position storedPosition() {
  return {state.radiusKm, state.cosTheta, state.sinTheta, state.cosRot, state.sinRot};
}

// True when two cached values (floats, arrays or groups of rows) hold the
// same bytes.
template <typename T>
bool sameBytes(const T &a, const T &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The cached rows of the synthesis, by what rebuilds them: one group of every
// degree's rows, with the powers for the position and the widened longitude
// tables for the longitude.
template <typename Group>
bool sameDegreeRows(const ModelState &a, const ModelState &b, Group DegreeRows::*group) {
  for (std::size_t i = 0; i < std::size(a.rows.degrees); ++i) {
    if (!sameBytes(a.rows.degrees[i].*group, b.rows.degrees[i].*group)) return false;
  }
  return true;
}
bool samePositionRows(const ModelState &a, const ModelState &b) {
  return sameDegreeRows(a, b, &DegreeRows::position) && sameBytes(a.rows.power, b.rows.power);
}
bool sameTimeRows(const ModelState &a, const ModelState &b) {
  return sameDegreeRows(a, b, &DegreeRows::time);
}
bool samePartRows(const ModelState &a, const ModelState &b) {
  return sameDegreeRows(a, b, &DegreeRows::parts);
}
bool sameLongitudeRows(const ModelState &a, const ModelState &b) {
  return sameBytes(a.rows.cosML, b.rows.cosML) && sameBytes(a.rows.sinML, b.rows.sinML);
}

// The geodetic-to-geocentric conversion written out here on its own: every
// formula in binary64 from binary32 operands, rounded to binary32 when stored,
// except w, u, the quotient of v, kappa and rho where the next step reads them
// unrounded. Constants are the stored WGS 84 values.
Position convertedPosition(float altKm, float latDeg) {
  const auto f32 = [](double x) { return static_cast<float>(x); };
  const double a2 = 40680632.0;
  const double b2 = 40408300.0;
  const double e2 = 272331.59375;
  const double a4 = 1654913847263232.0;
  const double e4 = 22083079766016.0;
  const double h = altKm;
  const double lat = f32(static_cast<double>(latDeg) * static_cast<double>(0.017453292f));
  const double s = f32(std::sin(lat));
  const double c = f32(std::cos(lat));
  const double s2 = f32(s * s);
  const double c2 = f32(c * c);
  const double wUnrounded = std::sqrt(a2 - e2 * s2);
  const double w = f32(wUnrounded);
  const double uUnrounded = h * wUnrounded;
  const double u = f32(uUnrounded);
  const double q = (uUnrounded + a2) / (u + b2);
  const double v = f32(q * q);
  const double kappa = s / std::sqrt(v * c2 + s2);
  Position p{};
  p.cosTheta = f32(kappa);
  p.sinTheta = f32(std::sqrt(1.0 - kappa * static_cast<double>(p.cosTheta)));
  p.radiusKm = f32(std::sqrt((a4 - e4 * s2) / (w * w) + h * h + 2.0 * u));
  const double rhoUnrounded = std::sqrt(a2 * c2 + b2 * s2);
  const double rho = f32(rhoUnrounded);
  const double radius = p.radiusKm;
  p.cosRot = f32((rhoUnrounded + h) / radius);
  p.sinRot = f32(e2 * c * s / (rho * radius));
  return p;
}

TEST_F(ObserverPosition, StoredPositionFollowsTheBinary64Formulas) {
  // A slip to binary32 arithmetic in any of the five (sinRot above all, whose
  // numerator and denominator are products of three floats) changes some of
  // these to another float.
  const float lats[] = {0.0f,  0.3f,  5.0f,   10.0f,  22.2f,  33.3f,  45.0f,  54.9f,
                        55.0f, 60.0f, 71.7f,  80.0f,  86.25f, 89.0f,  89.5f,  89.9f,
                        90.0f, -1.5f, -27.9f, -45.0f, -63.1f, -78.4f, -89.7f, -90.0f};
  const float heights[] = {-0.4f, 0.0f, 0.1f, 1.7f, 5.0f, 10.0f, 123.4f, 400.0f, 1000.0f};
  for (const float alt : heights) {
    for (const float lat : lats) {
      evaluate(alt, lat, 10.0f, 2021.0f);
      const Position got = storedPosition();
      const Position want = convertedPosition(alt, lat);
      const auto where = ::testing::Message() << "alt " << alt << " lat " << lat;
      EXPECT_TRUE(test::sameBits(got.radiusKm, want.radiusKm)) << where;
      EXPECT_TRUE(test::sameBits(got.cosTheta, want.cosTheta)) << where;
      EXPECT_TRUE(test::sameBits(got.sinTheta, want.sinTheta)) << where;
      EXPECT_TRUE(test::sameBits(got.cosRot, want.cosRot)) << where;
      EXPECT_TRUE(test::sameBits(got.sinRot, want.sinRot)) << where;
    }
  }
}

TEST_F(ObserverPosition, EquatorAtZeroHeight) {
  evaluate(0.0f, 0.0f, 0.0f, 2021.0f);
  EXPECT_EQ(state.cosTheta, 0.0f);
  EXPECT_EQ(state.sinTheta, 1.0f);
  EXPECT_EQ(state.cosRot, 1.0f);  // needs rho before rounding
  EXPECT_EQ(state.sinRot, 0.0f);
  // One unit in the last place below a: the radius squares the stored w.
  EXPECT_EQ(state.radiusKm, std::nextafter(6378.137f, 0.0f));
}

TEST_F(ObserverPosition, PolesAreOffTheAxisByTwoToTheMinus25) {
  for (const float lat : {90.0f, -90.0f}) {
    evaluate(0.0f, lat, 10.0f, 2021.0f);
    EXPECT_EQ(state.cosTheta, lat > 0 ? 1.0f : -1.0f);
    EXPECT_EQ(state.sinTheta, std::ldexp(1.0f, -25));
    EXPECT_EQ(state.radiusKm, 6356.7523142f);
  }
}

TEST_F(ObserverPosition, PositionFollowsTheEllipsoid) {
  // Geocentric latitude is below geodetic latitude in the north, and the
  // radius shrinks from a toward b; both within float rounding of the
  // closed forms tan(geocentric) = (b/a)^2 tan(geodetic) at zero height.
  const double a = 6378.137;
  const double b = 6356.7523142;
  for (const float lat : {10.0f, 45.0f, 60.0f, -33.0f, 80.0f}) {
    evaluate(0.0f, lat, 0.0f, 2021.0f);
    const double phi = lat * std::numbers::pi / 180.0;
    const double geocentric = std::atan((b * b) / (a * a) * std::tan(phi));
    const double radius = std::hypot(a * a * std::cos(phi), b * b * std::sin(phi)) /
                          std::hypot(a * std::cos(phi), b * std::sin(phi));
    EXPECT_NEAR(state.cosTheta, std::sin(geocentric), 1e-6) << lat;
    EXPECT_NEAR(state.sinTheta, std::cos(geocentric), 1e-6) << lat;
    EXPECT_NEAR(state.radiusKm, radius, 1e-3) << lat;
    EXPECT_NEAR(std::atan2(state.sinRot, state.cosRot), phi - geocentric, 1e-6) << lat;
  }
}

TEST_F(ObserverPosition, OutOfSpanIsTestedOnTheFirstEvaluationAndAfterNegativeTimes) {
  struct Case {
    float time;
    int first;  // status right after a load
  };
  for (const Case c :
       {Case{2019.99f, EVAL_OUT_OF_SPAN}, Case{2020.0f, EVAL_OK}, Case{2025.0f, EVAL_OK},
        Case{2025.01f, EVAL_OUT_OF_SPAN}, Case{1000.0f, EVAL_OUT_OF_SPAN}}) {
    loadSyntheticModel();
    EXPECT_EQ(evaluate(0.0f, 45.0f, 0.0f, c.time).status, c.first) << c.time;
    EXPECT_EQ(evaluate(0.0f, 45.0f, 0.0f, c.time).status, EVAL_OK) << c.time;
    EXPECT_EQ(evaluate(0.0f, 45.0f, 0.0f, 1900.0f).status, EVAL_OK) << c.time;
  }
  loadSyntheticModel();
  EXPECT_EQ(evaluate(0.0f, 45.0f, 0.0f, -5.0f).status, EVAL_OUT_OF_SPAN);
  EXPECT_EQ(evaluate(0.0f, 45.0f, 0.0f, 1900.0f).status, EVAL_OUT_OF_SPAN);
  EXPECT_EQ(evaluate(0.0f, 45.0f, 0.0f, 1900.0f).status, EVAL_OK);
  EXPECT_EQ(evaluate(0.0f, 45.0f, 0.0f, 0.0f).status, EVAL_OK);
  EXPECT_EQ(evaluate(0.0f, 45.0f, 0.0f, 1900.0f).status, EVAL_OK) << "time 0 is not negative";
}

TEST_F(ObserverPosition, EachCacheFollowsOnlyItsOwnInputs) {
  evaluate(1.0f, 50.0f, 20.0f, 2021.0f);
  const ModelState first = state;
  const Position firstPosition = storedPosition();

  evaluate(1.0f, 50.0f, 35.0f, 2021.0f);  // longitude only
  const ModelState second = state;
  EXPECT_TRUE(sameBytes(storedPosition(), firstPosition));
  EXPECT_TRUE(samePositionRows(state, first));
  EXPECT_TRUE(sameTimeRows(state, first));
  EXPECT_NE(state.sinML[5], first.sinML[5]);
  EXPECT_FALSE(sameLongitudeRows(state, first));

  evaluate(3.0f, 50.0f, 35.0f, 2021.0f);  // altitude only
  const ModelState third = state;
  EXPECT_NE(state.radiusKm, first.radiusKm);
  EXPECT_FALSE(samePositionRows(state, second));
  EXPECT_TRUE(sameTimeRows(state, first));
  EXPECT_TRUE(sameBytes(state.sinML, second.sinML));
  EXPECT_TRUE(sameLongitudeRows(state, second));
  EXPECT_TRUE(samePartRows(state, second));

  evaluate(3.0f, 50.0f, 35.0f, 2024.0f);  // time only
  EXPECT_TRUE(sameBytes(state.sinML, third.sinML));
  EXPECT_TRUE(sameBytes(state.cosML, third.cosML));
  EXPECT_TRUE(samePositionRows(state, third));
  EXPECT_TRUE(sameLongitudeRows(state, third));
  EXPECT_FALSE(sameTimeRows(state, third));
  EXPECT_FALSE(samePartRows(state, third));
}

TEST_F(ObserverPosition, LongitudeTablesAreMultipleAngles) {
  evaluate(0.0f, 30.0f, 40.0f, 2021.0f);
  const double lon = static_cast<double>(static_cast<float>(40.0 * 0.017453292f));
  for (int m = 0; m <= 12; ++m) {
    EXPECT_NEAR(state.sinML[m], std::sin(m * lon), 2e-6) << m;
    EXPECT_NEAR(state.cosML[m], std::cos(m * lon), 2e-6) << m;
  }
}

TEST_F(ObserverPosition, LongitudeIsTakenAsGiven) {
  // 405 and 45 name the same meridian; their radians differ in the last float
  // place, so the results agree closely but not to the bit.
  const test::Evaluation east = evaluate(0.0f, 60.0f, 45.0f, 2021.0f);
  const test::Evaluation wrapped = evaluate(0.0f, 60.0f, 405.0f, 2021.0f);
  EXPECT_NEAR(wrapped.decDeg, east.decDeg, 1e-3);
  EXPECT_NEAR(wrapped.dipDeg, east.dipDeg, 1e-4);
  EXPECT_NEAR(wrapped.totalIntensity, east.totalIntensity, 1e-2);
  // Grid variation subtracts the longitude as given: 45 and 405 differ by 360
  // before the range fold, which brings them back together.
  EXPECT_NEAR(wrapped.gridVarDeg, east.gridVarDeg, 1e-3);
}

}  // namespace
}  // namespace boussa
