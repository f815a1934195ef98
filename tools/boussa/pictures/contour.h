// Contour lines and regions below a level, by marching squares over values
// sampled at the nodes of a longitude-latitude grid.
#ifndef BOUSSA_CLI_PICTURES_CONTOUR_H
#define BOUSSA_CLI_PICTURES_CONTOUR_H

#include <cstddef>
#include <vector>

namespace boussa_cli {

struct GeoPoint {
  double lon_deg;
  double lat_deg;
};

using Polyline = std::vector<GeoPoint>;

// Values at the nodes of a grid. A NaN value leaves out the cells around it.
struct GridValues {
  std::vector<double> lons;    // node longitudes, ascending
  std::vector<double> lats;    // node latitudes, ascending
  std::vector<double> values;  // lats.size() rows of lons.size() values
  double at(std::size_t lat_index, std::size_t lon_index) const {
    return values[lat_index * lons.size() + lon_index];
  }
};

// contour_lines - the lines where the values cross a level.
//
// Given:   grid        the sampled values
//          level       the contour level
//          max_spread  a cell whose four values differ by more than this is
//                      left out (a quantity with a jump, such as declination
//                      at +-180 degrees, is not joined across it); infinity
//                      keeps every cell
// Returned: the lines, joined across cells; a closed line ends at its start
// Notes:   marching squares with linear interpolation along cell edges; a
//          node exactly at the level counts as above it; a cell crossed on
//          all four edges (a saddle: opposite corners on the same side) is
//          resolved by the mean of its four values.
std::vector<Polyline> contour_lines(const GridValues &grid, double level, double max_spread);

// region_below - the part of the grid where the values are below a level.
//
// Given:   grid   the sampled values
//          level  the bound
// Returned: polygons (one a cell, or one a run of whole cells along a row)
//           that together cover the region; cells with a NaN value are left
//           out
// Notes:   each cell's part is the cell cut along the straight lines between
//          its edge crossings, so the region's border is the contour line of
//          contour_lines (up to the resolution of saddles).
std::vector<Polyline> region_below(const GridValues &grid, double level);

}  // namespace boussa_cli

#endif
