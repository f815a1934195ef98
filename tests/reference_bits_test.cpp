// Bit-exact agreement with evaluations made by a separate implementation of
// the same binary32 arithmetic (tests/fixtures/igrf14/make_expected_bits.py).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "boussa.h"
#include "test_support.h"

namespace {

const std::string kFixture = BOUSSA_SOURCE_DIR "/tests/fixtures/igrf14";

struct Row {
  float input[4];  // altitude, latitude, longitude, time
  boussa::test::Evaluation expected;
};

float fromBits(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

// The text set: one row a line, every float as its bit pattern in hex.
std::vector<Row> readTextRows(const std::string &path) {
  std::vector<Row> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::uint32_t b[8];
    Row row{};
    if (std::sscanf(line.c_str(), "%x %x %x %x %d %x %x %x %x", &b[0], &b[1], &b[2], &b[3],
                    &row.expected.status, &b[4], &b[5], &b[6], &b[7]) != 9) {
      ADD_FAILURE() << "unreadable row: " << line;
      return {};
    }
    for (int i = 0; i < 4; ++i) row.input[i] = fromBits(b[i]);
    row.expected.decDeg = fromBits(b[4]);
    row.expected.dipDeg = fromBits(b[5]);
    row.expected.totalIntensity = fromBits(b[6]);
    row.expected.gridVarDeg = fromBits(b[7]);
    rows.push_back(row);
  }
  return rows;
}

// The binary set: 33 bytes a row, eight little-endian floats (the four inputs,
// then declination, inclination, total intensity, grid variation) and the
// status byte.
std::vector<Row> readBinaryRows(const std::string &path) {
  constexpr std::size_t kRowBytes = 8 * 4 + 1;
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.empty() || bytes.size() % kRowBytes != 0) {
    ADD_FAILURE() << path << ": " << bytes.size() << " bytes, not whole rows";
    return {};
  }
  std::vector<Row> rows;
  for (std::size_t at = 0; at < bytes.size(); at += kRowBytes) {
    float f[8];
    for (int i = 0; i < 8; ++i) {
      std::uint32_t b = 0;
      for (int k = 3; k >= 0; --k) b = b << 8 | bytes[at + 4 * i + static_cast<std::size_t>(k)];
      f[i] = fromBits(b);
    }
    rows.push_back(Row{{f[0], f[1], f[2], f[3]}, {bytes[at + 32], f[4], f[5], f[6], f[7]}});
  }
  return rows;
}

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
