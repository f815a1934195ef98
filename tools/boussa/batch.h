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

namespace boussa_cli {

// Where the inputs stand in a row.
struct BatchColumns {
  std::size_t count;  // fields in the header
  std::size_t lat;
  std::size_t lon;
  std::size_t alt_km;
  std::size_t time;   // the year or date column
  bool time_is_date;  // date (YYYY-MM-DD) rather than decimal year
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
  bool skip_bad;   // report a bad row and go on, rather than stop
  ModelSpan span;  // the model's span, for the guards and the warnings
  bool guards;     // apply the validity guards (see check_query)
  unsigned jobs = 1;  // worker processes; 1 runs every row in this process
};

struct BatchSummary {
  std::uint64_t rows_written = 0;
  std::uint64_t rows_skipped = 0;
  std::uint64_t rows_outside_span = 0;
  std::uint64_t rows_outside_heights = 0;  // outside the heights the model is meant for
  bool stopped = false;                    // a bad row ended the run
};

// run_batch - stream a CSV file through the model.
//
// Given:   in        the input, header first; blank lines are passed over; a
//                    quoted field may hold line breaks (RFC 4180)
//          out       receives the header and every good row, each with the
//                    result columns appended (line endings become "\n")
//          messages  receives one line per bad row ("boussa: line N: ...", N
//                    the line on which the row starts: a malformed row, one
//                    the guards refuse, or one where the model gives no field)
//                    and a warning at the first row of each kind of warning
// Returned: the counts
// Notes:   memory does not grow with the input (a record is cut at
//          kMaxRecordBytes), in this process or in a worker. With more than
//          one job, chunks of rows run in worker processes (see run_chunks),
//          and out and messages receive the same bytes as with one. Throws
//          ToolError for an empty input, a bad header, or a worker that
//          fails. Stops early when `out` fails; the caller tests it.
BatchSummary run_batch(std::istream &in, std::ostream &out, std::ostream &messages,
                       const BatchOptions &options, FieldEvaluator evaluate, ProgressBar &progress);

// format_batch_summary - the closing line for stderr.
std::string format_batch_summary(const BatchSummary &summary, const ModelSpan &span);

}  // namespace boussa_cli

#endif
