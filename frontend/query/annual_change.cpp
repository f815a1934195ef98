#include "query/annual_change.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace boussa_cli {

AnnualChange annual_change(const MagneticField &now, const MagneticField &later) {
  return annual_change_from_rates(now, later.north - now.north, later.east - now.east,
                                  later.down - now.down);
}

AnnualChange annual_change_from_rates(const MagneticField &now, double dx, double dy, double dz) {
  constexpr double kRadToDeg = 180.0 / std::numbers::pi;
  const double x = now.north;
  const double y = now.east;
  const double z = now.down;
  const double h = now.horizontal;
  const double f = now.total_intensity;

  AnnualChange change{};
  change.north = dx;
  change.east = dy;
  change.down = dz;
  change.total = (x * dx + y * dy + z * dz) / f;
  // The library reports a vertical field as an inclination of exactly +-90: its
  // H was zero or below a binary32 resolution, and the H derived from that
  // angle (F cos 90 deg, about 6e-17 F) is not a direction.
  change.has_declination = h != 0.0 && std::fabs(now.inclination_deg) != 90.0f;
  if (change.has_declination) {
    change.horizontal = (x * dx + y * dy) / h;
    change.declination_deg = (x * dy - y * dx) / (h * h) * kRadToDeg;
  } else {
    change.horizontal = std::numeric_limits<double>::quiet_NaN();
    change.declination_deg = std::numeric_limits<double>::quiet_NaN();
  }
  // Where the field is vertical, I has a kink in time (H grows as |t| from
  // zero): dH = 0 gives the mean of its two one-sided rates.
  const double dh = change.has_declination ? change.horizontal : 0.0;
  change.inclination_deg = (h * dz - z * dh) / (f * f) * kRadToDeg;
  return change;
}

AnnualChange evaluate_annual_change(boussa::Model &model, const FieldQuery &query,
                                    const MagneticField &now) {
  FieldQuery next = query;
  next.year = query.year + 1.0;
  return annual_change(now, evaluate_field(model, next));
}

}  // namespace boussa_cli
