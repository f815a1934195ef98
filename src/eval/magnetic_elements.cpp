#include "eval/magnetic_elements.h"

#include <cmath>

#include "boussa.h"
#include "eval/evaluation.h"

namespace boussa {

namespace {

constexpr float kPolarLatitudeDeg = 55.0f;  // grid variation is defined at and beyond

}  // namespace

float gridVariation(float decDeg, float latDeg, float lonDeg) {
  if (!(std::fabs(latDeg) >= kPolarLatitudeDeg)) return NO_GRID_VARIATION;
  const double lon = lonDeg;
  auto gridVar = static_cast<float>(latDeg > 0.0f ? decDeg - lon : decDeg + lon);
  if (gridVar > 180.0f) gridVar = static_cast<float>(static_cast<double>(gridVar) - 360.0);
  if (gridVar < -180.0f) gridVar = static_cast<float>(static_cast<double>(gridVar) + 360.0);
  return gridVar;
}

MagneticElements magneticElements(const ModelState &state, const SphericalField &field,
                                  float latDeg, float lonDeg) {
  const double bTheta = field.bTheta;
  const double bRad = field.bRad;
  const auto bNorth = static_cast<float>(-bTheta * state.cosRot - bRad * state.sinRot);
  const float bEast = field.bPhi;
  const auto bDown = static_cast<float>(bTheta * state.sinRot - bRad * state.cosRot);

  const double horizExact =
      std::sqrt(static_cast<double>(bNorth) * bNorth + static_cast<double>(bEast) * bEast);
  const auto bHoriz = static_cast<float>(horizExact);

  MagneticElements elements{};
  elements.totalIntensity =
      static_cast<float>(std::sqrt(horizExact * bHoriz + static_cast<double>(bDown) * bDown));
  elements.decDeg = static_cast<float>(
      std::atan2(static_cast<double>(bEast), static_cast<double>(bNorth)) / kDegToRad);
  elements.dipDeg = static_cast<float>(
      std::atan2(static_cast<double>(bDown), static_cast<double>(bHoriz)) / kDegToRad);
  elements.gridVarDeg = gridVariation(elements.decDeg, latDeg, lonDeg);
  return elements;
}

}  // namespace boussa
