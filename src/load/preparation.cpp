#include "load/preparation.h"

#include <cmath>

#include "interface/precision.h"

namespace boussa {

namespace {

constexpr double kMajorAxisKm = 6378.137;      // WGS 84 a
constexpr double kMinorAxisKm = 6356.7523142;  // WGS 84 b
constexpr double kRefRadiusKm = 6371.2;        // reference radius of the series
constexpr float kCacheReset = -1000.0f;

// A coefficient times its (rounded) Schmidt factor, rounded once.
void scaleBy(float &coefficient, float factor) {
  coefficient = stored(wide(coefficient) * wide(factor));
}

}  // namespace

void seedModel(ModelState &state) {
  // Differences of the exact double squares, not of the rounded floats.
  const double aSq = kMajorAxisKm * kMajorAxisKm;
  const double bSq = kMinorAxisKm * kMinorAxisKm;
  state.majorSq = stored(aSq);
  state.minorSq = stored(bSq);
  state.diffSq = stored(aSq - bSq);
  state.majorPow4 = stored(aSq * aSq);
  state.diffPow4 = stored(aSq * aSq - bSq * bSq);
  state.refRadiusKm = stored(kRefRadiusKm);

  state.maxDegree = kTableSize - 1;
  state.schmidtFactor[0][0] = 1.0f;  // degree 0, where the recursion in degree starts
  state.sinML[0] = 0.0f;
  state.cosML[0] = 1.0f;
  state.poleP[0] = 1.0f;
  state.coef[0][0] = 0.0f;
  state.svCoef[0][0] = 0.0f;
}

void prepareModel(ModelState &state) {
  auto &schmidt = state.schmidtFactor;
  for (int n = 1; n <= state.maxDegree; ++n) {
    schmidt[0][n] = stored(wide(schmidt[0][n - 1]) * (2 * n - 1) / n);
    int orderOneFactor = 2;  // only order 1 carries the extra 2 inside the root
    for (int m = 0; m <= n; ++m) {
      // Integer numerator and denominator, the quotient in floating point.
      state.recurK[m][n] =
          stored(static_cast<double>((n - 1) * (n - 1) - m * m) / ((2 * n - 1) * (2 * n - 3)));
      if (m > 0) {
        const double ratio = static_cast<double>((n - m + 1) * orderOneFactor) / (n + m);
        schmidt[m][n] = stored(wide(schmidt[m - 1][n]) * std::sqrt(ratio));
        orderOneFactor = 1;
        scaleBy(hEntry(state.coef, n, m), schmidt[m][n]);
        scaleBy(hEntry(state.svCoef, n, m), schmidt[m][n]);
      }
      scaleBy(gEntry(state.coef, n, m), schmidt[m][n]);
      scaleBy(gEntry(state.svCoef, n, m), schmidt[m][n]);
    }
    state.degreeFactor[n] = static_cast<float>(n + 1);
    state.orderFactor[n] = static_cast<float>(n);
  }
  state.lastLonDeg = kCacheReset;
  state.lastLatDeg = kCacheReset;
  state.lastAltKm = kCacheReset;
  state.lastTime = kCacheReset;
}

}  // namespace boussa
