#include "eval/harmonic_synthesis.h"

namespace boussa {

namespace {

// Legendre value and derivative of (n, m) from the entries of lower degree.
void updateLegendre(ModelState &state, int n, int m) {
  auto &p = state.legendre;
  auto &dp = state.legendreDeriv;
  const double cosTheta = state.cosTheta;
  const double sinTheta = state.sinTheta;
  if (m == n) {
    p[m][n] = static_cast<float>(sinTheta * p[m - 1][n - 1]);
    dp[m][n] = static_cast<float>(sinTheta * dp[m - 1][n - 1] + cosTheta * p[m - 1][n - 1]);
  } else if (n == 1) {
    p[0][1] = static_cast<float>(cosTheta * p[0][0]);
    dp[0][1] = static_cast<float>(cosTheta * dp[0][0] - sinTheta * p[0][0]);
  } else {
    if (m == n - 1) {
      // Degree n - 2 has no order n - 1: the recursion reads zeros there.
      p[m][n - 2] = 0.0f;
      dp[m][n - 2] = 0.0f;
    }
    const double k = state.recurK[m][n];
    p[m][n] = static_cast<float>(cosTheta * p[m][n - 1] - k * p[m][n - 2]);
    dp[m][n] =
        static_cast<float>(cosTheta * dp[m][n - 1] - sinTheta * p[m][n - 1] - k * dp[m][n - 2]);
  }
}

// Coefficients of (n, m) brought to the evaluation time.
void updateTimeCoef(ModelState &state, int n, int m, float years) {
  state.timeCoef[m][n] = static_cast<float>(static_cast<double>(state.coef[m][n]) +
                                            static_cast<double>(years) * state.svCoef[m][n]);
  if (m != 0) {
    state.timeCoef[n][m - 1] =
        static_cast<float>(static_cast<double>(state.coef[n][m - 1]) +
                           static_cast<double>(years) * state.svCoef[n][m - 1]);
  }
}

}  // namespace

SphericalField synthesizeField(ModelState &state, float yearsSinceEpoch,
                               const CacheMisses &misses) {
  const double ratioExact = static_cast<double>(state.refRadiusKm) / state.radiusKm;
  const auto ratio = static_cast<float>(ratioExact);
  auto power = static_cast<float>(ratioExact * ratio);
  const bool onAxis = state.sinTheta == 0.0f;
  const auto &tc = state.timeCoef;

  SphericalField field{0.0f, 0.0f, 0.0f};
  float bPhiPole = 0.0f;
  for (int n = 1; n <= state.maxDegree; ++n) {
    power = static_cast<float>(static_cast<double>(power) * ratio);
    for (int m = 0; m <= n; ++m) {
      if (misses.position) updateLegendre(state, n, m);
      if (misses.time) updateTimeCoef(state, n, m, yearsSinceEpoch);
      const auto term = static_cast<float>(static_cast<double>(power) * state.legendre[m][n]);

      float cosinePart = 0.0f;
      float sinePart = 0.0f;
      if (m == 0) {
        cosinePart = static_cast<float>(static_cast<double>(state.cosML[0]) * tc[0][n]);
        sinePart = static_cast<float>(static_cast<double>(state.sinML[0]) * tc[0][n]);
      } else {
        cosinePart = static_cast<float>(static_cast<double>(state.cosML[m]) * tc[m][n] +
                                        static_cast<double>(state.sinML[m]) * tc[n][m - 1]);
        sinePart = static_cast<float>(static_cast<double>(state.sinML[m]) * tc[m][n] -
                                      static_cast<double>(state.cosML[m]) * tc[n][m - 1]);
      }

      field.bTheta =
          static_cast<float>(static_cast<double>(field.bTheta) -
                             static_cast<double>(cosinePart) * state.legendreDeriv[m][n] * power);
      field.bPhi = static_cast<float>(static_cast<double>(field.bPhi) +
                                      static_cast<double>(state.orderFactor[m]) * sinePart * term);
      field.bRad =
          static_cast<float>(static_cast<double>(field.bRad) +
                             static_cast<double>(state.degreeFactor[n]) * cosinePart * term);

      if (onAxis && m == 1) {
        auto &pole = state.poleP;
        pole[n] = n == 1
                      ? pole[0]
                      : static_cast<float>(static_cast<double>(state.cosTheta) * pole[n - 1] -
                                           static_cast<double>(state.recurK[1][n]) * pole[n - 2]);
        const auto axisTerm = static_cast<float>(static_cast<double>(power) * pole[n]);
        bPhiPole =
            static_cast<float>(static_cast<double>(bPhiPole) +
                               static_cast<double>(state.orderFactor[1]) * axisTerm * sinePart);
      }
    }
  }
  field.bPhi =
      onAxis ? bPhiPole : static_cast<float>(static_cast<double>(field.bPhi) / state.sinTheta);
  return field;
}

}  // namespace boussa
