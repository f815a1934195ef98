/*
 * Samples a model's field into two grids laid over the map's box in the picture. The node
 * coordinates are fixed first and shared by both grids; each node is then projected back to a
 * place, evaluated on its own, and reduced to the one value the chart shows. Values are appended
 * row by row, so column i of row j sits at j * xs.size() + i in both grids.
 */
#include "pictures/chart_grid.h"

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "query/compass.h"

namespace boussa_cli {

// The enumerator's number is the index, so the names must stay in the enumerators' order.
std::string_view chart_kind_name(ChartKind kind) {
  return kChartKindNames[static_cast<int>(kind)];
}

std::optional<ChartKind> chart_kind_from_name(std::string_view name) {
  for (int k = 0; k < static_cast<int>(std::size(kChartKindNames)); ++k) {
    if (kChartKindNames[k] == name) return static_cast<ChartKind>(k);
  }
  return std::nullopt;
}

std::vector<double> chart_grid_nodes(double from, double to, double step) {
  std::vector<double> nodes;
  for (int i = 0;; ++i) {
    const double node = from + i * step;
    // A node within a billionth of a step of the end gives way to `to` itself, so rounding leaves
    // no sliver interval: 0 to 10 by 4 gives 0, 4, 8, 10, and by 5 gives 0, 5, 10.
    if (node >= to - 1e-9 * step) break;
    nodes.push_back(node);
  }
  nodes.push_back(to);
  return nodes;
}

bool chart_rates(ChartKind kind) { return kind == ChartKind::declination_change; }

double chart_quantity(ChartKind kind, const FieldResult &result) {
  const MagneticField &field = result.field;
  const bool unreliable = compass_zone(field.horizontal) == CompassZone::unreliable;
  switch (kind) {
    case ChartKind::declination:
      if (!unreliable) return field.declination_deg;
      break;
    case ChartKind::inclination:
      return field.inclination_deg;
    case ChartKind::intensity:
      return field.total_intensity;
    case ChartKind::horizontal:
      return field.horizontal;
    case ChartKind::declination_change:
      // Degrees to arc-minutes: 0.05 degrees a year becomes 3.
      if (!unreliable) return result.change.declination_deg * 60.0;
      break;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

ChartGrids sample_chart_grids(ChartKind kind, const MapProjection &map, double year,
                              double alt_km, double spacing_px, ModelSet &models) {
  ChartGrids grids;
  const bool rates = chart_rates(kind);
  std::vector<FieldResult> results;
  const PixelPoint origin = map.origin();
  grids.quantity.xs = chart_grid_nodes(origin.x, origin.x + map.width(), spacing_px);
  grids.quantity.ys = chart_grid_nodes(origin.y, origin.y + map.height(), spacing_px);
  grids.horizontal.xs = grids.quantity.xs;
  grids.horizontal.ys = grids.quantity.ys;
  const std::size_t count = grids.quantity.xs.size() * grids.quantity.ys.size();
  grids.quantity.values.reserve(count);
  grids.horizontal.values.reserve(count);
  for (const double y : grids.quantity.ys) {
    for (const double x : grids.quantity.xs) {
      const std::optional<GeoPoint> place = map.to_geo({x, y});
      if (!place || !map.contains(*place)) {
        // Skipped nodes still take a slot in both grids, or every later value would shift to the
        // wrong node.
        grids.quantity.values.push_back(std::numeric_limits<double>::quiet_NaN());
        grids.horizontal.values.push_back(std::numeric_limits<double>::quiet_NaN());
        continue;
      }
      const FieldQuery query{place->lat_deg, place->lon_deg, alt_km, year};
      evaluate_queries(models, std::span<const FieldQuery>(&query, 1), rates, results);
      grids.quantity.values.push_back(chart_quantity(kind, results[0]));
      grids.horizontal.values.push_back(results[0].field.horizontal);
    }
  }
  return grids;
}

}  // namespace boussa_cli
