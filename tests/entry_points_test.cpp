// The public entry points through the shared library: exported symbols,
// repeated and hostile evaluations, reloads.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "boussa.h"
#include "test_support.h"

namespace {

using boussa::test::evaluate;
using boussa::test::Evaluation;
using boussa::test::loadModelText;
using boussa::test::sameBits;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The members stand in the order of evaluate's arguments, so a row such as {12.0f, 45.0f, -60.0f,
// 2023.0f} reads as height, latitude, longitude, time.
struct Point {
  float altKm, latDeg, lonDeg, timeYears;
};

Evaluation evaluateAt(const Point &p) {
  return evaluate(p.altKm, p.latDeg, p.lonDeg, p.timeYears);
}

// Outputs only: the status depends on the evaluation before.
bool sameOutputs(Evaluation a, Evaluation b) {
  // Both parameters are copies, so clearing the status leaves the caller's results intact.
  a.status = b.status = 0;
  return sameBits(a, b);
}

#ifndef _WIN32
TEST(EntryPoints, SharedLibraryExportsExactlyTheTwoEntryPoints) {
  // Only dynamic symbols the library itself defines are listed; symbols it imports are left out.
  const std::string command = "nm -D --defined-only " BOUSSA_LIBRARY_PATH;
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char type = 0;
    char name[400];
    // The skipped address does not count as a conversion, so 2 means that both type and name were
    // read. The width 399 leaves room for the terminating null in name.
    if (std::sscanf(line, "%*s %c %399s", &type, name) == 2) symbols.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0);
  // Comparing whole sets makes an extra export fail as surely as a missing one.
  EXPECT_EQ(symbols, (std::set<std::string>{"Boussa", "BoussaInit"}));
}
#endif

TEST(EntryPoints, RepeatedCallsGiveTheSameBits) {
  ASSERT_EQ(loadModelText(boussa::test::syntheticModelText(2020.0f)), LOAD_OK);
  const Evaluation first = evaluate(0.0f, 45.0f, 10.0f, 2030.0f);
  EXPECT_EQ(first.status, EVAL_OUT_OF_SPAN);
  const Evaluation second = evaluate(0.0f, 45.0f, 10.0f, 2030.0f);
  // The date is still ten years past the epoch, yet the repeat reports EVAL_OK. A caller has to
  // act on the status of the first call at a given time.
  EXPECT_EQ(second.status, EVAL_OK);
  EXPECT_TRUE(sameOutputs(first, second));
  // +0 and -0 are the same input.
  const Evaluation zero = evaluate(0.0f, 0.0f, 0.0f, 2021.0f);
  // The status is compared here too, which works because 2021 lies within the model's span and
  // neither call has a warning to give.
  EXPECT_TRUE(sameBits(zero, evaluate(-0.0f, -0.0f, -0.0f, 2021.0f)));
}

TEST(EntryPoints, ResultsDoNotDependOnWhatWasCachedBefore) {
  ASSERT_EQ(loadModelText(boussa::test::syntheticModelText(2020.0f)), LOAD_OK);
  // Each of the first four steps changes one input: time, longitude, height, then latitude. The
  // last step changes all four.
  const std::vector<Point> points = {
      {0.0f, 45.0f, 10.0f, 2021.0f},    {0.0f, 45.0f, 10.0f, 2023.0f},
      {0.0f, 45.0f, -60.0f, 2023.0f},   {12.0f, 45.0f, -60.0f, 2023.0f},
      {12.0f, -70.0f, -60.0f, 2023.0f}, {0.0f, 90.0f, 0.0f, 2021.0f}};
  std::vector<Evaluation> inOrder;
  for (const Point &p : points) inOrder.push_back(evaluateAt(p));
  // The test precedes the decrement, so i runs from 5 down to 0 without wrapping. The walk begins
  // by repeating the last point, then reaches each other point from its opposite neighbour.
  for (std::size_t i = points.size(); i-- > 0;) {
    EXPECT_TRUE(sameOutputs(inOrder[i], evaluateAt(points[i]))) << i;
  }
}

TEST(EntryPoints, FirstEvaluationAfterALoadRecomputesEvenForInputsOfMinus1000) {
  // The cache keys read -1000 after a load; an evaluation at exactly -1000
  // must still see the new model, not the tables left from the old one.
  const std::string modelA = boussa::test::syntheticModelText(2020.0f);
  const std::string modelB = "2020.0 DIPOLE\n1 0 -30000 0 10 0\n9999\n";
  ASSERT_EQ(loadModelText(modelB), LOAD_OK);
  evaluate(0.0f, 10.0f, 10.0f, 2021.0f);
  // All four inputs differ from the call above, so this reference result owes nothing to a cache
  // hit.
  const Evaluation expected = evaluate(-1000.0f, -1000.0f, -1000.0f, -1000.0f);

  ASSERT_EQ(loadModelText(modelA), LOAD_OK);
  // Leaves model A's tables behind with the last inputs at exactly -1000, the state in which a
  // false hit after the next load would show.
  evaluate(-1000.0f, -1000.0f, -1000.0f, -1000.0f);
  ASSERT_EQ(loadModelText(modelB), LOAD_OK);
  const Evaluation afterLoad = evaluate(-1000.0f, -1000.0f, -1000.0f, -1000.0f);
  EXPECT_TRUE(sameOutputs(expected, afterLoad));
  // A time taken as unchanged would give EVAL_OK, as a repeated call does, so this status shows
  // the time was treated as new.
  EXPECT_EQ(afterLoad.status, EVAL_OUT_OF_SPAN);
}

