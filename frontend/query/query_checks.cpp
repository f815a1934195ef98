/*
 * Turns the texts of a query's latitude, longitude, height and time into numbers, stopping at the
 * first input that fails. check_query sets the order: the readers run, a geocentric place becomes
 * a geodetic one, the guards judge the result, and the warnings are set last. The readers share
 * read_input, which makes the common checks before handing a text to its parser. A failed read
 * gives an empty optional and leaves its words in the caller's problem string, which a successful
 * read does not touch. broken_guard decides on numbers alone, and guard_problem puts its answer
 * into words.
 */
#include "query/query_checks.h"

#include <boussa.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "engine/earth_frames.h"
#include "query/limits.h"
#include "text/angle_text.h"
#include "text/height_text.h"
#include "text/numbers.h"
#include "text/quoting.h"
#include "text/time_text.h"

namespace boussa_cli {

namespace {

constexpr const char *kNoGuardsHint = " (--no-guards evaluates it anyway)";

// A limit for a message, never in exponent form (100000, not 1e+05).
std::string limit_text(double value) {
  std::array<char, 64> buffer{};
  // With no precision given, to_chars writes the shortest digits that read back as the same
  // double, so 850.0 becomes "850" with no trailing zeros.
  const auto written =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  // to_chars writes no terminating null, so the pointer it returns has to bound the string.
  return std::string(buffer.data(), written.ptr);
}

// "NAME: 'TEXT' " — the start of every problem with one input.
std::string about(const QueryInput &input) {
  return std::string(input.name) + ": " + quote_input(input.text) + " ";
}

// Shared by a latitude that overflows and one past a pole, so both read alike. Its numbers must
// stay in step with beyond_the_poles.
constexpr const char *kNotALatitude = "is not between -90 and 90";
const char *const kOutOfRange = decimal_problem_text(DecimalProblem::kOutOfRange);

// How read_input takes a plain decimal number (see read_decimal).
enum class PlainDecimal {
  kIsTheValue,  // the value itself, as an angle, a number and a time read it
  kIsParsed,    // given to the parser, as a height with its unit (which refuses it)
};

// Reads one input with `parse` (a parser of angle_text.h, height_text.h or
// time_text.h), after the checks every input shares: not empty, and not a
// number beyond binary32 (then the problem is `out_of_range`). A plain
// decimal number is read once: parse_angle and parse_time give the nearest
// double to it whole (a sign is exact to take apart), so with kIsTheValue
// `parse` sees only the other forms.
template <typename Parse>
std::optional<double> read_input(const QueryInput &input, const char *out_of_range,
                                 PlainDecimal plain, std::string &problem, Parse &&parse) {
  // Trimming only decides whether anything is there; the untrimmed text goes on to read_decimal
  // and the parser.
  if (trim_blanks(input.text).empty()) {
    problem = std::string(input.name) + ": the value is empty";
    return std::nullopt;
  }
  double value = 0;
  const DecimalProblem decimal = read_decimal(input.text, value);
  if (decimal == DecimalProblem::kOutOfRange) {
    problem = about(input) + out_of_range;
    return std::nullopt;
  }
  if (decimal == DecimalProblem::kNone && plain == PlainDecimal::kIsTheValue) return value;
  std::string reason;
  const std::optional<double> result = parse(input.text, reason);
  // The reason is passed on only when the parse fails, so anything a parser leaves in it on
  // success cannot look like a problem to the caller.
  if (!result) problem = about(input) + reason;
  return result;
}

std::optional<double> read_angle(const QueryInput &input, AngleAxis axis, const char *out_of_range,
                                 std::string &problem) {
  // The lambda carries the axis along, because read_input calls its parser with just the text and
  // the reason.
  return read_input(input, out_of_range, PlainDecimal::kIsTheValue, problem,
                    [axis](std::string_view text, std::string &reason) {
                      return parse_angle(text, axis, reason);
                    });
}

std::optional<double> read_height(const QueryInput &input, bool has_unit, std::string &problem) {
  // Without the unit flag only a plain number is taken, and it stands for kilometres.
  if (!has_unit) return read_input_number(input, problem);
  return read_input(input, kOutOfRange, PlainDecimal::kIsParsed, problem, parse_height);
}

std::optional<double> read_time(const QueryInput &input, bool is_date, std::string &problem) {
  if (!is_date) return read_input_number(input, problem);
  // The clock is read once and captured by value, so the parser resolves "today" or "now" against
  // a single instant.
  const auto now = std::chrono::system_clock::now();
  return read_input(input, kOutOfRange, PlainDecimal::kIsTheValue, problem,
                    [now](std::string_view text, std::string &reason) {
                      return parse_time(text, now, reason);
                    });
}

// For a geocentric place, the height its radius comes to, for the guards'
// words: "(a height of -378.141 km) ".
std::string height_there(const QueryInputs &inputs, const FieldQuery &query) {
  // A geocentric input shows a radius, so the height that broke the guard has to be added: at the
  // equator a radius of 6000 km gives 6000 - 6378.137 = -378.137 km. A geodetic input already
  // shows its height.
  return inputs.geocentric ? "(a height of " + fixed_text(query.alt_km, 3) + " km) " : "";
}

// The guards; empty when the query passes them.
std::string guard_problem(const QueryInputs &inputs, const FieldQuery &query,
                          const ModelSpan &span) {
  switch (broken_guard(query, span)) {
    case Guard::none:
      return {};
    case Guard::lowest_altitude:
      return about(inputs.alt_km) + height_there(inputs, query) + "is below " + limit_text(kLowestAltitudeKm) +
             " km, where the model has no physical meaning" + kNoGuardsHint;
    case Guard::highest_altitude:
      return about(inputs.alt_km) + height_there(inputs, query) + "is above " + limit_text(kHighestAltitudeKm) +
             " km, where the model has no physical meaning" + kNoGuardsHint;
    case Guard::years_beyond_span:
      return about(inputs.time) + "is more than " + limit_text(kYearsBeyondSpan) +
             " years outside the model's span " + model_span_text(span) + kNoGuardsHint;
    case Guard::longitude:
      return about(inputs.lon) + "is not between " + limit_text(-kLargestLongitudeDeg) + " and " +
             limit_text(kLargestLongitudeDeg) + kNoGuardsHint;
  }
  // Each Guard value returns inside the switch. Leaving out a default lets compilers that check
  // enum switches point at a new guard without words.
  return {};
}

}  // namespace

// Borrows the empty and range checks of read_input and supplies a parser that always refuses.
std::optional<double> read_input_number(const QueryInput &input, std::string &problem) {
  // What read_input leaves to the parser is no plain decimal number.
  return read_input(input, kOutOfRange, PlainDecimal::kIsTheValue, problem,
                    [](std::string_view, std::string &reason) {
                      reason = decimal_problem_text(DecimalProblem::kNotANumber);
                      return std::optional<double>();
                    });
}

// The limits themselves are inside, and NaN compares false on both sides, so it is not reported as
// outside.
bool outside_model_heights(double alt_km) {
  return alt_km < kLowestModelAltitudeKm || alt_km > kHighestModelAltitudeKm;
}

bool beyond_the_poles(double lat_deg) {
  return lat_deg < -90.0 || lat_deg > 90.0;
}

Guard broken_guard(const FieldQuery &query, const ModelSpan &span) {
  if (query.alt_km < kLowestAltitudeKm) return Guard::lowest_altitude;
  if (query.alt_km > kHighestAltitudeKm) return Guard::highest_altitude;
  // With a span of 2025 to 2030 and a margin of 50 years, 1975 and 2080 pass and 2080.1 does not.
  // The year is compared in binary64 here, whereas outside_model_span rounds it first.
  if (query.year < span.first - kYearsBeyondSpan || query.year > span.last + kYearsBeyondSpan) {
    return Guard::years_beyond_span;
  }
  if (query.lon_deg < -kLargestLongitudeDeg || query.lon_deg > kLargestLongitudeDeg) {
    return Guard::longitude;
  }
  return Guard::none;
}

std::optional<double> read_input_angle(const QueryInput &input, AngleAxis axis,
                                       std::string &problem) {
  // A longitude gets no range check beyond binary32: 400 is returned as it is, and refusing it is
  // left to the longitude guard, which --no-guards turns off.
  if (axis == AngleAxis::longitude) return read_angle(input, axis, kOutOfRange, problem);
  // A latitude beyond binary32 is, above all, not between -90 and 90.
  const std::optional<double> lat = read_angle(input, axis, kNotALatitude, problem);
  // A plain decimal such as 91 comes back from read_input without passing through parse_angle, so
  // the limit has to be applied here. Exactly 90 and -90 pass.
  if (lat && beyond_the_poles(*lat)) {
    problem = about(input) + kNotALatitude;
    return std::nullopt;
  }
  return lat;
}

FieldQuery to_geodetic(double lat_gc_deg, double lon_deg, double radius_km, double year) {
  // geodetic_point is given the colatitude, counted from the north pole: latitude 90 becomes 0 and
  // latitude -30 becomes 120.
  const GeodeticPoint point = geodetic_point({radius_km, 90.0 - lat_gc_deg, lon_deg});
  return {point.latitude_deg, lon_deg, point.altitude_km, year};
}

CheckedQuery check_query(const QueryInputs &inputs, const ModelSpan &span, bool guards) {
  CheckedQuery checked;
  // An alias into the result, so the words of a failed reader are already in place when checked is
  // returned.
  std::string &problem = checked.problem;
  const std::optional<double> lat = read_input_angle(inputs.lat, AngleAxis::latitude, problem);
  if (!lat) return checked;
  const std::optional<double> lon = read_input_angle(inputs.lon, AngleAxis::longitude, problem);
  if (!lon) return checked;
  const std::optional<double> alt_km = read_height(inputs.alt_km, inputs.alt_has_unit, problem);
  if (!alt_km) return checked;
  const std::optional<double> year = read_time(inputs.time, inputs.time_is_date, problem);
  if (!year) return checked;
  // Reached only when all four inputs were read; after an earlier return both queries still hold
  // their initial zeros.
  checked.query = {*lat, *lon, *alt_km, *year};
  checked.as_given = checked.query;
  if (inputs.geocentric) {
    // The negated comparison refuses NaN as well as 0 and negative radii; a test for <= 0 would
    // let NaN through.
    if (!(*alt_km > 0)) {
      problem = about(inputs.alt_km) + "is not above 0 km from the Earth's centre";
      return checked;
    }
    checked.query = to_geodetic(*lat, *lon, *alt_km, *year);
    // This has to come before the guards: their comparisons are all false for NaN, so they would
    // pass such a place.
    if (std::isnan(checked.query.lat_deg) || std::isnan(checked.query.alt_km)) {
      problem = about(inputs.alt_km) +
                "is too near the Earth's centre for a geodetic latitude and height";
      return checked;
    }
  }
  if (guards) {
    // Takes the converted query, so the altitude limits apply to a geodetic height and not to a
    // geocentric radius.
    problem = guard_problem(inputs, checked.query, span);
    if (!problem.empty()) return checked;
  }
  // With guards off, a height of 200,000 km gets this far and is only warned about. Both bits can
  // be set together.
  if (outside_model_heights(checked.query.alt_km)) checked.warnings |= kHeightOutsideModelRange;
  if (outside_model_span(*year, span)) checked.warnings |= kTimeOutsideSpan;
  return checked;
}

std::string query_warning_text(QueryWarning warning, const FieldQuery &query,
                               const ModelSpan &span) {
  // Expects a single bit. A combined value of 3 does not equal kHeightOutsideModelRange and would
  // be worded as a time warning alone.
  if (warning == kHeightOutsideModelRange) {
    return "altitude " + shortest_text(query.alt_km) + " km is outside " +
           limit_text(kLowestModelAltitudeKm) + " to " + limit_text(kHighestModelAltitudeKm) +
           " km, the heights a main-field model is meant for";
  }
  return "time " + fixed_text(query.year, 4) + " is outside the model's span " +
         model_span_text(span) + "; results are extrapolated";
}

std::string no_field_problem(const QueryInputs &inputs, const FieldQuery &query,
                             const ModelSpan &span, const QueryEvaluator &evaluate) {
  const FieldQuery at_first_epoch{query.lat_deg, query.lon_deg, query.alt_km, span.first};
  std::vector<FieldResult> result;
  // Hands the evaluator a batch of one, with only the time changed. It must put at least one
  // element in result, since front() is read next.
  evaluate(std::span(&at_first_epoch, 1), false, result);
  if (field_is_defined(result.front().field)) {
    return std::string(inputs.time.name) + ": " + quote_input(inputs.time.text) +
           ": the model gives no field at a time so far from its span " + model_span_text(span);
  }
  return std::string(inputs.alt_km.name) + ": " + quote_input(inputs.alt_km.text) +
         ": the model gives no field at that altitude";
}

}  // namespace boussa_cli
