// The library's one record of everything kept between calls.
//
// Two layouts. A degree-order table (DegreeOrderTable, 13 x 13 floats) holds
// the value of degree n and order m (m <= n) at [m][n]; the coefficient tables
// coef and svCoef also hold the h coefficient of each pair at [n][m - 1], below
// the diagonal, so one table carries both members of every (g, h) pair (gEntry
// and hEntry name the two places). The synthesis rows (SynthesisRows) are the
// transpose: one row of doubles per degree n, indexed by order m.
#ifndef BOUSSA_INTERFACE_MODEL_STATE_H
#define BOUSSA_INTERFACE_MODEL_STATE_H

#include <cstdint>

#include "boussa.h"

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

// Orders 0..12 of one degree, padded to a whole number of order pairs: the
// synthesis reads and writes its rows two orders (16 aligned bytes) at a time.
inline constexpr int kRowLength = 16;
using DegreeRows = double[kTableSize][kRowLength];  // [n][m]; zero beyond m = n

// The summation's working rows, grouped by what rebuilds them. Each group is a
// whole number of 16-byte pairs, so each pair stays aligned. Each entry is a
// stored float widened to double, or the exact double product of two such
// values: no entry carries a rounding the stored quantities would not.

// Made by a load from the model tables; unchanged until the next load.
struct ModelRows {
  DegreeRows g, h;                 // g(n, m), h(n, m) as coef holds them; h(n, 0) = 0
  DegreeRows gRate, hRate;         // their yearly rates, as svCoef holds them
  DegreeRows recurK;               // K(n, m) as recurK holds it; +0 for degree 1
  double orderFactor[kRowLength];  // m
};

// The row of degree n (-1..12) in PositionRows::legendre and legendreDeriv.
constexpr int legendreRow(int n) {
  return n + 1;
}

// Rebuilt when the altitude or the latitude changes.
struct PositionRows {
  // Schmidt-normalised associated Legendre values P(n, m) and their colatitude
  // derivatives dP(n, m), degree n at row legendreRow(n), so that degree -1
  // (row 0) and the entries beyond each diagonal are the zeros that the
  // recursion reads there.
  double legendre[legendreRow(kTableSize)][kRowLength];
  double legendreDeriv[legendreRow(kTableSize)][kRowLength];
  double power[kRowLength];  // (refRadiusKm / radiusKm)^(n + 2) as stored, at n (1..12)
  // Position-only factors of the three summed terms, exact products:
  // dP(n, m) * power, orderFactor * term and degreeFactor * term, where term
  // is power * P(n, m) as stored.
  DegreeRows thetaWeight, phiWeight, radWeight;
};

// Rebuilt when the time changes.
struct TimeRows {
  DegreeRows g, h;  // the coefficients at the evaluation time: g + years * gRate, h likewise
};

// Rebuilt when the longitude changes.
struct LongitudeRows {
  double cosML[kRowLength], sinML[kRowLength];  // ModelState::cosML, sinML, widened
};

// Rebuilt when the time or the longitude changes.
struct PartRows {
  // cosML * g + sinML * h and sinML * g - cosML * h of the time-adjusted g, h
  DegreeRows cosinePart, sinePart;
};

struct SynthesisRows {
  ModelRows model;
  PositionRows position;
  TimeRows time;
  LongitudeRows longitude;
  PartRows parts;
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
};

// Zero-filled at process start: no model.
extern ModelState modelState;

}  // namespace boussa

#endif
