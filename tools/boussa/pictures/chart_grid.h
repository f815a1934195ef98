// What a chart shows, sampled at the nodes of a grid of the picture's plane
// through a model's engine (the float engine: the library; the double
// engine: the whole model in binary64), each node taken back to its place
// by the chart's projection.
#ifndef BOUSSA_CLI_PICTURES_CHART_GRID_H
#define BOUSSA_CLI_PICTURES_CHART_GRID_H

#include <optional>
#include <string_view>

#include "pictures/contour.h"
#include "pictures/projection.h"
#include "model/model_set.h"
#include "query/annual_change.h"

namespace boussa_cli {

enum class ChartKind { declination, inclination, intensity, horizontal, declination_change };

// The names the chart command takes, in this order, and one of them read back.
inline constexpr std::string_view kChartKindNames[] = {"declination", "inclination", "intensity",
                                                       "horizontal", "declination-change"};
std::string_view chart_kind_name(ChartKind kind);
std::optional<ChartKind> chart_kind_from_name(std::string_view name);

// The sampled quantities of one chart.
struct ChartGrids {
  GridValues quantity;    // the charted value (see sample_chart_grids), NaN where left out
  GridValues horizontal;  // H in nT, for the compass zones
};

// chart_grid_nodes - node coordinates from `from` to `to` every `step`, the
// last interval shorter where step does not divide the length.
std::vector<double> chart_grid_nodes(double from, double to, double step);

// chart_rates - whether a chart shows an annual change, which its
// evaluations must then take (evaluate_queries with rates).
bool chart_rates(ChartKind kind);

// chart_quantity - what a chart shows at one place (see sample_chart_grids).
//
// Given:   kind    what the chart shows
//          result  the field there and, where chart_rates, its annual change
//                  (evaluate_queries)
// Returned: the value, NaN where the chart leaves it out
double chart_quantity(ChartKind kind, const FieldResult &result);

// sample_chart_grids - the chart's quantities at every node.
//
// Given:   kind        what the chart shows
//          map         the projection: the nodes cover its box
//          year        decimal year
//          alt_km      height above the WGS 84 ellipsoid
//          spacing_px  node spacing in the picture (> 0)
//          models      the model, evaluated by its engine (evaluate_queries:
//                      with the float engine the library's bits and the
//                      annual change from t and t + 1, with the double
//                      engine every degree asked for and the exact rates)
// Returned: at each node in the map's region: declination or inclination in
//           degrees, total or horizontal intensity in nT, or the annual
//           change of declination in arc-minutes per year; declination and
//           its change are NaN where H < 2000 nT (the compass is unreliable
//           there and the declination swings over short distances); both
//           grids NaN at nodes outside the region
// Notes:   the nodes along x in the inner loop, so that on the
//          equirectangular projection the engine reuses its latitude work
//          along each parallel.
ChartGrids sample_chart_grids(ChartKind kind, const MapProjection &map, double year,
                              double alt_km, double spacing_px, ModelSet &models);

}  // namespace boussa_cli

#endif
