#include "run/batch_run.h"

#include <algorithm>
#include <concepts>
#include <cstring>
#include <functional>
#include <ostream>
#include <string_view>
#include <type_traits>

#include "run/worker_pool.h"
#include "text/tool_error.h"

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

// Chunk and Report are BatchChunk or PointChunk and ChunkReport, const to encode.
template <typename Coder, typename Chunk>
  requires std::same_as<std::remove_const_t<Chunk>, BatchChunk>
void transfer_chunk(Coder &coder, Chunk &chunk) {
  coder.member(chunk.first_line);
  coder.member(chunk.text);
}

template <typename Coder, typename Chunk>
  requires std::same_as<std::remove_const_t<Chunk>, PointChunk>
void transfer_chunk(Coder &coder, Chunk &chunk) {
  coder.member(chunk.first);
  coder.member(chunk.count);
}

template <typename Chunk>
std::string encode_chunk(const Chunk &chunk) {
  Encoder encoder;
  transfer_chunk(encoder, chunk);
  return encoder.take();
}

template <typename Chunk>
Chunk decode_chunk(std::string_view bytes) {
  Chunk chunk;
  Decoder decoder(bytes);
  transfer_chunk(decoder, chunk);
  return chunk;
}

template <typename Coder, typename Report>
void transfer_report(Coder &coder, Report &report) {
  coder.member(report.output);
  std::size_t count = report.messages.size();
  coder.member(count);
  if constexpr (!std::is_const_v<Report>) report.messages.resize(count);
  for (auto &message : report.messages) {
    coder.member(message.warning);
    coder.member(message.text);
  }
  coder.member(report.counts);
}

std::string encode(const ChunkReport &report) {
  Encoder encoder;
  transfer_report(encoder, report);
  return encoder.take();
}

// Chunks of some kind of work, each handed over as bytes: made here, run here
// or in a worker, their reports written in the order the chunks were made.
struct OrderedWork {
  std::function<bool(std::string &request)> next;  // false when there is no more
  std::function<void(std::string_view request, ChunkReport &report)> run;
  // How far the run has come, for the bar, given what has been written.
  std::function<std::uintmax_t(const RunSummary &written)> progress_done;
};

RunSummary run_in_order(const OrderedWork &work, unsigned jobs, std::ostream &out,
                        std::ostream &messages, ProgressBar &progress) {
  RunSummary summary;
  ChunkReport report;
  // Writes a report out; returns whether the run goes on.
  const auto write = [&] {
    write_report(report, out, messages, summary, progress);
    progress.update(work.progress_done(summary), summary.rows_written);
    return !summary.stopped && out.good();
  };
  std::string request;
  if (jobs <= 1) {
    while (work.next(request)) {
      work.run(request, report);
      if (!write()) break;
    }
    out.flush();
    progress.clear();
    return summary;
  }

  WorkerPool pool(jobs, [&](std::string_view given) {
    ChunkReport made;
    work.run(given, made);
    return encode(made);
  });
  const auto write_oldest = [&] {
    const std::string result = pool.next_result();
    Decoder decoder(result);
    transfer_report(decoder, report);
    return write();
  };
  bool going = true;
  while (going && work.next(request)) {
    if (!pool.has_room()) going = write_oldest();
    if (going) pool.submit(request);
  }
  while (going && pool.pending() > 0) going = write_oldest();
  if (going) pool.finish();
  out.flush();
  progress.clear();
  return summary;
}

}  // namespace

RunSummary run_chunks(ChunkReader &chunks, const BatchHeader &header, const BatchOptions &options,
                      const QueryEvaluator &evaluate, std::ostream &out, std::ostream &messages,
                      ProgressBar &progress) {
  BatchChunk chunk;
  const OrderedWork work{
      [&](std::string &request) {
        if (!chunks.next(chunk)) return false;
        request = encode_chunk(chunk);
        return true;
      },
      [&](std::string_view request, ChunkReport &report) {
        run_chunk(decode_chunk<BatchChunk>(request), header, options, evaluate, report);
      },
      [&](const RunSummary &) { return chunks.bytes_read(); }};
  return run_in_order(work, options.jobs, out, messages, progress);
}

RunSummary run_point_chunks(std::uint64_t points, std::uint64_t chunk_points, unsigned jobs,
                            const PointRunner &run, std::ostream &out, std::ostream &messages,
                            ProgressBar &progress) {
  PointChunk chunk;
  const OrderedWork work{
      [&](std::string &request) {
        if (chunk.first + chunk.count >= points) return false;
        chunk.first += chunk.count;
        chunk.count = std::min(chunk_points, points - chunk.first);
        request = encode_chunk(chunk);
        return true;
      },
      [&](std::string_view request, ChunkReport &report) {
        run(decode_chunk<PointChunk>(request), report);
      },
      [](const RunSummary &written) { return written.rows_written; }};
  return run_in_order(work, jobs, out, messages, progress);
}

RunSummary run_batch(std::istream &in, std::ostream &out, std::ostream &messages,
                     const BatchOptions &options, const QueryEvaluator &evaluate,
                     ProgressBar &progress) {
  ChunkReader chunks(in, options.input_name, kChunkBytes);
  std::string header_line;
  if (!chunks.next_record(header_line)) {
    throw ToolError("the input is empty; it needs a header line such as lat,lon,alt_km,year");
  }
  // A byte-order mark, which some editors put at the start of UTF-8 text, is
  // not part of the first column's name.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (header_line.starts_with(kByteOrderMark)) header_line.erase(0, kByteOrderMark.size());
  const std::string layout_problem = header_layout_problem(header_line, options.input_name);
  if (!layout_problem.empty()) throw ToolError(layout_problem);
  const BatchHeader header = read_batch_header(header_line);

  RowWriter header_writer(out, messages, options.run, evaluate, progress);
  header_writer.header(header_line);
  header_writer.finish();
  return run_chunks(chunks, header, options, evaluate, out, messages, progress);
}

}  // namespace boussa_cli
