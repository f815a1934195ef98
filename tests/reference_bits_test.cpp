// Bit-exact agreement with evaluations made by a separate implementation of
// the same binary32 arithmetic (tests/fixtures/igrf14).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "boussa.h"
#include "test_support.h"

namespace {

float fromBits(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

TEST(ReferenceBits, Igrf14EvaluationsAgreeToTheBit) {
  const std::string fixture = BOUSSA_SOURCE_DIR "/tests/fixtures/igrf14";
  boussa::test::setDataDirectory(fixture);
  float epoch = 0.0f;
  ASSERT_EQ(BoussaInit(&epoch), LOAD_OK);
  EXPECT_EQ(epoch, 2025.0f);

  std::ifstream in(fixture + "/expected_bits.txt");
  std::string line;
  int rows = 0;
  int mismatches = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::uint32_t input[4];
    std::uint32_t expected[4];
    int status = 0;
    ASSERT_EQ(
        std::sscanf(line.c_str(), "%x %x %x %x %d %x %x %x %x", &input[0], &input[1], &input[2],
                    &input[3], &status, &expected[0], &expected[1], &expected[2], &expected[3]),
        9)
        << line;
    const boussa::test::Evaluation e = boussa::test::evaluate(
        fromBits(input[0]), fromBits(input[1]), fromBits(input[2]), fromBits(input[3]));
    const float outputs[] = {e.decDeg, e.dipDeg, e.totalIntensity, e.gridVarDeg};
    bool same = e.status == status;
    for (int i = 0; i < 4; ++i)
      same = same && std::bit_cast<std::uint32_t>(outputs[i]) == expected[i];
    if (!same && ++mismatches <= 5) {
      ADD_FAILURE() << "row " << rows << ": " << line << "\n got " << e.status << ' ' << e.decDeg
                    << ' ' << e.dipDeg << ' ' << e.totalIntensity << ' ' << e.gridVarDeg;
    }
    ++rows;
  }
  EXPECT_EQ(rows, 300);
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
