/*
 * Builds the complete field record by two routes. evaluate_field runs the library in binary32 and
 * derive_components works out H, X, Y and Z from the angles and F; field_from_components goes the
 * other way, from binary64 X, Y, Z to the angles. Both fill the same record, so later code need
 * not know which route was taken.
 */
#include "query/magnetic_field.h"

#include <boussa.h>

#include <cmath>
#include <numbers>

namespace boussa_cli {

MagneticField derive_components(float declination_deg, float inclination_deg, float total_intensity,
                                float grid_variation_deg) {
  constexpr double kDegToRad = std::numbers::pi / 180.0;
  const double declination = static_cast<double>(declination_deg) * kDegToRad;
  const double inclination = static_cast<double>(inclination_deg) * kDegToRad;
  const double total = total_intensity;
  const double horizontal = total * std::cos(inclination);
  // Initialised by position: the order must follow MagneticField's declaration, since swapped
  // doubles would still compile.
  return {declination_deg,
          inclination_deg,
          total_intensity,
          grid_variation_deg,
          grid_variation_deg != NO_GRID_VARIATION,
          horizontal,
          horizontal * std::cos(declination),
          horizontal * std::sin(declination),
          total * std::sin(inclination)};
}

MagneticField field_from_components(double north, double east, double down,
                                    const FieldQuery &query) {
  constexpr double kRadToDeg = 180.0 / std::numbers::pi;
  constexpr double kGridLatitudeDeg = 55.0;
  const double horizontal = std::sqrt(north * north + east * east);
  const double declination = std::atan2(east, north) * kRadToDeg;
  // atan2 involves no division by H, so a vertical field with H = 0 still gives an inclination of
  // +-90.
  MagneticField field{static_cast<float>(declination),
                      static_cast<float>(std::atan2(down, horizontal) * kRadToDeg),
                      static_cast<float>(std::sqrt(north * north + east * east + down * down)),
                      NO_GRID_VARIATION,
                      false,
                      horizontal,
                      north,
                      east,
                      down};
  if (std::fabs(query.lat_deg) >= kGridLatitudeDeg) {
    // At latitude 70, longitude -170 and D = 20, the difference 190 becomes -170. One turn is
    // enough while the longitude lies within +-360, as D itself stays within +-180.
    double grid = query.lat_deg > 0 ? declination - query.lon_deg : declination + query.lon_deg;
    if (grid > 180.0) grid -= 360.0;
    if (grid < -180.0) grid += 360.0;
    field.grid_variation_deg = static_cast<float>(grid);
    field.has_grid_variation = true;
  }
  return field;
}

MagneticField evaluate_field(boussa::Model &model, const FieldQuery &query) {
  float declination = 0;
  float inclination = 0;
  float total = 0;
  float grid_variation = 0;
  model.evaluate(static_cast<float>(query.alt_km), static_cast<float>(query.lat_deg),
                 static_cast<float>(query.lon_deg), static_cast<float>(query.year), &declination,
                 &inclination, &total, &grid_variation);
  return derive_components(declination, inclination, total, grid_variation);
}

bool field_is_defined(const MagneticField &field) {
  // H, X, Y and Z need no test of their own on the library route, being products of these three
  // with sines and cosines.
  return std::isfinite(field.declination_deg) && std::isfinite(field.inclination_deg) &&
         std::isfinite(field.total_intensity);
}

}  // namespace boussa_cli
