// Bit-exact agreement with evaluations made by a separate implementation of
// the same binary32 arithmetic (tests/fixtures/igrf14/make_expected_bits.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "boussa.h"
#include "test_support.h"

namespace {

const std::string kFixture = BOUSSA_SOURCE_DIR "/tests/fixtures/igrf14";

using Row = boussa::test::ReferenceRow;
using boussa::test::readBinaryRows;
using boussa::test::readTextRows;

// Loads the fixture afresh and evaluates the rows in order (the caches carry
// from one row to the next), each against its expectation.
void expectRowsAgree(const std::vector<Row> &rows, const std::string &name) {
  ASSERT_FALSE(rows.empty()) << name;
  boussa::test::setDataDirectory(kFixture);
  float epoch = 0.0f;
  ASSERT_EQ(BoussaInit(&epoch), LOAD_OK);
  EXPECT_EQ(epoch, 2025.0f);
  int mismatches = 0;
  int withinAtan2Bound = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row &row = rows[i];
    const boussa::test::Evaluation e =
        boussa::test::evaluate(row.input[0], row.input[1], row.input[2], row.input[3]);
    // The reference was computed with glibc's libm; see kAtan2Ulps for the
    // one function whose last place may differ elsewhere.
    const bool same = boussa::test::matchesReference(e, row.expected);
    if (same && !boussa::test::sameBits(e, row.expected)) ++withinAtan2Bound;
    if (!same && ++mismatches <= 5) {
      ADD_FAILURE() << name << " row " << i << ": inputs " << row.input[0] << ' ' << row.input[1]
                    << ' ' << row.input[2] << ' ' << row.input[3] << "\n expected "
                    << row.expected.status << ' ' << row.expected.decDeg << ' '
                    << row.expected.dipDeg << ' ' << row.expected.totalIntensity << ' '
                    << row.expected.gridVarDeg << "\n got " << e.status << ' ' << e.decDeg << ' '
                    << e.dipDeg << ' ' << e.totalIntensity << ' ' << e.gridVarDeg;
    }
  }
  EXPECT_EQ(mismatches, 0) << name << ": of " << rows.size() << " rows";
  if (withinAtan2Bound > 0) {
    std::printf("%s: %d rows agree only within %d unit(s) in the last place (atan2)\n",
                name.c_str(), withinAtan2Bound, boussa::test::kAtan2Ulps);
  }
}

// Chosen points: random places and times, the poles, 55 degrees, longitudes
// beyond 360, runs that hit and miss each cache.
TEST(ReferenceBits, ChosenIgrf14EvaluationsAgreeToTheBit) {
  expectRowsAgree(readTextRows(kFixture + "/expected_bits.txt"), "expected_bits.txt");
}

// Many more of the same kinds, enough to catch a slip that touches one
// evaluation in a thousand.
TEST(ReferenceBits, RandomIgrf14EvaluationsAgreeToTheBit) {
  expectRowsAgree(readBinaryRows(kFixture + "/expected_bits.bin"), "expected_bits.bin");
}

}  // namespace
