#include "run/batch_run.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string_view>
#include <type_traits>

#include "output/whole_writes.h"
#include "rows/csv_fields.h"
#include "run/worker_pool.h"
#include "text/byte_order_mark.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace {

// Chunks and reports cross between processes of one executable, so plain
// records go as their bytes and strings as a length and their bytes. Each
// kind of message lists its members once, in `transfer`, for both ways.
class Encoder {
 public:
  explicit Encoder(std::string &bytes) : bytes_(bytes) {}
  template <typename Plain>
  void member(const Plain &value) {
    static_assert(std::is_trivially_copyable_v<Plain>);
    bytes_.append(reinterpret_cast<const char *>(&value), sizeof value);
  }
  void member(const std::string &text) {
    member(text.size());
    bytes_ += text;
  }

 private:
  std::string &bytes_;  // appended to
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

// A point chunk crosses as its members; Chunk is const to encode.
template <typename Coder, typename Chunk>
void transfer_chunk(Coder &coder, Chunk &chunk) {
  coder.member(chunk.first);
  coder.member(chunk.count);
}

void encode_chunk(const PointChunk &chunk, std::string &request) {
  request.clear();
  Encoder encoder(request);
  transfer_chunk(encoder, chunk);
}

PointChunk decode_point_chunk(std::string_view bytes) {
  PointChunk chunk;
  Decoder decoder(bytes);
  transfer_chunk(decoder, chunk);
  return chunk;
}

// A batch chunk crosses as its records as they stand (all but a few bytes),
// then the number of its first line: the request takes the records over,
// and the chunk gets the request's memory before.
void encode_chunk(BatchChunk &chunk, std::string &request) {
  request.swap(chunk.text);
  Encoder encoder(request);
  encoder.member(chunk.first_line);
}

// The records of encode_chunk's bytes, and the number of their first line.
std::string_view decode_batch_chunk(std::string_view bytes, std::uint64_t &first_line) {
  if (bytes.size() < sizeof first_line) throw ToolError("a worker process was sent a cut request");
  const std::size_t records = bytes.size() - sizeof first_line;
  std::memcpy(&first_line, bytes.data() + records, sizeof first_line);
  return bytes.substr(0, records);
}

// A report's messages and counts; its rows cross as they stand (see
// encode_report).
template <typename Coder, typename Report>
void transfer_notes(Coder &coder, Report &report) {
  std::size_t count = report.messages.size();
  coder.member(count);
  if constexpr (!std::is_const_v<Report>) report.messages.resize(count);
  for (auto &message : report.messages) {
    coder.member(message.warning);
    coder.member(message.text);
  }
  coder.member(report.counts);
}

// encode_report - a report as bytes, in place of its rows: the rows as they
// stand (most of the bytes, so neither side copies them), then the messages
// and counts, then the size of the rows.
void encode_report(ChunkReport &report) {
  const std::size_t rows = report.output.size();
  Encoder encoder(report.output);
  transfer_notes(encoder, report);
  encoder.member(rows);
}

// decode_report - the report of encode_report's bytes; the bytes give way
// to what report.output held.
void decode_report(std::string &bytes, ChunkReport &report) {
  std::size_t rows = 0;
  if (bytes.size() < sizeof rows) throw ToolError("a worker process sent a cut message");
  std::memcpy(&rows, bytes.data() + bytes.size() - sizeof rows, sizeof rows);
  if (rows > bytes.size() - sizeof rows) throw ToolError("a worker process sent a cut message");
  Decoder decoder(std::string_view(bytes).substr(rows, bytes.size() - sizeof rows - rows));
  transfer_notes(decoder, report);
  bytes.resize(rows);
  std::swap(bytes, report.output);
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

  ChunkReport made;  // in each worker, kept from request to request for its memory
  WorkerPool pool(jobs, [&](std::string_view given, std::string &result) {
    std::swap(made.output, result);
    work.run(given, made);
    encode_report(made);
    std::swap(made.output, result);
  });
  std::string result;
  const auto write_oldest = [&] {
    decode_report(pool.next_result(result), report);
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
  RowWriter writer(options.run, evaluate);  // in each process that runs chunks
  const OrderedWork work{
      [&](std::string &request) {
        if (!chunks.next(chunk)) return false;
        encode_chunk(chunk, request);
        return true;
      },
      [&](std::string_view request, ChunkReport &report) {
        std::uint64_t first_line = 0;
        const std::string_view records = decode_batch_chunk(request, first_line);
        run_chunk(records, first_line, header, options, writer, report);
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
        encode_chunk(chunk, request);
        return true;
      },
      [&](std::string_view request, ChunkReport &report) {
        run(decode_point_chunk(request), report);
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
    throw ToolError(options.input_name +
                    " is empty; it needs a header line such as lat,lon,alt_km,year");
  }
  // A byte-order mark is not part of the first column's name.
  if (header_line.starts_with(kByteOrderMark)) header_line.erase(0, kByteOrderMark.size());
  const std::string layout_problem = header_layout_problem(header_line, options.input_name);
  if (!layout_problem.empty()) throw ToolError(layout_problem);
  // A header cut at the longest record would lose columns without a word.
  if (header_line.size() >= kMaxRecordBytes) {
    throw ToolError(options.input_name + ": the header line is " + longer_than_a_record());
  }
  const BatchHeader header = read_batch_header(header_line);

  std::string header_row;
  append_row_header(header_row, header_line, options.run);
  write_whole(out, header_row);
  return run_chunks(chunks, header, options, evaluate, out, messages, progress);
}

}  // namespace boussa_cli
