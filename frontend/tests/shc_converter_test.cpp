/*
 * Checks the reading of SHC model files and their conversion to the library's coefficient file and
 * to harmonic models of full degree. Text is parsed into an ShcModel with a column of coefficients
 * for each epoch; an interval between neighbouring epochs then gives starting values and yearly
 * rates. EpochModel holds such an interval cut at degree 12, HarmonicModel keeps all degrees. Most
 * tests use one synthetic model whose values follow from a formula, and the faults are recognised
 * by the text of the ToolError thrown.
 */
#include "model/shc_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "text/tool_error.h"

namespace boussa_cli {
namespace {

// A degree-13 model at epochs 2015, 2020, 2025 whose coefficient for (n, m)
// at epoch k is n*100 + 7m + 0.25 k^2 (m < 0 for h), so every value and rate
// is known.
double synthetic_value(int n, int m, int k) {
  // For n = 2, m = -1, k = 1 this is 200 - 7 + 0.25 = 193.25. Multiples of a quarter are exact in
  // binary, so tests may compare with EXPECT_EQ. The square of k gives the two intervals different
  // rates: 0.25 / 5 = 0.05 a year in the first, 0.75 / 5 = 0.15 in the second.
  return n * 100 + 7 * m + 0.25 * k * k;
}

std::string synthetic_shc() {
  std::ostringstream text;
  text << "# synthetic\n1 13 3 2 1 2015.0 2025.0\n 2015.0 2020.0 2025.0\n";
  for (int n = 1; n <= 13; ++n) {
    for (int m = -n; m <= n; ++m) {
      text << n << ' ' << m;
      for (int k = 0; k < 3; ++k) text << ' ' << synthetic_value(n, m, k);
      text << '\n';
    }
  }
  return text.str();
}

// The name given here is not opened; it is the label that starts the messages about faults in the
// file.
EpochModel read(const std::string &text, double epoch) {
  std::istringstream in(text);
  return read_shc_epoch(in, "model.shc", epoch);
}

TEST(ReadShcEpoch, TakesTheEpochColumnAndRatesTowardsTheNext) {
  // The last epoch, 2025, is left out because it has no next one to take a rate from; asking for
  // it is an error, tested below.
  for (const int k : {0, 1}) {
    const EpochModel model = read(synthetic_shc(), 2015.0 + 5 * k);
    EXPECT_EQ(model.epoch, 2015.0 + 5 * k);
    EXPECT_EQ(model.next_epoch, 2020.0 + 5 * k);
    EXPECT_EQ(model.max_degree, 12);  // degree 13 dropped
    EXPECT_EQ(model.model_degree, 13);  // and said
    // The most decimals among the coefficients, as in 100.25 for degree 1, order 0 in 2020.
    EXPECT_EQ(model.decimals, 2);
    for (std::size_t n = 1; n <= 12; ++n) {
      for (std::size_t m = 0; m <= n; ++m) {
        const int sn = static_cast<int>(n), sm = static_cast<int>(m);
        const double g_rate = (synthetic_value(sn, sm, k + 1) - synthetic_value(sn, sm, k)) / 5;
        EXPECT_EQ(model.g[n][m], synthetic_value(sn, sm, k)) << n << ' ' << m;
        EXPECT_EQ(model.g_rate[n][m], g_rate) << n << ' ' << m;
        // h comes from the lines with negative order. There is none for order 0, so h and its rate
        // are zero there.
        EXPECT_EQ(model.h[n][m], m == 0 ? 0.0 : synthetic_value(sn, -sm, k)) << n << ' ' << m;
        EXPECT_EQ(model.h_rate[n][m], m == 0 ? 0.0 : g_rate) << n << ' ' << m;
      }
    }
  }
}

TEST(ReadShcEpoch, KeepsTheDegreesOfASmallerModel) {
  // The header has just its three leading numbers, and the coefficient lines end in a carriage
  // return, which must not become part of the last number. The rates are (-28990 + 29000) / 5 = 2
  // and (4500 - 4600) / 5 = -20.
  const EpochModel model =
      read("1 1 2\n2020 2025.0\n1 0 -29000 -28990\r\n1 1 -1500 -1510\r\n1 -1 4600 4500\r\n", 2020);
  EXPECT_EQ(model.max_degree, 1);
  EXPECT_EQ(model.g_rate[1][0], 2.0);
  EXPECT_EQ(model.h_rate[1][1], -20.0);
}

TEST(ReadShcEpoch, NamesTheLineAndFaultOfAMalformedFile) {
  const std::string head = "# c\n1 1 2\n2020 2025\n";
  const std::string body = "1 0 1 2\n1 1 3 4\n1 -1 5 6\n";
  struct Case {
    std::string text;
    double epoch;
    const char *message;
  };
  // Faults tied to a line carry its number; a missing coefficient has no line and carries the file
  // name alone. Order -2147483648 is the least int, whose negation overflows, so it has to be
  // refused without taking its absolute value as an int.
  const Case cases[] = {
      {"# only comments\n", 2020, "model.shc: no SHC header line"},
      {"# c\nIGRF 14\n2020\n", 2020, "model.shc:2: expected the header"},
      {"# c\n3 1 2\n2020 2025\n", 2020, "model.shc:2: expected the header"},
      {"# c\n2 3 2\n2020 2025\n", 2020, "starts at degree 2"},
      {"# c\n1 1 2\n", 2020, "model.shc:2: no line of epochs"},
      {"# c\n1 1 2\n2020 2025 2030\n" + body, 2020, "model.shc:3: expected 2 epochs, found 3"},
      {"# c\n1 1 2\n2025 2020\n" + body, 2020, "model.shc:3: epochs are not increasing"},
      {"# c\n1 1 2\n2020 x\n" + body, 2020, "model.shc:3: epoch 'x' is not a number"},
      {head + "1 0 1\n", 2020, "model.shc:4: expected 4 numbers, found 3"},
      {head + "1 0 1 2x\n", 2020, "model.shc:4: '2x' is not a number"},
      {head + "1 0 1e39 2\n", 2020, "model.shc:4: '1e39' is out of range"},
      {head + "1 0 1 -1e400\n", 2020, "model.shc:4: '-1e400' is out of range"},
      {"# c\n1 1 2\n2020 1e39\n" + body, 2020, "model.shc:3: epoch '1e39' is out of range"},
      {head + "1 2 1 2\n", 2020, "model.shc:4: '1 2' is not a degree and order"},
      {head + "2 0 1 2\n", 2020, "model.shc:4: '2 0' is not a degree and order"},
      {head + "1 -2147483648 1 2\n", 2020,
       "model.shc:4: '1 -2147483648' is not a degree and order"},
      {head + body + "1 -1 5 6\n", 2020, "model.shc:7: degree 1, order -1 appears twice"},
      {head + "1 0 1 2\n1 1 3 4\n", 2020, "model.shc: no line for degree 1, order -1"},
      // Degrees above the library's are read and checked like the others.
      {synthetic_shc().substr(0, synthetic_shc().rfind("13 13 ")), 2020,
       "model.shc: no line for degree 13, order 13"},
      {synthetic_shc() + "13 -4 1 2 3\n", 2020, "model.shc:199: degree 13, order -4 appears twice"},
      {head + body, 2019.5,
       "epoch 2019.5 is not in the file (it has 2 epochs from 2020.0 to 2025.0)"},
      {head + body, 2025, "epoch 2025.0 is the last in the file"},
  };
  for (const Case &c : cases) {
    try {
      read(c.text, c.epoch);
      // Reached when nothing was thrown, so a malformed file that is accepted fails the test.
      ADD_FAILURE() << "accepted:\n" << c.text;
    } catch (const ToolError &error) {
      // Looks for the expected text anywhere in the message, so a case may give just the telling
      // part of it.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << error.what() << "\nexpected: " << c.message;
    }
  }
}

TEST(ReadShcModel, RefusesModelsThatAreNotPiecewiseLinear) {
  const std::string rest = "2020 2025\n1 0 1 2\n1 1 3 4\n1 -1 5 6\n";
  // The fourth header number must be 2, straight lines between epochs, as rates are constant
  // within an interval. Order 4 and an unreadable order get the same message.
  for (const char *header : {"1 1 2 4 3 2020 2025\n", "1 1 2 x\n"}) {
    std::istringstream in(header + rest);
    try {
      read_shc_model(in, "cubic.shc");
      ADD_FAILURE() << "accepted " << header;
    } catch (const ToolError &error) {
      EXPECT_NE(std::string(error.what()).find("cubic.shc:1: spline order (the header's fourth"),
                std::string::npos)
          << error.what();
    }
  }
  std::istringstream linear("1 1 2 2 1 2020 2025\n" + rest);
  EXPECT_EQ(read_shc_model(linear, "linear.shc").epochs.size(), 2u);
}

TEST(ReadShcModel, KeepsEveryDegreeForTheBinary64Engine) {
  std::istringstream in(synthetic_shc());
  const ShcModel model = read_shc_model(in, "model.shc");
  EXPECT_EQ(model.max_degree, 13);
  for (const std::size_t k : {0u, 1u}) {
    const HarmonicModel harmonic = interval_harmonic_model(model, k);
    const EpochModel epoch = interval_model(model, k);
    EXPECT_EQ(harmonic.epoch, model.epochs[k]);
    EXPECT_EQ(harmonic.degree, 13);
    ASSERT_EQ(harmonic.g.size(), coefficient_count(13));
    for (int n = 1; n <= 13; ++n) {
      for (int m = 0; m <= n; ++m) {
        // ShcModel and HarmonicModel keep their coefficients in one flat array indexed by
        // coefficient_index, while EpochModel has tables indexed by degree and order.
        const std::size_t at = coefficient_index(n, m);
        const int ik = static_cast<int>(k);
        const double g_rate = (synthetic_value(n, m, ik + 1) - synthetic_value(n, m, ik)) / 5;
        EXPECT_EQ(model.g[k][at], synthetic_value(n, m, ik)) << n << ' ' << m;
        EXPECT_EQ(model.h[k][at], m == 0 ? 0.0 : synthetic_value(n, -m, ik)) << n << ' ' << m;
        EXPECT_EQ(harmonic.g[at], synthetic_value(n, m, ik)) << n << ' ' << m;
        EXPECT_EQ(harmonic.g_rate[at], g_rate) << n << ' ' << m;
        EXPECT_EQ(harmonic.h_rate[at], m == 0 ? 0.0 : g_rate) << n << ' ' << m;
        // The tables of EpochModel end at kMaxDegree, so degree 13 has nothing to be compared with
        // and must not index them.
        if (n > kMaxDegree) continue;
        // The coefficient file's epoch is the same numbers, cut at degree 12.
        const auto un = static_cast<std::size_t>(n), um = static_cast<std::size_t>(m);
        EXPECT_EQ(epoch.g[un][um], harmonic.g[at]);
        EXPECT_EQ(epoch.h[un][um], harmonic.h[at]);
        EXPECT_EQ(epoch.g_rate[un][um], harmonic.g_rate[at]);
        EXPECT_EQ(epoch.h_rate[un][um], harmonic.h_rate[at]);
      }
    }
    EXPECT_EQ(harmonic.g[0], 0.0);  // degree 0 is not in the file
  }
}

TEST(FindInterval, HalfOpenIntervalsTheLastClosedAndTheNearestOutside) {
  std::istringstream in(synthetic_shc());
  const ShcModel model = read_shc_model(in, "model.shc");
  struct Case {
    double year;
    std::size_t interval;
  };
  // Three epochs make two intervals. 2020 belongs to the one it begins, 2025 to the last although
  // it ends it. Years outside go to the nearer end, and NaN goes to the last interval, so the
  // index is valid for any year.
  const Case cases[] = {{1900, 0},  {2014.999, 0}, {2015, 0},        {2019.9999, 0},
                        {2020, 1},  {2024.9, 1},   {2025, 1},        {2030, 1},
                        {-1e30, 0}, {1e30, 1},     {std::nan(""), 1}};
  for (const Case &c : cases) EXPECT_EQ(find_interval(model, c.year), c.interval) << c.year;
}

// Choosing an interval by its index and choosing it by its first epoch must give the same model.
TEST(IntervalModel, IsTheEpochThatBeginsTheInterval) {
  std::istringstream in(synthetic_shc());
  const ShcModel model = read_shc_model(in, "model.shc");
  for (const std::size_t k : {0u, 1u}) {
    const EpochModel direct = interval_model(model, k);
    const EpochModel by_epoch = read(synthetic_shc(), model.epochs[k]);
    EXPECT_EQ(direct.epoch, by_epoch.epoch);
    EXPECT_EQ(direct.next_epoch, by_epoch.next_epoch);
    EXPECT_EQ(direct.g, by_epoch.g);
    EXPECT_EQ(direct.h_rate, by_epoch.h_rate);
  }
}

// An interval's degree is the highest with a term at either of its epochs, as
// IGRF's degree goes from 10 to 13 in 2000; zeros are no term.
TEST(IntervalModel, HasTheDegreeOfTheTermsAtEitherEpoch) {
  // Degree 2 has one term that is not zero, -2 in 2010, and degree 3 has one, 0.5 in 2015 for
  // order -3. The forms "0" and "0.0" both count as zero.
  std::istringstream in(
      "1 3 4\n2000 2005 2010 2015\n"
      "1 0 -30000 -29990 -29980 -29970\n1 1 -1500 -1510 -1520 -1530\n1 -1 4600 4500 4400 4300\n"
      "2 0 0 0 -2 0\n2 1 0 0 0 0\n2 -1 0 0 0 0\n2 2 0 0 0 0\n2 -2 0 0 0 0\n"
      "3 0 0 0 0 0.0\n3 1 0 0 0 0\n3 -1 0 0 0 0\n3 2 0 0 0 0\n3 -2 0 0 0 0\n3 3 0 0 0 0\n"
      "3 -3 0 0 0 0.5\n");
  const ShcModel model = read_shc_model(in, "model.shc");
  // One degree per epoch, from its own column. An interval takes the larger of its two: 1 and 1
  // give 1, 1 and 2 give 2, 2 and 3 give 3.
  EXPECT_EQ(model.degrees, (std::vector<int>{1, 1, 2, 3}));
  EXPECT_EQ(interval_model(model, 0).model_degree, 1);
  EXPECT_EQ(interval_model(model, 1).model_degree, 2);  // none at 2005, degree 2 at 2010
  EXPECT_EQ(interval_model(model, 2).model_degree, 3);
  EXPECT_EQ(interval_model(model, 2).max_degree, 3);
}

TEST(IsShcText, TellsAnShcModelFromACoefficientFileByContent) {
  struct Case {
    const char *text;
    bool shc;
  };
  // "2025 IGRF14" starts with a whole number as an SHC header does, so the first number alone
  // cannot decide. Comments and blank lines before the header are passed over.
  const Case cases[] = {{"# IGRF\n# c\n1  13 27 2 1 1900.0 2030.0\n1900.0 1905.0\n", true},
                        {"\n1 1 2\n2020 2025\n", true},
                        {"2025.0 IGRF14 degree 12\n  1  0 -29350.0 0.0 12.6 0.0\n", false},
                        {"2025 IGRF14\n", false},
                        {"# only a comment\n", false},
                        {"", false}};
  for (const Case &c : cases) {
    std::istringstream in(c.text);
    EXPECT_EQ(is_shc_text(in), c.shc) << c.text;
  }
}

std::string written(const EpochModel &model, const std::string &name) {
  std::ostringstream out;
  write_coefficient_file(out, model, name);
  return out.str();
}

TEST(WriteCoefficientFile, WritesOneShortLinePerCoefficientAndTwoClosingLines) {
  const std::string text = written(read(synthetic_shc(), 2020), "SYN");
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "2020.0 SYN degree 12, rates 2020.0-2025.0");
  int records = 0;
  // The loop stops with the first closing line still in line, which is why that is compared before
  // the second is read.
  while (std::getline(lines, line) && !line.starts_with("9999")) {
    EXPECT_LE(line.size(), 78u) << line;
    ++records;
  }
  // The sum of n + 1 for n from 1 to 12 is 78 + 12 = 90.
  EXPECT_EQ(records, 90);  // (n, m) for n = 1..12, m = 0..n
  EXPECT_EQ(line, std::string(48, '9'));
  std::getline(lines, line);
  EXPECT_EQ(line, std::string(48, '9'));
  // Degree 12, order 12 in 2020: g is 1200 + 84 + 0.25, h is 1200 - 84 + 0.25, and both rates are
  // 0.75 / 5 = 0.15.
  EXPECT_NE(text.find("\n 12  12    1284.25    1116.25       0.15       0.15\n"),
            std::string::npos);
}

TEST(WriteCoefficientFile, RefusesWhatTheLibraryWouldMisread) {
  const EpochModel model = read(synthetic_shc(), 2020);
  EXPECT_THROW(written(model, "two words"), ToolError);
  EXPECT_THROW(written(model, ""), ToolError);
  // The header with "SYN" has 41 characters; 60 letters in place of 3 make it 98.
  EXPECT_THROW(written(model, std::string(60, 'N')), ToolError);  // header over 78 characters
  EpochModel huge = model;
  // With two decimals these values take 34 and 35 characters, so a line holding both and their
  // rates cannot keep within 78.
  huge.g[3][1] = 1e30;
  huge.h[3][1] = -1e30;
  EXPECT_THROW(written(huge, "SYN"), ToolError);
}

}  // namespace
}  // namespace boussa_cli
