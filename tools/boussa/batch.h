// The batch command: CSV rows of places and times in, the same rows with the
// field appended out, one record at a time.
#ifndef BOUSSA_CLI_BATCH_H
#define BOUSSA_CLI_BATCH_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "magnetic_field.h"
#include "progress_bar.h"
#include "query_checks.h"
#include "row_writer.h"

namespace boussa_cli {

// Where the inputs stand in a row.
struct BatchColumns {
  std::size_t count;  // fields in the header
  std::size_t lat;
  std::size_t lon;
  std::size_t alt_km;  // the alt_km or alt column
  std::size_t time;    // the year or date column
  bool time_is_date;   // date (any form of parse_time) rather than decimal year
  bool alt_has_unit;   // alt (a height with its unit) rather than alt_km
};

// map_batch_header - find the input columns in the header line.
//
// Given:   header  the first record: lat, lon, alt_km and one of year or date,
//                  in any order and any case, among any other columns
// Returned: their positions
// Notes:   throws ToolError when one is missing, doubled, or both year and
//          date are there; when the header holds no comma but semicolons or
//          tabs, the message says that columns are separated by commas.
BatchColumns map_batch_header(std::string_view header);

// batch_query_inputs - the inputs of one row, named by their columns.
//
// Given:   fields   the row's fields (see split_csv_fields), columns.count of them
//          columns  from map_batch_header
// Returned: the four inputs, unquoted, for check_query
QueryInputs batch_query_inputs(const std::vector<std::string_view> &fields,
                               const BatchColumns &columns);

struct BatchOptions {
  RunOptions run;  // skipping bad rows, the span, the layout, the rates
  bool guards;     // apply the validity guards (see check_query)
};

// run_batch - stream a CSV file through the model.
//
// Given:   in        the input, header first; blank lines are passed over; a
//                    quoted field may hold line breaks (RFC 4180)
//          out       receives, in CSV, the header and every good row, each with
//                    the result columns appended (line endings become "\n");
//                    in JSON Lines one object per good row, the input columns
//                    as strings, the results as numbers
//          messages  receives one line per bad row ("boussa: line N: ...", N
//                    the line on which the row starts: a malformed row, one
//                    the guards refuse, or one where the model gives no field)
//                    and a warning at the first row of each kind of warning
//          evaluate  evaluates blocks of rows (see RowWriter)
// Returned: the counts
// Notes:   memory does not grow with the input (a record is cut at
//          kMaxRecordBytes, rows are evaluated in blocks). Throws ToolError for
//          an empty input or a bad header. Stops early when `out` fails; the
//          caller tests it.
RunSummary run_batch(std::istream &in, std::ostream &out, std::ostream &messages,
                     const BatchOptions &options, const BlockEvaluator &evaluate,
                     ProgressBar &progress);

}  // namespace boussa_cli

#endif
