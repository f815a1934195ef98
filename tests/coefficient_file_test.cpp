// Reading the coefficient file: where it is found, how lines and numbers are
// read, which records are kept, and that a load is all or nothing.
#include "load/coefficient_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

TEST(CoefficientFile, EmptyBoussaDataNamesTheRootNotTheCurrentDirectory) {
  // Set but empty is not unset: the path is "" + "/" + "wmm.dat".
#ifdef _WIN32
  GTEST_SKIP() << "the C runtime's environment cannot hold an empty value";
#else
  if (std::filesystem::exists("/wmm.dat")) GTEST_SKIP() << "/wmm.dat exists here";
  const TempDirectory current;
  current.write("wmm.dat", "2023.5 CWD\n" + std::string(kTerminator));
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(current.path());
  test::setDataDirectory("");
  ASSERT_NE(std::getenv("BOUSSA_DATA"), nullptr);
  float epoch = 7.0f;
  EXPECT_EQ(BoussaInit(&epoch), LOAD_NO_FILE);
  EXPECT_EQ(epoch, 7.0f);
  std::filesystem::current_path(previous);
#endif
}

TEST(CoefficientFile, DirectoryLongerThan119BytesIsRefusedNotTruncated) {
  // A 120-byte value whose every truncation names a file: its 119-byte prefix
  // is a directory of its own with a wmm.dat, and the full path cut to fit the
  // 128-byte buffer ends in "/wmm.da". None of them may be opened.
  const TempDirectory model;
  const std::string base = model.path().string() + "/";
  ASSERT_LT(base.size(), 100u);
  const std::filesystem::path dir119 = base + std::string(119 - base.size(), 'd');
  const std::filesystem::path dir120 = dir119.string() + "d";
  const auto writeModel = [](const std::filesystem::path &path, const char *epoch) {
    std::ofstream(path) << epoch << " DECOY\n" << kTerminator;
  };
  std::filesystem::create_directory(dir119);
  std::filesystem::create_directory(dir120);
  writeModel(dir119 / "wmm.dat", "2119.0");
  writeModel(dir120 / "wmm.dat", "2120.0");
  writeModel(dir120 / "wmm.da", "2127.0");

  float epoch = 0.0f;
  test::setDataDirectory(dir119.string());
  ASSERT_EQ(dir119.string().size(), 119u);
  EXPECT_EQ(BoussaInit(&epoch), LOAD_OK);
  EXPECT_EQ(epoch, 2119.0f);
  test::setDataDirectory(dir120.string());
  ASSERT_EQ(dir120.string().size(), 120u);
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

// One entry a record should have stored, in the tables as read (unscaled).
struct Stored {
  bool rate;  // svCoef rather than coef
  int row, column;
  float value;
};

// The staging record between guard bands: a store with an index beyond the
// tables, or a negative one, lands in a band or in the epoch.
struct GuardedContents {
  float before[2 * kTableSize];
  CoefficientFile contents;
  float after[2 * kTableSize];
};

// Reads "2020.0 T", the record and a terminator with the reader itself, then
// checks every entry of both tables, the epoch and both guard bands.
void expectStoredExactly(const std::string &record, const std::vector<Stored> &entries) {
  const std::string text = "2020.0 T\n" + record + "\n" + kTerminator;
  ByteSource source(text);
  static GuardedContents read;  // static: large, and zero-filled at the start
  ASSERT_TRUE(readCoefficientFile(source, read.contents)) << record;

  DegreeOrderTable coef{};
  DegreeOrderTable svCoef{};
  for (const Stored &e : entries) (e.rate ? svCoef : coef)[e.row][e.column] = e.value;
  for (int row = 0; row < kTableSize; ++row) {
    for (int column = 0; column < kTableSize; ++column) {
      EXPECT_EQ(read.contents.coef[row][column], coef[row][column])
          << record << ": coef[" << row << "][" << column << "]";
      EXPECT_EQ(read.contents.svCoef[row][column], svCoef[row][column])
          << record << ": svCoef[" << row << "][" << column << "]";
    }
  }
  EXPECT_EQ(read.contents.epoch, 2020.0f) << record;
  for (const float guard : read.before) EXPECT_EQ(guard, 0.0f) << record;
  for (const float guard : read.after) EXPECT_EQ(guard, 0.0f) << record;
}

TEST(CoefficientFile, RecordsStoreTheirPairAndNothingElse) {
  struct Case {
    const char *record;
    std::vector<Stored> entries;
  };
  // g at [m][n], h at [n][m - 1], the rates at the same places in svCoef.
  const std::vector<Stored> oneOne = {
      {false, 1, 1, 10.0f}, {false, 1, 0, 20.0f}, {true, 1, 1, 30.0f}, {true, 1, 0, 40.0f}};
  const std::vector<Case> cases = {
      {"1 1 10 20 30 40", oneOne},
      {"1 1 10 20 30 40 trailing words are ignored", oneOne},
      {"  1\t1\v10\f20 30 40", oneOne},
      {"+1 +1 +10 20 30 40", oneOne},
      // Order 0 has no h: its h and h rate are not stored anywhere.
      {"1 0 10 20 30 40", {{false, 0, 1, 10.0f}, {true, 0, 1, 30.0f}}},
      {"12 0 10 20 30 40", {{false, 0, 12, 10.0f}, {true, 0, 12, 30.0f}}},
      {"3 3 10 20 30 40",
       {{false, 3, 3, 10.0f}, {false, 3, 2, 20.0f}, {true, 3, 3, 30.0f}, {true, 3, 2, 40.0f}}},
      {"12 12 10 20 30 40",
       {{false, 12, 12, 10.0f},
        {false, 12, 11, 20.0f},
        {true, 12, 12, 30.0f},
        {true, 12, 11, 40.0f}}},
      // Degree 0 stores its g like any other (preparation zeroes it later).
      {"0 0 10 20 30 40", {{false, 0, 0, 10.0f}, {true, 0, 0, 30.0f}}},
      // Skipped: nothing stored, in the tables or beside them.
      {"2 3 10 20 30 40", {}},  // m > n: g would land at [3][2], h on g(2,2)
      {"0 1 10 20 30 40", {}},
      {"1 -1 10 20 30 40", {}},  // negative order
      {"-1 0 10 20 30 40", {}},  // negative degree
      {"-1 -1 10 20 30 40", {}},
      {"13 1 10 20 30 40", {}},  // beyond degree 12
      {"13 0 10 20 30 40", {}},
      {"13 13 10 20 30 40", {}},
      {"12 13 10 20 30 40", {}},
      {"4294967297 1 10 20 30 40", {}},  // n wraps to 1 in 32 bits
      {"1 4294967297 10 20 30 40", {}},
      {"18446744073709551617 1 10 20 30 40", {}},  // wraps to 1 in 64 bits
      {"99999999999999999999999999999999999999 1 10 20 30 40", {}},
      {"1 1 10 20 30", {}},  // five numbers
      {"1 1", {}},
      {"1.5 1 10 20 30 40", {}},  // the degree is "1", then ".5" is no integer
      {"", {}},
      {"   ", {}},
      {"# comment", {}},
  };
  for (const Case &c : cases) expectStoredExactly(c.record, c.entries);
}

TEST(CoefficientFile, ShortRecordAfterAFullOneStoresNothing) {
  // Not the numbers of the record before it.
  ASSERT_EQ(loadModelText("2020.0 T\n2 2 7 8 9 10\n1 1 1 2\n" + std::string(kTerminator)), LOAD_OK);
  EXPECT_EQ(state.coef[1][1], 0.0f);
  EXPECT_EQ(state.coef[1][0], 0.0f);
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
