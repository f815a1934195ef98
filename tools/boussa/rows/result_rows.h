// The result columns that batch, grid and series write after their inputs, as
// CSV fields or JSON members: one list of names and values for both.
#ifndef BOUSSA_CLI_ROWS_RESULT_ROWS_H
#define BOUSSA_CLI_ROWS_RESULT_ROWS_H

#include <string>

#include "query/annual_change.h"
#include "query/field_frames.h"

namespace boussa_cli {

// The layouts a run writes: CSV with a header line, or JSON Lines (one object
// per line).
enum class RowFormat { csv, jsonl };

// append_result_names - the result columns' names, comma-separated:
// declination_deg ... down_nt, compass, and with `rates` the seven rates
// declination_deg_per_year ... down_nt_per_year (D, I, F, H, X, Y, Z). In the
// geocentric frame b_r, b_theta, b_phi (and b_r_per_year, b_theta_per_year,
// b_phi_per_year) stand in place of north_nt, east_nt, down_nt (and their
// rates).
void append_result_names(std::string &out, bool rates, Frame frame = Frame::kGeodetic);

// append_result_csv - the results as comma-separated fields, in that order.
//
// Given:   result  the field and, with `rates`, its annual change
//          frame   the frame of the components (geocentric_components)
//          place   the result's place; needed for the geocentric frame
// Notes: the library's floats and the derived doubles are written in their
//        shortest exact form; a value that is not defined (grid variation
//        below 55 degrees of latitude, dD and dH where H = 0) is an empty field.
void append_result_csv(std::string &out, const FieldResult &result, bool rates,
                       Frame frame = Frame::kGeodetic, const FieldQuery *place = nullptr);

// append_result_json - the results as JSON members "name": value, separated by
// commas and `separator` (", " or ",\n  "), without braces; an undefined
// value is null and the compass zone a string. frame and place as above.
void append_result_json(std::string &out, const FieldResult &result, bool rates,
                        const char *separator, Frame frame = Frame::kGeodetic,
                        const FieldQuery *place = nullptr);

// append_json_string - a JSON string literal of any text: quotes, backslashes
// and control characters escaped, and each byte that is not part of a UTF-8
// character written as U+FFFD (see append_utf8_char), so that the literal is
// always valid JSON.
void append_json_string(std::string &out, std::string_view text);

}  // namespace boussa_cli

#endif
