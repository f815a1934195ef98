/*
 * Queues rows with copies of their text, evaluates up to 8192 of them in one call, and appends
 * each to the output as a CSV or JSON line. start binds the output and the message list, so it
 * comes before add, bad_row and finish. add flushes when a block is full, bad_row before it
 * reports and finish at the end, which keeps rows and messages in input order. Once a bad row sets
 * stopped, nothing more is written until the next start.
 */
#include "rows/row_writer.h"

#include <functional>

namespace boussa_cli {

namespace {

// Rows evaluated together and then written, a block at a time.
constexpr std::size_t kBlockRows = 8192;

std::string count_of(std::uint64_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void append_row_header(std::string &out, std::string_view input_names, const RunOptions &options) {
  if (options.format != RowFormat::csv) return;
  out += input_names;
  out += ',';
  append_result_names(out, options.rates, options.frame);
  out += '\n';
}

RowWriter::RowWriter(const RunOptions &options, QueryEvaluator evaluate)
    : options_(options), evaluate_(std::move(evaluate)) {}

void RowWriter::start(std::string &output, std::vector<RowMessage> &messages) {
  output_ = &output;
  messages_ = &messages;
  // This also clears stopped and the counts that silence repeated warnings, so each piece gives
  // its own first warnings.
  summary_ = {};
  pending_.clear();  // a piece that stopped leaves none, all the same
  queries_.clear();
  texts_.clear();
}

bool RowWriter::add(std::uint64_t line, const CheckedQuery &checked, const QueryInputs &inputs,
                    std::string_view input, std::uint64_t lines) {
  if (summary_.stopped) return false;
  names_ = inputs;
  PendingRow &row = pending_.emplace_back();
  row.line = line;
  row.lines = lines;
  // Places are kept as offsets, not pointers, because texts_ may move as it grows.
  row.texts_at = texts_.size();
  row.warnings = checked.warnings;
  row.input_size = static_cast<std::uint32_t>(input.size());
  texts_ += input;
  const std::string_view texts[4] = {inputs.lat.text, inputs.lon.text, inputs.alt_km.text,
                                     inputs.time.text};
  const std::less_equal<const char *> not_after;  // a total order, unlike <= on pointers
  for (std::size_t k = 0; k < 4; ++k) {
    const std::string_view text = texts[k];
    // A text inside the input is noted by its offset alone: in "50,10,0,2025" the longitude "10"
    // gets place 3 and size 2. Any other text is appended after the input.
    if (not_after(input.data(), text.data()) &&
        not_after(text.data() + text.size(), input.data() + input.size())) {
      row.text_at[k] = static_cast<std::uint32_t>(text.data() - input.data());
    } else {
      row.text_at[k] = static_cast<std::uint32_t>(texts_.size() - row.texts_at);
      texts_ += text;
    }
    row.text_size[k] = static_cast<std::uint32_t>(text.size());
  }
  queries_.push_back(checked.query);
  // A false here may come from an earlier row of the block that had no field, not from the row
  // just added.
  return pending_.size() < kBlockRows || flush();
}

bool RowWriter::bad_row(std::uint64_t line, const std::string &problem, std::uint64_t lines) {
  // If a queued row stops the run here, this later row is neither counted nor reported.
  if (!flush()) return false;
  count_lines(line, lines);
  return stop_or_skip(line, problem);
}

void RowWriter::count_lines(std::uint64_t line, std::uint64_t lines) {
  if (lines <= 1 || summary_.records_over_lines++ > 0) return;
  say(kRecordOverLines, "boussa: warning: " + std::string(options_.row_name) + ' ' +
                            std::to_string(line) + ": a quoted field runs to line " +
                            std::to_string(line + lines - 1) + '\n');
}

bool RowWriter::stop_or_skip(std::uint64_t line, const std::string &problem) {
  say(0, "boussa: " + std::string(options_.row_name) + ' ' + std::to_string(line) + ": " +
             problem + (options_.skip_bad ? " (skipped)" : "") + '\n');
  // The row that stops the run is not counted as skipped.
  if (!options_.skip_bad) {
    summary_.stopped = true;
    return false;
  }
  ++summary_.rows_skipped;
  return true;
}

void RowWriter::say(unsigned warning, std::string text) {
  messages_->push_back({warning, std::move(text)});
}

bool RowWriter::flush() {
  if (summary_.stopped) return false;
  if (pending_.empty()) return true;
  // Results are matched to rows by index, so the evaluator must leave one per query, in the same
  // order.
  evaluate_(queries_, options_.rates, results_);
  bool going = true;
  for (std::size_t i = 0; i < pending_.size() && going; ++i) {
    const PendingRow &row = pending_[i];
    const FieldQuery &query = queries_[i];
    const std::string_view texts = std::string_view(texts_).substr(row.texts_at);
    count_lines(row.line, row.lines);
    if (!field_is_defined(results_[i].field)) {
      // names_ holds the texts of the last row added, so all four are replaced by this row's own.
      QueryInputs inputs = names_;
      QueryInput *const kept[4] = {&inputs.lat, &inputs.lon, &inputs.alt_km, &inputs.time};
      for (std::size_t k = 0; k < 4; ++k) {
        kept[k]->text = texts.substr(row.text_at[k], row.text_size[k]);
      }
      going = stop_or_skip(row.line, no_field_problem(inputs, query, options_.span, evaluate_));
      // A row without a field gets no output line and no span or height warning or count.
      continue;
    }
    const auto warn = [&](QueryWarning warning) {
      say(warning, "boussa: warning: " + std::string(options_.row_name) + ' ' +
                       std::to_string(row.line) + ": " +
                       query_warning_text(warning, query, options_.span) + '\n');
    };
    if ((row.warnings & kTimeOutsideSpan) && summary_.rows_outside_span++ == 0) {
      warn(kTimeOutsideSpan);
    }
    if ((row.warnings & kHeightOutsideModelRange) && summary_.rows_outside_heights++ == 0) {
      warn(kHeightOutsideModelRange);
    }
    if (options_.format == RowFormat::csv) {
      *output_ += texts.substr(0, row.input_size);
      *output_ += ',';
      append_result_csv(*output_, results_[i], options_.rates, options_.frame, &query);
    } else {
      *output_ += '{';
      *output_ += texts.substr(0, row.input_size);
      *output_ += ", ";
      append_result_json(*output_, results_[i], options_.rates, " ", options_.frame, &query);
      *output_ += '}';
    }
    *output_ += '\n';
    ++summary_.rows_written;
  }
  // The queue is emptied after a stop too, which drops the rows behind the bad one.
  pending_.clear();
  queries_.clear();
  texts_.clear();
  return going;
}

const RunSummary &RowWriter::finish() {
  // The result can be ignored, as summary_.stopped records it. The reference returned shows the
  // next piece's counts after another start.
  flush();
  return summary_;
}

void append_input_member(std::string &out, std::string_view name, std::string_view value,
                         bool as_string) {
  // An empty out marks the first member, so out must hold this row's members alone.
  if (!out.empty()) out += ", ";
  append_json_string(out, name);
  out += ": ";
  if (as_string) {
    append_json_string(out, value);
  } else {
    out += value;
  }
}

// Rows outside the span or heights are among those written, not in addition to them. One row
// written and none skipped gives "boussa: 1 row written, 0 skipped", without a line break.
std::string format_run_summary(const RunSummary &summary, const ModelSpan &span, bool skippable) {
  std::string text = "boussa: " + count_of(summary.rows_written, "row", "rows") + " written, " +
                     std::to_string(summary.rows_skipped) + " skipped";
  if (summary.rows_outside_span > 0) {
    text += ", " + std::to_string(summary.rows_outside_span) + " outside the model's span " +
            model_span_text(span);
  }
  if (summary.rows_outside_heights > 0) {
    text += ", " + std::to_string(summary.rows_outside_heights) +
            " outside the heights the model is meant for";
  }
  if (summary.records_over_lines > 0) {
    text += ", " + std::to_string(summary.records_over_lines) +
            " with a quoted field over several lines";
  }
  if (summary.stopped) {
    text += skippable ? "; stopped at a bad row (--skip-bad goes on past them)"
                      : "; stopped at a refused point";
  }
  return text;
}

}  // namespace boussa_cli
