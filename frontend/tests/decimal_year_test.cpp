/*
 * Checks ISO date parsing and decimal years together: a text goes through parse_iso_date, and the
 * date it gives goes to decimal_year, with or without a fraction of the day. Expected values are
 * written as day counts over the length of the year, so they can be checked by hand. Other tests
 * cover which texts are accepted and whether today's date survives being written out and parsed.
 */
#include "text/decimal_year.h"

#include <gtest/gtest.h>

#include <string>

namespace boussa_cli {
namespace {

TEST(DecimalYear, CountsDaysOfTheirOwnYear) {
  struct Case {
    const char *date;
    double expected;
  };
  // The numerator counts the days before the date: 31 + 29 = 60 before 1 March 2024, but 31 + 28 =
  // 59 in 2023.
  const Case cases[] = {
      {"2024-01-01", 2024.0},
      {"2024-03-01", 2024.0 + 60.0 / 366.0},  // after 29 February
      {"2023-03-01", 2023.0 + 59.0 / 365.0},
      {"2024-12-31", 2024.0 + 365.0 / 366.0},
      {"2023-12-31", 2023.0 + 364.0 / 365.0},
      {"2000-12-31", 2000.0 + 365.0 / 366.0},  // divisible by 400: leap
      {"1900-12-31", 1900.0 + 364.0 / 365.0},  // divisible by 100: common
      {"2026-05-01", 2026.0 + 120.0 / 365.0},
  };
  for (const Case &c : cases) {
    const auto date = parse_iso_date(c.date);
    // ASSERT ends the test here, because the next line dereferences the optional.
    ASSERT_TRUE(date) << c.date;
    EXPECT_DOUBLE_EQ(decimal_year(*date), c.expected) << c.date;
  }
}

// The decimal year is year + (days before the day + fraction of the day) /
// days in the year, to the bit, as the tool has always computed it: around
// leap days, year boundaries and the century years.
TEST(DecimalYear, GivesTheSameBitsAsTheDaysCountedOut) {
  struct Case {
    const char *date;
    double day_fraction;
    double expected;
  };
  // The sums are grouped on purpose: adding 58 / 366.0 and 0.75 / 366.0 separately could round to
  // a different last bit.
  const Case cases[] = {
      {"2024-02-28", 0.75, 2024 + (58 + 0.75) / 366.0},
      {"2024-02-29", 0.0, 2024 + 59 / 366.0},
      {"2024-02-29", 0.5, 2024 + (59 + 0.5) / 366.0},
      {"2024-03-01", 0.1, 2024 + (60 + 0.1) / 366.0},
      {"2023-12-31", 0.999, 2023 + (364 + 0.999) / 365.0},
      {"2024-01-01", 0.001, 2024 + (0 + 0.001) / 366.0},
      {"2024-12-31", 1.0 / 3, 2024 + (365 + 1.0 / 3) / 366.0},
      {"2025-01-01", 0.0, 2025.0},
      {"1900-02-28", 0.5, 1900 + (58 + 0.5) / 365.0},
      {"1900-03-01", 0.0, 1900 + 59 / 365.0},
      {"1900-12-31", 0.25, 1900 + (364 + 0.25) / 365.0},
      {"2000-02-29", 0.25, 2000 + (59 + 0.25) / 366.0},
      {"2000-12-31", 0.9, 2000 + (365 + 0.9) / 366.0},
      {"2100-02-28", 0.5, 2100 + (58 + 0.5) / 365.0},
      {"2100-03-01", 0.0, 2100 + 59 / 365.0},
      {"2100-12-31", 0.5, 2100 + (364 + 0.5) / 365.0},
      {"0001-01-01", 0.5, 1 + (0 + 0.5) / 365.0},
      {"0004-12-31", 0.0, 4 + 365 / 366.0},
      {"9999-12-31", 0.999, 9999 + (364 + 0.999) / 365.0},
  };
  for (const Case &c : cases) {
    const auto date = parse_iso_date(c.date);
    ASSERT_TRUE(date) << c.date;
    // EXPECT_EQ allows no difference, whereas EXPECT_DOUBLE_EQ would accept a few units in the
    // last place.
    EXPECT_EQ(decimal_year(*date, c.day_fraction), c.expected) << c.date << " " << c.day_fraction;
  }
}

TEST(DecimalYear, AcceptsOnlyDaysThatExist) {
  for (const char *valid : {"2024-02-29", "2000-02-29", "0001-01-01", "9999-12-31"}) {
    EXPECT_TRUE(parse_iso_date(valid)) << valid;
  }
  // Mixes days missing from the calendar with texts of the wrong shape, such as a one-digit month
  // or a leading blank.
  for (const char *invalid : {"2023-02-29", "1900-02-29", "2100-02-29", "2026-04-31", "2026-13-01",
                              "2026-00-10", "2026-01-00", "0000-01-01", "2026-1-01", "2026/01/01",
                              "26-01-01", " 2026-01-01", "2026-01-01T00", "2026-0a-01", ""}) {
    EXPECT_FALSE(parse_iso_date(invalid)) << invalid;
  }
}

TEST(DecimalYear, TodayIsAValidDate) {
  const CalendarDate today = today_utc();
  char text[16];
  // The zero padding matters, since the parser refuses forms such as 2026-1-01.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", today.year, today.month, today.day);
  EXPECT_TRUE(parse_iso_date(text)) << text;
  // Only a lower bound, so the test keeps passing as the years go by.
  EXPECT_GE(today.year, 2024);
}

}  // namespace
}  // namespace boussa_cli
