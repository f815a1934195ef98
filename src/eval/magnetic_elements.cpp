/*
 * Rotates the spherical field components into north, east and down by the angle held in the model
 * state, then derives intensity, angles in degrees and grid variation, rounding to float between
 * steps.
 */
#include "eval/magnetic_elements.h"

#include <cmath>

#include "boussa.h"
#include "eval/evaluation.h"
#include "interface/precision.h"

namespace boussa {

namespace {

constexpr float kPolarLatitudeDeg = 55.0f;  // grid variation is defined at and beyond

}  // namespace

float gridVariation(float decDeg, float latDeg, float lonDeg) {
  // Negated so that a NaN latitude also returns here; exactly 55 and -55 go on.
  if (!(std::fabs(latDeg) >= kPolarLatitudeDeg)) return NO_GRID_VARIATION;
  const double dec = wide(decDeg);
  const double lon = wide(lonDeg);
  float gridVar = stored(latDeg > 0.0f ? dec - lon : dec + lon);
  // One fold is enough while both angles lie within 180 of zero: declination 10 at longitude -175
  // in the north gives 185, then -175.
  if (gridVar > 180.0f) gridVar = stored(wide(gridVar) - 360.0);
  if (gridVar < -180.0f) gridVar = stored(wide(gridVar) + 360.0);
  return gridVar;
}

void magneticElements(const ModelState &state, const SphericalField &field, float latDeg,
                      float lonDeg, MagneticElements &elements) {
  const double bTheta = wide(field.bTheta);
  const double bRad = wide(field.bRad);
  const double cosRot = wide(state.cosRot);
  const double sinRot = wide(state.sinRot);
  // With sinRot 0 this is just -bTheta, since colatitude grows southward.
  const float bNorth = stored(-bTheta * cosRot - bRad * sinRot);
  const float bEast = field.bPhi;
  const float bDown = stored(bTheta * sinRot - bRad * cosRot);

  const double horizUnrounded = std::sqrt(wide(bNorth) * wide(bNorth) + wide(bEast) * wide(bEast));
  const float bHoriz = stored(horizUnrounded);

  // The horizontal intensity before rounding times its stored value.
  elements.totalIntensity =
      stored(std::sqrt(horizUnrounded * wide(bHoriz) + wide(bDown) * wide(bDown)));
  elements.decDeg = stored(std::atan2(wide(bEast), wide(bNorth)) / wide(kDegToRad));
  // bHoriz is never negative, so the dip stays within -90..90.
  elements.dipDeg = stored(std::atan2(wide(bDown), wide(bHoriz)) / wide(kDegToRad));
  elements.gridVarDeg = gridVariation(elements.decDeg, latDeg, lonDeg);
}

}  // namespace boussa
