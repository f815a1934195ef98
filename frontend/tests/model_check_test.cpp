/*
 * Checks that the coefficient-text checker reports exactly the lines the library would skip, split
 * or ignore, and stays silent on text the library takes as intended. The helpers turn a model into
 * a vector of lines, let a case edit it, and join it again; the faults found are then compared as
 * plain pairs of line and message. Where no fault is expected, the edited text is also loaded into
 * the library and its field compared bit for bit with that of the bundled model, so the checker's
 * silence is tested against real behaviour. The library holds one loaded model at a time as shared
 * state, so a load has to come before any sampling. Further tests cover the splitting into pieces,
 * the shipped and converted models, and the wording of the summary message.
 */
#include "model/model_check.h"

#include <boussa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/shc_converter.h"
#include "test_support.h"

namespace boussa_cli {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = BOUSSA_SOURCE_DIR;

using Faults = std::vector<std::pair<int, std::string>>;

Faults faults_of(std::string_view text) {
  Faults faults;
  for (const ModelFault &fault : check_coefficient_text(text))
    faults.emplace_back(fault.line, fault.what);
  return faults;
}

// The lines of a text without their line feeds, and back.
std::vector<std::string> lines_of(const std::string &text) {
  // Splits at line feeds only, so a carriage return stays at the end of its line. A final line
  // feed adds no empty line: "a\nb\n" and "a\nb" both give two lines.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each line gets the line end, the last one too, so a text that lacked a final line feed gains one
// on the way through lines_of and back.
std::string joined(const std::vector<std::string> &lines, const std::string &line_end = "\n") {
  std::string text;
  for (const std::string &line : lines) text += line + line_end;
  return text;
}

// Line k (from 1) of the text, for editing.
std::string &line(std::vector<std::string> &lines, std::size_t k) {
  // The reference points into the vector, so an insert or erase may invalidate it; the edits call
  // this afresh each time. A k of 0 or past the end throws from at().
  return lines.at(k - 1);
}

// The field of the model the library holds at a few places and times.
std::vector<boussa::test::Evaluation> field_samples() {
  // Evaluates whatever model was loaded last, so call it only after a load that succeeded.
  return {boussa::test::evaluate(0.0f, 45.3f, -75.7f, 2026.5f),
          boussa::test::evaluate(300.0f, -70.0f, 100.0f, 2029.0f),
          boussa::test::evaluate(0.0f, 89.9f, 10.0f, 2025.5f)};
}

// With both end iterators given, lists of different length compare unequal instead of being read
// past their end.
bool same_fields(const std::vector<boussa::test::Evaluation> &a,
                 const std::vector<boussa::test::Evaluation> &b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto &x, const auto &y) { return boussa::test::sameBits(x, y); });
}

