#include "eval/observer_position.h"

#include <cmath>

#include "boussa.h"

namespace boussa {

namespace {

constexpr float kSpanYears = BOUSSA_SPAN_YEARS;

// Geodetic to geocentric spherical coordinates at height h above the
// ellipsoid. Each intermediate is stored as a float; where noted, the next step
// reads its double value before rounding.
void convertPosition(ModelState &state, float h, float sinLat, float cosLat, float sinLatSq,
                     float cosLatSq) {
  const double wExact =
      std::sqrt(static_cast<double>(state.majorSq) - static_cast<double>(state.diffSq) * sinLatSq);
  const auto w = static_cast<float>(wExact);
  const double uExact = static_cast<double>(h) * wExact;
  const auto u = static_cast<float>(uExact);
  const double vRoot = (uExact + state.majorSq) / (static_cast<double>(u) + state.minorSq);
  const auto v = static_cast<float>(vRoot * vRoot);

  const double kappa = static_cast<double>(sinLat) /
                       std::sqrt(static_cast<double>(v) * cosLatSq + static_cast<double>(sinLatSq));
  state.cosTheta = static_cast<float>(kappa);
  state.sinTheta = static_cast<float>(std::sqrt(1.0 - kappa * state.cosTheta));

  state.radiusKm = static_cast<float>(std::sqrt(
      (static_cast<double>(state.majorPow4) - static_cast<double>(state.diffPow4) * sinLatSq) /
          (static_cast<double>(w) * w) +
      static_cast<double>(h) * h + 2.0 * u));

  const double rhoExact = std::sqrt(static_cast<double>(state.majorSq) * cosLatSq +
                                    static_cast<double>(state.minorSq) * sinLatSq);
  const auto rho = static_cast<float>(rhoExact);
  state.cosRot = static_cast<float>((rhoExact + h) / state.radiusKm);
  state.sinRot = static_cast<float>(static_cast<double>(state.diffSq) * cosLat * sinLat /
                                    (static_cast<double>(rho) * state.radiusKm));
}

// sin(m lon) and cos(m lon) for m = 2..maxDegree from the entries of order 1.
void extendLongitudeTables(ModelState &state) {
  for (int m = 2; m <= state.maxDegree; ++m) {
    state.sinML[m] = static_cast<float>(static_cast<double>(state.cosML[1]) * state.sinML[m - 1] +
                                        static_cast<double>(state.sinML[1]) * state.cosML[m - 1]);
    state.cosML[m] = static_cast<float>(static_cast<double>(state.cosML[1]) * state.cosML[m - 1] -
                                        static_cast<double>(state.sinML[1]) * state.sinML[m - 1]);
  }
}

}  // namespace

ObserverTime observerPosition(ModelState &state, const EvalInputs &inputs,
                              const CacheMisses &misses) {
  ObserverTime result{};
  result.yearsSinceEpoch = static_cast<float>(static_cast<double>(inputs.timeYears) - state.epoch);
  const bool outside = result.yearsSinceEpoch < 0.0f || result.yearsSinceEpoch > kSpanYears;
  result.status = state.lastTime < 0.0f && outside ? EVAL_OUT_OF_SPAN : EVAL_OK;

  const auto latRad = static_cast<float>(static_cast<double>(inputs.latDeg) * kDegToRad);
  const auto lonRad = static_cast<float>(static_cast<double>(inputs.lonDeg) * kDegToRad);
  const auto sinLat = static_cast<float>(std::sin(static_cast<double>(latRad)));
  const auto cosLat = static_cast<float>(std::cos(static_cast<double>(latRad)));
  const auto sinLon = static_cast<float>(std::sin(static_cast<double>(lonRad)));
  const auto cosLon = static_cast<float>(std::cos(static_cast<double>(lonRad)));
  const auto sinLatSq = static_cast<float>(static_cast<double>(sinLat) * sinLat);
  const auto cosLatSq = static_cast<float>(static_cast<double>(cosLat) * cosLat);
  state.sinML[1] = sinLon;
  state.cosML[1] = cosLon;

  if (misses.position) {
    convertPosition(state, inputs.altKm, sinLat, cosLat, sinLatSq, cosLatSq);
  }
  if (misses.longitude) extendLongitudeTables(state);
  return result;
}

}  // namespace boussa
