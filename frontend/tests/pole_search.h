// A search for a dip pole that knows nothing of the method: the least H on
// square grids around a place, for the tests of the dip poles.
#ifndef BOUSSA_FRONTEND_TESTS_POLE_SEARCH_H
#define BOUSSA_FRONTEND_TESTS_POLE_SEARCH_H

#include <cmath>
#include <functional>
#include <numbers>

#include "query/dip_poles.h"

namespace boussa_cli::test {

inline constexpr double kDegToRad = std::numbers::pi / 180;

// Kilometres between two nearby places on the sphere of the mean radius
// (plenty for distances of a few hundred metres).
inline double distance_km(PolePosition a, PolePosition b) {
  const double north = (a.lat_deg - b.lat_deg) * kDegToRad * kMeanEarthRadiusKm;
  const double east = std::remainder(a.lon_deg - b.lon_deg, 360.0) * kDegToRad *
                      kMeanEarthRadiusKm * std::cos(a.lat_deg * kDegToRad);
  return std::hypot(north, east);
}

// H (nT) at a place.
using HorizontalAt = std::function<double(PolePosition)>;

// The node of least H on a square grid of (2 half + 1)^2 nodes every
// spacing_km around a centre.
inline PolePosition least_horizontal_near(const HorizontalAt &horizontal, PolePosition centre,
                                          int half, double spacing_km) {
  const double north_deg = spacing_km / kMeanEarthRadiusKm / kDegToRad;
  const double east_deg = north_deg / std::cos(centre.lat_deg * kDegToRad);
  PolePosition best = centre;
  double least = INFINITY;
  for (int i = -half; i <= half; ++i) {
    for (int j = -half; j <= half; ++j) {
      const PolePosition at{centre.lat_deg + i * north_deg, centre.lon_deg + j * east_deg};
      const double h = horizontal(at);
      if (h < least) {
        least = h;
        best = at;
      }
    }
  }
  return best;
}

}  // namespace boussa_cli::test

#endif
