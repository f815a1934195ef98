// Evenly spaced values for grids and series.
#include "run/grid_series.h"

#include <gtest/gtest.h>

#include <cmath>

namespace boussa_cli {
namespace {

// Values are compared exactly, so each must come out as the product the case spells out. A running
// sum would not do: adding 0.1 ten times gives 0.9999999999999999, not the double 0.1 * 10.
TEST(MakeSteps, IncludesTheEndWithinAFractionOfAStep) {
  struct Case {
    double from, to, step;
    std::uint64_t count;
    double last;
  };
  // The count is the whole steps that fit plus one for the start: 1900 to 2030 by 0.5 is 260
  // steps, so 261 values. An end 2e-9 of a step short of the next point leaves that point out.
  // When start and end are equal there is one value, whatever the step, even zero or one of either
  // sign.
  const Case cases[] = {
      {0, 1, 0.1, 11, 0.1 * 10},  // 10 * 0.1 lands just below 1; the end is still in
      {0, 0.3, 0.1, 4, 0.1 * 3},  // 0.3 / 0.1 = 2.9999999999999996
      {-90, 90, 5, 37, 90},
      {90, -90, -5, 37, -90},
      {0, 10, 3, 4, 9},  // 10 is not on the grid: the last point below it
      {0, 1 - 2e-9, 1, 1, 0},
      {0, 1 - 1e-10, 1, 2, 1},  // within 1e-9 of a step: the point past it is kept
      {1900, 2030, 0.5, 261, 2030},
      {7, 7, 0, 1, 7},
      {7, 7, -3, 1, 7},
  };
  for (const Case &c : cases) {
    std::string problem;
    const std::optional<Steps> steps = make_steps(c.from, c.to, c.step, problem);
    // Stops the test here, since the lines below dereference the optional.
    ASSERT_TRUE(steps) << c.from << ":" << c.to << ":" << c.step << " " << problem;
    EXPECT_EQ(steps->count, c.count) << c.from << ":" << c.to << ":" << c.step;
    EXPECT_EQ((*steps)[steps->count - 1], c.last) << c.from << ":" << c.to << ":" << c.step;
    EXPECT_EQ((*steps)[0], c.from);
  }
}

TEST(MakeSteps, RefusesStepsThatDoNotReachTheEnd) {
  struct Case {
    double from, to, step;
    const char *problem;
  };
  // A NaN step is reported as a step of zero. The last case asks for 180 / 1e-7, about 1.8 billion
  // values, well over the limit.
  const Case cases[] = {{0, 1, 0, "has a step of zero"},
                        {0, 1, -0.1, "leads away from its end (use a positive step to go up)"},
                        {1, 0, 0.1, "leads away from its end (use a negative step to go down)"},
                        {0, 1, std::nan(""), "has a step of zero"},
                        {-90, 90, 1e-7, "has more than 100000000 values"}};
  for (const Case &c : cases) {
    std::string problem;
    EXPECT_FALSE(make_steps(c.from, c.to, c.step, problem)) << c.problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

TEST(ChunkPoints, HoldsWholeParallelsOrCutsALongOne) {
  struct Case {
    std::uint64_t row_length, points;
  };
  // Integer division rounds down, so the second case expects the largest multiple of 361 that fits
  // in a chunk. Once a row is longer than a chunk, its length no longer matters.
  const Case cases[] = {
      {1, kChunkPoints},                           // a series
      {361, kChunkPoints / 361 * 361},             // whole parallels of a 1-degree grid
      {kChunkPoints - 1, kChunkPoints - 1},        // one parallel
      {kChunkPoints, kChunkPoints},                // exactly one
      {kChunkPoints + 1, kChunkPoints},            // pieces of a parallel
      {kMaxSteps, kChunkPoints},
  };
  for (const Case &c : cases) EXPECT_EQ(chunk_points(c.row_length), c.points) << c.row_length;
}

TEST(ParseAngleSteps, ReadsRangesOfAnglesAndSingleValues) {
  std::string problem;
  const std::optional<Steps> south_north =
      parse_angle_steps("10S:10°30'N:0.5", AngleAxis::latitude, problem);
  ASSERT_TRUE(south_north) << problem;
  EXPECT_EQ(south_north->from, -10);
  // From -10 to 10.5 by 0.5 is 41 steps, hence 42 values.
  EXPECT_EQ(south_north->count, 42u);
  const std::optional<Steps> one = parse_angle_steps("75 42 W", AngleAxis::longitude, problem);
  ASSERT_TRUE(one) << problem;
  EXPECT_EQ(one->count, 1u);
  // 42 minutes are 0.7 of a degree and W makes the angle negative. The comparison allows for
  // rounding in that sum.
  EXPECT_DOUBLE_EQ(one->from, -75.7);

  struct Case {
    const char *text;
    const char *problem;
  };
  // The axis is latitude, which is why 'E' is refused.
  const Case cases[] = {{"0:10", "is not a range FROM:TO:STEP"},
                        {"0:10:1:2", "is not a range FROM:TO:STEP"},
                        {"x:10:1", "has a start that is not a number or an angle"},
                        {"0:10E:1", "has an end that has 'E', a letter of longitude"},
                        {"0:10:N", "has a step that is not a number"},
                        {"0:10:-1", "leads away from its end"},
                        {"-45N", "has both a sign and a hemisphere letter"}};
  for (const Case &c : cases) {
    EXPECT_FALSE(parse_angle_steps(c.text, AngleAxis::latitude, problem)) << c.text;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
  }
}

}  // namespace
}  // namespace boussa_cli
