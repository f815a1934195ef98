/*
 * Checks the path from the four texts of a query to numbers, and the refusals and warnings on the
 * way. check_query reads latitude, longitude, altitude and time, and returns the converted query,
 * a problem text that is empty on success, and warning bits. Its last argument switches the
 * guards, limits that can be waived, whereas unreadable text and latitudes beyond the poles are
 * refused either way. The remaining tests cover the reader of a single angle, the explanation
 * given when the model yields no field, and the agreement of check_query with the separate
 * parsers.
 */
#include "query/query_checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "text/angle_text.h"
#include "text/numbers.h"
#include "text/time_text.h"

namespace boussa_cli {
namespace {

// The guards allow 50 years on either side of this span, so the cases below turn at 1975 and 2080.
const ModelSpan kSpan{2025.0, 2030.0};

// The false makes the time a plain decimal year; with true, dates such as 2026-05-01 are read as
// well. The sixth field is left out, so the altitude is a bare number of kilometres. Tests that
// need dates or heights with units build their QueryInputs themselves.
QueryInputs inputs_of(const char *lat, const char *lon, const char *alt_km, const char *year) {
  return {{"--lat", lat}, {"--lon", lon}, {"--alt-km", alt_km}, {"--year", year}, false};
}

TEST(CheckQuery, GuardsRefuseBeyondTheirLimitsAndLetTheLimitsThrough) {
  struct Case {
    const char *lat, *lon, *alt_km, *year;
    const char *problem;  // with the guards; empty when the query passes
  };
  const char *const hint = " (--no-guards evaluates it anyway)";
  // Limits come in pairs, the limit itself passing and a value just beyond it refused: -100 and
  // -100.001 km, 1974.99 and 1975. The expected texts may stop early, as they are compared as
  // beginnings.
  const Case cases[] = {
      {"0", "0", "-100", "2026", ""},
      {"0", "0", "-100.001", "2026", "--alt-km: '-100.001' is below -100 km"},
      {"0", "0", "-6370", "2026", "--alt-km: '-6370' is below -100 km"},
      {"0", "0", "100000", "2026", ""},
      {"0", "0", "100000.01", "2026", "--alt-km: '100000.01' is above 100000 km"},
      {"0", "0", "1e30", "2026", "--alt-km: '1e30' is above 100000 km"},
      {"0", "0", "0", "1975", ""},
      {"0", "0", "0", "1974.99",
       "--year: '1974.99' is more than 50 years outside the model's "
       "span 2025.0 to 2030.0"},
      {"0", "0", "0", "2080", ""},
      {"0", "0", "0", "2080.01", "--year: '2080.01' is more than 50 years outside"},
      {"0", "0", "0", "1e10", "--year: '1e10' is more than 50 years outside"},
      {"0", "-360", "0", "2026", ""},
      {"0", "360", "0", "2026", ""},
      {"0", "-360.001", "0", "2026", "--lon: '-360.001' is not between -360 and 360"},
      {"0", "1e30", "0", "2026", "--lon: '1e30' is not between -360 and 360"},
  };
  for (const Case &c : cases) {
    const QueryInputs inputs = inputs_of(c.lat, c.lon, c.alt_km, c.year);
    const std::string problem = check_query(inputs, kSpan, true).problem;
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "") << c.alt_km << " " << c.year << " " << c.lon;
    } else {
      // rfind with position 0 can match at the start alone, so this asks whether the problem
      // begins with the expected text.
      EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
      EXPECT_TRUE(problem.ends_with(hint)) << problem;
    }
    // Without the guards every one of them is evaluated.
    EXPECT_EQ(check_query(inputs, kSpan, false).problem, "") << problem;
    // The test on numbers alone refuses the same queries.
    const FieldQuery numbers{std::strtod(c.lat, nullptr), std::strtod(c.lon, nullptr),
                             std::strtod(c.alt_km, nullptr), std::strtod(c.year, nullptr)};
    // broken_guard works on numbers without their texts. It has to agree with check_query on each
    // case, or a query given as numbers would be judged differently from the same one typed in.
    EXPECT_EQ(broken_guard(numbers, kSpan) != Guard::none, *c.problem != '\0') << problem;
  }
  // NaN breaks no guard and no latitude range: the library answers it.
  const double nan = std::nan("");
  // Comparisons with NaN are false, so a range test must be written to let it through, not to
  // demand that the value lies inside.
  EXPECT_EQ(broken_guard({nan, nan, nan, nan}, kSpan), Guard::none);
  EXPECT_FALSE(beyond_the_poles(nan));
  EXPECT_TRUE(beyond_the_poles(-90.001));
  EXPECT_FALSE(beyond_the_poles(90.0));
  // The time guard counts from the span's own ends (a model of several epochs).
  EXPECT_EQ(check_query(inputs_of("0", "0", "0", "1850"), {1900.0, 2025.0}, true).problem, "");
  // 1849 is 51 years before the span begins at 1900; 1850, just 50 years before, passes above.
  EXPECT_NE(check_query(inputs_of("0", "0", "0", "1849"), {1900.0, 2025.0}, true).problem, "");
}

