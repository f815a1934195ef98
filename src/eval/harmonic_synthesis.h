// Second evaluation stage: the spherical-harmonic sum.
//
// The summation is inlined into the evaluation of each instruction set
// (eval/evaluation_path.h); Isa is Sse2 or Avx2Fma (eval/lanes.h).
#ifndef BOUSSA_EVAL_HARMONIC_SYNTHESIS_H
#define BOUSSA_EVAL_HARMONIC_SYNTHESIS_H

#include "boussa.h"
#include "eval/evaluation.h"
#include "eval/lanes.h"
#include "interface/model_state.h"
#include "interface/precision.h"

namespace boussa {

// Geocentric spherical components of the field, in the coefficients' unit.
struct SphericalField {
  float bRad;    // radial, outward positive
  float bTheta;  // colatitudinal, southward positive
  float bPhi;    // longitudinal, eastward positive
};

// Given a model just prepared by a load, lays its coefficients, rates and
// recursion constants out in the rows the summation reads, clears the other
// rows and sets the degree-0 Legendre value P(0, 0) = 1.
void buildModelRows(ModelState &state);

// Given the position and longitude tables of updatePosition and the years
// since the epoch, writes into field the field summed over degrees
// 1..maxDegree and all orders, in that order, with the instruction set that
// state.instructionSet names (synthesizeFieldWith below).
void synthesizeField(ModelState &state, float yearsSinceEpoch, const CacheMisses &misses,
                     SphericalField &field);

namespace synthesis {

inline constexpr int kMaxDegree = BOUSSA_MAX_DEGREE;

BOUSSA_INLINE DegreeRows &rowsOf(SynthesisRows &rows, int n) {
  return rows.degrees[degreeIndex(n)];
}
BOUSSA_INLINE const DegreeRows &rowsOf(const SynthesisRows &rows, int n) {
  return rows.degrees[degreeIndex(n)];
}

// What the orders of degree n are made with, each value in every lane.
template <class Isa>
struct Degree {
  using Lanes = typename Isa::Lanes;
  int n;
  Lanes cosTheta, sinTheta;  // of the geocentric colatitude
  Lanes power;               // power(n)
  Lanes minusPower;          // -power(n), exactly
  Lanes degreeFactor;        // n + 1
  Lanes years;               // since the epoch
  // P(n, n) and dP(n, n), made from the diagonal of degree n - 1 before the
  // other orders of degree n.
  double diagonal, diagonalDeriv;
};

// The position-only factors of the three terms of orders m .. m + kLanes - 1,
// as PositionRow holds them: thetaRad side by side in two vectors.
template <class Isa>
struct Weights {
  typename Isa::Lanes thetaRadLow, thetaRadHigh, phi;
};

// What a call rebuilds: the position rows, the time rows, the part rows (the
// time or the longitude changed); the terms follow from any of them.
struct Rebuilds {
  bool position, time, parts;
};

// (refRadiusKm / radiusKm)^(n + 2) for n = 1..maxDegree, each power formed
// from the stored one before it.
BOUSSA_INLINE void buildPowers(ModelState &state) {
  const double ratioUnrounded = wide(state.refRadiusKm) / wide(state.radiusKm);
  const float ratio = stored(ratioUnrounded);
  float power = stored(ratioUnrounded * wide(ratio));  // the quotient before rounding
  for (int n = 1; n <= kMaxDegree; ++n) {
    power = stored(wide(power) * wide(ratio));
    state.rows.power[n] = wide(power);
  }
}

// Starts degree n: its power and factors, and its diagonal Legendre values
// from those of degree n - 1.
template <class Isa, Rebuilds kRebuild>
BOUSSA_INLINE void beginDegree(const ModelState &state, Degree<Isa> &d, int n) {
  d.n = n;
  if constexpr (!kRebuild.position) return;
  const double power = state.rows.power[n];
  d.power = Isa::all(power);
  d.minusPower = Isa::all(-power);
  d.degreeFactor = Isa::all(wide(state.degreeFactor[n]));
  const double sinTheta = wide(state.sinTheta), cosTheta = wide(state.cosTheta);
  const double before = d.diagonal;
  // P(n, n) = sinTheta P(n-1, n-1)
  d.diagonal = wide(stored(sinTheta * before));
  // dP(n, n) = sinTheta dP(n-1, n-1) + cosTheta P(n-1, n-1)
  d.diagonalDeriv = wide(stored(Isa::plusProduct(sinTheta * d.diagonalDeriv, cosTheta, before)));
}

// Legendre values and colatitude derivatives of orders m .. m + kLanes - 1 of
// degree n from degrees n - 1 and n - 2, and the position-only factors of
// their summed terms.
template <class Isa>
BOUSSA_INLINE Weights<Isa> buildPositionOrders(SynthesisRows &rows, const Degree<Isa> &d, int m) {
  using Lanes = typename Isa::Lanes;
  const int n = d.n;
  PositionRow &position = rowsOf(rows, n).position;
  const PositionRow &before = rowsOf(rows, n - 1).position;
  const PositionRow &twoBefore = rowsOf(rows, n - 2).position;
  const Lanes k = Isa::at(rowsOf(rows, n).model.recurK, m);
  const Lanes p1 = Isa::at(before.legendre, m);

  // Orders below n by the recursion in degree. At m = n - 1, degree n - 2 has
  // no order m: its row holds 0 there (and K is 0). Degree 1 reads degree -1's
  // zeros with K +0, which leaves cosTheta P(0, 0) and cosTheta dP(0, 0) -
  // sinTheta P(0, 0) as they are.
  // P(n, m) = cosTheta P(n-1, m) - K(n, m) P(n-2, m)
  Lanes value =
      Isa::storedWide(Isa::minusProduct(d.cosTheta * p1, k, Isa::at(twoBefore.legendre, m)));
  // dP(n, m) = cosTheta dP(n-1, m) - sinTheta P(n-1, m) - K(n, m) dP(n-2, m)
  Lanes deriv = Isa::storedWide(Isa::minusProduct(
      Isa::minusProduct(d.cosTheta * Isa::at(before.legendreDeriv, m), d.sinTheta, p1), k,
      Isa::at(twoBefore.legendreDeriv, m)));
  const int diagonalLane = n - m;
  if (diagonalLane < Isa::kLanes) {
    // Order n is the diagonal; beyond it the row holds the 0 that the next two
    // degrees read.
    value = Isa::fromLane(diagonalLane, Isa::onlyAt(diagonalLane, d.diagonal), value);
    deriv = Isa::fromLane(diagonalLane, Isa::onlyAt(diagonalLane, d.diagonalDeriv), deriv);
  }
  Isa::set(position.legendre, m, value);
  Isa::set(position.legendreDeriv, m, deriv);

  // term(n, m) = power(n) P(n, m)
  const Lanes term = Isa::storedWide(d.power * value);
  // Each summed term is a product of three stored floats. The product of two
  // floats is exact in double, so (x * y) * z and x * (y * z) are the same one
  // rounding of the exact product: the two position-only factors are
  // multiplied here, exactly, and the term multiplies by the third.
  Weights<Isa> w;
  // -dP(n, m) power(n) beside degreeFactor(n) term(n, m)
  Isa::sideBySide(deriv * d.minusPower, d.degreeFactor * term, w.thetaRadLow, w.thetaRadHigh);
  // orderFactor(m) term(n, m)
  w.phi = Isa::at(rows.orderFactor, m) * term;
  Isa::set(position.thetaRadWeight, 2 * m, w.thetaRadLow);
  Isa::set(position.thetaRadWeight, 2 * m + Isa::kLanes, w.thetaRadHigh);
  Isa::set(position.phiWeight, m, w.phi);
  return w;
}

template <class Isa>
BOUSSA_INLINE Weights<Isa> storedWeights(const PositionRow &position, int m) {
  return {Isa::at(position.thetaRadWeight, 2 * m),
          Isa::at(position.thetaRadWeight, 2 * m + Isa::kLanes), Isa::at(position.phiWeight, m)};
}

// Degree n's coefficients g and h of orders m .. m + kLanes - 1 brought to the
// evaluation time (0 beyond order n, and h of order 0).
template <class Isa>
BOUSSA_INLINE void buildTimeOrders(DegreeRows &degree, typename Isa::Lanes years, int m,
                                   typename Isa::Lanes &g, typename Isa::Lanes &h) {
  const ModelRow &model = degree.model;
  // g(n, m) at the time = g(n, m) + years g'(n, m)
  g = Isa::storedWide(Isa::plusProduct(Isa::at(model.g, m), years, Isa::at(model.gRate, m)));
  // h(n, m) at the time = h(n, m) + years h'(n, m)
  h = Isa::storedWide(Isa::plusProduct(Isa::at(model.h, m), years, Isa::at(model.hRate, m)));
  Isa::set(degree.time.g, m, g);
  Isa::set(degree.time.h, m, h);
}

// Degree n's cosine and sine parts of orders m .. m + kLanes - 1: the
// time-adjusted coefficients g, h combined with the longitude tables.
template <class Isa>
BOUSSA_INLINE void buildPartOrders(const SynthesisRows &rows, DegreeRows &degree, int m,
                                   typename Isa::Lanes g, typename Isa::Lanes h,
                                   typename Isa::Lanes &cosinePart, typename Isa::Lanes &sinePart) {
  using Lanes = typename Isa::Lanes;
  const Lanes cosML = Isa::at(rows.cosML, m);
  const Lanes sinML = Isa::at(rows.sinML, m);
  // cosine part(n, m) = cos(m lon) g(n, m) + sin(m lon) h(n, m)
  cosinePart = Isa::storedWide(Isa::plusProduct(cosML * g, sinML, h));
  // Order 0 has no h: its cosine part is cos(0) g(n, 0) alone, which is
  // g(n, 0) itself (and differs from cos(0) g + sin(0) 0 in the sign of a zero
  // g). Its sine part sin(0) g - cos(0) 0 is sin(0) g, signs of zero too.
  if (m == 0) cosinePart = Isa::fromLane(1, cosinePart, g);
  // sine part(n, m) = sin(m lon) g(n, m) - cos(m lon) h(n, m)
  sinePart = Isa::storedWide(Isa::minusProduct(sinML * g, cosML, h));
  Isa::set(degree.parts.cosinePart, m, cosinePart);
  Isa::set(degree.parts.sinePart, m, sinePart);
}

// Rebuilds the rows of degree n that Rebuild names, orders m .. m + kLanes - 1,
// and the terms the sums add.
template <class Isa, Rebuilds kRebuild>
BOUSSA_INLINE void prepareOrders(SynthesisRows &rows, const Degree<Isa> &d, int m) {
  using Lanes = typename Isa::Lanes;
  DegreeRows &degree = rowsOf(rows, d.n);
  Weights<Isa> w;
  if constexpr (kRebuild.position) {
    w = buildPositionOrders<Isa>(rows, d, m);
  } else {
    w = storedWeights<Isa>(degree.position, m);
  }
  Lanes cosinePart, sinePart;
  if constexpr (kRebuild.time) {
    Lanes g, h;
    buildTimeOrders<Isa>(degree, d.years, m, g, h);
    buildPartOrders<Isa>(rows, degree, m, g, h, cosinePart, sinePart);
  } else if constexpr (kRebuild.parts) {
    buildPartOrders<Isa>(rows, degree, m, Isa::at(degree.time.g, m), Isa::at(degree.time.h, m),
                         cosinePart, sinePart);
  } else {
    cosinePart = Isa::at(degree.parts.cosinePart, m);
    sinePart = Isa::at(degree.parts.sinePart, m);
  }
  // The terms of bTheta and bRad: the cosine part times each of its two
  // position factors, side by side.
  Lanes cosineLow, cosineHigh;
  Isa::twice(cosinePart, cosineLow, cosineHigh);
  Isa::set(degree.terms.thetaRad, 2 * m, cosineLow * w.thetaRadLow);
  Isa::set(degree.terms.thetaRad, 2 * m + Isa::kLanes, cosineHigh * w.thetaRadHigh);
  // The term of bPhi: the sine part times its position factor.
  Isa::set(degree.terms.phi, m, sinePart * w.phi);
}

// Adds the terms of orders first..last of degree n (first a multiple of
// kLanes, last at most first + kLanes - 1) to the three sums.
template <class Isa>
BOUSSA_INLINE void addTerms(const TermRow &terms, int first, int last, SumPair &thetaRad,
                            float &bPhi) {
  for (int j = 0; j <= last - first; ++j) {
    // bTheta = bTheta - cosine part(n, m) dP(n, m) power(n), with the negated
    // factor of the term as an addition, beside
    // bRad = bRad + degreeFactor(n) cosine part(n, m) term(n, m)
    thetaRad = storedSums(wideSums(thetaRad) + sumTermsAt<Isa>(terms.thetaRad, first, j));
    // bPhi = bPhi + orderFactor(m) sine part(n, m) term(n, m)
    bPhi = stored(wide(bPhi) + terms.phi[first + j]);
  }
}

// Adds the terms of every order of degree n to the three sums.
template <class Isa>
BOUSSA_INLINE void addDegreeTerms(const TermRow &terms, int n, SumPair &thetaRad, float &bPhi) {
  constexpr int kLanes = Isa::kLanes;
  for (int m = 0; m <= n; ++m) {
    thetaRad = storedSums(wideSums(thetaRad) +
                          sumTermsAt<Isa>(terms.thetaRad, m & ~(kLanes - 1), m & (kLanes - 1)));
    bPhi = stored(wide(bPhi) + terms.phi[m]);
  }
}

// Order-1 Legendre value of degree n on the geographic axis, and its term of
// the longitudinal sum there.
BOUSSA_INLINE float addAxisTerm(ModelState &state, int n, float bPhiPole) {
  const SynthesisRows &rows = state.rows;
  auto &pole = state.poleP;
  // poleP(1) = poleP(0); poleP(n) = cosTheta poleP(n-1) - K(n, 1) poleP(n-2)
  pole[n] = n == 1 ? pole[0]
                   : stored(wide(state.cosTheta) * wide(pole[n - 1]) -
                            rowsOf(rows, n).model.recurK[1] * wide(pole[n - 2]));
  // axis term = power(n) poleP(n)
  const float axisTerm = stored(rows.power[n] * wide(pole[n]));
  // bPhiPole = bPhiPole + orderFactor(1) axis term sine part(n, 1)
  return stored(wide(bPhiPole) +
                wide(state.orderFactor[1]) * wide(axisTerm) * rowsOf(rows, n).parts.sinePart[1]);
}

// The three sums over every degree and order, with the rows that kRebuild
// names rebuilt beside them. The sums are chains of dependent roundings; the
// rows are rebuilt one degree ahead: after the terms of kLanes orders of
// degree n are added, the same orders of degree n + 1 are prepared.
template <class Isa, Rebuilds kRebuild>
BOUSSA_INLINE void rebuildAndSum(ModelState &state, float yearsSinceEpoch, bool onAxis,
                                 SumPair &thetaRad, float &bPhi, float &bPhiPole) {
  SynthesisRows &rows = state.rows;
  if constexpr (kRebuild.position) buildPowers(state);
  Degree<Isa> degree{};
  degree.cosTheta = Isa::all(wide(state.cosTheta));
  degree.sinTheta = Isa::all(wide(state.sinTheta));
  degree.years = Isa::all(wide(yearsSinceEpoch));
  degree.diagonal = 1.0;       // P(0, 0)
  degree.diagonalDeriv = 0.0;  // dP(0, 0)
  beginDegree<Isa, kRebuild>(state, degree, 1);
  for (int m = 0; m <= 1; m += Isa::kLanes) prepareOrders<Isa, kRebuild>(rows, degree, m);
  for (int n = 1; n <= kMaxDegree; ++n) {
    const bool prepareNext = n < kMaxDegree;
    if (prepareNext) beginDegree<Isa, kRebuild>(state, degree, n + 1);
    const TermRow &terms = rowsOf(rows, n).terms;
    for (int first = 0; first <= n; first += Isa::kLanes) {
      addTerms<Isa>(terms, first, first + Isa::kLanes - 1 < n ? first + Isa::kLanes - 1 : n,
                    thetaRad, bPhi);
      if (prepareNext) prepareOrders<Isa, kRebuild>(rows, degree, first);
    }
    // Degree n + 1 has one order more than degree n.
    if (prepareNext && (n + 1) % Isa::kLanes == 0) {
      prepareOrders<Isa, kRebuild>(rows, degree, n + 1);
    }
    if (onAxis) bPhiPole = addAxisTerm(state, n, bPhiPole);
  }
}

}  // namespace synthesis

// synthesizeField compiled for instruction set Isa.
//
// When misses.position, rebuilds the Schmidt-normalised associated Legendre
// values and their colatitude derivatives by the three-term recursion in n
// (the position rows); when misses.time, the time-adjusted coefficients
// coef + years * svCoef (the time rows); when misses.time or
// misses.longitude, their combinations with the longitude rows (the part
// rows); when any misses, the terms the sums add (the term rows). Where
// sinTheta is exactly 0 (on the geographic axis), bPhi comes from the order-1
// terms through poleP instead of a division by sinTheta.
template <class Isa>
BOUSSA_INLINE void synthesizeFieldWith(ModelState &state, float yearsSinceEpoch,
                                       const CacheMisses &misses, SphericalField &field) {
  using namespace synthesis;
  const bool onAxis = state.sinTheta == 0.0f;
  SumPair thetaRad = _mm_setzero_ps();  // bTheta, bRad
  float bPhi = 0.0f;
  float bPhiPole = 0.0f;
  // Each combination of rebuilt rows has a loop of its own, with no test of
  // the others inside it.
  const bool parts = misses.time || misses.longitude;
  if (misses.position) {
    if (misses.time) {
      rebuildAndSum<Isa, Rebuilds{true, true, true}>(state, yearsSinceEpoch, onAxis, thetaRad, bPhi,
                                                     bPhiPole);
    } else if (parts) {
      rebuildAndSum<Isa, Rebuilds{true, false, true}>(state, yearsSinceEpoch, onAxis, thetaRad,
                                                      bPhi, bPhiPole);
    } else {
      rebuildAndSum<Isa, Rebuilds{true, false, false}>(state, yearsSinceEpoch, onAxis, thetaRad,
                                                       bPhi, bPhiPole);
    }
  } else if (misses.time) {
    rebuildAndSum<Isa, Rebuilds{false, true, true}>(state, yearsSinceEpoch, onAxis, thetaRad, bPhi,
                                                    bPhiPole);
  } else if (parts) {
    rebuildAndSum<Isa, Rebuilds{false, false, true}>(state, yearsSinceEpoch, onAxis, thetaRad, bPhi,
                                                     bPhiPole);
  } else {
    for (int n = 1; n <= kMaxDegree; ++n) {
      addDegreeTerms<Isa>(rowsOf(state.rows, n).terms, n, thetaRad, bPhi);
      if (onAxis) bPhiPole = addAxisTerm(state, n, bPhiPole);
    }
  }
  field.bTheta = _mm_cvtss_f32(thetaRad);
  field.bRad = _mm_cvtss_f32(_mm_shuffle_ps(thetaRad, thetaRad, 1));
  // Off the axis bPhi = sum / sinTheta; on it the sum over poleP.
  field.bPhi = onAxis ? bPhiPole : stored(wide(bPhi) / wide(state.sinTheta));
}

}  // namespace boussa

#endif
