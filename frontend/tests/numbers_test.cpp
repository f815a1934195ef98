/*
 * Checks the conversion of decimal text to doubles and back. Reading is compared with strtod to
 * the bit of the sign, and its limits are those of a float although the value comes back as a
 * double. Writing is checked by reading the text again, or by counting characters where the number
 * is too long to spell out.
 */
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace boussa_cli {
namespace {

TEST(ParseDecimal, ReadsPlainDecimalForms) {
  struct Case {
    const char *text;
    double expected;
  };
  const Case cases[] = {{"45.3", 45.3},  {" -75.7\t", -75.7}, {"+1", 1.0},
                        {"1e3", 1000.0}, {"2.5E-1", 0.25},    {".5", 0.5},
                        {"5.", 5.0},     {"-0", 0.0},         {"3.4e38", 3.4e38}};
  for (const Case &c : cases) {
    const auto value = parse_decimal(c.text);
    ASSERT_TRUE(value) << c.text;
    // Equality takes -0.0 and 0.0 as the same, so "-0" passes here whatever its sign; the next
    // test looks at the sign bit.
    EXPECT_EQ(*value, c.expected) << c.text;
  }
}

// Short decimals are read as a whole number and a power of ten; the rest by
// the standard library. Either way the nearest double, as strtod gives it.
TEST(ParseDecimal, ReadsTheNearestDoubleOnEitherSideOfTheShortForms) {
  for (const char *text :
       {"0.1", "-0.3", "2029.3", "-68.55842", "0.000123", "00012.5000", "-.5e1", "5.e-1",
        "1234567890123456789",    // 19 digits
        "12345678901234567891",   // 20
        "0.1234567890123456789",  // 19 after the point
        "9007199254740992",       // 2^53
        "9007199254740993",       // 2^53 + 1, not a double
        "9007199254740993e-5", "1e22", "1e23", "3e-22", "3e-23", "123456789e-30", "4.35e-10",
        "1.7976931348623157e-300", "2.2250738585072011e-308", "0e99999", "-0.0", "1E+0005"}) {
    const auto value = parse_decimal(text);
    ASSERT_TRUE(value) << text;
    const double expected = std::strtod(text, nullptr);
    EXPECT_EQ(*value, expected) << text;
    EXPECT_EQ(std::signbit(*value), std::signbit(expected)) << text;
  }
}

// The range ends at the largest float, about 3.4028e38: 3.5e38 fits a double and is still refused,
// while 3.4e38 is read above.
TEST(ParseDecimal, RejectsAnythingElse) {
  for (const char *text :
       {"",      " ",      "abc",   "1,5",  "1 2", "inf", "-inf", "nan", "NaN", "infinity",
        "1e400", "3.5e38", "-1e39", "0x10", "+-1", "--1", "1e",   "1e+", "12a", ".",
        "1.2.3", "-",     "1e5.",  ".e5",  "1-5", "5e-",  "-.",   "1ee5"}) {
    EXPECT_FALSE(parse_decimal(text)) << "'" << text << "'";
  }
}

// Floats are read back with strtof and doubles with strtod, since the shortest text is only long
// enough to single out a value within its own type.
TEST(AppendShortest, ReadsBackAsTheSameValue) {
  for (const float value : {0.1f, -12.871234f, 53012.3f, 1e-7f, 3.4e38f}) {
    std::string text;
    append_shortest(text, value);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
  }
  for (const double value : {0.1, 2024.0 + 365.0 / 366.0, -4110.946094310841}) {
    std::string text;
    append_shortest(text, value);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
  }
  std::string text;
  append_shortest(text, 0.1f);  // not the 0.100000001 of the widened double
  EXPECT_EQ(text, "0.1");
}

TEST(AppendFixed, WritesEveryDigitOfAnyDouble) {
  EXPECT_EQ(fixed_text(2026.5, 4), "2026.5000");
  EXPECT_EQ(fixed_text(-0.04, 1), "-0.0");
  const std::string largest = fixed_text(-std::numeric_limits<double>::max(), 4);
  // A minus sign, 309 digits before the point, the point and 4 decimals: 315 characters.
  EXPECT_EQ(largest.size(), 1 + 309 + 1 + 4u);
  EXPECT_EQ(largest.substr(0, 6), "-17976");
  EXPECT_EQ(largest.substr(largest.size() - 5), ".0000");
  std::string text = "time ";
  // The number goes after the text already there: 5 characters of "time ", then 301 digits, the
  // point and 2 decimals.
  append_fixed(text, 1e300, 2);
  EXPECT_EQ(text.size(), 5 + 301 + 3u);
  EXPECT_EQ(std::strtod(text.c_str() + 5, nullptr), 1e300);
}

TEST(ReadDecimal, TellsOutOfRangeFromNotANumber) {
  double value = 0;
  // 1e40 is a finite double beyond a float, 1e400 is beyond a double too; both give the same
  // answer.
  for (const char *text : {"1e40", "-3.5e38", "1e400", "-1e400"}) {
    EXPECT_EQ(read_decimal(text, value), DecimalProblem::kOutOfRange) << text;
  }
  for (const char *text : {"", "x", "inf", "nan", "1e", "0x10"}) {
    EXPECT_EQ(read_decimal(text, value), DecimalProblem::kNotANumber) << text;
  }
  EXPECT_EQ(read_decimal("3.4e38", value), DecimalProblem::kNone);
  EXPECT_EQ(value, 3.4e38);
  // Too small for a double is a number all the same: zero or a subnormal.
  const std::pair<const char *, double> tiny[] = {
      {"1e-400", 0.0}, {"-1e-400", -0.0}, {"4e-320", 4e-320}, {"  1e-99999 ", 0.0}};
  for (const auto &[text, expected] : tiny) {
    ASSERT_EQ(read_decimal(text, value), DecimalProblem::kNone) << text;
    EXPECT_EQ(value, expected) << text;
    // "-1e-400" underflows to zero but keeps its minus sign, which the comparison above cannot
    // see.
    EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
  }
}

}  // namespace
}  // namespace boussa_cli
