#include "load/preparation.h"

#include <cmath>

namespace boussa {

namespace {

constexpr double kMajorAxisKm = 6378.137;      // WGS 84 a
constexpr double kMinorAxisKm = 6356.7523142;  // WGS 84 b
constexpr double kRefRadiusKm = 6371.2;        // reference radius of the series
constexpr float kCacheReset = -1000.0f;

}  // namespace

void seedModel(ModelState &state) {
  // Differences of the exact double squares, not of the rounded floats.
  const double aSq = kMajorAxisKm * kMajorAxisKm;
  const double bSq = kMinorAxisKm * kMinorAxisKm;
  state.majorSq = static_cast<float>(aSq);
  state.minorSq = static_cast<float>(bSq);
  state.diffSq = static_cast<float>(aSq - bSq);
  state.majorPow4 = static_cast<float>(aSq * aSq);
  state.diffPow4 = static_cast<float>(aSq * aSq - bSq * bSq);
  state.refRadiusKm = static_cast<float>(kRefRadiusKm);

  state.maxDegree = kTableSize - 1;
  state.legendre[0][0] = 1.0f;
  state.legendreDeriv[0][0] = 0.0f;
  state.sinML[0] = 0.0f;
  state.cosML[0] = 1.0f;
  state.poleP[0] = 1.0f;
  state.coef[0][0] = 0.0f;
  state.svCoef[0][0] = 0.0f;
}

void prepareModel(ModelState &state) {
  for (int n = 1; n <= state.maxDegree; ++n) {
    state.legendre[0][n] =
        static_cast<float>(static_cast<double>(state.legendre[0][n - 1]) * (2 * n - 1) / n);
    int orderOneFactor = 2;  // only order 1 carries the extra 2 inside the root
    for (int m = 0; m <= n; ++m) {
      state.recurK[m][n] = static_cast<float>(static_cast<double>((n - 1) * (n - 1) - m * m) /
                                              ((2 * n - 1) * (2 * n - 3)));
      if (m > 0) {
        const double ratio = static_cast<double>((n - m + 1) * orderOneFactor) / (n + m);
        state.legendre[m][n] =
            static_cast<float>(static_cast<double>(state.legendre[m - 1][n]) * std::sqrt(ratio));
        orderOneFactor = 1;
        state.coef[n][m - 1] =
            static_cast<float>(static_cast<double>(state.coef[n][m - 1]) * state.legendre[m][n]);
        state.svCoef[n][m - 1] =
            static_cast<float>(static_cast<double>(state.svCoef[n][m - 1]) * state.legendre[m][n]);
      }
      state.coef[m][n] =
          static_cast<float>(static_cast<double>(state.coef[m][n]) * state.legendre[m][n]);
      state.svCoef[m][n] =
          static_cast<float>(static_cast<double>(state.svCoef[m][n]) * state.legendre[m][n]);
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
