// The library's one record of everything kept between calls.
//
// Two layouts. A degree-order table (DegreeOrderTable, 13 x 13 floats) holds
// the value of degree n and order m (m <= n) at [m][n]; the coefficient tables
// coef and svCoef also hold the h coefficient of each pair at [n][m - 1], below
// the diagonal, so one table carries both members of every (g, h) pair (gEntry
// and hEntry name the two places). The synthesis rows (SynthesisRows) are the
// transpose: rows of doubles per degree n, indexed by order m.
#ifndef BOUSSA_INTERFACE_MODEL_STATE_H
#define BOUSSA_INTERFACE_MODEL_STATE_H

#include <cstdint>

#include "boussa.h"
#include "interface/precision.h"

namespace boussa {

inline constexpr int kTableSize = BOUSSA_MAX_DEGREE + 1;  // degrees and orders 0..12

using DegreeOrderTable = float[kTableSize][kTableSize];

// gEntry - the entry of g(n, m) in a coefficient table (coef, svCoef, or a
// table read from a file): [m][n]. hEntry - the entry of h(n, m), m >= 1:
// [n][m - 1]. Both give a reference of the table's constness.
template <typename Table>
constexpr auto &gEntry(Table &table, int n, int m) {
  return table[m][n];
}
template <typename Table>
constexpr auto &hEntry(Table &table, int n, int m) {
  return table[n][m - 1];
}

// Orders 0..12 of one degree, padded to whole vectors of four orders: the
// synthesis reads and writes its rows two or four orders (16 or 32 aligned
// bytes) at a time. Zero beyond m = n.
inline constexpr int kRowLength = 16;
using Row = double[kRowLength];  // [m]
// Two values of each order side by side, for the pair of sums that the
// colatitudinal and radial components take (eval/lanes.h): [2m], [2m + 1].
using PairRow = double[2 * kRowLength];

// The summation's working rows of one degree n, grouped by what rebuilds them.
// Each is a whole number of 32-byte vectors, so each vector stays aligned.
// Each entry is a stored float widened to double, or the exact double product
// of two such values, or (the terms) the double product that the sums add: no
// entry carries a rounding the stored quantities would not.

// Made by a load from the model tables; unchanged until the next load.
struct ModelRow {
  Row g, h;          // g(n, m), h(n, m) as coef holds them; h(n, 0) = 0
  Row gRate, hRate;  // their yearly rates, as svCoef holds them
  Row recurK;        // K(n, m) as recurK holds it; +0 for degree 1
};

// Rebuilt when the altitude or the latitude changes.
struct PositionRow {
  // Schmidt-normalised associated Legendre values P(n, m) and their colatitude
  // derivatives dP(n, m); beyond the diagonal the zeros that the recursion
  // reads there.
  Row legendre, legendreDeriv;
  // Position-only factors of the three summed terms, exact products, where
  // term is power * P(n, m) as stored: -dP(n, m) * power beside
  // degreeFactor * term (the colatitudinal sum subtracts, so its factor is
  // negated and the pair of sums adds), and orderFactor * term.
  PairRow thetaRadWeight;
  Row phiWeight;
};

// Rebuilt when the time changes.
struct TimeRow {
  Row g, h;  // the coefficients at the evaluation time: g + years * gRate, h likewise
};

// Rebuilt when the time or the longitude changes.
struct PartRow {
  // cosML * g + sinML * h and sinML * g - cosML * h of the time-adjusted g, h
  Row cosinePart, sinePart;
};

// Rebuilt when anything changes: what the three sums add for each order, the
// longitude part times its position factor. The colatitudinal and radial
// terms side by side, as the pair of sums adds them.
struct TermRow {
  PairRow thetaRad;
  Row phi;
};

struct DegreeRows {
  ModelRow model;
  PositionRow position;
  TimeRow time;
  PartRow parts;
  TermRow terms;
};

// The rows of degree n (-1..12) in SynthesisRows::degrees: degree -1 holds
// only the zeros that the Legendre recursion reads for degree 1.
BOUSSA_INLINE constexpr int degreeIndex(int n) {
  return n + 1;
}

struct SynthesisRows {
  // All rows of one degree together, so that one address reaches each of
  // them and those of the two degrees before.
  DegreeRows degrees[degreeIndex(kTableSize)];
  Row orderFactor;   // m; made by a load
  Row power;         // (refRadiusKm / radiusKm)^(n + 2) as stored, at n (1..12); with the position
  Row cosML, sinML;  // ModelState::cosML, sinML, widened; with the longitude
};

// The instruction sets the evaluation is compiled for (eval/lanes.h); a load
// records the one this processor runs.
enum class InstructionSet : uint8_t {
  sse2,     // every x86-64 processor
  avx2Fma,  // AVX2 and FMA, with the operating system saving their registers
};

struct ModelState {
  float epoch;        // model epoch, decimal years
  int32_t maxDegree;  // highest degree and order summed; 12 after a load

  // Made by a load, in the degree-order layout.
  DegreeOrderTable coef;           // Gauss coefficients at the epoch, Schmidt factors folded in
  DegreeOrderTable svCoef;         // their yearly rates, same layout and scaling
  DegreeOrderTable schmidtFactor;  // Schmidt quasi-normalisation factor of (n, m)
  DegreeOrderTable recurK;         // recursion constant K(n, m)
  float degreeFactor[kTableSize];  // n + 1, at n
  float orderFactor[kTableSize];   // m, at m

  // Rebuilt when the longitude changes; order 0 (0 and 1) set by the load.
  float sinML[kTableSize];  // sin(m * lon)
  float cosML[kTableSize];  // cos(m * lon)
  // Rebuilt by every evaluation on the geographic axis; [0] = 1 set by the load.
  float poleP[kTableSize];  // order-1 Legendre values there, at n

  float majorSq, minorSq, diffSq, majorPow4, diffPow4, refRadiusKm;  // WGS 84, reference sphere

  // Rebuilt when the altitude or the latitude changes: the geocentric position.
  float radiusKm, cosTheta, sinTheta, cosRot, sinRot;

  float lastTime, lastAltKm, lastLatDeg, lastLonDeg;  // cache keys; -1000 after a load

  alignas(32) SynthesisRows rows;  // built from the tables above by the load and the evaluation

  bool hasModel;     // a load has succeeded
  bool cachesValid;  // false from a load until the next evaluation has rebuilt every cache
  InstructionSet instructionSet;  // the evaluation's; sse2 until a load finds the processor's
};

// Zero-filled at process start: no model.
extern ModelState modelState;

}  // namespace boussa

#endif
