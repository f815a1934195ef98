// Third evaluation stage: the magnetic elements in the local geodetic frame.
//
// Inlined into the evaluation of each instruction set (eval/evaluation_path.h);
// Isa is Sse2 or Avx2Fma (eval/lanes.h).
#ifndef BOUSSA_EVAL_MAGNETIC_ELEMENTS_H
#define BOUSSA_EVAL_MAGNETIC_ELEMENTS_H

#include <immintrin.h>

#include <cmath>
#include <limits>

#include "boussa.h"
#include "eval/evaluation.h"
#include "eval/harmonic_synthesis.h"
#include "interface/model_state.h"
#include "interface/precision.h"

namespace boussa {

struct MagneticElements {
  float totalIntensity;  // coefficients' unit
  float decDeg;          // declination, east of true north positive
  float dipDeg;          // inclination, downward positive
  float gridVarDeg;      // grid variation, or NO_GRID_VARIATION below 55 degrees of latitude
};

// The one NaN that the evaluation writes. A NaN that an operation makes takes
// its sign and payload from whichever operand the compiler put first, which
// the two instruction-set paths order differently; written as this one, the
// outputs agree to the bit.
inline constexpr float kOutputNaN = std::numeric_limits<float>::quiet_NaN();

BOUSSA_INLINE float outputValue(float value) {
  return value != value ? kOutputNaN : value;
}

// Masks of one scalar comparison (all ones where it holds, also for the
// NaN that a comparison is false for), and the selection they make.
BOUSSA_INLINE __m128 isAbove(float value, float limit) {
  return _mm_cmpgt_ss(_mm_set_ss(value), _mm_set_ss(limit));
}
BOUSSA_INLINE __m128 isBelow(float value, float limit) {
  return _mm_cmplt_ss(_mm_set_ss(value), _mm_set_ss(limit));
}
BOUSSA_INLINE __m128 isAtLeast(float value, float limit) {
  return _mm_cmpge_ss(_mm_set_ss(value), _mm_set_ss(limit));
}
BOUSSA_INLINE __m128 isAtMost(float value, float limit) {
  return _mm_cmple_ss(_mm_set_ss(value), _mm_set_ss(limit));
}
BOUSSA_INLINE float chosen(__m128 mask, float ifSet, float ifClear) {
  return _mm_cvtss_f32(
      _mm_or_ps(_mm_and_ps(mask, _mm_set_ss(ifSet)), _mm_andnot_ps(mask, _mm_set_ss(ifClear))));
}

// Grid variation for the declination written to the caller: declination minus
// longitude in the north, plus longitude in the south, brought into -180..180
// by one subtraction or addition of 360; NO_GRID_VARIATION where |latDeg| < 55
// (or latDeg is NaN).
//
// Each choice is a selection between values made either way, never a branch:
// the folds depend on the declination, known only at the end of the
// evaluation, and a branch mispredicted there would throw away the work of
// the next evaluation that the processor has begun.
BOUSSA_INLINE float gridVariation(float decDeg, float latDeg, float lonDeg) {
  constexpr float kPolarLatitudeDeg = 55.0f;  // grid variation is defined at and beyond
  // declination - longitude, as declination + (-longitude), in the north
  const float signedLon = chosen(isAbove(latDeg, 0.0f), -lonDeg, lonDeg);
  float gridVar = stored(wide(decDeg) + wide(signedLon));
  gridVar = chosen(isAbove(gridVar, 180.0f), stored(wide(gridVar) - 360.0), gridVar);
  gridVar = chosen(isBelow(gridVar, -180.0f), stored(wide(gridVar) + 360.0), gridVar);
  const __m128 polar =
      _mm_or_ps(isAtLeast(latDeg, kPolarLatitudeDeg), isAtMost(latDeg, -kPolarLatitudeDeg));
  return chosen(polar, gridVar, NO_GRID_VARIATION);
}

// Given the spherical components and the rotation cosRot, sinRot of the last
// converted position, writes into elements the total intensity, declination,
// inclination (by full-quadrant arc tangents, divided by the float
// degree-to-radian factor) and grid variation, each NaN as kOutputNaN.
template <class Isa>
BOUSSA_INLINE void magneticElements(const ModelState &state, const SphericalField &field,
                                    float latDeg, float lonDeg, MagneticElements &elements) {
  const double bTheta = wide(field.bTheta);
  const double bRad = wide(field.bRad);
  const double cosRot = wide(state.cosRot);
  const double sinRot = wide(state.sinRot);
  // bNorth = -bTheta cosRot - bRad sinRot
  const float bNorth = stored(Isa::minusProduct(-bTheta * cosRot, bRad, sinRot));
  const float bEast = field.bPhi;
  // bDown = bTheta sinRot - bRad cosRot
  const float bDown = stored(Isa::minusProduct(bTheta * sinRot, bRad, cosRot));

  // bHoriz = sqrt(bNorth^2 + bEast^2)
  const double horizUnrounded =
      std::sqrt(Isa::plusProduct(wide(bNorth) * wide(bNorth), wide(bEast), wide(bEast)));
  const float bHoriz = stored(horizUnrounded);

  // total = sqrt(H bHoriz + bDown^2), H the horizontal intensity before rounding
  const float total =
      stored(std::sqrt(Isa::plusProduct(horizUnrounded * wide(bHoriz), wide(bDown), wide(bDown))));
  const float decDeg = stored(std::atan2(wide(bEast), wide(bNorth)) / wide(kDegToRad));
  const float dipDeg = stored(std::atan2(wide(bDown), wide(bHoriz)) / wide(kDegToRad));
  elements.totalIntensity = outputValue(total);
  elements.decDeg = outputValue(decDeg);
  elements.dipDeg = outputValue(dipDeg);
  elements.gridVarDeg = outputValue(gridVariation(decDeg, latDeg, lonDeg));
}

}  // namespace boussa

#endif
