// The library's one record of everything kept between calls.
//
// Degree-order tables are 13 x 13, indexed [row][column]; a value for degree n
// and order m (m <= n) stands at [m][n]. The coefficient tables coef, svCoef
// also hold the h coefficient of each pair at [n][m - 1], below
// the diagonal, so one table carries both members of every (g, h) pair.
#ifndef BOUSSA_INTERFACE_MODEL_STATE_H
#define BOUSSA_INTERFACE_MODEL_STATE_H

#include <cstdint>

#include "boussa.h"

namespace boussa {

inline constexpr int kTableSize = BOUSSA_MAX_DEGREE + 1;  // degrees and orders 0..12

using DegreeOrderTable = float[kTableSize][kTableSize];

// Orders 0..12 of one degree, padded to a whole number of order pairs: the
// synthesis reads and writes its rows two orders (16 aligned bytes) at a time.
inline constexpr int kRowLength = 16;
using DegreeRows = double[kTableSize][kRowLength];

// The summation's working copies, one row per degree n indexed by order m
// (zero beyond m = n), so that each stage runs along contiguous rows. Every
// array is a whole number of 16-byte pairs, so each pair stays aligned. Each
// entry is a stored float widened to double, or the exact double product of
// two such values: no entry carries a rounding the stored quantities would not.
struct SynthesisRows {
  // Made at load from the tables above: g and h of each (n, m) and their
  // rates (h of order 0 is 0), recurK, orderFactor.
  DegreeRows coefG, coefH, rateG, rateH, recurK;
  double orderFactor[kRowLength];

  // Legendre values and derivatives; row n + 1 holds degree n, so that row 0
  // (degree -1) and the entries beyond each diagonal are the zeros that the
  // recursion reads there.
  double legendre[kTableSize + 1][kRowLength];
  double legendreDeriv[kTableSize + 1][kRowLength];
  double power[kRowLength];  // (refRadiusKm / radiusKm)^(n + 2) as stored, at n (1..12)
  // Position-only factors of the three summed terms, exact products:
  // legendreDeriv * power, orderFactor * term and degreeFactor * term.
  DegreeRows thetaWeight, phiWeight, radWeight;
  DegreeRows g, h;                  // the coefficients brought to the evaluation time
  double cosML[kRowLength], sinML[kRowLength];  // the longitude tables, widened
  DegreeRows cosinePart, sinePart;  // the longitude combinations of g and h
};

struct ModelState {
  float epoch;        // model epoch, decimal years
  int32_t maxDegree;  // highest degree and order summed; 12 after a load

  DegreeOrderTable coef;      // Gauss coefficients at the epoch, Schmidt factors folded in
  DegreeOrderTable svCoef;    // their yearly rates, same layout and scaling
  DegreeOrderTable legendre;  // Schmidt factors; [0][0] the degree-0 value (values: rows)
  DegreeOrderTable recurK;         // recursion constants K(n, m)

  float degreeFactor[kTableSize];  // n + 1
  float orderFactor[kTableSize];   // m
  float sinML[kTableSize];         // sin(m * lon) for the last longitude
  float cosML[kTableSize];         // cos(m * lon)
  float poleP[kTableSize];         // order-1 Legendre values on the geographic axis

  float majorSq, minorSq, diffSq, majorPow4, diffPow4, refRadiusKm;  // WGS 84, reference sphere

  float radiusKm, cosTheta, sinTheta, cosRot, sinRot;  // last converted position

  float lastTime, lastAltKm, lastLatDeg, lastLonDeg;  // cache keys; -1000 after a load

  alignas(32) SynthesisRows rows;  // built from the tables above by the evaluation

  bool hasModel;     // a load has succeeded
  bool cachesValid;  // false from a load until the next evaluation has rebuilt every cache
};

// Zero-filled at process start: no model.
extern ModelState modelState;

}  // namespace boussa

#endif
