// Rows run in chunks, here or in worker processes, give the bytes of a run
// through every row in one piece.
#include "run/batch_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <span>
#include <sstream>
#include <string>

#include "rows/csv_fields.h"
#include "rows/row_writer.h"
#include "text/tool_error.h"

namespace boussa_cli {
namespace {

// Stands in for the library: the results show the inputs (signs of zero
// included); below 10000 km depth there is no field.
MagneticField echo_field(const FieldQuery &query) {
  const auto alt = static_cast<float>(query.alt_km);
  const float total = alt < -1e4f ? std::nanf("") : static_cast<float>(query.year);
  return {static_cast<float>(query.lat_deg),
          static_cast<float>(query.lon_deg),
          total,
          0.0f,
          true,
          alt,
          1.0,
          2.0,
          3.0};
}

void echo_block(std::span<const FieldQuery> queries, bool, std::vector<FieldResult> &results) {
  results.clear();
  for (const FieldQuery &query : queries) results.push_back({echo_field(query), {}});
}

bool has_children() {
  return waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD;
}

struct BatchRun {
  RunSummary summary;
  std::string out;
  std::string messages;
};

const ModelSpan kSpan{2025.0, 2030.0};

// The input run through in one process, in one chunk.
BatchRun run_whole(const std::string &input, const BatchOptions &options) {
  std::istringstream in(input);
  std::ostringstream out, messages;
  ProgressBar no_progress(nullptr, 0);
  const RunSummary summary = run_batch(in, out, messages, options, echo_block, no_progress);
  return {summary, out.str(), messages.str()};
}

// The rows after the header in chunks of about chunk_bytes, in options.jobs
// processes.
BatchRun run_in_chunks(const std::string &input, const BatchOptions &options,
                       std::size_t chunk_bytes) {
  std::istringstream in(input);
  std::ostringstream out, messages;
  ProgressBar no_progress(nullptr, 0);
  ChunkReader chunks(in, "the input", chunk_bytes);
  std::string header_line;
  EXPECT_TRUE(chunks.next_record(header_line));
  const BatchHeader header = read_batch_header(header_line);
  const RunSummary summary =
      run_chunks(chunks, header, options, echo_block, out, messages, no_progress);
  return {summary, out.str(), messages.str()};
}

// The chunked run writes the rows of the whole run, without its header line
// (CSV has one).
void expect_same_run(const BatchRun &whole, const BatchRun &chunked, RowFormat format,
                     const std::string &what) {
  const std::size_t rows = format == RowFormat::csv ? whole.out.find('\n') + 1 : 0;
  EXPECT_TRUE(chunked.out == whole.out.substr(std::min(rows, whole.out.size()))) << what;
  EXPECT_EQ(chunked.messages, whole.messages) << what;
  EXPECT_EQ(format_run_summary(chunked.summary, kSpan, true),
            format_run_summary(whole.summary, kSpan, true))
      << what;
}

// Rows with signs of zero, bad rows, rows the model gives no field for,
// quoted line breaks, blank lines, and warnings first met late in the input.
std::string tricky_input() {
  std::string input = "name,lat,lon,alt_km,year\n";
  const char *const zeros[] = {"0", "-0", "0.0", "-0.0", "1e-50", "-1e-50"};
  for (int i = 0; i < 400; ++i) {
    const std::string lat = i % 7 < 3 ? zeros[(i / 7) % 6] : std::to_string(i % 90);
    const std::string lon = i % 5 < 3 ? zeros[(i / 5 + 1) % 6] : std::to_string(i);
    const std::string alt = i % 11 == 0 ? zeros[i % 6] : "0";
    const std::string year = i % 13 == 0 ? "-0" : i > 300 && i % 17 == 0 ? "2031" : "2026";
    input += "\"row " + std::to_string(i) + (i % 23 == 0 ? "\r\nsecond line\"" : "\"") + "," + lat +
             "," + lon + "," + alt + "," + year + "\n";
    if (i % 37 == 0) input += "bad," + std::to_string(i) + ",x,0,2026\n";
    if (i % 41 == 0) input += "deep,1,2,-3e4,2026\n";
    if (i % 43 == 0) input += "\n  \r\n";
    if (i == 350) input += "high,1,2,900,2026\n";
  }
  return input;
}

TEST(RunChunks, WritesWhatOnePieceWritesWhateverTheChunksAndJobs) {
  const std::string input = tricky_input();
  for (const RowFormat format : {RowFormat::csv, RowFormat::jsonl}) {
    const BatchOptions skip{{true, kSpan, format, false}, false, 1};
    const BatchRun whole = run_whole(input, skip);
    ASSERT_GT(whole.summary.rows_skipped, 10u);
    ASSERT_EQ(whole.summary.rows_outside_heights, 1u);
    ASSERT_EQ(whole.summary.records_over_lines, 18u);  // said at the first, line 2
    ASSERT_EQ(whole.messages.rfind("boussa: warning: line 2: a quoted field runs to line 3\n", 0),
              0u);
    for (const std::size_t chunk_bytes : {1ul, 40ul, 333ul, 1ul << 20}) {
      for (const unsigned jobs : {1u, 2u, 5u}) {
        BatchOptions options = skip;
        options.jobs = jobs;
        expect_same_run(whole, run_in_chunks(input, options, chunk_bytes), format,
                        std::to_string(jobs) + " jobs, chunks of " + std::to_string(chunk_bytes));
      }
    }
  }
  EXPECT_FALSE(has_children());
}

// An input that begins with `start` and goes on with a line that does not end
// (as a device may), up to `limit` bytes.
class EndlessLine : public std::streambuf {
 public:
  EndlessLine(std::string start, std::size_t limit)
      : buffer_(std::move(start)), left_(limit - buffer_.size()) {
    setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
  }

