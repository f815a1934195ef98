// The batch command: CSV rows of places and times in, the same rows with the
// field appended out, one line at a time.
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
// Given:   header  the first line: lat, lon, alt_km and one of year or date, in
//                  any order, among any other columns
// Returned: their positions
// Notes:   throws ToolError when one is missing, doubled, or both year and
//          date are there.
BatchColumns map_batch_header(std::string_view header);

// parse_batch_row - read the inputs of one row.
//
// Given:   fields   the row's fields (see split_csv_fields)
//          columns  from map_batch_header
// Returned: query    the inputs, when the result is empty
//           result   empty, or what is wrong with the row
std::string parse_batch_row(const std::vector<std::string_view> &fields,
                            const BatchColumns &columns, FieldQuery &query);

struct BatchOptions {
  bool skip_bad;      // report a bad row and go on, rather than stop
  float model_epoch;  // for the out-of-span count
};

struct BatchSummary {
  std::uint64_t rows_written = 0;
  std::uint64_t rows_skipped = 0;
  std::uint64_t rows_outside_span = 0;
  bool stopped = false;  // a bad row ended the run
};

// The evaluation a batch uses (evaluate_field; another in tests).
using FieldEvaluator = MagneticField (*)(const FieldQuery &);

// run_batch - stream a CSV file through the model.
//
// Given:   in        the input, header first; blank lines are passed over
//          out       receives the header and every good row, each with the
//                    result columns appended (line endings become "\n")
//          messages  receives one line per bad row ("boussa: line N: ...": a
//                    malformed row, or one where the model gives no field) and
//                    a warning at the first row outside the model's span
// Returned: the counts
// Notes:   memory does not grow with the input. Throws ToolError for an empty
//          input or a bad header. Stops early when `out` fails; the caller
//          tests it.
BatchSummary run_batch(std::istream &in, std::ostream &out, std::ostream &messages,
                       const BatchOptions &options, FieldEvaluator evaluate, ProgressBar &progress);

// format_batch_summary - the closing line for stderr.
std::string format_batch_summary(const BatchSummary &summary, float model_epoch);

}  // namespace boussa_cli

#endif
