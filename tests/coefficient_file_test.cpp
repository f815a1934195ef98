// Reading the coefficient file: where it is found, how lines and numbers are
// read, which records are kept, and that a load is all or nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "boussa.h"
#include "interface/model_state.h"
#include "test_support.h"

namespace boussa {
namespace {

using test::evaluate;
using test::loadModelText;
using test::sameBits;
using test::TempDirectory;

const ModelState &state = modelState;

const char kTerminator[] = "9999999999999999999999999999999999999999999999\n";

// g(1,1) and h(1,1) carry a Schmidt factor of 1, so coef[1][1] and coef[1][0]
// hold exactly the numbers read.
std::string recordOneOne(const std::string &numbers) {
  return "2020.0 T\n1 1 " + numbers + "\n" + kTerminator;
}

TEST(CoefficientFile, FoundThroughBoussaDataOrTheCurrentDirectory) {
  const TempDirectory model;
  model.write("wmm.dat", "2021.5 DIR\n" + std::string(kTerminator));
  const TempDirectory current;
  current.write("wmm.dat", "2023.5 CWD\n" + std::string(kTerminator));
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(current.path());

  float epoch = 0.0f;
  test::setDataDirectory(model.path().string());
  EXPECT_EQ(BoussaInit(&epoch), LOAD_OK);
  EXPECT_EQ(epoch, 2021.5f);

  test::unsetDataDirectory();
  EXPECT_EQ(BoussaInit(&epoch), LOAD_OK);
  EXPECT_EQ(epoch, 2023.5f);

  // Set but without the file: no fallback to the current directory.
  const TempDirectory empty;
  test::setDataDirectory(empty.path().string());
  epoch = 7.0f;
  EXPECT_EQ(BoussaInit(&epoch), LOAD_NO_FILE);
  EXPECT_EQ(epoch, 7.0f);
  test::setDataDirectory((empty.path() / "missing").string());
  EXPECT_EQ(BoussaInit(&epoch), LOAD_NO_FILE);

  // A trailing separator gets a second one, which the file system accepts.
  test::setDataDirectory(model.path().string() + "/");
  EXPECT_EQ(BoussaInit(&epoch), LOAD_OK);
  EXPECT_EQ(epoch, 2021.5f);
  std::filesystem::current_path(previous);
}

TEST(CoefficientFile, DirectoryLongerThan119BytesIsRefusedNotTruncated) {
  // Pad the real directory with "/./" steps up to an exact length.
  const TempDirectory model;
  model.write("wmm.dat", "2022.0 LONG\n" + std::string(kTerminator));
  auto padded = [&](std::size_t length) {
    std::string value = model.path().string();
    while (value.size() + 2 <= length) value += "/.";
    if (value.size() < length) value += '/';
    return value;
  };
  ASSERT_LT(model.path().string().size(), 100u);
  float epoch = 0.0f;
  test::setDataDirectory(padded(119));
  ASSERT_EQ(padded(119).size(), 119u);
  EXPECT_EQ(BoussaInit(&epoch), LOAD_OK);
  test::setDataDirectory(padded(120));
  ASSERT_EQ(padded(120).size(), 120u);
  epoch = 1.0f;
  EXPECT_EQ(BoussaInit(&epoch), LOAD_NO_FILE);
  EXPECT_EQ(epoch, 1.0f);
}

TEST(CoefficientFile, CarriageReturnsBeforeLineFeedsAreDropped) {
  const std::string lf = test::syntheticModelText();
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_EQ(loadModelText(lf), LOAD_OK);
  const ModelState fromLf = state;
  ASSERT_EQ(loadModelText(crlf), LOAD_OK);
  EXPECT_EQ(std::memcmp(fromLf.coef, state.coef, sizeof state.coef), 0);
  EXPECT_EQ(std::memcmp(fromLf.svCoef, state.svCoef, sizeof state.svCoef), 0);

  // A lone carriage return is an ordinary character (white space to a number).
  ASSERT_EQ(loadModelText("2020.0 T\n1 1 5\r6 7 8\n9999\n"), LOAD_OK);
  EXPECT_EQ(state.coef[1][0], 6.0f);
}

TEST(CoefficientFile, LinesAreReadInPiecesOf79Characters) {
  // 79 characters before the line feed: the record is whole, and the piece that
  // follows holds only the line feed.
  const std::string record = "1 1 100 200 3 4";
  const std::string exactly79 = record + std::string(79 - record.size(), ' ');
  ASSERT_EQ(loadModelText("2020.0 T\n" + exactly79 + "\n" + kTerminator), LOAD_OK);
  EXPECT_EQ(state.coef[1][1], 100.0f);

  // The carriage return of a CRLF does not count toward the 79.
  ASSERT_EQ(loadModelText("2020.0 T\r\n" + exactly79 + "\r\n" + kTerminator), LOAD_OK);
  EXPECT_EQ(state.coef[1][1], 100.0f);

  // Past 79 characters the rest is a line of its own: here a record, and here
  // a number cut in two.
  const std::string padding(79, ' ');
  ASSERT_EQ(loadModelText("2020.0 T\n" + padding + "1 1 300 400 5 6\n" + kTerminator), LOAD_OK);
  EXPECT_EQ(state.coef[1][1], 300.0f);
  const std::string cut = std::string(73, ' ') + "1 1 12" + "34 5 6 7\n";
  ASSERT_EQ(loadModelText("2020.0 T\n" + cut + kTerminator), LOAD_OK);
  EXPECT_EQ(state.coef[1][1], 0.0f);  // "1 1 12" alone is short; "34 5 6 7" has m > n
  EXPECT_EQ(state.coef[5][34 % 13], 0.0f);

  // A header longer than 79 characters: its rest is read as a record line.
  ASSERT_EQ(loadModelText("2024.5 " + std::string(72, 'x') + "1 1 9 8 7 6\n" + kTerminator),
            LOAD_OK);
  EXPECT_EQ(state.coef[1][1], 9.0f);
}

TEST(CoefficientFile, TerminatorIsAnyLineBeginningWith9999) {
  const std::string after = "1 1 555 0 0 0\n";
  for (const char *terminator : {"9999\n", "99999999\n", "9999 end of file\n", "9999"}) {
    ASSERT_EQ(loadModelText("2020.0 T\n1 1 1 0 0 0\n" + std::string(terminator) + after), LOAD_OK)
        << terminator;
    EXPECT_EQ(state.coef[1][1], 1.0f) << "lines after the terminator are never read";
  }
  for (const char *notTerminator : {" 9999\n", "999\n", "+9999\n"}) {
    EXPECT_EQ(loadModelText("2020.0 T\n" + std::string(notTerminator)), LOAD_NO_FILE)
        << notTerminator;
  }
}

TEST(CoefficientFile, RecordsOutOfTheTablesOrShortAreSkipped) {
  struct Case {
    const char *record;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"1 1 10 20 30 40", true},
      {"1 1 10 20 30 40 trailing words are ignored", true},
      {"  1\t1\v10\f20 30 40", true},
      {"+1 +1 +10 20 30 40", true},
      {"2 3 10 20 30 40", false},   // m > n
      {"1 -1 10 20 30 40", false},  // negative order
      {"13 1 10 20 30 40", false},  // beyond degree 12
      {"-1 1 10 20 30 40", false},
      {"4294967297 1 10 20 30 40", false},  // n wraps to 1 in 32 bits
      {"1 4294967297 10 20 30 40", false},
      {"18446744073709551617 1 10 20 30 40", false},  // wraps to 1 in 64 bits
      {"99999999999999999999999999999999999999 1 10 20 30 40", false},
      {"1 1 10 20 30", false},  // five numbers
      {"1 1", false},
      {"1.5 1 10 20 30 40", false},  // the degree is "1", then ".5" is no integer
      {"", false},
      {"   ", false},
      {"# comment", false},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(loadModelText("2020.0 T\n" + std::string(c.record) + "\n" + kTerminator), LOAD_OK)
        << c.record;
    EXPECT_EQ(state.coef[1][1], c.kept ? 10.0f : 0.0f) << c.record;
    EXPECT_EQ(state.coef[1][0], c.kept ? 20.0f : 0.0f) << c.record;
    EXPECT_EQ(state.svCoef[1][1], c.kept ? 30.0f : 0.0f) << c.record;
    EXPECT_EQ(state.svCoef[1][0], c.kept ? 40.0f : 0.0f) << c.record;
  }
  // A short record after a full one stores nothing, not the earlier numbers.
  ASSERT_EQ(loadModelText("2020.0 T\n2 2 7 8 9 10\n1 1 1 2\n" + std::string(kTerminator)), LOAD_OK);
  EXPECT_EQ(state.coef[1][1], 0.0f);
  EXPECT_EQ(state.coef[1][0], 0.0f);
}

TEST(CoefficientFile, OrderZeroStoresOnlyGAndLaterRecordsOverwrite) {
  ASSERT_EQ(loadModelText("2020.0 T\n"
                          "1 1 1 2 3 4\n"
                          "1 0 -100 777 -2 888\n"
                          "1 1 5 6 7 8\n" +
                          std::string(kTerminator)),
            LOAD_OK);
  EXPECT_EQ(state.coef[0][1], -100.0f);
  EXPECT_EQ(state.svCoef[0][1], -2.0f);
  EXPECT_EQ(state.coef[1][1], 5.0f);
  EXPECT_EQ(state.coef[1][0], 6.0f);  // h(1,1), not the h of the order-0 line
  EXPECT_EQ(state.svCoef[1][0], 8.0f);
}

TEST(CoefficientFile, NumberSyntax) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char *text;
    bool kept;
    float value;
  };
  const std::vector<Case> cases = {
      {"1.5", true, 1.5f},
      {"-.25", true, -0.25f},
      {"7.", true, 7.0f},
      {"1e3", true, 1000.0f},
      {"-2.5E-2", true, -0.025f},
      {"+3e+1", true, 30.0f},
      {"0.1", true, 0.1f},
      {"16777217", true, 16777216.0f},  // ties to even
      {"1.00000017881393432617187500001", true, 1.0000002f},
      {"1e-45", true, std::numeric_limits<float>::denorm_min()},
      {"1e-50", true, 0.0f},
      {"1e39", true, inf},
      {"-1e39", true, -inf},
      {"1000000000000000000000000000000000000000000000000", true, inf},
      {"inf", false, 0},
      {"nan", false, 0},
      {"0x10", false, 0},  // "0", then "x10" is no number
      {".", false, 0},
      {"e5", false, 0},
      {"1e", false, 0},  // "1", then "e" is no number
  };
  for (const Case &c : cases) {
    ASSERT_EQ(loadModelText(recordOneOne(std::string(c.text) + " 2 3 4")), LOAD_OK) << c.text;
    if (c.kept) {
      EXPECT_TRUE(sameBits(state.coef[1][1], c.value)) << c.text << " read as " << state.coef[1][1];
    } else {
      EXPECT_EQ(state.coef[1][0], 0.0f) << c.text << " must not make a record";
    }
  }
}

