#include "run/batch_chunks.h"

#include <algorithm>
#include <ios>
#include <istream>
#include <ostream>
#include <sstream>
#include <utility>

#include "output/whole_writes.h"
#include "rows/csv_fields.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace {

// Where the rows that have a warning are counted.
std::uint64_t &warned_rows(RunSummary &counts, unsigned warning) {
  if (warning == kRecordOverLines) return counts.records_over_lines;
  return warning == kTimeOutsideSpan ? counts.rows_outside_span : counts.rows_outside_heights;
}

// Just past the last whole record in text, which starts where a record starts.
std::size_t after_last_record(std::string_view text, bool at_end) {
  if (at_end) return text.size();
  if (text.find('"') == std::string_view::npos) {  // then every line is a record
    const std::size_t feed = text.rfind('\n');
    const std::size_t cut = feed == std::string_view::npos ? 0 : feed + 1;
    // A line that has gone on past the longest record is one (next_csv_record).
    return text.size() - cut >= kMaxRecordBytes ? text.size() : cut;
  }
  std::string joined;
  CsvRecord record{};
  std::size_t cut = 0;
  while (next_csv_record(text.substr(cut), false, kMaxRecordBytes, joined, record)) {
    cut += record.length;
  }
  return cut;
}

}  // namespace

ChunkReader::ChunkReader(std::istream &in, std::string input_name, std::size_t chunk_bytes)
    : in_(in), input_name_(std::move(input_name)), chunk_bytes_(chunk_bytes) {}

std::streamsize ChunkReader::ready() const {
  return in_.rdbuf()->in_avail();
}

bool ChunkReader::read_more() {
  if (at_end_) return false;
  std::streambuf &source = *in_.rdbuf();
  // The file buffer reports a failed read by an exception that says only
  // which of its functions failed.
  try {
    // What is there to read without waiting (a pipe: what it holds; a file:
    // the rest of it); when nothing is, wait for at least one byte.
    std::streamsize size = source.in_avail();
    if (size <= 0 && source.sgetc() != std::char_traits<char>::eof()) size = source.in_avail();
    if (size <= 0) {
      at_end_ = true;
      return false;
    }
    const std::size_t old_size = pending_.size();
    const std::size_t wanted = std::min(static_cast<std::size_t>(size), chunk_bytes_);
    pending_.resize(old_size + wanted);
    const auto got = static_cast<std::size_t>(
        source.sgetn(pending_.data() + old_size, static_cast<std::streamsize>(wanted)));
    pending_.resize(old_size + got);
    bytes_read_ += got;
    return true;
  } catch (const std::ios_base::failure &failure) {
    throw ToolError("cannot read " + input_name_ + ": " + system_reason(failure.code().value()));
  }
}

void ChunkReader::drop_rest_of_long_line() {
  while (in_long_line_) {
    const std::size_t feed = pending_.find('\n');
    if (feed != std::string::npos) {
      pending_.erase(0, feed + 1);
      in_long_line_ = false;
    } else {
      pending_.clear();
      in_long_line_ = read_more();
    }
  }
}

bool ChunkReader::next_record(std::string &record) {
  drop_rest_of_long_line();
  std::string joined;
  CsvRecord found{};
  while (!next_csv_record(pending_, at_end_, kMaxRecordBytes, joined, found)) {
    if (!read_more()) {
      if (pending_.empty()) return false;
    }
  }
  record.assign(found.text);
  // Before the end of the input a record ends within a line only where the
  // line is longer than the longest record.
  in_long_line_ = !at_end_ && pending_[found.length - 1] != '\n';
  pending_.erase(0, found.length);
  next_line_ += found.lines;
  return true;
}

bool ChunkReader::next(BatchChunk &chunk) {
  drop_rest_of_long_line();
  // Up to a chunk's worth, or less when the input has no more for now: rows
  // that come slowly through a pipe are not held back.
  while (pending_.size() < chunk_bytes_ && !at_end_) {
    if (ready() <= 0 && after_last_record(pending_, false) > 0) break;
    read_more();
  }
  std::size_t cut = after_last_record(pending_, at_end_);
  while (cut == 0 && read_more()) cut = after_last_record(pending_, at_end_);
  if (cut == 0) return false;
  chunk.first_line = next_line_;
  chunk.text.assign(pending_, 0, cut);
  pending_.erase(0, cut);
  // A chunk cut within a line (one longer than the longest record) ends that
  // line there; the line is one record, and the rest of it is dropped.
  if (!at_end_ && chunk.text.back() != '\n') {
    chunk.text += '\n';
    in_long_line_ = true;
  }
  next_line_ += static_cast<std::uint64_t>(std::count(chunk.text.begin(), chunk.text.end(), '\n'));
  return true;
}

void run_rows(const RunOptions &options, const QueryEvaluator &evaluate,
              const std::function<void(RowWriter &)> &add_rows, ChunkReport &report) {
  report.messages.clear();
  RunOptions kept = options;
  kept.kept_messages = &report.messages;
  std::ostringstream out;
  ProgressBar no_progress(nullptr, 0);
  RowWriter writer(out, out, kept, evaluate, no_progress);
  add_rows(writer);
  report.counts = writer.finish();
  report.output = std::move(out).str();
}

void run_chunk(const BatchChunk &chunk, const BatchHeader &header, const BatchOptions &options,
               const QueryEvaluator &evaluate, ChunkReport &report) {
  run_rows(
      options.run, evaluate,
      [&](RowWriter &writer) {
        add_batch_rows(chunk.text, chunk.first_line, header, options, writer);
      },
      report);
}

void write_report(const ChunkReport &report, std::ostream &out, std::ostream &messages,
                  RunSummary &summary, ProgressBar &progress) {
  for (const RowMessage &message : report.messages) {
    if (message.warning != 0 && warned_rows(summary, message.warning) > 0) {
      continue;  // an earlier chunk had the first row with this warning
    }
    progress.clear();
    messages << message.text;
  }
  write_whole(out, report.output);
  summary.rows_written += report.counts.rows_written;
  summary.rows_skipped += report.counts.rows_skipped;
  summary.rows_outside_span += report.counts.rows_outside_span;
  summary.rows_outside_heights += report.counts.rows_outside_heights;
  summary.records_over_lines += report.counts.records_over_lines;
  summary.stopped = summary.stopped || report.counts.stopped;
}

}  // namespace boussa_cli
