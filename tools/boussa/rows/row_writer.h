// The output of batch, grid and series: rows of inputs with their results,
// evaluated a block at a time and written in input order, with the messages
// about bad rows and the warnings.
#ifndef BOUSSA_CLI_ROWS_ROW_WRITER_H
#define BOUSSA_CLI_ROWS_ROW_WRITER_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "query/query_checks.h"
#include "rows/result_rows.h"

namespace boussa_cli {

// The warning of a row whose record takes more than one line (a quoted line
// break), beside the QueryWarning bits.
inline constexpr unsigned kRecordOverLines = 4u;
static_assert((kRecordOverLines & (kHeightOutsideModelRange | kTimeOutsideSpan)) == 0);

// One message about one row, kept with the rows (see RowWriter).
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
  Frame frame = Frame::kGeodetic;  // the frame of the components
};

struct RunSummary {
  std::uint64_t rows_written = 0;
  std::uint64_t rows_skipped = 0;
  std::uint64_t rows_outside_span = 0;
  std::uint64_t rows_outside_heights = 0;  // outside the heights the model is meant for
  std::uint64_t records_over_lines = 0;    // rows whose record takes more than one line
  bool stopped = false;                    // a bad row ended the run
};

// append_row_header - the CSV header line: the input columns' names, then the
// results'; nothing for JSON Lines.
void append_row_header(std::string &out, std::string_view input_names, const RunOptions &options);

// Rows with their results, and the messages about them, for pieces of rows
// run one after another: each row is queued, the queued rows evaluated a
// block at a time, and each written with its results.
//
// Example:
//
//     RowWriter writer(options, evaluate);
//     for (each piece) {
//       writer.start(output, messages);
//       for (each row) if (!writer.add(...)) break;
//       counts = writer.finish();
//     }
class RowWriter {
 public:
  // Given: options   how rows are written and messages worded
  //        evaluate  the evaluation of a block; a row it gives no field
  //                  is reported with no_field_problem
  RowWriter(const RunOptions &options, QueryEvaluator evaluate);

  // start - begin a piece of rows, counted from zero.
  //
  // Given: output    receives the rows, appended
  //        messages  receives the messages, appended in line order, to be
  //                  written where the rows go (see write_report)
  // Notes: the memory of the pieces before is kept for this one.
  void start(std::string &output, std::vector<RowMessage> &messages);

  // add - queue a row; returns false once the run has stopped (a bad row
  // without skip_bad).
  //
  // Given: line     where it stands, for messages ("line N")
  //        checked  its query, without a problem, and its warnings
  //        inputs   the query's inputs, for messages: their names and forms
  //                 are the same for every row of a writer and outlive it
  //                 (a run's), their texts are copied (or noted as places in
  //                 `input`, where they lie within it)
  //        input    CSV: its input fields; JSON Lines: its input members;
  //                 copied
  //        lines    the lines its record takes, from `line` on
  bool add(std::uint64_t line, const CheckedQuery &checked, const QueryInputs &inputs,
           std::string_view input, std::uint64_t lines = 1);

  // bad_row - report a row that cannot be evaluated, after the rows before it;
  // returns false when the run stops there. `lines` is as for add.
  bool bad_row(std::uint64_t line, const std::string &problem, std::uint64_t lines = 1);

  // finish - write what is queued; returns the counts of the piece.
  const RunSummary &finish();

 private:
  // A row waiting for its results, small as thousands wait at a time. Its
  // input stands in texts_ from texts_at; the text of each of its four
  // inputs at a place from there too: within the input where it lies there
  // (a CSV row's fields), else after it.
  struct PendingRow {
    std::uint64_t line;
    std::uint64_t lines;
    std::size_t texts_at;
    unsigned warnings;
    std::uint32_t input_size;    // a record is at most kMaxRecordBytes
    std::uint32_t text_at[4];    // lat, lon, alt, time, from texts_at
    std::uint32_t text_size[4];
  };

  bool flush();
  bool stop_or_skip(std::uint64_t line, const std::string &problem);
  // Counts a row whose record takes more than one line; warns at the first.
  void count_lines(std::uint64_t line, std::uint64_t lines);
  void say(unsigned warning, std::string text);

  RunOptions options_;
  QueryEvaluator evaluate_;
  std::string *output_ = nullptr;  // of the piece under way
  std::vector<RowMessage> *messages_ = nullptr;
  QueryInputs names_{};  // the names and forms of every row's inputs
  std::vector<PendingRow> pending_;
  std::vector<FieldQuery> queries_;  // of the pending rows
  std::vector<FieldResult> results_;
  std::string texts_;  // of the pending rows
  RunSummary summary_;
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