TEST(CoefficientFile, HeaderEpoch) {
  float epoch = 0.0f;
  ASSERT_EQ(loadModelText("2015.0 WMM-2015\n" + std::string(kTerminator), &epoch), LOAD_OK);
  EXPECT_EQ(epoch, 2015.0f);
  ASSERT_EQ(loadModelText("2017.25\n" + std::string(kTerminator), &epoch), LOAD_OK);
  EXPECT_EQ(epoch, 2017.25f) << "a number without a name still sets the epoch";
  epoch = -1.0f;
  ASSERT_EQ(loadModelText("MODEL 2030\n" + std::string(kTerminator), &epoch), LOAD_OK);
  EXPECT_EQ(epoch, 2017.25f) << "no number: the previous epoch stays and is handed back";
}

TEST(CoefficientFile, ReloadStartsFromEmptyTables) {
  ASSERT_EQ(loadModelText(test::syntheticModelText()), LOAD_OK);
  ASSERT_EQ(loadModelText("2020.0 T\n1 0 -30000 0 10 0\n" + std::string(kTerminator)), LOAD_OK);
  for (int row = 0; row < kTableSize; ++row) {
    for (int column = 0; column < kTableSize; ++column) {
      if (row == 0 && column == 1) continue;
      EXPECT_EQ(state.coef[row][column], 0.0f) << row << "," << column;
      EXPECT_EQ(state.svCoef[row][column], 0.0f) << row << "," << column;
    }
  }
  EXPECT_EQ(state.coef[0][1], -30000.0f);
}

