// A world chart of one magnetic element as SVG: equirectangular, with land,
// graticule, labelled contour lines, the compass zones, title and legend.
#ifndef BOUSSA_CLI_PICTURES_CHART_H
#define BOUSSA_CLI_PICTURES_CHART_H

#include <string>
#include <vector>

#include "pictures/chart_grid.h"

namespace boussa_cli {

// What the title says about the model and the time.
struct ChartCaption {
  std::string model_name;  // e.g. "IGRF14"
  std::string when;        // e.g. "2026-07-01" or "2026.50"
};

// chart_contour_interval - the spacing of the contour levels: 2 degrees for
// declination and inclination, 2000 nT for the intensities, 2 arc-minutes a
// year for the annual change of declination.
double chart_contour_interval(ChartKind kind);

// render_chart - the chart as an SVG document.
//
// Given:   kind       what the grids hold (see sample_chart_grids)
//          grids      the sampled quantity and H
//          coastline  land rings (see read_coastline)
//          caption    model and time for the title
// Returned: the document, 1160 x 714 px, the map at 3 px a degree
// Notes:
//  1. Contours: every chart_contour_interval, each level in a group
//     <g class="contour" data-level="L">, labelled along the line where there
//     is room. Declination and its change: east (positive) red, west blue,
//     the zero line green and heavier; every fifth level heavier. A cell
//     whose values differ by more than 180 degrees (the jump of declination
//     at +-180) is not contoured.
//  2. The compass zones from H (compass.h): unreliable shaded grey, caution
//     amber, each bounded by a dashed line.
//  3. The graticule every 30 degrees, labelled on the frame; the dip poles
//     (least H in each hemisphere, to the grid's resolution) marked.
std::string render_chart(ChartKind kind, const ChartGrids &grids,
                         const std::vector<Polyline> &coastline, const ChartCaption &caption);

}  // namespace boussa_cli

#endif
