#include "eval/harmonic_synthesis.h"

#include "interface/precision.h"

namespace boussa {

namespace {

// Legendre value and derivative of (n, m) from the entries of lower degree.
void updateLegendre(ModelState &state, int n, int m) {
  auto &p = state.legendre;
  auto &dp = state.legendreDeriv;
  const double cosTheta = wide(state.cosTheta);
  const double sinTheta = wide(state.sinTheta);
  if (m == n) {
    p[m][n] = stored(sinTheta * wide(p[m - 1][n - 1]));
    dp[m][n] = stored(sinTheta * wide(dp[m - 1][n - 1]) + cosTheta * wide(p[m - 1][n - 1]));
  } else if (n == 1) {
    p[0][1] = stored(cosTheta * wide(p[0][0]));
    dp[0][1] = stored(cosTheta * wide(dp[0][0]) - sinTheta * wide(p[0][0]));
  } else {
    if (m == n - 1) {
      // Degree n - 2 has no order n - 1: the recursion reads zeros there.
      p[m][n - 2] = 0.0f;
      dp[m][n - 2] = 0.0f;
    }
    const double k = wide(state.recurK[m][n]);
    p[m][n] = stored(cosTheta * wide(p[m][n - 1]) - k * wide(p[m][n - 2]));
    dp[m][n] = stored(cosTheta * wide(dp[m][n - 1]) - sinTheta * wide(p[m][n - 1]) -
                      k * wide(dp[m][n - 2]));
  }
}

// Coefficients of (n, m) brought to the evaluation time.
void updateTimeCoef(ModelState &state, int n, int m, float years) {
  const double t = wide(years);
  state.timeCoef[m][n] = stored(wide(state.coef[m][n]) + t * wide(state.svCoef[m][n]));
  if (m != 0) {
    state.timeCoef[n][m - 1] =
        stored(wide(state.coef[n][m - 1]) + t * wide(state.svCoef[n][m - 1]));
  }
}

}  // namespace

SphericalField synthesizeField(ModelState &state, float yearsSinceEpoch,
                               const CacheMisses &misses) {
  const double ratioUnrounded = wide(state.refRadiusKm) / wide(state.radiusKm);
  const float ratio = stored(ratioUnrounded);
  float power = stored(ratioUnrounded * wide(ratio));  // the quotient before rounding
  const bool onAxis = state.sinTheta == 0.0f;
  const auto &tc = state.timeCoef;
  const auto &sinML = state.sinML;
  const auto &cosML = state.cosML;

  SphericalField field{0.0f, 0.0f, 0.0f};
  float bPhiPole = 0.0f;
  for (int n = 1; n <= state.maxDegree; ++n) {
    power = stored(wide(power) * wide(ratio));
    for (int m = 0; m <= n; ++m) {
      if (misses.position) updateLegendre(state, n, m);
      if (misses.time) updateTimeCoef(state, n, m, yearsSinceEpoch);
      const float term = stored(wide(power) * wide(state.legendre[m][n]));

      float cosinePart = 0.0f;
      float sinePart = 0.0f;
      if (m == 0) {
        cosinePart = stored(wide(cosML[0]) * wide(tc[0][n]));
        sinePart = stored(wide(sinML[0]) * wide(tc[0][n]));
      } else {
        cosinePart = stored(wide(cosML[m]) * wide(tc[m][n]) + wide(sinML[m]) * wide(tc[n][m - 1]));
        sinePart = stored(wide(sinML[m]) * wide(tc[m][n]) - wide(cosML[m]) * wide(tc[n][m - 1]));
      }

      field.bTheta = stored(wide(field.bTheta) -
                            wide(cosinePart) * wide(state.legendreDeriv[m][n]) * wide(power));
      field.bPhi =
          stored(wide(field.bPhi) + wide(state.orderFactor[m]) * wide(sinePart) * wide(term));
      field.bRad =
          stored(wide(field.bRad) + wide(state.degreeFactor[n]) * wide(cosinePart) * wide(term));

      if (onAxis && m == 1) {
        auto &pole = state.poleP;
        pole[n] = n == 1 ? pole[0]
                         : stored(wide(state.cosTheta) * wide(pole[n - 1]) -
                                  wide(state.recurK[1][n]) * wide(pole[n - 2]));
        const float axisTerm = stored(wide(power) * wide(pole[n]));
        bPhiPole =
            stored(wide(bPhiPole) + wide(state.orderFactor[1]) * wide(axisTerm) * wide(sinePart));
      }
    }
  }
  field.bPhi = onAxis ? bPhiPole : stored(wide(field.bPhi) / wide(state.sinTheta));
  return field;
}

}  // namespace boussa
