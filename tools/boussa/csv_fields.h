// Splitting lines of comma-separated values.
#ifndef BOUSSA_CLI_CSV_FIELDS_H
#define BOUSSA_CLI_CSV_FIELDS_H

#include <string_view>
#include <vector>

namespace boussa_cli {

// split_csv_fields - split one line into its fields.
//
// Given:   line    one line of CSV, without its line ending
// Returned: fields  views into line, one per field, split at commas that stand
//                   outside double quotes; quoted fields keep their quotes
//           result  false when a quote is left open
// Notes:   fields is cleared first and reused, so a caller that keeps one
//          vector for all lines does not allocate per line.
bool split_csv_fields(std::string_view line, std::vector<std::string_view> &fields);

// unquote - a field without the double quotes around it, if it has them
// (numbers and column names carry no quotes inside).
std::string_view unquote(std::string_view field);

}  // namespace boussa_cli

#endif
