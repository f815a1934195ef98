// The output of batch, grid and series: rows of inputs with their results,
// evaluated a block at a time and written in input order, with the messages
// about bad rows and the warnings.
#ifndef BOUSSA_CLI_ROWS_ROW_WRITER_H
#define BOUSSA_CLI_ROWS_ROW_WRITER_H

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/progress_bar.h"
#include "query/query_checks.h"
#include "rows/result_rows.h"

namespace boussa_cli {

// The warning of a row whose record takes more than one line (a quoted line
// break), beside the QueryWarning bits.
inline constexpr unsigned kRecordOverLines = 4u;
static_assert((kRecordOverLines & (kHeightOutsideModelRange | kTimeOutsideSpan)) == 0);

// One message about one row, kept rather than written (see RunOptions).
struct RowMessage {
  unsigned warning;  // 0 for a bad row, else the QueryWarning (or
                     // kRecordOverLines) it is the first of
  std::string text;  // the whole message, with its "\n"
};

struct RunOptions {
  bool skip_bad = false;  // report a bad row and go on, rather than stop
  ModelSpan span{};       // the model's span, for the warnings
  RowFormat format = RowFormat::csv;
  bool rates = false;             // add the annual change
  const char *row_name = "line";  // how messages name a row: "line 3", "point 3"
  // Where messages are kept instead of written, for rows run in pieces whose
  // messages are written later; null to write them at once.
  std::vector<RowMessage> *kept_messages = nullptr;
};

struct RunSummary {
  std::uint64_t rows_written = 0;
  std::uint64_t rows_skipped = 0;
  std::uint64_t rows_outside_span = 0;
  std::uint64_t rows_outside_heights = 0;  // outside the heights the model is meant for
  std::uint64_t records_over_lines = 0;    // rows whose record takes more than one line
  bool stopped = false;                    // a bad row ended the run
};

// A row's inputs as given, kept with it for a message that quotes them (a
// row the model gives no field for). The names are the run's, which outlive
// its rows; the texts are the row's own.
class RowInputs {
 public:
  RowInputs() = default;
  explicit RowInputs(const QueryInputs &inputs);
  QueryInputs view() const;

 private:
  std::string_view lat_name_, lon_name_, alt_name_, time_name_;
  std::string lat_, lon_, alt_, time_;
  bool time_is_date_ = false, alt_has_unit_ = false;
};

// One row waiting for its results.
struct PendingRow {
  std::uint64_t line;       // where it stands, for messages ("line N")
  std::string input;        // CSV: its input fields; JSON Lines: its input members
  CheckedQuery checked;     // the query and its warnings
  RowInputs inputs;         // the query's inputs, for messages
  std::uint64_t lines = 1;  // the lines its record takes, from `line` on
};

class RowWriter {
 public:
  // Given: out, messages  where rows and messages go
  //        evaluate       the evaluation of a block; a row it gives no field
  //                       is reported with no_field_problem
  RowWriter(std::ostream &out, std::ostream &messages, const RunOptions &options,
            QueryEvaluator evaluate, ProgressBar &progress);

  // header - the CSV header line: the input columns' names, then the results';
  // nothing for JSON Lines.
  void header(std::string_view input_names);

  // add - queue a row; returns false once the run has stopped (a bad row
  // without skip_bad, or output that fails: the caller tests the stream).
  bool add(PendingRow row);

  // bad_row - report a row that cannot be evaluated, after the rows before it;
  // returns false when the run stops there. `lines` is as in PendingRow.
  bool bad_row(std::uint64_t line, const std::string &problem, std::uint64_t lines = 1);

  // finish - write what is queued and flush; returns the counts.
  const RunSummary &finish();

 private:
  bool flush();
  bool stop_or_skip(std::uint64_t line, const std::string &problem);
  // Counts a row whose record takes more than one line; warns at the first.
  void count_lines(std::uint64_t line, std::uint64_t lines);
  void say(RowMessage message);

  std::ostream &out_;
  std::ostream &messages_;
  RunOptions options_;
  QueryEvaluator evaluate_;
  ProgressBar &progress_;
  std::vector<PendingRow> pending_;
  std::vector<FieldQuery> queries_;
  std::vector<FieldResult> results_;
  std::string buffer_;
  RunSummary summary_;
  bool output_failed_ = false;
};

// append_input_member - one input as a JSON member for a JSON Lines row
// ("name": value, after a comma unless it is the first); value is written
// as it stands (a number) or as a string when `as_string`.
void append_input_member(std::string &out, std::string_view name, std::string_view value,
                         bool as_string);

// format_run_summary - the closing line for stderr.
//
// Given:   summary    the run's counts
//          span       the model's span, for the count outside it
//          skippable  whether the command has --skip-bad (batch), so that a
//                     stopped run names it; grid and series stop at a refused
//                     point
std::string format_run_summary(const RunSummary &summary, const ModelSpan &span, bool skippable);

}  // namespace boussa_cli

#endif
