// Splitting lines of comma-separated values.
#ifndef BOUSSA_CLI_CSV_FIELDS_H
#define BOUSSA_CLI_CSV_FIELDS_H

#include <cstdint>
#include <iosfwd>
#include <string>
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

// read_csv_record - read one record, which a quoted line break may spread
// over several lines (RFC 4180).
//
// Given:   in         the input
//          max_bytes  the record is not extended beyond this size (a quote
//                     left open then shows in split_csv_fields)
// Returned: record     the record, its lines joined by "\n", each line's final
//                      carriage return dropped
//           lines      the number of lines it took
//           bytes      the bytes it took from the input, line feeds included
//           result     false at the end of the input, with nothing read
bool read_csv_record(std::istream &in, std::size_t max_bytes, std::string &record,
                     std::uint64_t &lines, std::uint64_t &bytes);

// unquote - a field without the double quotes around it, if it has them
// (numbers and column names carry no quotes inside).
std::string_view unquote(std::string_view field);

}  // namespace boussa_cli

#endif
