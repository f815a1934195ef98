// The forms in which people write angles, times and heights.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "text/angle_text.h"
#include "text/height_text.h"
#include "text/time_text.h"

namespace boussa_cli {
namespace {

using enum AngleAxis;

// Each row gives a text, its axis and the angle expected in degrees, with the sum written out so
// that the parts can be checked by eye. For the first row with an S that is 33 + 0.866667 +
// 0.00125, about 33.867917, negated for the letter.
TEST(ParseAngle, ReadsDecimalDegreesAndDegreesMinutesSeconds) {
  struct Case {
    const char *text;
    AngleAxis axis;
    double degrees;
  };
  // One row uses the ordinal sign º, which looks like ° but is another character, and one spells
  // the seconds mark as two apostrophes. "181E" is accepted because parse_angle leaves the range
  // to its caller.
  const Case cases[] = {
      {"-75.7", longitude, -75.7},
      {"45.3", latitude, 45.3},
      {" 1e1 ", latitude, 10},
      {"45°18'N", latitude, 45 + 18 / 60.0},
      {"45º18′N", latitude, 45 + 18 / 60.0},
      {"45:18:00N", latitude, 45 + 18 / 60.0},
      {"75 42 W", longitude, -(75 + 42 / 60.0)},
      {"w75 42", longitude, -(75 + 42 / 60.0)},
      {"S 33°52'04.5\"", latitude, -(33 + 52 / 60.0 + 4.5 / 3600.0)},
      {"33°52′04.5″S", latitude, -(33 + 52 / 60.0 + 4.5 / 3600.0)},
      {"33°52'04''s", latitude, -(33 + 52 / 60.0 + 4 / 3600.0)},
      {"-0°30'", latitude, -0.5},  // the sign covers the minutes too
      {"+12 30.5", longitude, 12 + 30.5 / 60.0},
      {"12:30", longitude, 12.5},
      {"12°", longitude, 12},
      {"181E", longitude, 181},
      {"90n", latitude, 90},
  };
  for (const Case &c : cases) {
    std::string problem;
    const std::optional<double> value = parse_angle(c.text, c.axis, problem);
    // ASSERT and not EXPECT: it leaves the test on failure, so the next line never dereferences an
    // empty optional.
    ASSERT_TRUE(value) << c.text << ": " << problem;
    EXPECT_DOUBLE_EQ(*value, c.degrees) << c.text;
  }
  std::string problem;
  // -0.0 compares equal to 0.0, so EXPECT_DOUBLE_EQ could not tell them apart and the sign bit is
  // tested instead. A zero with a letter comes back as positive zero, while a written minus gives
  // -1 * 0, which keeps its sign.
  EXPECT_FALSE(std::signbit(*parse_angle("0°00'W", longitude, problem)));
  EXPECT_FALSE(std::signbit(*parse_angle("0S", latitude, problem)));
  EXPECT_TRUE(std::signbit(*parse_angle("-0", latitude, problem)));  // as written
}

// The reason matters as much as the refusal: parse_angle applies its checks in a fixed order, so a
// row also pins which check answers first. "45E" for a latitude must name the wrong axis instead
// of giving the general message.
TEST(ParseAngle, RefusesFormsThatCouldBeReadTwoWays) {
  struct Case {
    const char *text;
    AngleAxis axis;
    const char *problem;
  };
  // The two long numbers lie above the largest binary32 value, about 3.4028235e38, though a double
  // holds them easily. They fail when their part is read, before minutes are compared with 60, so
  // the second one is "out of range" and not "minutes of 60 or more".
  const Case cases[] = {
      {"-45N", latitude, "has both a sign and a hemisphere letter"},
      {"+75 42 W", longitude, "has both a sign and a hemisphere letter"},
      {"45 60 N", latitude, "has minutes of 60 or more"},
      {"45:18:60", latitude, "has seconds of 60 or more"},
      {"3402823670000000000000000000000000000000:30", longitude, "is out of range"},
      {"45 3402823670000000000000000000000000000000", latitude, "is out of range"},
      {"45.5 30", latitude, "has a decimal point in its degrees or minutes"},
      {"45 30.5 10", latitude, "has a decimal point in its degrees or minutes"},
      {"45E", latitude, "has 'E', a letter of longitude; a latitude takes N or S"},
      {"45n", longitude, "has 'N', a letter of latitude; a longitude takes E or W"},
      {"1 2 3 4", longitude, "has more than three parts"},
      {"", latitude, "is empty"},
      {"north", latitude, "is not a number or an angle"},
      {"N", latitude, "is not a number or an angle"},
      {"45X", latitude, "is not a number or an angle"},
      {"N45S", latitude, "is not a number or an angle"},
      {"45'18", latitude, "is not a number or an angle"},    // minutes mark on the degrees
      {"45°18\"", latitude, "is not a number or an angle"},  // seconds mark on the minutes
      {"45°18'30'", latitude, "is not a number or an angle"},
      {"45::18", latitude, "is not a number or an angle"},
      {"45:", latitude, "is not a number or an angle"},
      {"4.5.1", latitude, "is not a number or an angle"},
      {"inf", longitude, "is not a number or an angle"},
      {"--5", longitude, "is not a number or an angle"},
  };
  for (const Case &c : cases) {
    std::string problem;
    EXPECT_FALSE(parse_angle(c.text, c.axis, problem)) << c.text;
    // Only a fragment is looked for, since several messages go on with advice or an example.
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
  }
}

// The value is turned into whole minutes before it is split: -12.55 gives 753 minutes, so 12° 33′,
// and 3.0833 gives 184.998, rounded to 185, so 3° 05′ with a padding zero. -179.999 rounds to
// 10800 minutes and keeps its W, whereas -0.004 is 0.24 minutes, rounds to none and loses its
// letter.
TEST(FormatDegreesMinutes, RoundsToTheMinuteWithTheHemisphereLetter) {
  EXPECT_EQ(format_degrees_minutes(-12.55, 'E', 'W'), "12° 33′ W");
  EXPECT_EQ(format_degrees_minutes(3.0833, 'E', 'W'), "3° 05′ E");
  EXPECT_EQ(format_degrees_minutes(9.9999, 'E', 'W'), "10° 00′ E");  // 59.994' carries
  EXPECT_EQ(format_degrees_minutes(-0.004, 'E', 'W'), "0° 00′");
  EXPECT_EQ(format_degrees_minutes(-179.999, 'E', 'W'), "180° 00′ W");
}

// 2026-05-01T12:30:00Z.
const auto kNow = std::chrono::sys_days{std::chrono::year{2026} / 5 / 1} + std::chrono::hours{12} +
                  std::chrono::minutes{30};

// Passing kNow in place of the system clock gives "today" and "now" fixed answers. "today" is the
// start of that day, while "now" keeps its 12:30 and so lies 120 + 12.5 / 24 days into 2026.
TEST(ParseTime, ReadsYearsDatesMonthsAndUtcDateTimes) {
  // January to April of 2026 have 31 + 28 + 31 + 30 = 120 days, so 1 May starts at about
  // 2026.328767.
  const double may_first = 2026 + 120 / 365.0;
  struct Case {
    const char *text;
    double year;
  };
  // A month alone means its first day, so "2026-05" equals "2026-05-01". In the leap year 2028, 31
  // + 29 = 60 days come before March and the divisor is 366. The last second of 2024 has 365 whole
  // days before its own day and stays just below 2025.
  const Case cases[] = {
      {"2026.33", 2026.33},
      {" 2026 ", 2026},
      {"-1", -1},
      {"2026-05-01", may_first},
      {"2026-05", may_first},
      {"2028-03", 2028 + 60 / 366.0},
      {"2026-05-01T12:30Z", 2026 + (120 + 12.5 / 24) / 365.0},
      {"2026-05-01 12:30z", 2026 + (120 + 12.5 / 24) / 365.0},
      {"2026-05-01T00:00:30.5Z", 2026 + (120 + 30.5 / 86400) / 365.0},
      {"2024-12-31T23:59:59Z", 2024 + (365 + 86399 / 86400.0) / 366.0},
      {"today", may_first},
      {"now", 2026 + (120 + 12.5 / 24) / 365.0},
  };
  for (const Case &c : cases) {
    std::string problem;
    const std::optional<double> year = parse_time(c.text, kNow, problem);
    ASSERT_TRUE(year) << c.text << ": " << problem;
    EXPECT_DOUBLE_EQ(*year, c.year) << c.text;
  }
}

// An offset and a missing zone have separate messages, and so have a wrong form and a right form
// with an impossible value: "2026-5-1" is not a time, but "2026-13" is not a date of the calendar.
TEST(ParseTime, RefusesOffsetsAndImpossibleDates) {
  struct Case {
    const char *text;
    const char *problem;
  };
  const Case cases[] = {
      {"2026-05-01T12:30+02:00", "has a UTC offset"},
      {"2026-05-01T12:30-05", "has a UTC offset"},
      {"2026-05-01T12:30", "has no time zone"},
      {"2026-02-30", "is not a date of the calendar"},
      {"2026-13", "is not a date of the calendar"},
      {"2026-05-01T24:00Z", "is not a time of day"},
      {"2026-05-01T12:60Z", "is not a time of day"},
      {"2026-05-01T12:30:60Z", "is not a time of day"},
      {"2026-05-01T1:30Z", "is not a time"},
      {"2026-05-01T12:30Z30", "has text after the zone letter Z"},
      {"2026-05-01T12:30:05zZ", "has text after the zone letter Z"},
      {"2026-05-01T12:30:051Z", "has seconds that are not two digits"},
      {"2026-05-01T12:30:5Z", "has seconds that are not two digits"},
      {"2026-05-01T12:30:05e1Z", "has seconds that are not two digits"},
      {"2026-05-01T12:30:05.5e1Z", "has seconds that are not two digits"},
      {"2026-05-01T12:30:05.Z", "has seconds that are not two digits"},
      {"2026-05-01T12:30:05e1", "has seconds that are not two digits"},
      {"2026-05-01T12:30:05.5-05:00", "has a UTC offset"},
      {"2026-05-01T12:30:05", "has no time zone"},
      {"2026-05-01T12:30Z ", ""},  // trailing blanks are fine: checked below
      {"2026-05-01X12:30Z", "is not a time"},
      {"2026-5-1", "is not a time"},
      {"2026-05-1", "is not a time"},
      {"May 2026", "is not a time"},
      {"Now", "is not a time"},
      {"", "is not a time"},
  };
  for (const Case &c : cases) {
    std::string problem;
    const std::optional<double> year = parse_time(c.text, kNow, problem);
    // A row without an expected problem must parse; it leaves here, since the checks below are for
    // refusals.
    if (*c.problem == '\0') {
      EXPECT_TRUE(year) << c.text << ": " << problem;
      continue;
    }
    EXPECT_FALSE(year) << c.text;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
  }
}

TEST(ParseHeight, NeedsAUnit) {
  struct Case {
    const char *text;
    double km;
  };
  const Case heights[] = {{"350m", 0.35},         {"1200ft", 1200 * 0.3048 / 1000},
                          {" 1200 ft ", 0.36576}, {"-0.4km", -0.4},
                          {"2e3 m", 2},           {"0m", 0}};
  for (const Case &c : heights) {
    std::string problem;
    const std::optional<double> km = parse_height(c.text, problem);
    ASSERT_TRUE(km) << c.text << ": " << problem;
    EXPECT_DOUBLE_EQ(*km, c.km) << c.text;
  }
  // These do read as numbers, so the message can ask for the unit instead of refusing the whole
  // text.
  for (const char *text : {"350", "-2.5", " 7 "}) {
    std::string problem;
    EXPECT_FALSE(parse_height(text, problem)) << text;
    EXPECT_NE(problem.find("has no unit"), std::string::npos) << text << ": " << problem;
  }
  // Units are lowercase and exact, so "M", "feet" and "mm" are refused. "1e40mm" breaks two rules,
  // and the unknown unit is reported before the range. "nanm" is letters throughout, so no number
  // is left in front of the unit.
  for (const char *text : {"", "m", "350 M", "350 feet", "350mm", "high", "1e40mm", "nanm"}) {
    std::string problem;
    EXPECT_FALSE(parse_height(text, problem)) << text;
    EXPECT_NE(problem.find("is not a height"), std::string::npos) << text << ": " << problem;
  }
  // A height in its form whose number is beyond binary32 is one, out of range.
  for (const char *text : {"1e40m", "1e39km", "-1e400 ft"}) {
    // The limit applies to the number as written, before conversion: 1e40 m would be 1e37 km,
    // which binary32 could hold, yet it is refused.
    std::string problem;
    EXPECT_FALSE(parse_height(text, problem)) << text;
    EXPECT_EQ(problem, "is out of range") << text;
  }
}

}  // namespace
}  // namespace boussa_cli
