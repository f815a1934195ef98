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
// recursion constants out in the rows the summation reads (state.rows.model),
// clears the other rows and sets the degree-0 Legendre value P(0, 0) = 1 in
// state.rows.position.
void buildModelRows(ModelState &state);

// Given the position and longitude tables of updatePosition and the years
// since the epoch, writes into field the field summed over degrees
// 1..maxDegree and all orders, in that order. Written in place rather than
// returned: a returned SphericalField travels in registers that the compiler
// packs by two float stores and one wider load, which the processor cannot
// forward, a stall between this stage and the next on every evaluation.
//
// When misses.position, rebuilds the Schmidt-normalised associated Legendre
// values and their colatitude derivatives by the three-term recursion in n
// (state.rows.position); when misses.time, the time-adjusted coefficients
// coef + years * svCoef (rows.time); when misses.longitude, the widened
// longitude tables (rows.longitude); when misses.time or misses.longitude,
// the combinations of the two (rows.parts). Where sinTheta is exactly 0 (on the
// geographic axis), bPhi comes from the order-1 terms through poleP instead of
// a division by sinTheta.
void synthesizeField(ModelState &state, float yearsSinceEpoch, const CacheMisses &misses,
                     SphericalField &field);

}  // namespace boussa

#endif