// Warnings do not stop a query: the problem stays empty and the bits are set beside it. The bits
// are independent, so a query can carry both.
TEST(CheckQuery, WarnsOutsideTheModelsHeightsAndSpan) {
  struct Case {
    const char *alt_km, *year;
    unsigned warnings;
  };
  // Both ends of the heights, -1 and 850 km, and of the span are inside. Floats near 2025 lie
  // about 0.00012 apart, so 2030.00005 is less than half a step from 2030 and rounds to it, while
  // 2030.001 is several steps away.
  const Case cases[] = {
      {"-1", "2025", 0},
      {"-1.001", "2025", kHeightOutsideModelRange},
      {"850", "2030", 0},
      {"850.001", "2026", kHeightOutsideModelRange},
      {"0", "2024.999", kTimeOutsideSpan},
      {"0", "2030.001", kTimeOutsideSpan},
      // The library takes these as the floats 2025 and 2030: within the span.
      {"0", "2024.99999999", 0},
      {"0", "2030.00005", 0},
      {"-50", "2031", kHeightOutsideModelRange | kTimeOutsideSpan},
  };
  for (const Case &c : cases) {
    const CheckedQuery checked = check_query(inputs_of("10", "20", c.alt_km, c.year), kSpan, true);
    EXPECT_EQ(checked.problem, "");
    EXPECT_EQ(checked.warnings, c.warnings) << c.alt_km << " " << c.year;
  }
  const CheckedQuery checked = check_query(inputs_of("10", "20", "900", "2031.12345"), kSpan, true);
  // The warning prints the time with four decimals, so 2031.12345 appears as 2031.1235.
  EXPECT_EQ(query_warning_text(kTimeOutsideSpan, checked.query, kSpan),
            "time 2031.1235 is outside the model's span 2025.0 to 2030.0; results are "
            "extrapolated");
  EXPECT_EQ(query_warning_text(kHeightOutsideModelRange, checked.query, kSpan),
            "altitude 900 km is outside -1 to 850 km, the heights a main-field model is meant for");
}

// Angles, heights and times in the forms of angle_text.h, height_text.h and
// time_text.h reach the query as numbers.
TEST(CheckQuery, ReadsTheFormsPeopleWrite) {
  // The expected numbers follow by hand: 45 + 18/60 = 45.3, and 75 + 42/60 = 75.7, negative for
  // west. 1200 ft at 0.3048 m is 365.76 m, or 0.36576 km. Noon on 1 May 2026 comes 31 + 28 + 31 +
  // 30 = 120 days and a half into a year of 365.
  const QueryInputs inputs{{"lat", "45°18'N"},
                           {"lon", "75 42 W"},
                           {"alt", "1200ft"},
                           {"date", "2026-05-01T12:00Z"},
                           true,
                           true};
  const CheckedQuery checked = check_query(inputs, kSpan, true);
  EXPECT_EQ(checked.problem, "");
  EXPECT_DOUBLE_EQ(checked.query.lat_deg, 45.3);
  EXPECT_DOUBLE_EQ(checked.query.lon_deg, -75.7);
  EXPECT_DOUBLE_EQ(checked.query.alt_km, 0.36576);
  EXPECT_DOUBLE_EQ(checked.query.year, 2026 + 120.5 / 365);
  // The guards and warnings see the converted values.
  const QueryInputs deep{{"lat", "0"},     {"lon", "0"}, {"alt", "-200000m"},
                         {"year", "2026"}, false,        true};
  EXPECT_EQ(check_query(deep, kSpan, true).problem.rfind("alt: '-200000m' is below -100 km", 0),
            0u);
  // 3000000 ft is 914.4 km: above the 850 km of the warning, well below the 100000 km of the
  // guard.
  const QueryInputs high{{"lat", "0"},      {"lon", "0"}, {"alt", "3000000ft"},
                         {"date", "today"}, true,         true};
  // The mask leaves out the time bit, because "today" depends on the clock and may fall outside
  // kSpan.
  EXPECT_EQ(check_query(high, kSpan, true).warnings & kHeightOutsideModelRange,
            kHeightOutsideModelRange);
}

