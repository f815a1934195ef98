// Third evaluation stage: the magnetic elements in the local geodetic frame.
#ifndef BOUSSA_EVAL_MAGNETIC_ELEMENTS_H
#define BOUSSA_EVAL_MAGNETIC_ELEMENTS_H

#include "eval/harmonic_synthesis.h"
#include "interface/model_state.h"

namespace boussa {

struct MagneticElements {
  float totalIntensity;  // coefficients' unit
  float decDeg;          // declination, east of true north positive
  float dipDeg;          // inclination, downward positive
  float gridVarDeg;      // grid variation, or NO_GRID_VARIATION below 55 degrees of latitude
};

// Grid variation for the declination written to the caller: declination minus
// longitude in the north, plus longitude in the south, brought into -180..180
// by one subtraction or addition of 360; NO_GRID_VARIATION where |latDeg| < 55
// (or latDeg is NaN).
float gridVariation(float decDeg, float latDeg, float lonDeg);

// Given the spherical components and the rotation cosRot, sinRot of the last
// converted position, writes into elements the total intensity, declination,
// inclination (by full-quadrant arc tangents, divided by the float
// degree-to-radian factor) and grid variation (in place, as synthesizeField
// writes its field).
void magneticElements(const ModelState &state, const SphericalField &field, float latDeg,
                      float lonDeg, MagneticElements &elements);

}  // namespace boussa

#endif
