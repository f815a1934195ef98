// Contour lines and regions below a level, by marching squares over values
// sampled at the nodes of a rectangular grid in the picture's plane.
#ifndef BOUSSA_CLI_PICTURES_CONTOUR_H
#define BOUSSA_CLI_PICTURES_CONTOUR_H

#include <cstddef>
#include <vector>

#include "pictures/svg.h"

namespace boussa_cli {

// Values at the nodes of a grid. A NaN value leaves out the cells around it.
struct GridValues {
  std::vector<double> xs;      // node abscissae, ascending
  std::vector<double> ys;      // node ordinates, ascending
  std::vector<double> values;  // ys.size() rows of xs.size() values
  double at(std::size_t row, std::size_t column) const { return values[row * xs.size() + column]; }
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
std::vector<PixelLine> contour_lines(const GridValues &grid, double level, double max_spread);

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
std::vector<PixelLine> region_below(const GridValues &grid, double level);

}  // namespace boussa_cli

#endif
