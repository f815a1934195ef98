// The charts' grids through the library: what is left out, contour lines
// that lie where the model has their level on every projection, and the
// dip poles a chart marks.
#include "pictures/chart_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>

#include "model/model_location.h"
#include "pictures/chart.h"
#include "query/compass.h"

namespace {

using boussa_cli::ChartKind;

const std::filesystem::path kDataDir = std::filesystem::path(BOUSSA_SOURCE_DIR) / "data";

class ChartGrid : public testing::Test {
 protected:
  boussa_cli::ModelSet model_{kDataDir / "wmm.dat"};
};

using boussa_cli::ProjectionKind;

boussa_cli::MapProjection world_map(ProjectionKind kind = ProjectionKind::equirectangular) {
  return boussa_cli::chart_map(kind, boussa_cli::default_region(kind),
                               boussa_cli::kDefaultChartWidth);
}

TEST_F(ChartGrid, NodesSpanTheMapWithAShorterLastStep) {
  EXPECT_EQ(boussa_cli::chart_grid_nodes(-90, 90, 30),
            (std::vector<double>{-90, -60, -30, 0, 30, 60, 90}));
  const std::vector<double> uneven = boussa_cli::chart_grid_nodes(56, 1104, 7);
  EXPECT_EQ(uneven.front(), 56);
  EXPECT_EQ(uneven[uneven.size() - 2], 56 + 149 * 7);
  EXPECT_EQ(uneven.back(), 1104);
}

TEST_F(ChartGrid, DeclinationLeftOutExactlyWhereTheCompassIsUnreliable) {
  const boussa_cli::MapProjection map = world_map();
  for (const ChartKind kind : {ChartKind::declination, ChartKind::declination_change}) {
    const boussa_cli::ChartGrids grids =
        boussa_cli::sample_chart_grids(kind, map, 2026.5, 0, 3 * map.pixels_per_degree(), model_);
    std::size_t left_out = 0;
    for (std::size_t i = 0; i < grids.quantity.values.size(); ++i) {
      const bool unreliable = grids.horizontal.values[i] < boussa_cli::kCompassUnreliableBelowNt;
      EXPECT_EQ(std::isnan(grids.quantity.values[i]), unreliable) << i;
      left_out += unreliable ? 1 : 0;
    }
    // Both magnetic poles, and nothing near the equator.
    EXPECT_GT(left_out, 10u);
    const std::size_t equator_row = grids.quantity.ys.size() / 2;
    for (std::size_t j = 0; j < grids.quantity.xs.size(); ++j) {
      EXPECT_FALSE(std::isnan(grids.quantity.at(equator_row, j)));
    }
  }
}

TEST_F(ChartGrid, ContourLinesLieOnTheirLevelOnEveryProjection) {
  // Points on the lines of the default grid (about a degree on the world
  // charts), taken back through the projection and evaluated again through
  // the library: the linear interpolation along cell edges is the only
  // error (limits about three times what was seen: medians of 0.0013
  // degrees, 0.0011 arc-minutes a year and 0.5 nT on the world; the largest
  // where the lines crowd towards the poles and near the dip poles).
  struct Case {
    ProjectionKind projection;
    ChartKind kind;
    double level;
    double median_limit;
    double max_limit;
  };
  for (const Case &c : {Case{ProjectionKind::equirectangular, ChartKind::declination, -10, 0.005, 1.0},
                        Case{ProjectionKind::equirectangular, ChartKind::declination, 0, 0.005, 1.0},
                        Case{ProjectionKind::equirectangular, ChartKind::inclination, 60, 0.005, 0.015},
                        Case{ProjectionKind::equirectangular, ChartKind::intensity, 40000, 1.5, 15},
                        Case{ProjectionKind::equirectangular, ChartKind::horizontal, 20000, 1.5, 15},
                        Case{ProjectionKind::equirectangular, ChartKind::declination_change, 4, 0.005, 4.0},
                        Case{ProjectionKind::robinson, ChartKind::inclination, -60, 0.005, 0.02},
                        Case{ProjectionKind::north_polar, ChartKind::declination, 20, 0.01, 1.0},
                        Case{ProjectionKind::north_polar, ChartKind::inclination, 86, 0.005, 0.02},
                        Case{ProjectionKind::south_polar, ChartKind::horizontal, 8000, 1.5, 15}}) {
    const boussa_cli::MapProjection map = world_map(c.projection);
    const boussa_cli::ChartGrids grids = boussa_cli::sample_chart_grids(
        c.kind, map, 2026.5, 0, std::max(map.width(), map.height()) / 360, model_);
    const double spread = c.kind == ChartKind::declination ? 180 : INFINITY;
    std::vector<double> errors;
    for (const boussa_cli::PixelLine &line :
         boussa_cli::contour_lines(grids.quantity, c.level, spread)) {
      for (const boussa_cli::PixelPoint &p : line) {
        const std::optional<boussa_cli::GeoPoint> place = map.to_geo(p);
        ASSERT_TRUE(place.has_value());
        const boussa_cli::FieldQuery query{place->lat_deg, place->lon_deg, 0.0, 2026.5};
        std::vector<boussa_cli::FieldResult> results;
        boussa_cli::evaluate_queries(model_, std::span<const boussa_cli::FieldQuery>(&query, 1),
                                     boussa_cli::chart_rates(c.kind), results);
        const double value = boussa_cli::chart_quantity(c.kind, results[0]);
        errors.push_back(std::fabs(value - c.level));
      }
    }
    const std::string name = std::string(boussa_cli::kProjectionNames[static_cast<int>(c.projection)]) +
                             " " + std::string(boussa_cli::chart_kind_name(c.kind)) + " " +
                             std::to_string(c.level);
    ASSERT_GT(errors.size(), 100u) << name;
    std::sort(errors.begin(), errors.end());
    const double median = errors[errors.size() / 2];
    std::cout << name << ": " << errors.size() << " points, median " << median << ", largest "
              << errors.back() << "\n";
    EXPECT_LT(median, c.median_limit) << name;
    EXPECT_LT(errors.back(), c.max_limit) << name;
  }
}

TEST_F(ChartGrid, NodesOutsideTheRegionAreLeftOut) {
  // A polar chart's region is the disc poleward of 55 degrees: the corners
  // of its box are outside it.
  const boussa_cli::MapProjection map = world_map(ProjectionKind::north_polar);
  const boussa_cli::ChartGrids grids =
      boussa_cli::sample_chart_grids(ChartKind::intensity, map, 2026.5, 0, 20, model_);
  EXPECT_TRUE(std::isnan(grids.quantity.at(0, 0)));
  EXPECT_TRUE(std::isnan(grids.horizontal.at(0, 0)));
  const std::size_t middle_row = grids.quantity.ys.size() / 2;
  const std::size_t middle_column = grids.quantity.xs.size() / 2;
  EXPECT_GT(grids.quantity.at(middle_row, middle_column), 50000);  // near the pole
}

TEST(ChartGridEngine, NodesHoldTheEngineFieldAndTheFloatEngineTheLibraryBits) {
  // A coarse world grid, every node compared: the float engine's grid with
  // the library's field and its change from t and t + 1 (as the charts were
  // made before the engine was chosen), the double engine's with its own
  // field and exact rates over IGRF-14's 13 degrees, which the float engine
  // cannot give. A chart that took its field from the wrong engine, or its
  // change from two evaluations, fails here.
  const boussa_cli::MapProjection map = world_map();
  const double spacing = 20 * map.pixels_per_degree();
  const std::filesystem::path file = kDataDir / "IGRF14.shc";
  const double year = 2026.5, alt_km = 10;
  boussa_cli::ModelSet float_models(file);
  boussa_cli::ModelSet double_models(file, boussa_cli::ModelFaults::kWarn,
                                     {boussa_cli::Engine::kDouble, boussa_cli::kWholeDegree});
  ASSERT_EQ(double_models.use(double_models.set_for(year)).info.summed_degree, 13);
  boussa_cli::ModelSet library = float_models;
  boussa::Model &model = library.use(library.set_for(year)).model;
  for (const ChartKind kind : {ChartKind::declination, ChartKind::intensity,
                               ChartKind::declination_change}) {
    const std::string name(boussa_cli::chart_kind_name(kind));
    const boussa_cli::ChartGrids floats =
        boussa_cli::sample_chart_grids(kind, map, year, alt_km, spacing, float_models);
    const boussa_cli::ChartGrids doubles =
        boussa_cli::sample_chart_grids(kind, map, year, alt_km, spacing, double_models);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < floats.quantity.ys.size(); ++i) {
      for (std::size_t j = 0; j < floats.quantity.xs.size(); ++j) {
        const std::optional<boussa_cli::GeoPoint> place =
            map.to_geo({floats.quantity.xs[j], floats.quantity.ys[i]});
        ASSERT_TRUE(place.has_value());
        const boussa_cli::FieldQuery query{place->lat_deg, place->lon_deg, alt_km, year};
        const boussa_cli::MagneticField field = boussa_cli::evaluate_field(model, query);
        const bool unreliable =
            boussa_cli::compass_zone(field.horizontal) == boussa_cli::CompassZone::unreliable;
        double expected = kind == ChartKind::intensity ? field.total_intensity
                                                       : field.declination_deg;
        if (kind == ChartKind::declination_change) {
          expected = boussa_cli::evaluate_annual_change(model, query, field).declination_deg * 60.0;
        }
        if (unreliable && kind != ChartKind::intensity) {
          EXPECT_TRUE(std::isnan(floats.quantity.at(i, j))) << name << " " << i << "," << j;
        } else {
          EXPECT_EQ(floats.quantity.at(i, j), expected) << name << " " << i << "," << j;
        }
        EXPECT_EQ(floats.horizontal.at(i, j), field.horizontal) << name << " " << i << "," << j;

        std::vector<boussa_cli::FieldResult> results;
        boussa_cli::evaluate_queries(double_models,
                                     std::span<const boussa_cli::FieldQuery>(&query, 1), true,
                                     results);
        const double value = boussa_cli::chart_quantity(kind, results[0]);
        if (std::isnan(value)) {
          EXPECT_TRUE(std::isnan(doubles.quantity.at(i, j))) << name << " " << i << "," << j;
        } else {
          EXPECT_EQ(doubles.quantity.at(i, j), value) << name << " " << i << "," << j;
        }
        EXPECT_EQ(doubles.horizontal.at(i, j), results[0].field.horizontal) << name;
        if (doubles.quantity.at(i, j) != floats.quantity.at(i, j)) ++differ;
      }
    }
    // Degree 13 and binary64 move the values: the double grid is not the float one.
    EXPECT_GT(differ, floats.quantity.values.size() / 2) << name;
  }
}