TEST(CoefficientFile, IncompleteFileChangesNothing) {
  const std::string model = test::syntheticModelText(2020.0f);
  ASSERT_EQ(loadModelText(model), LOAD_OK);
  const test::Evaluation first = evaluate(0.5f, 60.0f, 25.0f, 2022.5f);
  const ModelState before = state;

  const std::string cutBeforeTerminator = model.substr(0, model.find("99999"));
  const std::string otherEpoch = "2030.0 OTHER\n1 0 1 0 0 0\n";
  const TempDirectory directory;
  directory.write("wmm.dat", "");
  for (const std::string &text :
       {cutBeforeTerminator, otherEpoch, std::string(""), std::string("2030.0 HEADER ONLY")}) {
    float epoch = 123.0f;
    EXPECT_EQ(loadModelText(text, &epoch), LOAD_NO_FILE);
    EXPECT_EQ(epoch, 123.0f);
    EXPECT_EQ(std::memcmp(&before, &state, sizeof state), 0) << "state changed by: " << text;
  }
  // A directory where the file should be.
  const TempDirectory parent;
  std::filesystem::create_directory(parent.path() / "wmm.dat");
  test::setDataDirectory(parent.path().string());
  float epoch = 123.0f;
  EXPECT_EQ(BoussaInit(&epoch), LOAD_NO_FILE);
  EXPECT_EQ(epoch, 123.0f);
  EXPECT_EQ(std::memcmp(&before, &state, sizeof state), 0);

  // The caches survived too: the same point again is a pure cache hit.
  const test::Evaluation again = evaluate(0.5f, 60.0f, 25.0f, 2022.5f);
  EXPECT_TRUE(sameBits(first, again));
}

}  // namespace
}  // namespace boussa
