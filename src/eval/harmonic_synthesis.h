// Second evaluation stage: the spherical-harmonic sum.
#ifndef BOUSSA_EVAL_HARMONIC_SYNTHESIS_H
#define BOUSSA_EVAL_HARMONIC_SYNTHESIS_H

#include "eval/evaluation.h"
#include "interface/model_state.h"

namespace boussa {

// Geocentric spherical components of the field, in the coefficients' unit.
struct SphericalField {
  float bRad;    // radial, outward positive
  float bTheta;  // colatitudinal, southward positive
  float bPhi;    // longitudinal, eastward positive
};

// Given a model just prepared by a load, lays its coefficients, rates and
// recursion constants out in the rows the summation reads (state.rows).
void buildModelRows(ModelState &state);

// Given the position and longitude tables of updatePosition and the years
// since the epoch, writes into field the field summed over degrees
// 1..maxDegree and all orders, in that order. Written in place rather than
// returned: a returned SphericalField travels in registers that the compiler
// packs by two float stores and one wider load, which the processor cannot
// forward, a stall between this stage and the next on every evaluation.
//
// When misses.position, rebuilds the Schmidt-normalised associated Legendre
// values and their colatitude derivatives by the three-term recursion in n;
// when misses.time, rebuilds the time-adjusted coefficients coef + years *
// svCoef (rows.g, rows.h); when misses.time or misses.longitude, their
// combinations with the longitude tables. Where sinTheta is exactly 0 (on the
// geographic axis), bPhi comes from the order-1 terms through poleP instead of
// a division by sinTheta.
void synthesizeField(ModelState &state, float yearsSinceEpoch, const CacheMisses &misses,
                     SphericalField &field);

}  // namespace boussa

#endif