TEST_F(ChartGrid, DefaultIntervalByQuantityAndMapSize) {
  const auto region_map = [](double west, double east, double south, double north) {
    return boussa_cli::chart_map(ProjectionKind::equirectangular, {west, east, south, north},
                                 boussa_cli::kDefaultChartWidth);
  };
  struct Case {
    boussa_cli::MapProjection map;
    ChartKind kind;
    double interval;
  };
  for (const Case &c : {Case{world_map(), ChartKind::declination, 2},
                        Case{world_map(), ChartKind::intensity, 2000},
                        Case{world_map(ProjectionKind::robinson), ChartKind::inclination, 2},
                        Case{world_map(ProjectionKind::north_polar), ChartKind::declination, 5},
                        Case{world_map(ProjectionKind::south_polar), ChartKind::horizontal, 2000},
                        Case{region_map(-10, 30, 35, 60), ChartKind::declination, 1},
                        Case{region_map(-10, 30, 35, 60), ChartKind::horizontal, 1000},
                        Case{region_map(5, 15, 45, 51), ChartKind::declination, 0.5},
                        Case{region_map(5, 7, 45, 47), ChartKind::intensity, 200},
                        Case{region_map(5, 7, 45, 47), ChartKind::declination_change, 0.5}}) {
    EXPECT_EQ(boussa_cli::default_contour_interval(c.kind, c.map), c.interval)
        << boussa_cli::chart_kind_name(c.kind) << " over " << c.map.span_deg() << " degrees";
  }
}

}  // namespace
