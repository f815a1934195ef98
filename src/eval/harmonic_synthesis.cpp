#include "eval/harmonic_synthesis.h"

#include <emmintrin.h>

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

// Two neighbouring orders of a row at a time (SSE2): each lane is the same
// binary64 operation as the scalar formula, and one instruction rounds both
// lanes to binary32 and one widens them back, half the instructions of one
// order at a time.
__m128d storedWide2(__m128d value) {
  return _mm_cvtps_pd(_mm_cvtpd_ps(value));
}
__m128d load2(const double *row) {
  return _mm_load_pd(row);
}

// Legendre values and colatitude derivatives of degree n from degrees n - 1
// and n - 2, and the position-only factors of degree n's summed terms.
[[gnu::always_inline]] inline void buildPositionRow(SynthesisRows &rows, int n, double cosTheta,
                                                    double sinTheta, double degreeFactor) {
  const double *p1 = rows.legendre[n];  // degree n - 1
  const double *p2 = rows.legendre[n - 1];
  const double *dp1 = rows.legendreDeriv[n];
  const double *dp2 = rows.legendreDeriv[n - 1];
  const double *k = rows.recurK[n];
  double *p = rows.legendre[n + 1];
  double *dp = rows.legendreDeriv[n + 1];
  const __m128d cos2 = _mm_set1_pd(cosTheta);
  const __m128d sin2 = _mm_set1_pd(sinTheta);
  const __m128d power = _mm_set1_pd(rows.power[n]);

  // Order n from order n - 1 of degree n - 1.
  const double diagonal = storedWide(sinTheta * p1[n - 1]);
  const double diagonalDeriv = storedWide(sinTheta * dp1[n - 1] + cosTheta * p1[n - 1]);
  for (int m = 0; m <= n; m += 2) {
    __m128d values, derivs;
    if (m == n) {
      // Order n alone in its pair; order n + 1 stays 0.
      values = _mm_set_sd(diagonal);
      derivs = _mm_set_sd(diagonalDeriv);
    } else {
      // Orders below n by the recursion in degree. At m = n - 1, degree n - 2
      // has no order m: its row holds 0 there (and recurK is 0). Degree 1
      // reads degree -1's zeros with recurK +0, which leaves cosTheta * P(0, 0)
      // and cosTheta * dP(0, 0) - sinTheta * P(0, 0) as they are.
      const __m128d k2 = load2(k + m);
      const __m128d pPrev = load2(p1 + m);
      values = storedWide2(
          _mm_sub_pd(_mm_mul_pd(cos2, pPrev), _mm_mul_pd(k2, load2(p2 + m))));
      derivs = storedWide2(_mm_sub_pd(
          _mm_sub_pd(_mm_mul_pd(cos2, load2(dp1 + m)), _mm_mul_pd(sin2, pPrev)),
          _mm_mul_pd(k2, load2(dp2 + m))));
      if (m + 1 == n) {  // the second lane is order n
        values = _mm_unpacklo_pd(values, _mm_set_sd(diagonal));
        derivs = _mm_unpacklo_pd(derivs, _mm_set_sd(diagonalDeriv));
      }
    }
    _mm_store_pd(p + m, values);
    _mm_store_pd(dp + m, derivs);

    const __m128d term = storedWide2(_mm_mul_pd(power, values));
    // Each summed term is a product of three stored floats. The product of two
    // floats is exact in double, so (x * y) * z and x * (y * z) are the same
    // one rounding of the exact product: the two position-only factors are
    // multiplied here, exactly, and the sum multiplies by the third.
    _mm_store_pd(rows.thetaWeight[n] + m, _mm_mul_pd(derivs, power));
    _mm_store_pd(rows.phiWeight[n] + m, _mm_mul_pd(load2(rows.orderFactor + m), term));
    _mm_store_pd(rows.radWeight[n] + m, _mm_mul_pd(_mm_set1_pd(degreeFactor), term));
  }
}

