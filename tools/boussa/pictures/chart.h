// A chart of one magnetic element as SVG: a region on a map projection,
// with land, graticule, contour lines labelled along their length, the
// compass zones, the dip poles, title and legend.
#ifndef BOUSSA_CLI_PICTURES_CHART_H
#define BOUSSA_CLI_PICTURES_CHART_H

#include <string>
#include <vector>

#include "pictures/chart_grid.h"
#include "pictures/projection.h"
#include "query/dip_poles.h"

namespace boussa_cli {

// What the title says about the model, the time and the height.
struct ChartCaption {
  std::string model_name;  // e.g. "IGRF14"
  std::string when;        // e.g. "2026-07-01" or "2026.50"
  double alt_km = 0;       // height above the ellipsoid
};

// height_words - how a picture says its height: "at the ellipsoid's
// surface", "10 km above the ellipsoid".
std::string height_words(double alt_km);

// The default and the bounds of a chart's width in pixels.
inline constexpr double kDefaultChartWidth = 1160;
inline constexpr double kMinChartWidth = 640;
inline constexpr double kMaxChartWidth = 4000;

// chart_map - the projection of a region centred across a page of a width,
// below the title.
MapProjection chart_map(ProjectionKind kind, const Region &region, double page_width);

// default_contour_interval - the spacing of the contour levels when none is
// asked for, by quantity and by the size of the map (span_deg): on a world
// map 2 degrees for declination and inclination, 2000 nT for the
// intensities, 2 arc-minutes a year for the annual change, finer on smaller
// maps (down to 0.2 degrees, 200 nT, 0.5 arc-minutes a year below a span of
// 5 degrees); declination and its change every 5 on a polar chart, where
// the lines meet at the dip pole.
double default_contour_interval(ChartKind kind, const MapProjection &map);

// zones_by_default - whether a chart of this quantity shades the compass
// zones unless told not to: declination and horizontal intensity, the two
// a compass user reads them with.
bool zones_by_default(ChartKind kind);

struct ChartOptions {
  double interval;  // contour spacing in the quantity's unit, > 0
  bool zones;       // shade the compass zones
};

// render_chart - the chart as an SVG document.
//
// Given:   kind       what the grids hold (see sample_chart_grids)
//          map        the projection the grids were sampled on (chart_map)
//          grids      the sampled quantity and H
//          poles      the dip poles (find_dip_poles), marked where in the region
//                     and where the iteration settled
//          coastline  land rings (see read_coastline)
//          caption    model, time and height for the title
//          options    interval and zones
// Returned: the document, its size in its viewBox only (it scales to its
//           container): the page width of chart_map, the height the map
//           needs
// Notes:
//  1. Contours: every options.interval, each level in a group
//     <g class="contour" data-level="L">. Declination and its change: east
//     (positive) red, west blue, the zero line green and heavier; every
//     fifth level heavier. A cell whose values differ by more than 180
//     degrees (the jump of declination at +-180) is not contoured. Where
//     the next line would come within 6 px (the interval over the grid's
//     gradient), a line is left out, so that only every fifth stands
//     there, and where those crowd only the zero line.
//  2. Labels: <text class="contour-label" data-level="L"> in <g
//     class="labels">, on a white halo and a gap in the lines (the mask
//     of the group of contours), the value with its unit or
//     hemisphere, turned along the line and kept upright. Every line long
//     enough to carry one gets one where it is straight enough and the
//     label overlaps no other label, pole marker or graticule label and
//     stays inside the map; then more, one every 320 px or so.
//  3. The compass zones from H (compass.h) when options.zones: unreliable
//     shaded grey, caution amber, each bounded by a dashed line.
//  4. The graticule at a spacing fit for the region, labelled on the
//     map's edge (and along the middle meridian on a polar chart).
//  5. What the map shows, for programs that read the chart: <g class="map"
//     data-projection="NAME" data-region="W,E,S,N">, its box the first
//     rect in it.
std::string render_chart(ChartKind kind, const MapProjection &map, const ChartGrids &grids,
                         const DipPoles &poles, const std::vector<Polyline> &coastline,
                         const ChartCaption &caption, const ChartOptions &options);

// shows_dip_pole - whether the map's region holds a dip pole's place (where
// its iteration stopped, for one that did not settle): the chart marks a
// pole found there.
bool shows_dip_pole(const MapProjection &map, const DipPole &pole);

}  // namespace boussa_cli

#endif
