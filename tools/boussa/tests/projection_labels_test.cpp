// The charts' projections (there and back, where the region lands in the
// box) and the placing of labels along lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pictures/labels.h"
#include "pictures/projection.h"

namespace {

using boussa_cli::GeoPoint;
using boussa_cli::MapProjection;
using boussa_cli::PixelPoint;
using boussa_cli::ProjectionKind;

TEST(MapProjection, PlacesComeBackFromTheirPixels) {
  struct Case {
    ProjectionKind kind;
    boussa_cli::Region region;
  };
  for (const Case &c : {Case{ProjectionKind::equirectangular, {-180, 180, -90, 90}},
                        Case{ProjectionKind::equirectangular, {160, 200, 45, 70}},
                        Case{ProjectionKind::robinson, {-180, 180, -90, 90}},
                        Case{ProjectionKind::north_polar, {-180, 180, 55, 90}},
                        Case{ProjectionKind::south_polar, {100, 170, -80, -50}}}) {
    const MapProjection map(c.kind, c.region, {56, 84}, 1000, 1200);
    for (double lat = c.region.south_deg + 0.5; lat < c.region.north_deg; lat += 3.7) {
      for (double lon = c.region.west_deg + 0.5; lon < c.region.east_deg; lon += 7.3) {
        const PixelPoint p = map.to_pixels({lon, lat});
        EXPECT_GE(p.x, 56 - 1e-6);
        EXPECT_LE(p.x, 56 + map.width() + 1e-6);
        EXPECT_GE(p.y, 84 - 1e-6);
        EXPECT_LE(p.y, 84 + map.height() + 1e-6);
        const std::optional<GeoPoint> back = map.to_geo(p);
        ASSERT_TRUE(back.has_value()) << lon << " " << lat;
        EXPECT_NEAR(back->lat_deg, lat, 1e-7);
        EXPECT_NEAR(std::remainder(back->lon_deg - lon, 360.0), 0, 1e-7) << lat;
        EXPECT_TRUE(map.contains(*back));
      }
    }
  }
}

TEST(MapProjection, TheRegionFillsItsBox) {
  // The equirectangular world: 2:1, corners at the corners.
  const MapProjection world(ProjectionKind::equirectangular, {-180, 180, -90, 90}, {0, 0}, 1000, 1000);
  EXPECT_DOUBLE_EQ(world.width(), 1000);
  EXPECT_DOUBLE_EQ(world.height(), 500);
  EXPECT_NEAR(world.to_pixels({-180, 90}).x, 0, 1e-9);
  EXPECT_NEAR(world.to_pixels({180, -90}).y, 500, 1e-9);
  EXPECT_NEAR(world.pixels_per_degree(), 1000.0 / 360, 1e-9);
  // A region at 60 N is half as wide a degree as it is tall.
  const MapProjection north(ProjectionKind::equirectangular, {0, 20, 50, 70}, {0, 0}, 1000, 1000);
  EXPECT_NEAR(north.width() / north.height(), 0.5, 1e-12);
  // Robinson's world: 2 pi 0.8487 by 2 1.3523 (the equator by the meridian).
  const MapProjection robinson(ProjectionKind::robinson, {-180, 180, -90, 90}, {0, 0}, 1000, 1000);
  EXPECT_NEAR(robinson.width() / robinson.height(), std::numbers::pi * 0.8487 / 1.3523, 1e-9);
  EXPECT_FALSE(robinson.to_geo({2, 2}).has_value());  // a corner beyond the outline
  // The pole at the middle of a polar disc, the middle meridian pointing down.
  const MapProjection arctic(ProjectionKind::north_polar, {-180, 180, 55, 90}, {0, 0}, 800, 800);
  EXPECT_NEAR(arctic.to_pixels({0, 90}).x, 400, 1e-9);
  EXPECT_NEAR(arctic.to_pixels({0, 90}).y, 400, 1e-9);
  EXPECT_NEAR(arctic.to_pixels({0, 55}).y, 800, 1e-9);
  EXPECT_NEAR(arctic.to_pixels({90, 55}).x, 800, 1e-9);
  EXPECT_FALSE(arctic.contains({0, 50}));
  // Across the date line.
  const MapProjection pacific(ProjectionKind::equirectangular, {160, 200, 45, 70}, {0, 0}, 800, 800);
  EXPECT_TRUE(pacific.contains({-170, 60}));
  EXPECT_FALSE(pacific.contains({150, 60}));
  EXPECT_NEAR(pacific.to_pixels({180, 60}).x, pacific.width() / 2, 1e-9);
}

TEST(MapProjection, PolarChartsShowTheirOwnHemisphere) {
  EXPECT_EQ(boussa_cli::region_problem(ProjectionKind::north_polar, {0, 90, 0, 80}), "");
  EXPECT_NE(boussa_cli::region_problem(ProjectionKind::north_polar, {0, 90, -1, 80}), "");
  EXPECT_NE(boussa_cli::region_problem(ProjectionKind::south_polar, {0, 90, -80, 1}), "");
  EXPECT_EQ(boussa_cli::region_problem(ProjectionKind::robinson, {0, 90, -80, 1}), "");
}

TEST(ClipToBox, KeepsThePartInside) {
  const auto part = boussa_cli::clip_to_box({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, {0, 0}, {10, 10});
  ASSERT_EQ(part.size(), 4u);
  double area = 0;
  for (std::size_t i = 0; i < part.size(); ++i) {
    const PixelPoint a = part[i], b = part[(i + 1) % part.size()];
    area += a.x * b.y - b.x * a.y;
  }
  EXPECT_DOUBLE_EQ(std::fabs(area) / 2, 25);
  EXPECT_TRUE(boussa_cli::clip_to_box({{20, 20}, {30, 20}, {30, 30}}, {0, 0}, {10, 10}).empty());
}

TEST(LabelBoxes, OverlapOnlyWhenTheyShareArea) {
  using boussa_cli::LabelBox;
  const LabelBox level{{0, 0}, 10, 3, 0};
  EXPECT_TRUE(boussa_cli::boxes_overlap(level, {{15, 0}, 10, 3, 0}));
  EXPECT_FALSE(boussa_cli::boxes_overlap(level, {{21, 0}, 10, 3, 0}));
  // Turned upright beside it: the corners of the level box do not reach.
  EXPECT_FALSE(boussa_cli::boxes_overlap(level, {{14, 0}, 10, 3, 90}));
  EXPECT_TRUE(boussa_cli::boxes_overlap(level, {{12, 0}, 10, 3, 90}));
  // Two boxes at 45 degrees whose axis-aligned bounds meet but which do not.
  EXPECT_FALSE(boussa_cli::boxes_overlap({{0, 0}, 10, 1, 45}, {{6, -6}, 10, 1, 45}));
}

TEST(LineLabels, EveryLineGetsOneClearOfTheOthersAndUpright) {
  // Twelve long lines 4 px apart, too close for labels side by side, a
  // short one, and a mark over the middle of the first.
  std::vector<boussa_cli::PixelLine> lines;
  for (int k = 0; k < 12; ++k) {
    boussa_cli::PixelLine line;
    for (int x = 400; x >= 0; x -= 5) line.push_back({static_cast<double>(x), 100.0 + 4 * k});
    lines.push_back(line);
  }
  lines.push_back({{10, 300}, {40, 300}});
  std::vector<boussa_cli::LineToLabel> to_label;
  for (const auto &line : lines) to_label.push_back({&line, 40, 12});
  std::vector<boussa_cli::LabelBox> obstacles = {{{200, 100}, 30, 6, 0}};
  const auto inside = [](PixelPoint p) { return p.x >= 0 && p.x <= 400 && p.y >= 0 && p.y <= 400; };
  const auto placed = boussa_cli::place_line_labels(to_label, obstacles, inside, 1000);
  std::vector<int> count(lines.size(), 0);
  for (const auto &label : placed) {
    ++count[label.line];
    EXPECT_GT(label.angle_deg, -90);
    EXPECT_LE(label.angle_deg, 90);
    EXPECT_NEAR(label.angle_deg, 0, 1e-9);  // along the line, read left to right
    EXPECT_NEAR(label.at.y, 100 + 4.0 * static_cast<double>(label.line), 1e-9);  // on it
  }
  for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(count[k], 1) << k;
  EXPECT_EQ(count[12], 0);  // 30 px: too short for a 40 px label
  // The obstacle, and one box a label, none overlapping.
  ASSERT_EQ(obstacles.size(), placed.size() + 1);
  for (std::size_t i = 0; i < obstacles.size(); ++i) {
    for (std::size_t j = i + 1; j < obstacles.size(); ++j) {
      EXPECT_FALSE(boussa_cli::boxes_overlap(obstacles[i], obstacles[j])) << i << " " << j;
    }
  }
}

TEST(LineLabels, LongLinesGetThemAtRegularSpacing) {
  boussa_cli::PixelLine line;
  for (int x = 0; x <= 1000; x += 4) line.push_back({static_cast<double>(x), 50});
  std::vector<boussa_cli::LabelBox> obstacles;
  const auto placed = boussa_cli::place_line_labels(
      {{&line, 40, 12}}, obstacles, [](PixelPoint) { return true; }, 250);
  ASSERT_EQ(placed.size(), 4u);  // 1000 px / 250
  std::vector<double> xs;
  for (const auto &label : placed) xs.push_back(label.at.x);
  std::sort(xs.begin(), xs.end());
  for (std::size_t k = 0; k < xs.size(); ++k) EXPECT_NEAR(xs[k], 125 + 250.0 * static_cast<double>(k), 2);
}

TEST(LabelText, WidthBoundsTheFontsAdvances) {
  // DejaVu Sans Bold: digits 0.696 em, the degree sign 0.5, W 1.03.
  EXPECT_GE(boussa_cli::label_text_width("12\u00b0W", 10), (2 * 0.696 + 0.5 + 1.03) * 10);
  EXPECT_LE(boussa_cli::label_text_width("12\u00b0W", 10), (2 * 0.696 + 0.5 + 1.03) * 10 + 1);
  EXPECT_DOUBLE_EQ(boussa_cli::label_text_width("", 10), 0);
}

}  // namespace
