#include "text/numbers.h"

#include <gtest/gtest.h>

#include <cstring>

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
    EXPECT_EQ(*value, c.expected) << c.text;
  }
}

TEST(ParseDecimal, RejectsAnythingElse) {
  for (const char *text :
       {"",      " ",      "abc",   "1,5",  "1 2", "inf", "-inf", "nan", "NaN", "infinity",
        "1e400", "3.5e38", "-1e39", "0x10", "+-1", "--1", "1e",   "1e+", "12a", "."}) {
    EXPECT_FALSE(parse_decimal(text)) << "'" << text << "'";
  }
}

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

}  // namespace
}  // namespace boussa_cli
