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
  RunOptions run;     // skipping bad rows, the span, the layout, the rates
  bool guards;        // apply the validity guards (see check_query)
  unsigned jobs = 1;  // worker processes; 1 runs every row in this process
  // How messages name the input: a file name as quote_path quotes it, or
  // "standard input".
  std::string input_name = "standard input";
};

// What the header says: where the inputs are, and every column's name.
struct BatchHeader {
  BatchColumns columns;
  std::vector<std::string> names;  // unquoted, for JSON Lines
};

// read_batch_header - the columns (map_batch_header) and the names of a header
// line. Throws ToolError as map_batch_header does.
BatchHeader read_batch_header(std::string_view line);

// batch_no_field_reason - the message for a row the model gives no field for
// (see no_field_problem); it reads the row again from its source.
NoFieldReason batch_no_field_reason(const BatchHeader &header, const ModelSpan &span);

// add_batch_rows - hand the rows of some records to a RowWriter.
//
// Given:   text        whole records after the header (see next_csv_record)
//          first_line  the line number of text's first line
//          header      from the header line
//          options     as for run_batch
//          writer      receives each row, or the problem with it
// Returned: false once the writer has stopped the run
bool add_batch_rows(std::string_view text, std::uint64_t first_line, const BatchHeader &header,
                    const BatchOptions &options, RowWriter &writer);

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
//          kMaxRecordBytes, rows are evaluated in blocks), in this process or
//          in a worker. With options.jobs above 1, chunks of rows run in that
//          many worker processes (see run_chunks), and out and messages
//          receive the same bytes as with one. Throws ToolError for an empty
//          input, a bad header (one that is UTF-16, blank, or holds carriage
//          returns alone for line ends is named so, with options.input_name),
//          or a worker that fails. Stops early when `out` fails; the caller
//          tests it.
RunSummary run_batch(std::istream &in, std::ostream &out, std::ostream &messages,
                     const BatchOptions &options, const BlockEvaluator &evaluate,
                     ProgressBar &progress);

}  // namespace boussa_cli

#endif