// Changes the first occurrence only, so `from` must be distinctive enough to hit the intended
// number. On a miss the assertion records a failure and leaves this helper alone, not the calling
// test, with the text untouched.
void replace(std::string &text, const std::string &from, const std::string &to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

TEST(LibraryPiece, TakesWhatTheLibraryReadsAsOneLine) {
  const std::string long_line(79, 'a');
  struct Case {
    std::string text;
    // `characters` is the piece without its line end; `seen` is the part of it before a NUL byte,
    // where the library stops reading.
    std::string characters, seen;
    // Characters consumed from the text, line end included, and so the offset at which the next
    // piece starts.
    std::size_t length;
    bool ends_line;
  };
  // "1 0 x\r\n" has length 7: five characters, the carriage return and the line feed. Of the two
  // carriage returns before the line feed in the fourth case, one is dropped and one kept. With 79
  // characters the piece is full before the line feed, so it does not end the line; 78 characters
  // with CRLF still fit, at length 80.
  const Case cases[] = {
      {"1 0 x\n2 0", "1 0 x", "1 0 x", 6, true},
      {"1 0 x", "1 0 x", "1 0 x", 5, false},
      {"1 0 x\r\n2 0", "1 0 x", "1 0 x", 7, true},          // CR before LF dropped
      {"1 0\rx\r\r\n", "1 0\rx\r", "1 0\rx\r", 8, true},    // other CRs kept
      {long_line + "\n", long_line, long_line, 79, false},  // its line feed is the next piece
      {long_line.substr(1) + "\r\n", long_line.substr(1), long_line.substr(1), 80, true},
      {long_line + "bc\n", long_line, long_line, 79, false},
      {std::string("1 0\0 x\n", 7), std::string("1 0\0 x", 6), "1 0", 7, true},
      {"\n", "", "", 1, true},
  };
  for (const Case &c : cases) {
    const LibraryPiece piece = library_piece(c.text);
    EXPECT_EQ(piece.characters, c.characters) << c.text;
    EXPECT_EQ(piece.text, c.seen) << c.text;
    EXPECT_EQ(piece.length, c.length) << c.text;
    EXPECT_EQ(piece.ends_line, c.ends_line) << c.text;
  }
}

TEST(CheckCoefficientText, TheBundledAndFixtureModelsHaveNoFault) {
  for (const fs::path &file :
       {kSourceDir / "data" / "wmm.dat", kSourceDir / "tests" / "fixtures" / "dipole" / "wmm.dat",
        kSourceDir / "tests" / "fixtures" / "igrf14" / "wmm.dat"}) {
    const std::string text = boussa::test::readFile(file);
    // Without this, an empty text could stand in for the model under test.
    ASSERT_FALSE(text.empty()) << file;
    EXPECT_EQ(faults_of(text), Faults{}) << file;
  }
}

// Every interval of IGRF-14 as the tool converts it, for `convert-shc` and
// for an SHC model used directly.
TEST(CheckCoefficientText, TheConvertedIgrf14IntervalsHaveNoFault) {
  const auto igrf14 = boussa::test::referenceDataFile("IGRF14.shc");
  if (!igrf14) GTEST_SKIP() << "no IGRF14.shc";
  std::ifstream in(*igrf14);
  const ShcModel model = read_shc_model(in, igrf14->string());
  ASSERT_GT(model.epochs.size(), 20u);
  // Interval k runs from epoch k to epoch k + 1, so the last epoch starts none: 21 epochs give k
  // from 0 to 19. Adding to k, not subtracting from the unsigned size, avoids wrapping on an empty
  // list.
  for (std::size_t k = 0; k + 1 < model.epochs.size(); ++k) {
    std::ostringstream text;
    write_coefficient_file(text, interval_model(model, k), "IGRF14");
    EXPECT_EQ(faults_of(text.str()), Faults{}) << model.epochs[k];
  }
}

// The bundled model, edited: line 1 is the header, line 3 the record
// "  1   1    -1410.3     4545.5       10.0      -21.5", line 5 that of
// degree 2, order 1, lines 92 and 93 the two closing lines of nines. Where
// the check finds no fault, the library reads the bundled model's field.
TEST(CheckCoefficientText, NamesTheLineAndFaultOfWhatTheLibrarySkipsOrIgnores) {
  const std::vector<std::string> bundled =
      lines_of(boussa::test::readFile(kSourceDir / "data" / "wmm.dat"));
  ASSERT_EQ(bundled.size(), 93u);
  ASSERT_EQ(bundled[2], "  1   1    -1410.3     4545.5       10.0      -21.5");
  ASSERT_EQ(bundled[91].substr(0, 4), "9999");
  ASSERT_EQ(boussa::test::loadModelText(joined(bundled)), LOAD_OK);
  // Sampled before the first edit, as the loads in the loop below replace the model.
  const std::vector<boussa::test::Evaluation> bundled_field = field_samples();
  const std::string missing_2_1 =
      "no record for degree 2, order 1 (1 of the 90 records of degrees 1 to 12 is missing)";
  const std::string missing_1_1 =
      "no record for degree 1, order 1 (1 of the 90 records of degrees 1 to 12 is missing)";
  using Edit = std::function<void(std::vector<std::string> &)>;
  struct Case {
    const char *what;
    Edit edit;
    Faults faults;
  };
  const Case cases[] = {
      // Numbers the library does not read as numbers: the record is skipped.
      {"a decimal comma",
       [](auto &l) { replace(line(l, 3), "-1410.3", "-1410,3"); },
       {{3, "'-1410,3' is not a number"}}},
      {"a decimal comma in the last number, whose rest the library would ignore",
       [](auto &l) { replace(line(l, 3), "-21.5", "-21,5"); },
       {{3, "'-21,5' is not a number"}}},
      {"nan",
       [](auto &l) { replace(line(l, 3), "-1410.3", "nan"); },
       {{3, "'nan' is not a number"}}},
      {"inf",
       [](auto &l) { replace(line(l, 3), "4545.5", "inf"); },
       {{3, "'inf' is not a number"}}},
      {"hexadecimal",
       [](auto &l) { replace(line(l, 3), "10.0", "0x1p4"); },
       {{3, "'0x1p4' is not a number"}}},
      {"an exponent without digits",
       [](auto &l) { replace(line(l, 3), "10.0", "10.0e"); },
       {{3, "'10.0e' is not a number"}}},
      {"beyond binary32, which the library reads as infinity",
       [](auto &l) { replace(line(l, 3), "10.0", "1e39"); },
       {{3, "'1e39' is out of range (beyond single precision)"}}},
      {"a trailing x",
       [](auto &l) { line(l, 3) += " x"; },
       {{3, "'x' after the 6 numbers of the record"}}},
      {"a number short",
       [](auto &l) { replace(line(l, 3), "      -21.5", ""); },
       {{3, "only 5 of the 6 numbers of a record (n, m, g, h and the yearly rates of g and h)"}}},
      {"a comment line",
       [](auto &l) { l.insert(l.begin() + 1, "# IGRF-14"); },
       {{2, "degree '#' is not a whole number"}}},
      {"a degree with a point",
       [](auto &l) { replace(line(l, 5), "  2   1", "  2.0 1"); },
       {{5, "degree '2.0' is not a whole number"}, {0, missing_2_1}}},
      // Records the library does not take, or takes twice.
      {"a deleted line", [](auto &l) { l.erase(l.begin() + 4); }, {{0, missing_2_1}}},
      {"the last record deleted",
       [](auto &l) { l.erase(l.begin() + 90); },
       {{0,
         "no record for degree 12, order 12 (1 of the 90 records of degrees 1 to 12 is "
         "missing)"}}},
      {"every record deleted",
       [](auto &l) { l.erase(l.begin() + 1, l.begin() + 91); },
       {{0,
         "no record for degree 1, order 0 (90 of the 90 records of degrees 1 to 12 are "
         "missing)"}}},
      {"a doubled record",
       [](auto &l) { l.insert(l.begin() + 10, line(l, 3)); },
       {{11,
         "a second record for degree 1, order 1 (the first is on line 3); the library takes "
         "this one"}}},
      {"m > n",
       [](auto &l) { replace(line(l, 3), "  1   1", "  1   2"); },
       {{3, "order '2' is greater than degree '1'"}, {0, missing_1_1}}},
      {"a negative order",
       [](auto &l) { replace(line(l, 3), "  1   1", "  1  -1"); },
       {{3, "order '-1' is negative"}, {0, missing_1_1}}},
      {"a faulty record and a missing one, the line first",
       [](auto &l) {
         l.erase(l.begin() + 4);
         replace(line(l, 3), "-1410.3", "-1410,3");
       },
       {{3, "'-1410,3' is not a number"}, {0, missing_2_1}}},
      // Lines the library reads in pieces of 79 characters, each as a line.
      {"a line of 80 characters",
       [](auto &l) { line(l, 3) += std::string(80 - line(l, 3).size(), ' '); },
       {{3, "80 characters long; the library reads 79 at a time, the rest as a line of its own"}}},
      {"a line of 79 characters, whose line feed alone is the next piece",
       [](auto &l) { line(l, 3) += std::string(79 - line(l, 3).size(), ' '); },
       {}},
      {"a record pushed past the first piece",
       [](auto &l) { line(l, 3).insert(0, std::string(110 - line(l, 3).size(), ' ')); },
       {{3, "110 characters long; the library reads 79 at a time, the rest as a line of its own"}}},
      {"a long header",
       [](auto &l) { line(l, 1) += std::string(85 - line(l, 1).size(), '.'); },
       {{1, "85 characters long; the library reads 79 at a time, the rest as a line of its own"}}},
      {"a NUL byte",
       [](auto &l) { replace(line(l, 3), "10.0", std::string("10.0\0", 5)); },
       {{3, "a NUL byte, after which the library reads nothing of the line"}}},
      // The header: its epoch, not its name.
      {"an epoch with a decimal comma",
       [](auto &l) { replace(line(l, 1), "2025.0", "2025,5"); },
       {{1, "epoch '2025,5' is not a number"}}},
      {"a header of the epoch alone", [](auto &l) { line(l, 1) = "2025.0"; }, {}},
      // After the closing line only blank lines and nines.
      {"text after the closing line",
       [](auto &l) { l.push_back("end of the model"); },
       {{94,
         "'end of the model' after the closing line (line 92), which the library does not "
         "read"}}},
      {"a closing line with text on it", [](auto &l) { line(l, 92) = "9999 end"; }, {}},
      {"a long closing line", [](auto &l) { line(l, 92) += std::string(60, '9'); }, {}},
      {"blank lines and nines after it",
       [](auto &l) {
         l.insert(l.end(), {"", " \t", "99"});
       },
       {}},
      // No fault: what the library takes as intended.
      {"a record of degree 13",
       [](auto &l) { l.insert(l.begin() + 91, " 13  0  0.5 0.0 0.1 0.0"); },
       {}},
      {"a record of degree 13 twice, which the library skips both times",
       [](auto &l) { l.insert(l.begin() + 91, {" 13  0  0.5 0.0 0.1 0.0", " 13  0  0.6 0.0 0.1 0.0"}); },
       {}},
      {"a record of degree 0",
       [](auto &l) { l.insert(l.begin() + 1, "  0  0  1.0 0.0 0.0 0.0"); },
       {}},
      {"a blank line between records", [](auto &l) { l.insert(l.begin() + 5, "   "); }, {}},
      {"other white space and number forms",
       [](auto &l) { line(l, 3) = "+1\t1\v-1.4103e3 4545.50 1e1 -.215E+2\f"; },
       {}},
      {"records in another order", [](auto &l) { std::swap(line(l, 3), line(l, 80)); }, {}},
      {"CRLF line ends",
       [](auto &l) {
         for (std::string &each : l) each += '\r';
       },
       {}},
      {"79 characters before CRLF, one piece",
       [](auto &l) {
         // Padding comes before the carriage returns; the other way round, the carriage return
         // would count towards the 79 and sit in the middle of the line.
         line(l, 3) += std::string(79 - line(l, 3).size(), ' ');
         for (std::string &each : l) each += '\r';
       },
       {}},
      {"another carriage return, which is white space",
       [](auto &l) { replace(line(l, 3), "10.0", "10.0\r\r"); },
       {}},
  };
  for (const Case &c : cases) {
    // A fresh copy for each case, so edits do not build up.
    std::vector<std::string> lines = bundled;
    c.edit(lines);
    const std::string text = joined(lines);
    EXPECT_EQ(faults_of(text), c.faults) << c.what;
    if (c.faults.empty()) {
      // A fatal assertion, because after a failed load the samples would not speak for this text.
      ASSERT_EQ(boussa::test::loadModelText(text), LOAD_OK) << c.what;
      EXPECT_TRUE(same_fields(field_samples(), bundled_field)) << c.what;
    }
  }
}

TEST(CheckCoefficientText, ACarriageReturnAloneEndsNoLine) {
  const std::vector<std::string> bundled =
      lines_of(boussa::test::readFile(kSourceDir / "data" / "wmm.dat"));
  // Without a line feed the whole text is one line, so the expected length is that of the entire
  // text, final carriage return included. Only the first fault is pinned.
  const Faults faults = faults_of(joined(bundled, "\r"));
  ASSERT_FALSE(faults.empty());
  EXPECT_EQ(faults.front(),
            std::make_pair(1, std::to_string(joined(bundled, "\r").size()) +
                                  " characters long; the library reads 79 at a time, the rest "
                                  "as a line of its own"));
}

TEST(ModelFaultsText, NamesTheFileTheFirstFaultAndHowManyMore) {
  const std::vector<ModelFault> one = {{3, "'-1410,3' is not a number"}};
  EXPECT_EQ(model_faults_text("x.dat", one),
            "model file 'x.dat' line 3: '-1410,3' is not a number");
  const std::vector<ModelFault> two = {{3, "'-1410,3' is not a number"}, {0, "no record"}};
  EXPECT_EQ(model_faults_text("dir/x.dat", two),
            "model file 'dir/x.dat' line 3: '-1410,3' is not a number (and 1 more fault)");
  const std::vector<ModelFault> three = {{0, "no record"}, {0, "b"}, {0, "c"}};
  EXPECT_EQ(model_faults_text("x.dat", three), "model file 'x.dat': no record (and 2 more faults)");
}

}  // namespace
}  // namespace boussa_cli
