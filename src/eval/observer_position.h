// First evaluation stage: time since the epoch, the span test, and the
// observer's geocentric position and longitude tables.
//
// Inlined into the evaluation of each instruction set (eval/evaluation_path.h);
// Isa is Sse2 or Avx2Fma (eval/lanes.h).
#ifndef BOUSSA_EVAL_OBSERVER_POSITION_H
#define BOUSSA_EVAL_OBSERVER_POSITION_H

#include <cmath>

#include "boussa.h"
#include "eval/evaluation.h"
#include "eval/lanes.h"
#include "interface/model_state.h"
#include "interface/precision.h"

namespace boussa {

// Given the evaluation time in decimal years, returns timeYears - epoch as
// stored.
BOUSSA_INLINE float yearsSinceEpoch(const ModelState &state, float timeYears) {
  return stored(wide(timeYears) - wide(state.epoch));
}

// Given the years since the epoch, returns EVAL_OUT_OF_SPAN when the span test
// is due and the time lies before the epoch or more than 5 years after it;
// EVAL_OK otherwise. The span's two ends are inside it. The test is due while
// lastTime, the previous evaluation's time, is negative: a load sets it to
// -1000, so the first evaluation after a load is tested, and so is one that
// follows an evaluation at a negative time.
BOUSSA_INLINE int spanStatus(const ModelState &state, float yearsSinceEpoch) {
  const bool due = state.lastTime < 0.0f;
  const bool outside = yearsSinceEpoch < 0.0f || yearsSinceEpoch > BOUSSA_SPAN_YEARS;
  return due && outside ? EVAL_OUT_OF_SPAN : EVAL_OK;
}

// Geodetic to geocentric spherical coordinates at height h above the
// ellipsoid: radiusKm, cosTheta, sinTheta (geocentric colatitude) and cosRot,
// sinRot (geocentric radius against the ellipsoid normal). Each intermediate
// is stored as a float; where noted, the next step reads its double value
// before rounding.
template <class Isa>
BOUSSA_INLINE void convertPosition(ModelState &state, float h, float sinLat, float cosLat,
                                   float sinLatSq, float cosLatSq) {
  const double wUnrounded =
      std::sqrt(Isa::minusProduct(wide(state.majorSq), wide(state.diffSq), wide(sinLatSq)));
  const float w = stored(wUnrounded);
  const double uUnrounded = wide(h) * wUnrounded;  // w before rounding
  const float u = stored(uUnrounded);
  // The numerator reads u before rounding, the denominator the stored u; the
  // quotient is squared before rounding.
  const double vRoot = (uUnrounded + wide(state.majorSq)) / (wide(u) + wide(state.minorSq));
  const float v = stored(vRoot * vRoot);

  // v cosLat^2 + sinLat^2
  const double kappa =
      wide(sinLat) / std::sqrt(Isa::plusProduct(wide(sinLatSq), wide(v), wide(cosLatSq)));
  state.cosTheta = stored(kappa);
  // kappa before rounding times the stored cosTheta: 2^-25, not 0, at the poles.
  state.sinTheta = stored(std::sqrt(1.0 - kappa * wide(state.cosTheta)));

  const double quotient =
      Isa::minusProduct(wide(state.majorPow4), wide(state.diffPow4), wide(sinLatSq)) /
      (wide(w) * wide(w));
  state.radiusKm = stored(std::sqrt(Isa::plusProduct(quotient, wide(h), wide(h)) + 2.0 * wide(u)));

  const double rhoUnrounded = std::sqrt(
      Isa::plusProduct(wide(state.majorSq) * wide(cosLatSq), wide(state.minorSq), wide(sinLatSq)));
  const float rho = stored(rhoUnrounded);
  state.cosRot = stored((rhoUnrounded + wide(h)) / wide(state.radiusKm));  // rho before rounding
  state.sinRot =
      stored(wide(state.diffSq) * wide(cosLat) * wide(sinLat) / (wide(rho) * wide(state.radiusKm)));
}

// sin(m lon) and cos(m lon) for m = 2..maxDegree from the entries of order 1,
// into sinML, cosML and, widened, the longitude rows. Each row's vectors are
// made from the values in registers as the recurrence gives them: stored
// singly and read back as a vector, they would wait for the stores to reach
// the cache. Orders beyond maxDegree keep the 0 of the load.
template <class Isa>
BOUSSA_INLINE void extendLongitudeTables(ModelState &state) {
  constexpr int kLanes = Isa::kLanes;
  const double sinLon = wide(state.sinML[1]);
  const double cosLon = wide(state.cosML[1]);
  double sinM = 0.0, cosM = 1.0;  // order 0, then each order in turn
  for (int first = 0; first <= BOUSSA_MAX_DEGREE; first += kLanes) {
    double sines[kLanes], cosines[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) {
      const int m = first + lane;
      if (m == 1) {
        sinM = sinLon;
        cosM = cosLon;
      } else if (m > 1 && m <= BOUSSA_MAX_DEGREE) {
        const double sinBefore = sinM;
        // sin(m lon) = cos(lon) sin((m-1) lon) + sin(lon) cos((m-1) lon)
        sinM = wide(stored(Isa::plusProduct(cosLon * sinBefore, sinLon, cosM)));
        // cos(m lon) = cos(lon) cos((m-1) lon) - sin(lon) sin((m-1) lon)
        cosM = wide(stored(Isa::minusProduct(cosLon * cosM, sinLon, sinBefore)));
        state.sinML[m] = stored(sinM);
        state.cosML[m] = stored(cosM);
      }
      sines[lane] = sinM;
      cosines[lane] = cosM;
    }
    // The lanes beyond maxDegree (copies of its values) are cleared to 0
    // together (set singly into a cleared vector, the lane would take a move
    // that valgrind cannot run).
    const int orders = BOUSSA_MAX_DEGREE + 1 - first;
    typename Isa::Lanes sineLanes = Isa::orders(sines), cosineLanes = Isa::orders(cosines);
    if (orders < kLanes) {
      sineLanes = Isa::fromLane(orders, Isa::all(0.0), sineLanes);
      cosineLanes = Isa::fromLane(orders, Isa::all(0.0), cosineLanes);
    }
    Isa::set(state.rows.sinML, first, sineLanes);
    Isa::set(state.rows.cosML, first, cosineLanes);
  }
}

// When misses.position, converts the geodetic position on WGS 84 into
// radiusKm, cosTheta, sinTheta, cosRot and sinRot; when misses.longitude, sets
// sinML[1], cosML[1] and extends sinML, cosML and the longitude rows to order
// maxDegree by the angle-addition recurrence. Otherwise the previous
// evaluation's values are kept: they were made from the same inputs.
template <class Isa>
BOUSSA_INLINE void updatePosition(ModelState &state, const EvalInputs &inputs,
                                  const CacheMisses &misses) {
  // The sines and cosines are taken only when their input changed: otherwise
  // they would be the same values again, and what is built from them is kept.
  if (misses.position) {
    const float latRad = stored(wide(inputs.latDeg) * wide(kDegToRad));
    const float sinLat = stored(std::sin(wide(latRad)));
    const float cosLat = stored(std::cos(wide(latRad)));
    const float sinLatSq = stored(wide(sinLat) * wide(sinLat));
    const float cosLatSq = stored(wide(cosLat) * wide(cosLat));
    convertPosition<Isa>(state, inputs.altKm, sinLat, cosLat, sinLatSq, cosLatSq);
  }
  if (misses.longitude) {
    const float lonRad = stored(wide(inputs.lonDeg) * wide(kDegToRad));
    state.sinML[1] = stored(std::sin(wide(lonRad)));
    state.cosML[1] = stored(std::cos(wide(lonRad)));
    extendLongitudeTables<Isa>(state);
  }
}

}  // namespace boussa

#endif
