// Splitting lines of comma-separated values.
#ifndef BOUSSA_CLI_ROWS_CSV_FIELDS_H
#define BOUSSA_CLI_ROWS_CSV_FIELDS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace boussa_cli {

// The longest batch record: quoted line breaks join lines into one record, so
// a quote left open would otherwise take in the rest of the file.
inline constexpr std::size_t kMaxRecordBytes = 1u << 20;

// longer_than_a_record - how messages say that a record reached
// kMaxRecordBytes, after the record's name: "longer than 1048576 bytes, ...".
inline std::string longer_than_a_record() {
  return "longer than " + std::to_string(kMaxRecordBytes) + " bytes, the longest record read";
}

// split_csv_fields - split one line into its fields.
//
// Given:   line    one line of CSV, without its line ending
// Returned: fields  views into line, one per field, split at commas that stand
//                   outside double quotes; quoted fields keep their quotes
//           result  false when a quote is left open
// Notes:   fields is cleared first and reused, so a caller that keeps one
//          vector for all lines does not allocate per line.
bool split_csv_fields(std::string_view line, std::vector<std::string_view> &fields);

// One record of CSV text.
struct CsvRecord {
  std::string_view text;  // its lines joined by "\n", each line's final
                          // carriage return dropped
  std::size_t length;     // the bytes it takes, its last line feed included
  std::uint64_t lines;    // the lines it takes
};

// next_csv_record - the first record of a text; a quoted line break spreads a
// record over several lines (RFC 4180).
//
// Given:   text       CSV text that starts where a record starts
//          at_end     whether the input ends with text
//          max_bytes  the record is not extended beyond this size (a quote
//                     left open then shows in split_csv_fields), nor waited
//                     for: a line without its end that reaches this size is
//                     a record
// Returned: record    the record; its text is a view into text, or into
//                     joined when lines had to be joined anew
//           result    false when text holds no whole record (more of the
//                     input is needed, or none is left)
bool next_csv_record(std::string_view text, bool at_end, std::size_t max_bytes, std::string &joined,
                     CsvRecord &record);

// count_bytes - how many times `byte` stands in text.
// Notes: counted in blocks of 255 a byte-wide count at a time, which the
//        compiler makes vector instructions of: a batch counts the line
//        feeds of all its input.
std::uint64_t count_bytes(std::string_view text, char byte);

// unquote - a field without the double quotes around it, if it has them
// (numbers and column names carry no quotes inside).
std::string_view unquote(std::string_view field);

// append_csv_value - the value a field stands for, as CSV readers read it
// (RFC 4180): a field in double quotes without them and with each doubled
// quote inside made one ("say ""hi"", ok" is say "hi", ok), blanks around the
// quotes passed over as unquote passes them; any other field as it stands,
// blanks included.
void append_csv_value(std::string &out, std::string_view field);

}  // namespace boussa_cli

#endif
