/*
 * Runs a batch chunk by chunk and writes the reports from the calling process. With one job, each
 * chunk is evaluated and written before the next is read. With more, chunks are encoded and
 * submitted to a WorkerPool, whose callback decodes one, runs it and encodes its report, which is
 * decoded here. Both ways write through the same lambda, which also decides whether the run goes
 * on.
 */
#include "parallel_batch.h"

#include <cstring>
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
    // Copied rather than cast, as a value after a string may lie at an unaligned address.
    std::memcpy(&value, take(sizeof value).data(), sizeof value);
  }
  void member(std::string &text) {
    std::size_t size = 0;
    member(size);
    text.assign(take(size));
  }

 private:
  // Returns a view into the message, not a copy, so the message must outlive the decoder. The size
  // is checked first because substr would quietly shorten the part.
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
  // When decoding, count has just been read, and the loop below needs that many messages to fill.
  // A const report already has them.
  if constexpr (!std::is_const_v<Report>) report.messages.resize(count);
  for (auto &message : report.messages) {
    coder.member(message.line);
    coder.member(message.warning);
    coder.member(message.text);
  }
  coder.member(report.counts);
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

}  // namespace

RunSummary run_chunks(ChunkReader &chunks, const BatchHeader &header, const BatchOptions &options,
                      const BlockEvaluator &evaluate, std::ostream &out, std::ostream &messages,
                      ProgressBar &progress) {
  RunSummary summary;
  ChunkReport report;
  // Writes a report out; returns whether the run goes on.
  const auto write = [&] {
    write_report(report, out, messages, summary, progress);
    progress.update(chunks.bytes_read(), summary.rows_written);
    // A failed output ends the run here too, so no more input is read for rows that can't be
    // written.
    return !summary.stopped && out.good();
  };
  BatchChunk chunk;
  if (options.jobs <= 1) {
    while (chunks.next(chunk)) {
      run_chunk(chunk, header, options, evaluate, report);
      if (!write()) break;
    }
    out.flush();
    progress.clear();
    return summary;
  }

  WorkerPool pool(options.jobs, [&](std::string_view request) {
    BatchChunk given;
    Decoder decoder(request);
    transfer_chunk(decoder, given);
    ChunkReport made;
    run_chunk(given, header, options, evaluate, made);
    return encode(made);
  });
  const auto write_oldest = [&] {
    // Kept in a named string because the decoder only views its bytes.
    const std::string result = pool.next_result();
    Decoder decoder(result);
    transfer_report(decoder, report);
    return write();
  };
  bool going = true;
  while (going && chunks.next(chunk)) {
    // Makes room by writing one finished report first. If that ends the run, the chunk just read
    // is dropped, not submitted.
    if (!pool.has_room()) going = write_oldest();
    if (going) pool.submit(encode(chunk));
  }
  while (going && pool.pending() > 0) going = write_oldest();
  // Reached with nothing pending; skipped after an early stop, when results may still be
  // outstanding.
  if (going) pool.finish();
  out.flush();
  progress.clear();
  return summary;
}

}  // namespace boussa_cli