// Degree n's coefficients brought to the evaluation time (0 beyond order n,
// and h of order 0).
[[gnu::always_inline]] inline void buildTimeRow(SynthesisRows &rows, int n, double years) {
  const __m128d years2 = _mm_set1_pd(years);
  for (int m = 0; m <= n; m += 2) {
    _mm_store_pd(rows.g[n] + m, storedWide2(_mm_add_pd(
                                    load2(rows.coefG[n] + m),
                                    _mm_mul_pd(years2, load2(rows.rateG[n] + m)))));
    _mm_store_pd(rows.h[n] + m, storedWide2(_mm_add_pd(
                                    load2(rows.coefH[n] + m),
                                    _mm_mul_pd(years2, load2(rows.rateH[n] + m)))));
  }
}

// Degree n's cosine and sine parts: the time-adjusted coefficients combined
// with the longitude tables.
[[gnu::always_inline]] inline void buildLongitudeRow(SynthesisRows &rows, int n) {
  for (int m = 0; m <= n; m += 2) {
    const __m128d cosML = load2(rows.cosML + m);
    const __m128d sinML = load2(rows.sinML + m);
    const __m128d g = load2(rows.g[n] + m);
    const __m128d h = load2(rows.h[n] + m);
    __m128d cosinePart =
        storedWide2(_mm_add_pd(_mm_mul_pd(cosML, g), _mm_mul_pd(sinML, h)));
    // Order 0 has no h: its cosine part is cosML[0] * g alone (which differs
    // from cosML[0] * g + sinML[0] * 0 in the sign of a zero g). Its sine part
    // sinML[0] * g - cosML[0] * 0 is sinML[0] * g, signs of zero too.
    if (m == 0) cosinePart = _mm_move_sd(cosinePart, storedWide2(_mm_mul_pd(cosML, g)));
    _mm_store_pd(rows.cosinePart[n] + m, cosinePart);
    _mm_store_pd(rows.sinePart[n] + m,
                 storedWide2(_mm_sub_pd(_mm_mul_pd(sinML, g), _mm_mul_pd(cosML, h))));
  }
}

// Rebuilds degree n's rows whose inputs changed. It and the row builders are
// inlined into the summing loop: called, they spilled running sums around the
// call (every vector register is the caller's to save), a store and a load on
// those chains once a degree.
[[gnu::always_inline]] inline void prepareDegree(ModelState &state, int n, double years,
                                                 const CacheMisses &misses) {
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
      // Degree 1 has no recursion in degree: its recurK (-0) is read as +0.
      rows.recurK[n][m] = n == 1 ? 0.0 : wide(state.recurK[m][n]);
    }
    rows.orderFactor[n] = wide(state.orderFactor[n]);
  }
  rows.legendre[1][0] = wide(state.legendre[0][0]);  // degree 0; its derivative is the 0 there
}

void synthesizeField(ModelState &state, float yearsSinceEpoch, const CacheMisses &misses,
                     SphericalField &field) {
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
  float bTheta = 0.0f, bPhi = 0.0f, bRad = 0.0f;
  float bPhiPole = 0.0f;
  const bool rebuild = misses.position || misses.time || misses.longitude;
  if (rebuild) prepareDegree(state, 1, years, misses);
  for (int n = 1; n <= state.maxDegree; ++n) {
    if (rebuild && n < state.maxDegree) prepareDegree(state, n + 1, years, misses);
    const double *cosinePart = rows.cosinePart[n];
    const double *sinePart = rows.sinePart[n];
    const double *thetaWeight = rows.thetaWeight[n];
    const double *phiWeight = rows.phiWeight[n];
    const double *radWeight = rows.radWeight[n];
    for (int m = 0; m <= n; ++m) {
      bTheta = stored(wide(bTheta) - cosinePart[m] * thetaWeight[m]);
      bPhi = stored(wide(bPhi) + sinePart[m] * phiWeight[m]);
      bRad = stored(wide(bRad) + cosinePart[m] * radWeight[m]);
    }
    if (onAxis) bPhiPole = addAxisTerm(state, n, bPhiPole);
  }
  field.bTheta = bTheta;
  field.bRad = bRad;
  field.bPhi = onAxis ? bPhiPole : stored(wide(bPhi) / wide(state.sinTheta));
}

}  // namespace boussa
