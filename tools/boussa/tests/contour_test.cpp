// Marching squares on small grids whose contours are known exactly.
#include "pictures/contour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using boussa_cli::PixelPoint;
using boussa_cli::GridValues;
using boussa_cli::PixelLine;

GridValues sample(int half_width, const std::function<double(double, double)> &value) {
  GridValues grid;
  for (int i = -half_width; i <= half_width; ++i) {
    grid.xs.push_back(i);
    grid.ys.push_back(i);
  }
  for (const double y : grid.ys) {
    for (const double x : grid.xs) grid.values.push_back(value(x, y));
  }
  return grid;
}

bool closed(const PixelLine &line) {
  return line.size() > 2 && line.front().x == line.back().x &&
         line.front().y == line.back().y;
}

double polygon_area(const PixelLine &polygon) {
  double twice = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const PixelPoint &a = polygon[i];
    const PixelPoint &b = polygon[(i + 1) % polygon.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2;
}

TEST(ContourLines, PlaneGivesOneStraightLineAcrossTheGrid) {
  const GridValues grid = sample(4, [](double x, double y) { return 2 * x + 0 * y; });
  const auto lines = boussa_cli::contour_lines(grid, 3.0, INFINITY);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 9u);  // one point on each row of the 8 cells' edges
  for (const PixelPoint &p : lines[0]) EXPECT_DOUBLE_EQ(p.x, 1.5);
  EXPECT_DOUBLE_EQ(std::fabs(lines[0].front().y - lines[0].back().y), 8.0);
}

TEST(ContourLines, BowlGivesOneClosedRingAtTheRadius) {
  const GridValues grid =
      sample(6, [](double x, double y) { return std::hypot(x, y); });
  const auto lines = boussa_cli::contour_lines(grid, 4.0, INFINITY);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(closed(lines[0]));
  for (const PixelPoint &p : lines[0]) {
    // Linear interpolation of a cone along edges of unit cells: within 0.1.
    EXPECT_NEAR(std::hypot(p.x, p.y), 4.0, 0.1);
  }
}

TEST(ContourLines, JumpAndMissingValuesAreNotJoined) {
  // An angle that wraps from 180 to -180 along x = 0.5 (like declination).
  const GridValues wrapped = sample(3, [](double x, double) {
    return x <= 0 ? 170 + 2 * x : -170 + 2 * x;
  });
  EXPECT_EQ(boussa_cli::contour_lines(wrapped, 0.0, INFINITY).size(), 1u);  // a false line
  EXPECT_TRUE(boussa_cli::contour_lines(wrapped, 0.0, 180.0).empty());
  EXPECT_EQ(boussa_cli::contour_lines(wrapped, 167.0, 180.0).size(), 1u);

  // A missing node in the middle row cuts the line in two.
  GridValues holed = sample(3, [](double x, double) { return x; });
  holed.values[3 * holed.xs.size() + 3] = NAN;  // node (0, 0)
  EXPECT_EQ(boussa_cli::contour_lines(holed, 0.5, INFINITY).size(), 2u);
}

TEST(ContourLines, SaddleFollowsTheCentre) {
  GridValues saddle;
  saddle.xs = {0, 1};
  saddle.ys = {0, 1};
  // Corners (0,0) and (1,1) high; centre mean 0.6 is above 0.5, so the high
  // corners join and the two lines cut off the low corners (1,0) and (0,1).
  saddle.values = {1.0, 0.0, 0.4, 1.0};
  const auto lines = boussa_cli::contour_lines(saddle, 0.5, INFINITY);
  ASSERT_EQ(lines.size(), 2u);
  for (const PixelLine &line : lines) {
    const PixelPoint mid{(line[0].x + line[1].x) / 2,
                       (line[0].y + line[1].y) / 2};
    const bool near_low_corner = (mid.x > 0.5 && mid.y < 0.5) ||
                                 (mid.x < 0.5 && mid.y > 0.5);
    EXPECT_TRUE(near_low_corner) << mid.x << " " << mid.y;
  }
}

TEST(RegionBelow, CoversTheAreaInsideTheContour) {
  const GridValues plane = sample(4, [](double x, double) { return x; });
  double area = 0;
  for (const PixelLine &part : boussa_cli::region_below(plane, 1.5)) area += polygon_area(part);
  EXPECT_NEAR(area, 5.5 * 8, 1e-9);  // x from -4 to 1.5, y from -4 to 4

  const GridValues bowl = sample(6, [](double x, double y) { return std::hypot(x, y); });
  area = 0;
  for (const PixelLine &part : boussa_cli::region_below(bowl, 4.0)) area += polygon_area(part);
  // The region's border is the contour line: the same area as its ring, a
  // little less than the circle's.
  const auto ring = boussa_cli::contour_lines(bowl, 4.0, INFINITY);
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_NEAR(area, polygon_area(ring[0]), 1e-9);
  EXPECT_NEAR(area, std::numbers::pi * 16, 1.0);

  GridValues with_gap = plane;
  for (double &v : with_gap.values) v = NAN;
  EXPECT_TRUE(boussa_cli::region_below(with_gap, 1.5).empty());
}

}  // namespace
