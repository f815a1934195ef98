/*
 * Finds the UTM zone of a place and how far grid north there turns from true north. utm_zone
 * clamps whatever latitude it gets, so a caller asks utm_problem first and goes on only when the
 * answer is empty. The zone's central meridian then serves as the last argument of
 * transverse_mercator_convergence. No function keeps state between calls.
 */
#include "pictures/map_grid.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "text/numbers.h"

namespace boussa_cli {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr double kWgs84Flattening = 1 / 298.257223563;

}  // namespace

std::optional<MapGridKind> map_grid_from_name(std::string_view name) {
  for (int k = 0; k < static_cast<int>(std::size(kMapGridNames)); ++k) {
    if (kMapGridNames[k] == name) return static_cast<MapGridKind>(k);
  }
  return std::nullopt;
}

UtmZone utm_zone(double lat_deg, double lon_deg) {
  // The remainder can be 180 or -180; folding 180 onto -180 puts the date line in zone 1, where
  // the formula would otherwise give 61, clamped to 60.
  const double lon = std::remainder(lon_deg, 360.0) == 180 ? -180 : std::remainder(lon_deg, 360.0);
  int number = std::clamp(static_cast<int>(std::floor((lon + 180) / 6)) + 1, 1, 60);
  if (lat_deg >= 56 && lat_deg < 64 && lon >= 3 && lon < 12) number = 32;
  // Zones 32, 34 and 36 do not occur here: 20 E at 75 N is zone 34 by the formula and becomes 33.
  if (lat_deg >= 72 && lon >= 0 && lon < 42) {
    number = lon < 9 ? 31 : lon < 21 ? 33 : lon < 33 ? 35 : 37;
  }
  constexpr const char *kBands = "CDEFGHJKLMNPQRSTUVWX";
  // From 80 N the quotient is 20, one past the last letter, so the clamp stretches X up to 84 N.
  const int band = std::clamp(static_cast<int>(std::floor((lat_deg + 80) / 8)), 0, 19);
  return {number, kBands[band], 6.0 * number - 183};
}

std::string utm_problem(double lat_deg) {
  if (lat_deg < kUtmSouthLimitDeg) {
    return "latitude " + fixed_text(-lat_deg, 2) + "\u00b0 S is south of 80\u00b0 S, where UTM ends";
  }
  if (lat_deg > kUtmNorthLimitDeg) {
    return "latitude " + fixed_text(lat_deg, 2) + "\u00b0 N is north of 84\u00b0 N, where UTM ends";
  }
  return "";
}

double transverse_mercator_convergence(double lat_deg, double lon_deg,
                                       double central_meridian_deg) {
  const double f = kWgs84Flattening;
  const double e = std::sqrt(f * (2 - f));
  const double n = f / (2 - f);
  const double n2 = n * n, n3 = n2 * n, n4 = n3 * n;
  const double alpha[4] = {n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180,
                           13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440,
                           61 * n3 / 240 - 103 * n4 / 140, 49561 * n4 / 161280};
  // Wrapping the difference keeps places across the date line close: -179 against 177 gives 4, not
  // -356.
  const double lambda = std::remainder(lon_deg - central_meridian_deg, 360.0) * kDegToRad;
  const double tau = std::tan(lat_deg * kDegToRad);
  // The conformal latitude's tangent.
  const double sigma = std::sinh(e * std::atanh(e * tau / std::hypot(1.0, tau)));
  const double tau_c = tau * std::hypot(1.0, sigma) - sigma * std::hypot(1.0, tau);
  // The spherical transverse Mercator of the conformal sphere, and its
  // convergence.
  const double xi = std::atan2(tau_c, std::cos(lambda));
  const double eta = std::asinh(std::sin(lambda) / std::hypot(tau_c, std::cos(lambda)));
  const double gamma_sphere =
      std::atan2(tau_c * std::sin(lambda), std::hypot(1.0, tau_c) * std::cos(lambda));
  // The turn the series adds: the argument of its derivative.
  double p = 1, q = 0;
  for (int j = 1; j <= 4; ++j) {
    p += 2 * j * alpha[j - 1] * std::cos(2 * j * xi) * std::cosh(2 * j * eta);
    q += 2 * j * alpha[j - 1] * std::sin(2 * j * xi) * std::sinh(2 * j * eta);
  }
  // On the central meridian eta and q are 0, so both angles vanish.
  return (gamma_sphere + std::atan2(q, p)) * kRadToDeg;
}

}  // namespace boussa_cli