TEST(CheckQuery, NamesTheInputAtFaultAndWhy) {
  struct Case {
    QueryInputs inputs;
    const char *problem;
  };
  // A latitude too large for a float gets the message of its range, -90 to 90, because that tells
  // more than "out of range"; the other inputs get the latter. Empty text and blanks alone share
  // one message. Names are given with and without dashes, and appear in the message just as given.
  const Case cases[] = {
      {inputs_of("north", "0", "0", "2026"),
       "--lat: 'north' is not a number or an angle (e.g. -75.7, 75°42'W)"},
      {inputs_of("1e40", "0", "0", "2026"), "--lat: '1e40' is not between -90 and 90"},
      {inputs_of("-90.5", "0", "0", "2026"), "--lat: '-90.5' is not between -90 and 90"},
      {inputs_of("0", "inf", "0", "2026"),
       "--lon: 'inf' is not a number or an angle (e.g. -75.7, 75°42'W)"},
      {inputs_of("0", "1e39", "0", "2026"), "--lon: '1e39' is out of range"},
      {inputs_of("0", "0", "-1e400", "2026"), "--alt-km: '-1e400' is out of range"},
      {inputs_of("0", "0", "0", "1e40"), "--year: '1e40' is out of range"},
      {inputs_of("0", "0", "0", ""), "--year: the value is empty"},
      {inputs_of("0", "0", " ", "2026"), "--alt-km: the value is empty"},
      {{{"lat", "0"}, {"lon", "0"}, {"alt_km", "0"}, {"date", ""}, true},
       "date: the value is empty"},
      {{{"lat", "0"}, {"lon", "0"}, {"alt_km", "0"}, {"date", "2026-02-30"}, true},
       "date: '2026-02-30' is not a date of the calendar (no such month or day)"},
      {inputs_of("45N", "0", "0", "2026-05-01"), "--year: '2026-05-01' is not a number"},
      {inputs_of("-45N", "0", "0", "2026"),
       "--lat: '-45N' has both a sign and a hemisphere letter; give one of them"},
      {inputs_of("95N", "0", "0", "2026"), "--lat: '95N' is not between -90 and 90"},
      {inputs_of("0", "10N", "0", "2026"),
       "--lon: '10N' has 'N', a letter of latitude; a longitude takes E or W"},
      {{{"--lat", "0"}, {"--lon", "0"}, {"--alt", "350"}, {"--year", "2026"}, false, true},
       "--alt: '350' has no unit; write it with m, km or ft (350m, 1200ft, 0.35km)"},
      {{{"--lat", "0"}, {"--lon", "0"}, {"--alt", "1e40m"}, {"--year", "2026"}, false, true},
       "--alt: '1e40m' is out of range"},
      {{{"--lat", "0"}, {"--lon", "0"}, {"--alt-km", "350m"}, {"--year", "2026"}, false, false},
       "--alt-km: '350m' is not a number"},
      {{{"--lat", "0"},
        {"--lon", "0"},
        {"--alt-km", "0"},
        {"--date", "2026-05-01T12:00+01:00"},
        true},
       "--date: '2026-05-01T12:00+01:00' has a UTC offset; give the time in UTC, ending in Z "
       "(e.g. 2026-05-01T10:30Z)"},
  };
  for (const Case &c : cases) {
    // The guards are off, so each problem here comes from reading the text or from the range of
    // latitude, which holds without them.
    EXPECT_EQ(check_query(c.inputs, kSpan, false).problem, c.problem);
  }
}

// Stands in for the library: no field below 10,000 km depth or a million years
// away from year 0.
void field_or_nan(std::span<const FieldQuery> queries, bool, std::vector<FieldResult> &results) {
  results.clear();
  for (const FieldQuery &query : queries) {
    const bool none = query.alt_km < -1e4 || std::fabs(query.year) > 1e6;
    const float total = none ? std::nanf("") : 1.0f;
    results.push_back({{0, 0, total, 0, false, 0, 0, 0, 0}, {}});
  }
}

