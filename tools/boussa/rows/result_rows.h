// The result columns that batch, grid and series write after their inputs, as
// CSV fields or JSON members: one list of names and values for both.
#ifndef BOUSSA_CLI_ROWS_RESULT_ROWS_H
#define BOUSSA_CLI_ROWS_RESULT_ROWS_H

#include <string>

#include "query/annual_change.h"

namespace boussa_cli {

// The layouts a run writes: CSV with a header line, or JSON Lines (one object
// per line).
enum class RowFormat { csv, jsonl };

// append_result_names - the result columns' names, comma-separated:
// declination_deg ... down_nt, compass, and with `rates` the seven rates
// declination_deg_per_year ... down_nt_per_year (D, I, F, H, X, Y, Z).
void append_result_names(std::string &out, bool rates);

// append_result_csv - the results as comma-separated fields, in that order.
//
// Notes: the library's floats and the derived doubles are written in their
//        shortest exact form; a value that is not defined (grid variation
//        below 55 degrees of latitude, dD and dH where H = 0) is an empty field.
void append_result_csv(std::string &out, const FieldResult &result, bool rates);

// append_result_json - the results as JSON members "name": value, separated by
// commas and `separator` (", " or ",\n  "), without braces; an undefined
// value is null and the compass zone a string.
void append_result_json(std::string &out, const FieldResult &result, bool rates,
                        const char *separator);

// append_json_string - a JSON string literal of any text: quotes, backslashes
// and control characters escaped, and each byte that is not part of a UTF-8
// character written as U+FFFD (see append_utf8_char), so that the literal is
// always valid JSON.
void append_json_string(std::string &out, std::string_view text);

}  // namespace boussa_cli

#endif
