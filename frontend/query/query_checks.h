// One query (place and time) from the user's text to a checked FieldQuery: the
// parsing, the validity guards, the warnings and every message about them, so
// that each command (and any other front end over the library) words them alike.
//
// Example:
//
//     const QueryInputs inputs{{"--lat", "45.3"}, {"--lon", "-75.7"},
//                              {"--alt-km", "0"}, {"--year", "2026.5"}, false};
//     const CheckedQuery checked = check_query(inputs, coefficient_file_span(2025), true);
//     if (!checked.problem.empty()) fail(checked.problem);
//     for (const std::string &w : query_warnings(checked, coefficient_file_span(2025)))
//       warn(w);
#ifndef BOUSSA_FRONTEND_QUERY_QUERY_CHECKS_H
#define BOUSSA_FRONTEND_QUERY_QUERY_CHECKS_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/annual_change.h"
#include "query/limits.h"
#include "text/angle_text.h"
#include "query/magnetic_field.h"
#include "query/model_span.h"

namespace boussa_cli {

// One input as the user gave it.
struct QueryInput {
  std::string_view name;  // how messages call it: "--lat", or a column "lat"
  std::string_view text;  // the value, with any CSV quotes already removed
};

// The inputs of one query.
struct QueryInputs {
  QueryInput lat;             // an angle (see parse_angle: -75.7, 45°18'N, 45:18:00N)
  QueryInput lon;             // likewise
  QueryInput alt_km;          // kilometres, or a height with its unit when alt_has_unit
  QueryInput time;            // a decimal year, or any time form when time_is_date
  bool time_is_date;          // time is a date, month, UTC date-time, today or now (see parse_time)
  bool alt_has_unit = false;  // alt_km is a height with its unit (see parse_height)
  bool geocentric = false;    // lat is a geocentric latitude and alt_km the distance from
                              // the Earth's centre in km (a plain number, never with a unit)
};

// Warnings a query may carry, as bits of CheckedQuery::warnings.
enum QueryWarning : unsigned {
  kHeightOutsideModelRange = 1u,  // outside kLowestModelAltitudeKm..kHighestModelAltitudeKm
  kTimeOutsideSpan = 2u,          // outside the model's span (the library extrapolates)
};

struct CheckedQuery {
  FieldQuery query{};     // the inputs as numbers, when problem is empty; a geocentric
                          // place turned into geodetic latitude and height (to_geodetic)
  FieldQuery as_given{};  // the inputs as numbers as given: for a geocentric place its
                          // geocentric latitude and radius stand as lat_deg and alt_km
  std::string problem;    // empty, or why the query cannot be evaluated
  unsigned warnings = 0;  // QueryWarning bits
};

// read_input_number - read one number given as text.
//
// Given:   input    its name and text
// Returned: problem  when the result is empty: that the value is empty, is not
//                    a number, or is out of binary32 range, naming the input
//           result   the number (see parse_decimal)
std::optional<double> read_input_number(const QueryInput &input, std::string &problem);

// read_input_angle - read one latitude or longitude given as text.
//
// Given:   input    its name and text (see parse_angle for the forms)
//          axis     which of the two it is
// Returned: problem  when the result is empty: that the value is empty, is not
//                    an angle (parse_angle's reason), is out of binary32 range,
//                    or is a latitude outside -90..90, naming the input
//           result   the angle in degrees, north and east positive
std::optional<double> read_input_angle(const QueryInput &input, AngleAxis axis,
                                       std::string &problem);

// beyond_the_poles - whether a latitude lies outside -90..90 (NaN does not).
bool beyond_the_poles(double lat_deg);

// The validity guards, in the order they are checked.
enum class Guard {
  none,
  lowest_altitude,    // below kLowestAltitudeKm
  highest_altitude,   // above kHighestAltitudeKm
  years_beyond_span,  // more than kYearsBeyondSpan before span.first or after span.last
  longitude,          // outside -kLargestLongitudeDeg..kLargestLongitudeDeg
};

// broken_guard - the first guard a query breaks, on its numbers alone.
//
// Given:   query  a place and time (its latitude is not looked at)
//          span   the model's span
// Returned: the guard, or Guard::none; NaN breaks none
// Notes:   check_query words the guard for the user; a front end that holds
//          numbers can test them here first and ask check_query for the words
//          only where a guard or the latitude refuses.
Guard broken_guard(const FieldQuery &query, const ModelSpan &span);

// to_geodetic - a geocentric place as a FieldQuery's geodetic one.
//
// Given:   lat_gc_deg  geocentric latitude, -90..90
//          lon_deg     longitude
//          radius_km   distance from the Earth's centre
//          year        decimal year
// Returned: the geodetic latitude and the height above WGS 84 of the place
//           (geodetic_point, in binary64), the same longitude and year
// Notes:   within 5e-14 degrees and 3e-11 km of GeographicLib's Geocentric
//          (geodetic_point note 3). The float engine then rounds the latitude
//          and height to binary32 as it does any (6e-8 relative: within 0.43
//          m of latitude, 0.6 mm of a height of 10 km). Within about 43 km of
//          the centre the latitude and height are NaN.
FieldQuery to_geodetic(double lat_gc_deg, double lon_deg, double radius_km, double year);

// check_query - read and check the inputs of one query.
//
// Given:   inputs  the four inputs as text
//          span    the model's span
//          guards  whether the validity guards apply (false with --no-guards)
// Returned: the query, or the problem with the first input at fault, named as
//           the user named it ("--lat: '91' is not between -90 and 90")
// Notes:   1. An empty value, text that is not a number, angle, height or time
//             of the form expected, a number out of binary32 range, and a
//             latitude outside -90..90 are always problems.
//          2. The guards (tool_limits.h) refuse an altitude below -100 km or
//             above 100,000 km, a time more than 50 years before span.first or
//             after span.last, and a longitude outside -360..360.
//          3. A height outside -1..850 km and a time outside the span (the time
//             as the library receives it, a binary32) are warnings.
//          4. A geocentric place (inputs.geocentric) is read as latitude and a
//             radius in km, then turned into a geodetic one (to_geodetic),
//             whose height the guards and warnings then take; a radius that
//             is not above 0, or too near the centre for a geodetic height,
//             is always a problem.
CheckedQuery check_query(const QueryInputs &inputs, const ModelSpan &span, bool guards);

// query_warning_text - the sentence for one warning of a checked query, e.g.
// "time 2031.1235 is outside the model's span 2025.0 to 2030.0; results are
// extrapolated".
std::string query_warning_text(QueryWarning warning, const FieldQuery &query,
                               const ModelSpan &span);

// outside_model_heights - whether a height lies outside the heights a
// main-field model is meant for (kLowestModelAltitudeKm..kHighestModelAltitudeKm).
bool outside_model_heights(double alt_km);

// no_field_problem - why the library gave no field (NaN) for a checked query.
//
// Given:   inputs, query  the query that gave none
//          span           the model's span
//          evaluate       the evaluation that gave none
// Returned: a problem naming the input at fault: the time, when the model
//           gives a field at the same place at span.first, else the altitude.
std::string no_field_problem(const QueryInputs &inputs, const FieldQuery &query,
                             const ModelSpan &span, const QueryEvaluator &evaluate);

}  // namespace boussa_cli

#endif
