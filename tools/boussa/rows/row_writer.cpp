#include "rows/row_writer.h"

#include <ostream>

#include "output/whole_writes.h"

namespace boussa_cli {

RowInputs::RowInputs(const QueryInputs &inputs)
    : lat_name_(inputs.lat.name),
      lon_name_(inputs.lon.name),
      alt_name_(inputs.alt_km.name),
      time_name_(inputs.time.name),
      lat_(inputs.lat.text),
      lon_(inputs.lon.text),
      alt_(inputs.alt_km.text),
      time_(inputs.time.text),
      time_is_date_(inputs.time_is_date),
      alt_has_unit_(inputs.alt_has_unit) {}

QueryInputs RowInputs::view() const {
  return {{lat_name_, lat_},   {lon_name_, lon_}, {alt_name_, alt_},
          {time_name_, time_}, time_is_date_,     alt_has_unit_};
}

namespace {

// Rows evaluated together and then written, a block at a time.
constexpr std::size_t kBlockRows = 8192;

std::string count_of(std::uint64_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

RowWriter::RowWriter(std::ostream &out, std::ostream &messages, const RunOptions &options,
                     QueryEvaluator evaluate, ProgressBar &progress)
    : out_(out),
      messages_(messages),
      options_(options),
      evaluate_(std::move(evaluate)),
      progress_(progress) {
  pending_.reserve(kBlockRows);
}

void RowWriter::header(std::string_view input_names) {
  if (options_.format != RowFormat::csv) return;
  buffer_ += input_names;
  buffer_ += ',';
  append_result_names(buffer_, options_.rates);
  buffer_ += '\n';
}

bool RowWriter::add(PendingRow row) {
  if (summary_.stopped || output_failed_) return false;
  pending_.push_back(std::move(row));
  return pending_.size() < kBlockRows || flush();
}

bool RowWriter::bad_row(std::uint64_t line, const std::string &problem, std::uint64_t lines) {
  if (!flush()) return false;
  count_lines(line, lines);
  return stop_or_skip(line, problem);
}

void RowWriter::count_lines(std::uint64_t line, std::uint64_t lines) {
  if (lines <= 1 || summary_.records_over_lines++ > 0) return;
  say({kRecordOverLines, "boussa: warning: " + std::string(options_.row_name) + ' ' +
                             std::to_string(line) + ": a quoted field runs to line " +
                             std::to_string(line + lines - 1) + '\n'});
}

bool RowWriter::stop_or_skip(std::uint64_t line, const std::string &problem) {
  say({0, "boussa: " + std::string(options_.row_name) + ' ' + std::to_string(line) + ": " +
              problem + (options_.skip_bad ? " (skipped)" : "") + '\n'});
  if (!options_.skip_bad) {
    summary_.stopped = true;
    return false;
  }
  ++summary_.rows_skipped;
  return true;
}

void RowWriter::say(RowMessage message) {
  if (options_.kept_messages != nullptr) {
    options_.kept_messages->push_back(std::move(message));
    return;
  }
  progress_.clear();
  messages_ << message.text;
}

bool RowWriter::flush() {
  if (summary_.stopped || output_failed_) return false;
  queries_.clear();
  for (const PendingRow &row : pending_) queries_.push_back(row.checked.query);
  evaluate_(queries_, options_.rates, results_);
  const auto warn = [&](const PendingRow &row, QueryWarning warning) {
    say({warning, "boussa: warning: " + std::string(options_.row_name) + ' ' +
                      std::to_string(row.line) + ": " +
                      query_warning_text(warning, row.checked.query, options_.span) + '\n'});
  };
  bool going = true;
  for (std::size_t i = 0; i < pending_.size() && going; ++i) {
    const PendingRow &row = pending_[i];
    count_lines(row.line, row.lines);
    if (!field_is_defined(results_[i].field)) {
      going = stop_or_skip(
          row.line, no_field_problem(row.inputs.view(), row.checked.query, options_.span, evaluate_));
      continue;
    }
    const unsigned warnings = row.checked.warnings;
    if ((warnings & kTimeOutsideSpan) && summary_.rows_outside_span++ == 0) {
      warn(row, kTimeOutsideSpan);
    }
    if ((warnings & kHeightOutsideModelRange) && summary_.rows_outside_heights++ == 0) {
      warn(row, kHeightOutsideModelRange);
    }
    if (options_.format == RowFormat::csv) {
      buffer_ += row.input;
      buffer_ += ',';
      append_result_csv(buffer_, results_[i], options_.rates);
    } else {
      buffer_ += '{';
      buffer_ += row.input;
      buffer_ += ", ";
      append_result_json(buffer_, results_[i], options_.rates, " ");
      buffer_ += '}';
    }
    buffer_ += '\n';
    ++summary_.rows_written;
  }
  pending_.clear();
  write_whole(out_, buffer_);
  buffer_.clear();
  output_failed_ = !out_;  // nothing more can be written; the caller reports it
  return going && !output_failed_;
}

const RunSummary &RowWriter::finish() {
  flush();
  out_.flush();
  progress_.clear();
  return summary_;
}

void append_input_member(std::string &out, std::string_view name, std::string_view value,
                         bool as_string) {
  if (!out.empty()) out += ", ";
  append_json_string(out, name);
  out += ": ";
  if (as_string) {
    append_json_string(out, value);
  } else {
    out += value;
  }
}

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