 private:
  int_type underflow() override {
    if (left_ == 0) return traits_type::eof();
    buffer_.assign(std::min<std::size_t>(left_, 1u << 16), 'x');
    left_ -= buffer_.size();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
    return traits_type::to_int_type(buffer_[0]);
  }
  std::string buffer_;
  std::size_t left_;
};

// A line that does not end, as the header or as a row, is taken once it is
// longer than a record can be, rather than read on and held.
TEST(ChunkReaderTest, TakesALineThatDoesNotEndAtTheLongestRecord) {
  const std::size_t limit = 16 * kMaxRecordBytes;
  for (const char *start : {"", "lat,lon,alt_km,year\n"}) {
    EndlessLine source(start, limit);
    std::istream in(&source);
    ChunkReader chunks(in, "the input", 1u << 16);
    std::string header;
    ASSERT_TRUE(chunks.next_record(header));
    if (*start == '\0') {
      EXPECT_GE(header.size(), kMaxRecordBytes);
    } else {
      BatchChunk chunk;
      ASSERT_TRUE(chunks.next(chunk));
      EXPECT_GE(chunk.text.size(), kMaxRecordBytes);
      EXPECT_EQ(chunk.first_line, 2u);
    }
    EXPECT_LT(chunks.bytes_read(), 2 * kMaxRecordBytes) << start;
  }
}

TEST(RunChunks, StopsAtTheFirstBadRowAsOnePieceDoes) {
  const std::string input = tricky_input();
  const BatchOptions stop{{false, kSpan, RowFormat::csv, false}, false, 1};
  const BatchRun whole = run_whole(input, stop);
  ASSERT_TRUE(whole.summary.stopped);
  ASSERT_GT(whole.summary.rows_written, 0u);
  for (const unsigned jobs : {1u, 3u}) {
    BatchOptions options = stop;
    options.jobs = jobs;
    expect_same_run(whole, run_in_chunks(input, options, 50), RowFormat::csv,
                    std::to_string(jobs) + " jobs");
  }
  EXPECT_FALSE(has_children());
}

TEST(RunChunks, AWorkerThatFailsEndsTheRun) {
  const BatchOptions options{{true, kSpan, RowFormat::csv, false}, false, 2};
  std::istringstream in(tricky_input());
  std::ostringstream out, messages;
  ProgressBar no_progress(nullptr, 0);
  const auto dies_at_row_203 = [](std::span<const FieldQuery> queries, bool rates,
                                  std::vector<FieldResult> &results) {
    for (const FieldQuery &query : queries) {
      if (query.lon_deg == 203) std::abort();
    }
    echo_block(queries, rates, results);
  };
  EXPECT_THROW(run_batch(in, out, messages, options, dies_at_row_203, no_progress), ToolError);
  EXPECT_FALSE(has_children());
}

TEST(RunPointChunks, HandsOutEveryPointOnceAndStopsAtARefusedOne) {
  // Each chunk writes its points; a chunk holding the refused point writes
  // those before it and stops there.
  const auto run_up_to = [](std::uint64_t refused) {
    return [refused](const PointChunk &chunk, ChunkReport &report) {
      report = {};
      for (std::uint64_t i = chunk.first; i < chunk.first + chunk.count; ++i) {
        if (i == refused) {
          report.messages.push_back({0, "point " + std::to_string(i + 1) + "\n"});
          report.counts.stopped = true;
          return;
        }
        report.output += std::to_string(i) + (i + 1 == chunk.first + chunk.count ? "|\n" : "\n");
        ++report.counts.rows_written;
      }
    };
  };
  struct Case {
    std::uint64_t points, chunk_points, refused;
    std::uint64_t written;  // points written
    bool stopped;
  };
  const Case cases[] = {
      {10, 4, 99, 10, false}, {10, 3, 99, 10, false}, {1, 5, 99, 1, false}, {10, 1, 99, 10, false},
      {10, 4, 6, 6, true},    {10, 4, 8, 8, true},    {10, 4, 0, 0, true},
  };
  for (const Case &c : cases) {
    std::string expected;
    for (std::uint64_t i = 0; i < c.written; ++i) {
      const bool chunk_ends = (i + 1) % c.chunk_points == 0 || i + 1 == c.points;
      expected += std::to_string(i) + (chunk_ends ? "|\n" : "\n");
    }
    for (const unsigned jobs : {1u, 3u}) {
      std::ostringstream out, messages;
      ProgressBar no_progress(nullptr, 0);
      const RunSummary summary = run_point_chunks(c.points, c.chunk_points, jobs,
                                                  run_up_to(c.refused), out, messages, no_progress);
      const std::string what = std::to_string(c.points) + " points by " +
                               std::to_string(c.chunk_points) + ", " + std::to_string(jobs) +
                               " jobs";
      EXPECT_EQ(out.str(), expected) << what;
      EXPECT_EQ(summary.rows_written, c.written) << what;
      EXPECT_EQ(summary.stopped, c.stopped) << what;
      EXPECT_EQ(messages.str(), c.stopped ? "point " + std::to_string(c.refused + 1) + "\n" : "")
          << what;
    }
  }
  EXPECT_FALSE(has_children());
}

}  // namespace
}  // namespace boussa_cli
