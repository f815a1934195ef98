#include "eval/harmonic_synthesis.h"

#include <emmintrin.h>

#include "interface/precision.h"

namespace boussa {

namespace {

// Orders m and m + 1 (m even) of a row, one binary64 value a lane. A GCC and
// Clang vector type: + - * act lane by lane, each lane the binary64 operation
// of the scalar formula, and a double operand counts in both lanes. The rows
// are prepared two orders at a time because one instruction then rounds two
// values to binary32 and one widens them back: half the instructions of one
// order at a time.
using Pair = __m128d;

// Orders m and m + 1 of a row (16-byte aligned, m being even).
Pair pairAt(const double *row, int m) {
  return _mm_load_pd(row + m);
}
void setPair(double *row, int m, Pair value) {
  _mm_store_pd(row + m, value);
}

// A stored float as the rows hold it: rounded once, then widened. The pair's
// is cvtpd2ps then cvtps2pd (GCC's __builtin_convertvector would add a move
// that clears the two upper floats, which cvtps2pd never reads).
double storedWide(double value) {
  return wide(stored(value));
}
Pair storedWide(Pair value) {
  return _mm_cvtps_pd(_mm_cvtpd_ps(value));
}

// (refRadiusKm / radiusKm)^(n + 2) for n = 1..maxDegree, each power formed
// from the stored one before it.
void buildPowers(ModelState &state) {
  const double ratioUnrounded = wide(state.refRadiusKm) / wide(state.radiusKm);
  const float ratio = stored(ratioUnrounded);
  float power = stored(ratioUnrounded * wide(ratio));  // the quotient before rounding
  for (int n = 1; n <= state.maxDegree; ++n) {
    power = stored(wide(power) * wide(ratio));
    state.rows.position.power[n] = wide(power);
  }
}

// Legendre values and colatitude derivatives of degree n from degrees n - 1
// and n - 2, and the position-only factors of degree n's summed terms.
[[gnu::always_inline]] inline void buildPositionRow(SynthesisRows &rows, int n, double cosTheta,
                                                    double sinTheta, double degreeFactor) {
  PositionRows &position = rows.position;
  const double *p1 = position.legendre[legendreRow(n - 1)];
  const double *p2 = position.legendre[legendreRow(n - 2)];
  const double *dp1 = position.legendreDeriv[legendreRow(n - 1)];
  const double *dp2 = position.legendreDeriv[legendreRow(n - 2)];
  const double *k = rows.model.recurK[n];
  const double *orderFactor = rows.model.orderFactor;
  double *p = position.legendre[legendreRow(n)];
  double *dp = position.legendreDeriv[legendreRow(n)];
  const double power = position.power[n];

  // P(n, n) = sinTheta P(n-1, n-1)
  const double diagonal = storedWide(sinTheta * p1[n - 1]);
  // dP(n, n) = sinTheta dP(n-1, n-1) + cosTheta P(n-1, n-1)
  const double diagonalDeriv = storedWide(sinTheta * dp1[n - 1] + cosTheta * p1[n - 1]);
  for (int m = 0; m <= n; m += 2) {
    Pair value, deriv;
    if (m == n) {
      // Order n alone in its pair; order n + 1 stays 0.
      value = Pair{diagonal, 0.0};
      deriv = Pair{diagonalDeriv, 0.0};
    } else {
      // Orders below n by the recursion in degree. At m = n - 1, degree n - 2
      // has no order m: its row holds 0 there (and K is 0). Degree 1 reads
      // degree -1's zeros with K +0, which leaves cosTheta P(0, 0) and
      // cosTheta dP(0, 0) - sinTheta P(0, 0) as they are.
      // P(n, m) = cosTheta P(n-1, m) - K(n, m) P(n-2, m)
      value = storedWide(cosTheta * pairAt(p1, m) - pairAt(k, m) * pairAt(p2, m));
      // dP(n, m) = cosTheta dP(n-1, m) - sinTheta P(n-1, m) - K(n, m) dP(n-2, m)
      deriv = storedWide(cosTheta * pairAt(dp1, m) - sinTheta * pairAt(p1, m) -
                         pairAt(k, m) * pairAt(dp2, m));
      if (m + 1 == n) {  // the second lane is order n
        value[1] = diagonal;
        deriv[1] = diagonalDeriv;
      }
    }
    setPair(p, m, value);
    setPair(dp, m, deriv);

    // term(n, m) = power(n) P(n, m)
    const Pair term = storedWide(power * value);
    // Each summed term is a product of three stored floats. The product of two
    // floats is exact in double, so (x * y) * z and x * (y * z) are the same
    // one rounding of the exact product: the two position-only factors are
    // multiplied here, exactly, and the sum multiplies by the third.
    setPair(position.thetaWeight[n], m, deriv * power);
    setPair(position.phiWeight[n], m, pairAt(orderFactor, m) * term);
    setPair(position.radWeight[n], m, degreeFactor * term);
  }
}

// Degree n's coefficients brought to the evaluation time (0 beyond order n,
// and h of order 0).
[[gnu::always_inline]] inline void buildTimeRow(SynthesisRows &rows, int n, double years) {
  const ModelRows &model = rows.model;
  for (int m = 0; m <= n; m += 2) {
    // g(n, m) at the time = g(n, m) + years g'(n, m)
    const Pair g = storedWide(pairAt(model.g[n], m) + years * pairAt(model.gRate[n], m));
    // h(n, m) at the time = h(n, m) + years h'(n, m)
    const Pair h = storedWide(pairAt(model.h[n], m) + years * pairAt(model.hRate[n], m));
    setPair(rows.time.g[n], m, g);
    setPair(rows.time.h[n], m, h);
  }
}

// Degree n's cosine and sine parts: the time-adjusted coefficients combined
// with the longitude tables.
[[gnu::always_inline]] inline void buildLongitudeRow(SynthesisRows &rows, int n) {
  for (int m = 0; m <= n; m += 2) {
    const Pair cosML = pairAt(rows.longitude.cosML, m);
    const Pair sinML = pairAt(rows.longitude.sinML, m);
    const Pair g = pairAt(rows.time.g[n], m);
    const Pair h = pairAt(rows.time.h[n], m);
    // cosine part(n, m) = cos(m lon) g(n, m) + sin(m lon) h(n, m)
    Pair cosinePart = storedWide(cosML * g + sinML * h);
    // Order 0 has no h: its cosine part is cos(0) g(n, 0) alone (which differs
    // from cos(0) g + sin(0) 0 in the sign of a zero g). Its sine part
    // sin(0) g - cos(0) 0 is sin(0) g, signs of zero too.
    if (m == 0) cosinePart[0] = storedWide(cosML * g)[0];
    setPair(rows.parts.cosinePart[n], m, cosinePart);
    // sine part(n, m) = sin(m lon) g(n, m) - cos(m lon) h(n, m)
    setPair(rows.parts.sinePart[n], m, storedWide(sinML * g - cosML * h));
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
  const SynthesisRows &rows = state.rows;
  auto &pole = state.poleP;
  // poleP(1) = poleP(0); poleP(n) = cosTheta poleP(n-1) - K(n, 1) poleP(n-2)
  pole[n] = n == 1 ? pole[0]
                   : stored(wide(state.cosTheta) * wide(pole[n - 1]) -
                            rows.model.recurK[n][1] * wide(pole[n - 2]));
  // axis term = power(n) poleP(n)
  const float axisTerm = stored(rows.position.power[n] * wide(pole[n]));
  // bPhiPole = bPhiPole + orderFactor(1) axis term sine part(n, 1)
  return stored(wide(bPhiPole) +
                wide(state.orderFactor[1]) * wide(axisTerm) * rows.parts.sinePart[n][1]);
}

}  // namespace

void buildModelRows(ModelState &state) {
  SynthesisRows &rows = state.rows;
  rows = SynthesisRows{};
  ModelRows &model = rows.model;
  for (int n = 0; n <= state.maxDegree; ++n) {
    for (int m = 0; m <= n; ++m) {
      model.g[n][m] = wide(gEntry(state.coef, n, m));
      model.gRate[n][m] = wide(gEntry(state.svCoef, n, m));
      if (m > 0) {
        model.h[n][m] = wide(hEntry(state.coef, n, m));
        model.hRate[n][m] = wide(hEntry(state.svCoef, n, m));
      }
      // Degree 1 has no recursion in degree: its K (-0) is read as +0.
      model.recurK[n][m] = n == 1 ? 0.0 : wide(state.recurK[m][n]);
    }
    model.orderFactor[n] = wide(state.orderFactor[n]);
  }
  // P(0, 0) = 1; its derivative is the 0 there.
  rows.position.legendre[legendreRow(0)][0] = 1.0;
}

void synthesizeField(ModelState &state, float yearsSinceEpoch, const CacheMisses &misses,
                     SphericalField &field) {
  SynthesisRows &rows = state.rows;
  const double years = wide(yearsSinceEpoch);
  const bool onAxis = state.sinTheta == 0.0f;
  if (misses.position) buildPowers(state);
  if (misses.longitude) {
    for (int m = 0; m <= state.maxDegree; ++m) {
      rows.longitude.cosML[m] = wide(state.cosML[m]);
      rows.longitude.sinML[m] = wide(state.sinML[m]);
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
    const double *cosinePart = rows.parts.cosinePart[n];
    const double *sinePart = rows.parts.sinePart[n];
    const double *thetaWeight = rows.position.thetaWeight[n];
    const double *phiWeight = rows.position.phiWeight[n];
    const double *radWeight = rows.position.radWeight[n];
    for (int m = 0; m <= n; ++m) {
      // bTheta = bTheta - cosine part(n, m) dP(n, m) power(n)
      bTheta = stored(wide(bTheta) - cosinePart[m] * thetaWeight[m]);
      // bPhi = bPhi + orderFactor(m) sine part(n, m) term(n, m)
      bPhi = stored(wide(bPhi) + sinePart[m] * phiWeight[m]);
      // bRad = bRad + degreeFactor(n) cosine part(n, m) term(n, m)
      bRad = stored(wide(bRad) + cosinePart[m] * radWeight[m]);
    }
    if (onAxis) bPhiPole = addAxisTerm(state, n, bPhiPole);
  }
  field.bTheta = bTheta;
  field.bRad = bRad;
  // Off the axis bPhi = sum / sinTheta; on it the sum over poleP.
  field.bPhi = onAxis ? bPhiPole : stored(wide(bPhi) / wide(state.sinTheta));
}

}  // namespace boussa
