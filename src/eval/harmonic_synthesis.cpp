#include "eval/harmonic_synthesis.h"

#include "interface/precision.h"

namespace boussa {

namespace {

// A stored float as the summation's rows hold it: rounded once, then widened.
double storedWide(double value) {
  return wide(stored(value));
}

// (refRadiusKm / radiusKm)^(n + 2) for n = 1..maxDegree, each power formed
// from the stored one before it.
void buildPowers(ModelState &state) {
  const double ratioUnrounded = wide(state.refRadiusKm) / wide(state.radiusKm);
  const float ratio = stored(ratioUnrounded);
  float power = stored(ratioUnrounded * wide(ratio));  // the quotient before rounding
  for (int n = 1; n <= state.maxDegree; ++n) {
    power = stored(wide(power) * wide(ratio));
    state.rows.power[n] = wide(power);
  }
}

// Legendre values and colatitude derivatives of degree n from degrees n - 1
// and n - 2, and the position-only factors of degree n's summed terms.
void buildPositionRow(SynthesisRows &rows, int n, double cosTheta, double sinTheta,
                      double degreeFactor) {
  const double *p1 = rows.legendre[n];  // degree n - 1
  const double *p2 = rows.legendre[n - 1];
  const double *dp1 = rows.legendreDeriv[n];
  const double *dp2 = rows.legendreDeriv[n - 1];
  const double *k = rows.recurK[n];
  double *p = rows.legendre[n + 1];
  double *dp = rows.legendreDeriv[n + 1];
  if (n == 1) {
    p[0] = storedWide(cosTheta * p1[0]);
    dp[0] = storedWide(cosTheta * dp1[0] - sinTheta * p1[0]);
  } else {
    // At m = n - 1, degree n - 2 has no order m: its row holds 0 there.
    for (int m = 0; m < n; ++m) {
      p[m] = storedWide(cosTheta * p1[m] - k[m] * p2[m]);
      dp[m] = storedWide(cosTheta * dp1[m] - sinTheta * p1[m] - k[m] * dp2[m]);
    }
  }
  p[n] = storedWide(sinTheta * p1[n - 1]);
  dp[n] = storedWide(sinTheta * dp1[n - 1] + cosTheta * p1[n - 1]);

  const double power = rows.power[n];
  double *thetaWeight = rows.thetaWeight[n];
  double *phiWeight = rows.phiWeight[n];
  double *radWeight = rows.radWeight[n];
  for (int m = 0; m <= n; ++m) {
    const double term = storedWide(power * p[m]);
    // Each summed term is a product of three stored floats. The product of two
    // floats is exact in double, so (x * y) * z and x * (y * z) are the same
    // one rounding of the exact product: the two position-only factors are
    // multiplied here, exactly, and the sum multiplies by the third.
    thetaWeight[m] = dp[m] * power;
    phiWeight[m] = rows.orderFactor[m] * term;
    radWeight[m] = degreeFactor * term;
  }
}

// Degree n's coefficients brought to the evaluation time.
void buildTimeRow(SynthesisRows &rows, int n, double years) {
  for (int m = 0; m <= n; ++m) {
    rows.g[n][m] = storedWide(rows.coefG[n][m] + years * rows.rateG[n][m]);
    rows.h[n][m] = storedWide(rows.coefH[n][m] + years * rows.rateH[n][m]);
  }
}

// Degree n's cosine and sine parts: the time-adjusted coefficients combined
// with the longitude tables (order 0 has no h).
void buildLongitudeRow(SynthesisRows &rows, int n) {
  const double *g = rows.g[n];
  const double *h = rows.h[n];
  double *cosinePart = rows.cosinePart[n];
  double *sinePart = rows.sinePart[n];
  cosinePart[0] = storedWide(rows.cosML[0] * g[0]);
  sinePart[0] = storedWide(rows.sinML[0] * g[0]);
  for (int m = 1; m <= n; ++m) {
    cosinePart[m] = storedWide(rows.cosML[m] * g[m] + rows.sinML[m] * h[m]);
    sinePart[m] = storedWide(rows.sinML[m] * g[m] - rows.cosML[m] * h[m]);
  }
}

// Rebuilds degree n's rows whose inputs changed.
void prepareDegree(ModelState &state, int n, double years, const CacheMisses &misses) {
  SynthesisRows &rows = state.rows;
  if (misses.position) {
    buildPositionRow(rows, n, wide(state.cosTheta), wide(state.sinTheta),
                     wide(state.degreeFactor[n]));
  }
  if (misses.time) buildTimeRow(rows, n, years);
  if (misses.time || misses.longitude) buildLongitudeRow(rows, n);
}

// Order-1 Legendre value of degree n on the geographic axis, and its term of
// the longitudinal sum there.
float addAxisTerm(ModelState &state, int n, float bPhiPole) {
  auto &pole = state.poleP;
  pole[n] = n == 1 ? pole[0]
                   : stored(wide(state.cosTheta) * wide(pole[n - 1]) -
                            wide(state.recurK[1][n]) * wide(pole[n - 2]));
  const float axisTerm = stored(state.rows.power[n] * wide(pole[n]));
  return stored(wide(bPhiPole) +
                wide(state.orderFactor[1]) * wide(axisTerm) * state.rows.sinePart[n][1]);
}

}  // namespace

void buildModelRows(ModelState &state) {
  SynthesisRows &rows = state.rows;
  rows = SynthesisRows{};
  for (int n = 0; n <= state.maxDegree; ++n) {
    for (int m = 0; m <= n; ++m) {
      rows.coefG[n][m] = wide(state.coef[m][n]);
      rows.rateG[n][m] = wide(state.svCoef[m][n]);
      if (m > 0) {
        rows.coefH[n][m] = wide(state.coef[n][m - 1]);
        rows.rateH[n][m] = wide(state.svCoef[n][m - 1]);
      }
      rows.recurK[n][m] = wide(state.recurK[m][n]);
    }
    rows.orderFactor[n] = wide(state.orderFactor[n]);
  }
  rows.legendre[1][0] = wide(state.legendre[0][0]);  // degree 0
  rows.legendreDeriv[1][0] = wide(state.legendreDeriv[0][0]);
}

SphericalField synthesizeField(ModelState &state, float yearsSinceEpoch,
                               const CacheMisses &misses) {
  SynthesisRows &rows = state.rows;
  const double years = wide(yearsSinceEpoch);
  const bool onAxis = state.sinTheta == 0.0f;
  if (misses.position) buildPowers(state);
  if (misses.longitude) {
    for (int m = 0; m <= state.maxDegree; ++m) {
      rows.cosML[m] = wide(state.cosML[m]);
      rows.sinML[m] = wide(state.sinML[m]);
    }
  }

  // Degree n + 1 is prepared before degree n is summed: the three sums are
  // chains of dependent roundings, and the preparation runs beside them.
  SphericalField field{0.0f, 0.0f, 0.0f};
  float bPhiPole = 0.0f;
  prepareDegree(state, 1, years, misses);
  for (int n = 1; n <= state.maxDegree; ++n) {
    if (n < state.maxDegree) prepareDegree(state, n + 1, years, misses);
    const double *cosinePart = rows.cosinePart[n];
    const double *sinePart = rows.sinePart[n];
    const double *thetaWeight = rows.thetaWeight[n];
    const double *phiWeight = rows.phiWeight[n];
    const double *radWeight = rows.radWeight[n];
    for (int m = 0; m <= n; ++m) {
      field.bTheta = stored(wide(field.bTheta) - cosinePart[m] * thetaWeight[m]);
      field.bPhi = stored(wide(field.bPhi) + sinePart[m] * phiWeight[m]);
      field.bRad = stored(wide(field.bRad) + cosinePart[m] * radWeight[m]);
    }
    if (onAxis) bPhiPole = addAxisTerm(state, n, bPhiPole);
  }
  field.bPhi = onAxis ? bPhiPole : stored(wide(field.bPhi) / wide(state.sinTheta));
  return field;
}

}  // namespace boussa