TEST(EntryPoints, HostileInputsNeverPoisonTheNextEvaluation) {
  ASSERT_EQ(loadModelText(boussa::test::syntheticModelText(2020.0f)), LOAD_OK);
  const Evaluation ordinary = evaluate(0.3f, 62.0f, -40.0f, 2022.0f);
  const std::vector<Point> hostile = {
      {kNaN, 62.0f, -40.0f, 2022.0f}, {0.3f, kNaN, -40.0f, 2022.0f},
      {0.3f, 62.0f, kNaN, 2022.0f},   {0.3f, 62.0f, -40.0f, kNaN},
      {kInf, 62.0f, -40.0f, 2022.0f}, {-kInf, 62.0f, -40.0f, 2022.0f},
      {0.3f, kInf, -40.0f, 2022.0f},  {0.3f, 62.0f, -kInf, 2022.0f},
      {0.3f, 62.0f, -40.0f, kInf},    {0.3f, 62.0f, -40.0f, -kInf},
      {kNaN, kNaN, kNaN, kNaN},       {-6378.137f, 0.0f, 0.0f, 2022.0f},
      {1e30f, 1e30f, 1e30f, 1e30f},   {0.3f, 62.0f, -40.0f, -1e38f}};
  // Repeating a point matters because an infinity equals itself on the second call while a NaN
  // does not, so the two can take different ways through a cache check.
  for (const Point &p : hostile) {
    const Evaluation e = evaluateAt(p);
    EXPECT_TRUE(e.status == EVAL_OK || e.status == EVAL_OUT_OF_SPAN);
    // The same hostile input twice, then the ordinary point: exact again.
    evaluateAt(p);
    // Most hostile points share three inputs with this one, so a cache wrongly kept from them
    // would change these outputs.
    EXPECT_TRUE(sameOutputs(ordinary, evaluate(0.3f, 62.0f, -40.0f, 2022.0f)))
        << p.altKm << " " << p.latDeg << " " << p.lonDeg << " " << p.timeYears;
  }
  EXPECT_TRUE(std::isnan(evaluate(0.3f, kNaN, -40.0f, 2022.0f).totalIntensity));
  // With no usable latitude the grid variation is the sentinel, an ordinary number, while the
  // total intensity is NaN.
  EXPECT_EQ(evaluate(0.3f, kNaN, -40.0f, 2022.0f).gridVarDeg, NO_GRID_VARIATION);
  EXPECT_TRUE(std::isnan(evaluate(0.3f, 62.0f, -40.0f, kNaN).decDeg));
}

TEST(EntryPoints, EveryNaNOutputIsTheOneQuietNaN) {
  // Whatever sign and payload an operation gave it (they follow the operand
  // order the compiler chose, which differs between the instruction-set
  // paths), a NaN output is 0x7fc00000.
  ASSERT_EQ(loadModelText(boussa::test::syntheticModelText(2020.0f)), LOAD_OK);
  const std::vector<Point> undefined = {
      {kNaN, 62.0f, -40.0f, 2022.0f}, {0.3f, kNaN, -40.0f, 2022.0f}, {0.3f, 62.0f, kNaN, 2022.0f},
      {0.3f, 62.0f, -40.0f, kNaN},    {kInf, 62.0f, -40.0f, 2022.0f}, {0.3f, kInf, -40.0f, 2022.0f},
      {0.3f, 62.0f, -kInf, 2022.0f},  {0.3f, 62.0f, -40.0f, kInf},    {0.3f, 62.0f, -40.0f, -kInf},
      {kNaN, kNaN, kNaN, kNaN}};
  int nans = 0;
  for (const Point &p : undefined) {
    const Evaluation e = evaluateAt(p);
    for (const float output : {e.decDeg, e.dipDeg, e.totalIntensity, e.gridVarDeg}) {
      if (!std::isnan(output)) continue;
      ++nans;
      // NaN never compares equal to itself, so the check is made on the integer bits.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(output), 0x7fc00000u)
          << p.altKm << " " << p.latDeg << " " << p.lonDeg << " " << p.timeYears;
    }
  }
  // Keeps the skip above from emptying the test: ten points must yield at least 30 NaNs. The floor
  // is three per point because grid variation may be the sentinel.
  EXPECT_GE(nans, 3 * static_cast<int>(undefined.size()));
}

TEST(EntryPoints, ReloadingTheSameFileGivesTheSameBits) {
  const std::string model = boussa::test::syntheticModelText(2020.0f);
  float epoch = 0.0f;
  ASSERT_EQ(loadModelText(model, &epoch), LOAD_OK);
  EXPECT_EQ(epoch, 2020.0f);
  const Evaluation first = evaluate(0.0f, 30.0f, 60.0f, 2021.5f);
  // Moves all four inputs away, so the tables no longer belong to the first point when the file is
  // reloaded.
  evaluate(100.0f, -80.0f, 1.0f, 2024.0f);
  ASSERT_EQ(loadModelText(model, &epoch), LOAD_OK);
  // Status can be compared as well, since both evaluations are the first after a load.
  EXPECT_TRUE(sameBits(first, evaluate(0.0f, 30.0f, 60.0f, 2021.5f)));
}

}  // namespace
