// The map grids whose north a declination diagram shows: the polar grid,
// and the Universal Transverse Mercator grid, its zone and its meridian
// convergence.
#ifndef BOUSSA_CLI_PICTURES_MAP_GRID_H
#define BOUSSA_CLI_PICTURES_MAP_GRID_H

#include <optional>
#include <string>
#include <string_view>

namespace boussa_cli {

enum class MapGridKind { polar, utm };

// The names --grid takes, in this order, and one of them read back.
inline constexpr std::string_view kMapGridNames[] = {"polar", "utm"};
std::optional<MapGridKind> map_grid_from_name(std::string_view name);

// Where UTM is defined (the polar stereographic UPS beyond).
inline constexpr double kUtmSouthLimitDeg = -80;
inline constexpr double kUtmNorthLimitDeg = 84;

struct UtmZone {
  int number;                   // 1..60
  char band;                    // latitude band, C..X (no I, O)
  double central_meridian_deg;  // 6 number - 183
};

// utm_zone - the UTM zone of a place.
//
// Given:   lat_deg  geodetic latitude, within kUtmSouthLimitDeg..kUtmNorthLimitDeg
//          lon_deg  longitude, any value
// Returned: the zone: 6-degree zones from 180 W, with the exceptions of
//           southern Norway (56..64 N, 3..12 E: zone 32) and Svalbard
//           (72..84 N: zones 31, 33, 35, 37 over 0..9, 9..21, 21..33,
//           33..42 E); the band every 8 degrees from 80 S, X 12 degrees
//           (72..84 N)
// Notes:   a latitude outside the limits is the caller's to refuse
//          (utm_problem).
UtmZone utm_zone(double lat_deg, double lon_deg);

// utm_problem - why a latitude has no UTM zone ("" when it has one), naming
// the limit it is beyond.
std::string utm_problem(double lat_deg);

// transverse_mercator_convergence - the meridian convergence of the
// Transverse Mercator projection of WGS 84.
//
// Given:   lat_deg               geodetic latitude, |lat| < 90
//          lon_deg               longitude
//          central_meridian_deg  the projection's central meridian
// Returned: the angle of grid north (the projection's y axis) from true
//           north in degrees, east (clockwise) positive: positive east of
//           the central meridian in the northern hemisphere
// Notes:   Krueger's series in the third flattening n to n^4 (Karney, J.
//          Geodesy 85, 2011, eqs. 7-13, 35): the conformal latitude, the
//          spherical transverse Mercator of it, and the series' derivative.
//          Within 10 degrees of the central meridian it agrees with
//          GeographicLib's TransverseMercator (sixth order) to 1e-9
//          degrees (the test).
double transverse_mercator_convergence(double lat_deg, double lon_deg,
                                       double central_meridian_deg);

}  // namespace boussa_cli

#endif
