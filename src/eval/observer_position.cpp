#include "eval/observer_position.h"

#include <cmath>

#include "boussa.h"
#include "interface/precision.h"

namespace boussa {

namespace {

constexpr float kSpanYears = BOUSSA_SPAN_YEARS;

// The span test is made only while the previous evaluation's time is negative:
// a load sets it to -1000, so the first evaluation after a load is tested, and
// so is any evaluation that follows one at a negative time.
bool spanTestDue(const ModelState &state) {
  return state.lastTime < 0.0f;
}

// Geodetic to geocentric spherical coordinates at height h above the
// ellipsoid. Each intermediate is stored as a float; where noted, the next step
// reads its double value before rounding.
void convertPosition(ModelState &state, float h, float sinLat, float cosLat, float sinLatSq,
                     float cosLatSq) {
  const double wUnrounded = std::sqrt(wide(state.majorSq) - wide(state.diffSq) * wide(sinLatSq));
  const float w = stored(wUnrounded);
  const double uUnrounded = wide(h) * wUnrounded;  // w before rounding
  const float u = stored(uUnrounded);
  // The numerator reads u before rounding, the denominator the stored u; the
  // quotient is squared before rounding.
  const double vRoot = (uUnrounded + wide(state.majorSq)) / (wide(u) + wide(state.minorSq));
  const float v = stored(vRoot * vRoot);

  const double kappa = wide(sinLat) / std::sqrt(wide(v) * wide(cosLatSq) + wide(sinLatSq));
  state.cosTheta = stored(kappa);
  // kappa before rounding times the stored cosTheta: 2^-25, not 0, at the poles.
  state.sinTheta = stored(std::sqrt(1.0 - kappa * wide(state.cosTheta)));

  state.radiusKm = stored(std::sqrt(
      (wide(state.majorPow4) - wide(state.diffPow4) * wide(sinLatSq)) / (wide(w) * wide(w)) +
      wide(h) * wide(h) + 2.0 * wide(u)));

  const double rhoUnrounded =
      std::sqrt(wide(state.majorSq) * wide(cosLatSq) + wide(state.minorSq) * wide(sinLatSq));
  const float rho = stored(rhoUnrounded);
  state.cosRot = stored((rhoUnrounded + wide(h)) / wide(state.radiusKm));  // rho before rounding
  state.sinRot =
      stored(wide(state.diffSq) * wide(cosLat) * wide(sinLat) / (wide(rho) * wide(state.radiusKm)));
}

// sin(m lon) and cos(m lon) for m = 2..maxDegree from the entries of order 1.
void extendLongitudeTables(ModelState &state) {
  const double sinLon = wide(state.sinML[1]);
  const double cosLon = wide(state.cosML[1]);
  for (int m = 2; m <= state.maxDegree; ++m) {
    state.sinML[m] = stored(cosLon * wide(state.sinML[m - 1]) + sinLon * wide(state.cosML[m - 1]));
    state.cosML[m] = stored(cosLon * wide(state.cosML[m - 1]) - sinLon * wide(state.sinML[m - 1]));
  }
}

}  // namespace

float yearsSinceEpoch(const ModelState &state, float timeYears) {
  return stored(wide(timeYears) - wide(state.epoch));
}

int spanStatus(const ModelState &state, float yearsSinceEpoch) {
  const bool outside = yearsSinceEpoch < 0.0f || yearsSinceEpoch > kSpanYears;
  return spanTestDue(state) && outside ? EVAL_OUT_OF_SPAN : EVAL_OK;
}

void updatePosition(ModelState &state, const EvalInputs &inputs, const CacheMisses &misses) {
  // The sines and cosines are taken only when their input changed: otherwise
  // they would be the same values again, and what is built from them is kept.
  if (misses.position) {
    const float latRad = stored(wide(inputs.latDeg) * wide(kDegToRad));
    const float sinLat = stored(std::sin(wide(latRad)));
    const float cosLat = stored(std::cos(wide(latRad)));
    const float sinLatSq = stored(wide(sinLat) * wide(sinLat));
    const float cosLatSq = stored(wide(cosLat) * wide(cosLat));
    convertPosition(state, inputs.altKm, sinLat, cosLat, sinLatSq, cosLatSq);
  }
  if (misses.longitude) {
    const float lonRad = stored(wide(inputs.lonDeg) * wide(kDegToRad));
    state.sinML[1] = stored(std::sin(wide(lonRad)));
    state.cosML[1] = stored(std::cos(wide(lonRad)));
    extendLongitudeTables(state);
  }
}

}  // namespace boussa
