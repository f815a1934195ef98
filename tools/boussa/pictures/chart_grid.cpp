#include "pictures/chart_grid.h"

#include <cmath>
#include <limits>

#include "query/compass.h"

namespace boussa_cli {

std::string_view chart_kind_name(ChartKind kind) {
  return kChartKindNames[static_cast<int>(kind)];
}

std::optional<ChartKind> chart_kind_from_name(std::string_view name) {
  for (int k = 0; k < static_cast<int>(std::size(kChartKindNames)); ++k) {
    if (kChartKindNames[k] == name) return static_cast<ChartKind>(k);
  }
  return std::nullopt;
}

std::vector<double> chart_grid_nodes(double limit_deg, double step_deg) {
  std::vector<double> nodes;
  for (int i = 0;; ++i) {
    const double node = -limit_deg + i * step_deg;
    if (node >= limit_deg - 1e-9) break;
    nodes.push_back(node);
  }
  nodes.push_back(limit_deg);
  return nodes;
}

double chart_quantity(ChartKind kind, const FieldQuery &query, const MagneticField &field,
                      boussa::Model &model) {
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
      if (!unreliable) return evaluate_annual_change(model, query, field).declination_deg * 60.0;
      break;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

ChartGrids sample_chart_grids(ChartKind kind, double year, double step_deg,
                              boussa::Model &model) {
  ChartGrids grids;
  grids.quantity.lons = chart_grid_nodes(180, step_deg);
  grids.quantity.lats = chart_grid_nodes(90, step_deg);
  grids.horizontal.lons = grids.quantity.lons;
  grids.horizontal.lats = grids.quantity.lats;
  for (const double lat : grids.quantity.lats) {
    for (const double lon : grids.quantity.lons) {
      const FieldQuery query{lat, lon, 0.0, year};
      const MagneticField field = evaluate_field(model, query);
      grids.quantity.values.push_back(chart_quantity(kind, query, field, model));
      grids.horizontal.values.push_back(field.horizontal);
    }
  }
  return grids;
}

}  // namespace boussa_cli
