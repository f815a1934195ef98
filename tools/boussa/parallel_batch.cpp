#include "parallel_batch.h"

#include <cstring>
#include <deque>
#include <ostream>
#include <string_view>
#include <type_traits>

#include "tool_error.h"
#include "worker_pool.h"

namespace boussa_cli {

namespace {

// Chunks and reports cross between processes of one executable, so plain
// records go as their bytes and strings as a length and their bytes. Each
// kind of message lists its members once, in `transfer`, for both ways.
class Encoder {
 public:
  template <typename Plain>
  void member(const Plain &value) {
    static_assert(std::is_trivially_copyable_v<Plain>);
    bytes_.append(reinterpret_cast<const char *>(&value), sizeof value);
  }
  void member(const std::string &text) {
    member(text.size());
    bytes_ += text;
  }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : bytes_(bytes) {}
  template <typename Plain>
  void member(Plain &value) {
    static_assert(std::is_trivially_copyable_v<Plain>);
    std::memcpy(&value, take(sizeof value).data(), sizeof value);
  }
  void member(std::string &text) {
    std::size_t size = 0;
    member(size);
    text.assign(take(size));
  }

 private:
  std::string_view take(std::size_t size) {
    if (size > bytes_.size()) throw ToolError("a worker process sent a cut message");
    const std::string_view part = bytes_.substr(0, size);
    bytes_.remove_prefix(size);
    return part;
  }
  std::string_view bytes_;
};

// Chunk and Report are BatchChunk and ChunkReport, const to encode.
template <typename Coder, typename Chunk>
void transfer_chunk(Coder &coder, Chunk &chunk) {
  coder.member(chunk.first_line);
  coder.member(chunk.text);
}

template <typename Coder, typename Report>
void transfer_report(Coder &coder, Report &report) {
  coder.member(report.output);
  std::size_t count = report.messages.size();
  coder.member(count);
  if constexpr (!std::is_const_v<Report>) report.messages.resize(count);
  for (auto &message : report.messages) {
    coder.member(message.line);
    coder.member(message.warning);
    coder.member(message.text);
  }
  coder.member(report.counts);
  coder.member(report.cache);
  coder.member(report.run_alone);
}

std::string encode(const BatchChunk &chunk) {
  Encoder encoder;
  transfer_chunk(encoder, chunk);
  return encoder.take();
}

std::string encode(const ChunkReport &report) {
  Encoder encoder;
  transfer_report(encoder, report);
  return encoder.take();
}

// Writes reports out in order, each exactly as a run through every earlier
// row would have made it.
class ReportWriter {
 public:
  ReportWriter(const BatchColumns &columns, const BatchOptions &options, FieldEvaluator evaluate,
               std::ostream &out, std::ostream &messages, ProgressBar &progress)
      : columns_(columns),
        options_(options),
        evaluate_(evaluate),
        out_(out),
        messages_(messages),
        progress_(progress) {}

  // Given a chunk and its report (of the chunk run on its own, or after the
  // rows before it). Returns whether the run goes on.
  bool write(const BatchChunk &chunk, ChunkReport &report, std::uintmax_t bytes_read) {
    // Rare: where +0 and -0 meet the chunk's start, run it again here after
    // setting the caches as the earlier rows left them.
    if (report.run_alone && !same_as_after(trace_, report.cache)) {
      run_chunk(chunk, columns_, options_, evaluate_, &trace_, report);
    }
    trace_ = follow(trace_, report.cache);
    write_report(report, out_, messages_, summary_, progress_);
    progress_.update(bytes_read, summary_.rows_written);
    return !summary_.stopped && out_.good();
  }

  const CacheTrace &trace() const { return trace_; }
  const BatchSummary &summary() const { return summary_; }

 private:
  const BatchColumns &columns_;
  const BatchOptions &options_;
  FieldEvaluator evaluate_;
  std::ostream &out_;
  std::ostream &messages_;
  ProgressBar &progress_;
  CacheTrace trace_;  // of every row written out so far
  BatchSummary summary_;
};

}  // namespace

BatchSummary run_chunks(ChunkReader &chunks, const BatchColumns &columns,
                        const BatchOptions &options, FieldEvaluator evaluate, std::ostream &out,
                        std::ostream &messages, ProgressBar &progress) {
  ReportWriter writer(columns, options, evaluate, out, messages, progress);
  BatchChunk chunk;
  ChunkReport report;
  if (options.jobs <= 1) {
    while (chunks.next(chunk)) {
      run_chunk(chunk, columns, options, evaluate, &writer.trace(), report);
      if (!writer.write(chunk, report, chunks.bytes_read())) break;
    }
    return writer.summary();
  }

  WorkerPool pool(options.jobs, [&](std::string_view request) {
    BatchChunk given;
    Decoder decoder(request);
    transfer_chunk(decoder, given);
    ChunkReport made;
    run_chunk(given, columns, options, evaluate, nullptr, made);
    return encode(made);
  });
  std::deque<BatchChunk> awaited;  // kept for a run here, should one be needed
  const auto write_oldest = [&] {
    const std::string result = pool.next_result();
    Decoder decoder(result);
    transfer_report(decoder, report);
    const bool going = writer.write(awaited.front(), report, chunks.bytes_read());
    awaited.pop_front();
    return going;
  };
  bool going = true;
  while (going && chunks.next(chunk)) {
    if (!pool.has_room()) going = write_oldest();
    if (!going) break;
    pool.submit(encode(chunk));
    awaited.push_back(std::move(chunk));
    chunk = {};
  }
  while (going && pool.pending() > 0) going = write_oldest();
  if (going) pool.finish();
  return writer.summary();
}

}  // namespace boussa_cli
