// The charts' grids through the library: what is left out, and contour lines
// that lie where the model has their level.
#include "pictures/chart_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "model/model_location.h"
#include "pictures/chart.h"
#include "query/compass.h"

namespace {

using boussa_cli::ChartKind;

class ChartGrid : public testing::Test {
 protected:
  boussa_cli::LoadedModel bundled_ =
      boussa_cli::load_model(std::filesystem::path(BOUSSA_SOURCE_DIR) / "data" / "wmm.dat");
  boussa::Model &model_ = bundled_.model;
};

TEST_F(ChartGrid, NodesSpanTheGlobeWithAShorterLastStep) {
  EXPECT_EQ(boussa_cli::chart_grid_nodes(90, 30), (std::vector<double>{-90, -60, -30, 0, 30, 60, 90}));
  const std::vector<double> uneven = boussa_cli::chart_grid_nodes(180, 7);
  EXPECT_EQ(uneven.front(), -180);
  EXPECT_EQ(uneven[uneven.size() - 2], 177);
  EXPECT_EQ(uneven.back(), 180);
}

TEST_F(ChartGrid, DeclinationLeftOutExactlyWhereTheCompassIsUnreliable) {
  for (const ChartKind kind : {ChartKind::declination, ChartKind::declination_change}) {
    const boussa_cli::ChartGrids grids = boussa_cli::sample_chart_grids(kind, 2026.5, 3, model_);
    std::size_t left_out = 0;
    for (std::size_t i = 0; i < grids.quantity.values.size(); ++i) {
      const bool unreliable = grids.horizontal.values[i] < boussa_cli::kCompassUnreliableBelowNt;
      EXPECT_EQ(std::isnan(grids.quantity.values[i]), unreliable) << i;
      left_out += unreliable ? 1 : 0;
    }
    // Both magnetic poles, and nothing near the equator.
    EXPECT_GT(left_out, 10u);
    const std::size_t equator_row = grids.quantity.lats.size() / 2;
    for (std::size_t j = 0; j < grids.quantity.lons.size(); ++j) {
      EXPECT_FALSE(std::isnan(grids.quantity.at(equator_row, j)));
    }
  }
}

TEST_F(ChartGrid, ContourLinesLieOnTheirLevel) {
  // Points on the lines of a 1-degree grid, evaluated again through the
  // library: the linear interpolation along cell edges is the only error
  // (limits about three times what was seen: medians of 0.0013 degrees,
  // 0.0011 arc-minutes a year and 0.5 nT; the largest where the lines crowd
  // towards the poles).
  struct Case {
    ChartKind kind;
    double level;
    double median_limit;
    double max_limit;
  };
  for (const Case &c : {Case{ChartKind::declination, -10, 0.005, 1.0},
                        Case{ChartKind::declination, 0, 0.005, 1.0},
                        Case{ChartKind::inclination, 60, 0.005, 0.015},
                        Case{ChartKind::intensity, 40000, 1.5, 15},
                        Case{ChartKind::horizontal, 20000, 1.5, 15},
                        Case{ChartKind::declination_change, 4, 0.005, 4.0}}) {
    const boussa_cli::ChartGrids grids = boussa_cli::sample_chart_grids(c.kind, 2026.5, 1, model_);
    const double spread = c.kind == ChartKind::declination ? 180 : INFINITY;
    std::vector<double> errors;
    for (const boussa_cli::Polyline &line :
         boussa_cli::contour_lines(grids.quantity, c.level, spread)) {
      for (const boussa_cli::GeoPoint &p : line) {
        const boussa_cli::FieldQuery query{p.lat_deg, p.lon_deg, 0.0, 2026.5};
        const double value = boussa_cli::chart_quantity(
            c.kind, query, boussa_cli::evaluate_field(model_, query), model_);
        errors.push_back(std::fabs(value - c.level));
      }
    }
    ASSERT_GT(errors.size(), 100u) << boussa_cli::chart_kind_name(c.kind) << " " << c.level;
    std::sort(errors.begin(), errors.end());
    const double median = errors[errors.size() / 2];
    std::cout << boussa_cli::chart_kind_name(c.kind) << " " << c.level << ": " << errors.size()
              << " points, median " << median << ", largest " << errors.back() << "\n";
    EXPECT_LT(median, c.median_limit) << boussa_cli::chart_kind_name(c.kind) << " " << c.level;
    EXPECT_LT(errors.back(), c.max_limit) << boussa_cli::chart_kind_name(c.kind) << " " << c.level;
  }
}

}  // namespace
