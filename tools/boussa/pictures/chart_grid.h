// What a world chart shows, sampled through the library at the nodes of a
// longitude-latitude grid.
#ifndef BOUSSA_CLI_PICTURES_CHART_GRID_H
#define BOUSSA_CLI_PICTURES_CHART_GRID_H

#include <optional>
#include <string_view>

#include "pictures/contour.h"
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

// chart_grid_nodes - node coordinates from -limit to limit every step_deg
// degrees, the last interval shorter where step_deg does not divide 2 limit.
std::vector<double> chart_grid_nodes(double limit_deg, double step_deg);

// chart_quantity - what a chart shows at one place (see sample_chart_grids).
//
// Given:   kind   what the chart shows
//          query  the place and time
//          field  the field there, from model
//          model  the model, for the annual change
// Returned: the value, NaN where the chart leaves it out
double chart_quantity(ChartKind kind, const FieldQuery &query, const MagneticField &field,
                      boussa::Model &model);

// sample_chart_grids - the chart's quantities at every node.
//
// Given:   kind      what the chart shows
//          year      decimal year
//          step_deg  node spacing in longitude and latitude (0 < step <= 30)
//          model     the coefficient set that holds the year
// Returned: at altitude 0 on the ellipsoid: declination or inclination in
//           degrees, total or horizontal intensity in nT, or the annual
//           change of declination in arc-minutes per year; declination and
//           its change are NaN where H < 2000 nT (the compass is unreliable
//           there and the declination swings over short distances)
// Notes:   longitudes in the inner loop, so the library reuses its latitude
//          work along each parallel.
ChartGrids sample_chart_grids(ChartKind kind, double year, double step_deg,
                              boussa::Model &model);

}  // namespace boussa_cli

#endif