TEST(ReadInputAngle, ReadsOneAngleWithTheMessagesOfTheQuery) {
  struct Case {
    const char *text;
    boussa_cli::AngleAxis axis;
    double value;         // when read
    const char *message;  // else
  };
  // An empty message marks a case that must be read. 190 comes back as 190, not wrapped to -170.
  // For '10N' the expected text stops after the quoted input, so the reason that follows is not
  // compared.
  for (const Case &c : {Case{"35N", boussa_cli::AngleAxis::latitude, 35, ""},
                        Case{"10 30 W", boussa_cli::AngleAxis::longitude, -10.5, ""},
                        Case{"190", boussa_cli::AngleAxis::longitude, 190, ""},
                        Case{"95N", boussa_cli::AngleAxis::latitude, 0, "edge: '95N' is not between -90 and 90"},
                        Case{"1e39", boussa_cli::AngleAxis::latitude, 0, "edge: '1e39' is not between -90 and 90"},
                        Case{"1e39", boussa_cli::AngleAxis::longitude, 0, "edge: '1e39' is out of range"},
                        Case{"10N", boussa_cli::AngleAxis::longitude, 0, "edge: '10N' "},
                        Case{"", boussa_cli::AngleAxis::latitude, 0, "edge: the value is empty"}}) {
    std::string problem;
    const std::optional<double> angle = boussa_cli::read_input_angle({"edge", c.text}, c.axis, problem);
    if (std::string(c.message).empty()) {
      ASSERT_TRUE(angle.has_value()) << c.text << ": " << problem;
      EXPECT_DOUBLE_EQ(*angle, c.value);
    } else {
      EXPECT_FALSE(angle.has_value()) << c.text;
      EXPECT_EQ(problem.rfind(c.message, 0), 0u) << c.text << ": " << problem;
    }
  }
}

// The evaluator is passed in, so the explanation can be tested without a real model. In the first
// query the time alone is too far away; in the second both time and depth are, and the altitude is
// named.
TEST(NoFieldProblem, BlamesTheTimeOrTheAltitude) {
  const QueryInputs far_time = inputs_of("0", "0", "0", "-1e38");
  EXPECT_EQ(no_field_problem(far_time, {0, 0, 0, -1e38}, kSpan, field_or_nan),
            "--year: '-1e38': the model gives no field at a time so far from its span 2025.0 "
            "to 2030.0");
  const QueryInputs deep = inputs_of("0", "0", "-3e38", "-1e38");
  EXPECT_EQ(no_field_problem(deep, {0, 0, -3e38, -1e38}, kSpan, field_or_nan),
            "--alt-km: '-3e38': the model gives no field at that altitude");
}

// check_query reads a plain decimal number once, as its value; the readers of
// angles and times must give it the very same double, its sign of zero too.
TEST(CheckQuery, ReadsAPlainDecimalAsEveryReaderReadsIt) {
  // Plain equality would accept 0.0 for -0.0, so the sign bits are compared too.
  const auto same = [](double a, double b) {
    return a == b && std::signbit(a) == std::signbit(b);
  };
  for (const char *text :
       {"45.25", "-75.7", "+12.5", " 7 ", "\t-0.1e1", ".5", "5.", "1E+1", "-0", "+0", "-1e-400",
        "0.30000000000000004", "89.999999999999999"}) {
    // The same text fills all four inputs, so it has to be valid as a latitude. 89.999999999999999
    // just manages: the nearest double is 90, which is still allowed.
    const QueryInputs inputs{{"lat", text}, {"lon", text}, {"alt_km", text},
                             {"date", text}, true,         false};
    // The guards must be off, since years such as 45.25 lie far more than 50 years before the
    // span.
    const CheckedQuery checked = check_query(inputs, kSpan, false);
    ASSERT_EQ(checked.problem, "") << text;
    std::string problem;
    const std::optional<double> lat = parse_angle(text, AngleAxis::latitude, problem);
    const std::optional<double> lon = parse_angle(text, AngleAxis::longitude, problem);
    const std::optional<double> time = parse_time(text, std::chrono::system_clock::now(), problem);
    const std::optional<double> number = parse_decimal(text);
    ASSERT_TRUE(lat && lon && time && number) << text;
    EXPECT_TRUE(same(checked.query.lat_deg, *lat)) << text;
    EXPECT_TRUE(same(checked.query.lon_deg, *lon)) << text;
    EXPECT_TRUE(same(checked.query.alt_km, *number)) << text;
    EXPECT_TRUE(same(checked.query.year, *time)) << text;
  }
}

// strtod can report a range error for underflow as well as for overflow; the first must not be
// taken for the second.
TEST(CheckQuery, TakesANumberTooSmallForADoubleAsZero) {
  EXPECT_EQ(check_query(inputs_of("1e-400", "0", "0", "2026"), kSpan, true).problem, "");
}

}  // namespace
}  // namespace boussa_cli
