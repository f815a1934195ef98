// Rows run in chunks, here or in worker processes, give the bytes of a run
// through every row in one piece.
#include "parallel_batch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cmath>
#include <sstream>
#include <string>

#include "csv_fields.h"
#include "field_output.h"
#include "tool_error.h"

namespace boussa_cli {
namespace {

TEST(NextCsvRecord, FindsWhereRecordsEndAndJoinsTheirLines) {
  struct Case {
    const char *text;
    bool at_end;
    bool whole;           // whether a record is found
    const char *record;   // its text
    std::size_t length;   // the bytes it takes
    std::uint64_t lines;  // the lines it takes
  };
  const Case cases[] = {
      {"a,b\nc", false, true, "a,b", 4, 1},
      {"a,b\r\nc", false, true, "a,b", 5, 1},
      {"a,b", false, false, "", 0, 0},  // its line may go on
      {"a,b", true, true, "a,b", 3, 1},
      {"", true, false, "", 0, 0},
      {"\n\nx", false, true, "", 1, 1},
      {"\"two\r\nlines\",1\r\nnext", false, true, "\"two\nlines\",1", 16, 2},
      {"\"two\nlines\",1\r\n", false, true, "\"two\nlines\",1", 15, 2},
      {"\"open\n", false, false, "", 0, 0},  // the quote may close further on
      {"\"open\nto the end", true, true, "\"open\nto the end", 16, 2},
      {"\"say \"\"hi\"\"\",1\n", false, true, "\"say \"\"hi\"\"\",1", 15, 1},
  };
  std::string joined;
  for (const Case &c : cases) {
    CsvRecord record{};
    ASSERT_EQ(next_csv_record(c.text, c.at_end, 1000, joined, record), c.whole) << c.text;
    if (!c.whole) continue;
    EXPECT_EQ(record.text, c.record) << c.text;
    EXPECT_EQ(record.length, c.length) << c.text;
    EXPECT_EQ(record.lines, c.lines) << c.text;
  }
  // A quote left open takes lines in only up to the longest record.
  CsvRecord record{};
  ASSERT_TRUE(next_csv_record("\"12345\n789\nlast\n", false, 8, joined, record));
  EXPECT_EQ(record.text, "\"12345\n789");
  EXPECT_EQ(record.lines, 2u);
}

// Stands in for the library with its caches: each part of the work keeps the
// inputs it was done for until a call's inputs compare unequal to the last
// call's (as floats: +0 equals -0, NaN equals nothing). The results show those
// inputs, signs of zero included; below 10000 km depth there is no field.
MagneticField caching_field(const FieldQuery &query) {
  static bool fresh = true;
  static float last_alt, last_lat, last_lon, last_year;
  static float position_lat, position_alt, tables_lon, coefficients_year;
  const auto alt = static_cast<float>(query.alt_km), lat = static_cast<float>(query.lat_deg),
             lon = static_cast<float>(query.lon_deg), year = static_cast<float>(query.year);
  if (fresh || alt != last_alt || lat != last_lat) {
    position_alt = alt;
    position_lat = lat;
  }
  if (fresh || lon != last_lon) tables_lon = lon;
  if (fresh || year != last_year) coefficients_year = year;
  fresh = false;
  last_alt = alt;
  last_lat = lat;
  last_lon = lon;
  last_year = year;
  const float total = alt < -1e4f ? std::nanf("") : coefficients_year;
  return {position_lat, tables_lon, total, 0.0f, true, position_alt, lat, lon, 0.0};
}

bool has_children() {
  return waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD;
}

struct BatchRun {
  BatchSummary summary;
  std::string out;
  std::string messages;
};

// The input run through in one piece, in this process.
BatchRun run_whole(const std::string &input, const BatchOptions &options) {
  std::istringstream in(input);
  std::ostringstream out, messages;
  ProgressBar no_progress(nullptr, 0);
  BatchRun result;
  result.summary = run_batch(in, out, messages, options, caching_field, no_progress);
  return {result.summary, out.str(), messages.str()};
}

// The same in chunks of about chunk_bytes, in options.jobs processes.
BatchRun run_in_chunks(const std::string &input, const BatchOptions &options,
                       std::size_t chunk_bytes) {
  std::istringstream in(input);
  std::ostringstream out, messages;
  ProgressBar no_progress(nullptr, 0);
  ChunkReader chunks(in, chunk_bytes);
  std::string header;
  EXPECT_TRUE(chunks.next_record(header));
  out << header << ',' << kResultColumns << '\n';
  BatchRun result;
  result.summary = run_chunks(chunks, map_batch_header(header), options, caching_field, out,
                              messages, no_progress);
  return {result.summary, out.str(), messages.str()};
}

void expect_same_run(const BatchRun &whole, const BatchRun &chunked, const std::string &what) {
  EXPECT_EQ(chunked.out, whole.out) << what;
  EXPECT_EQ(chunked.messages, whole.messages) << what;
  EXPECT_EQ(format_batch_summary(chunked.summary, {2025.0, 2030.0}),
            format_batch_summary(whole.summary, {2025.0, 2030.0}))
      << what;
}

// Rows where the signs of zero change while inputs compare equal, with bad
// rows, rows the model gives no field for, quoted line breaks, blank lines,
// and warnings first met late in the input.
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
  const BatchOptions skip{true, {2025.0, 2030.0}, false, 1};
  const BatchRun whole = run_whole(input, skip);
  ASSERT_GT(whole.summary.rows_skipped, 10u);
  ASSERT_EQ(whole.summary.rows_outside_heights, 1u);
  for (const std::size_t chunk_bytes : {1ul, 40ul, 333ul, 1ul << 20}) {
    for (const unsigned jobs : {1u, 2u, 5u}) {
      BatchOptions options = skip;
      options.jobs = jobs;
      expect_same_run(whole, run_in_chunks(input, options, chunk_bytes),
                      std::to_string(jobs) + " jobs, chunks of " + std::to_string(chunk_bytes));
    }
  }
  EXPECT_FALSE(has_children());
}

TEST(RunChunks, StopsAtTheFirstBadRowAsOnePieceDoes) {
  const std::string input = tricky_input();
  const BatchOptions stop{false, {2025.0, 2030.0}, false, 1};
  const BatchRun whole = run_whole(input, stop);
  ASSERT_TRUE(whole.summary.stopped);
  ASSERT_GT(whole.summary.rows_written, 0u);
  for (const unsigned jobs : {1u, 3u}) {
    BatchOptions options = stop;
    options.jobs = jobs;
    expect_same_run(whole, run_in_chunks(input, options, 50), std::to_string(jobs) + " jobs");
  }
  EXPECT_FALSE(has_children());
}

TEST(RunChunks, AWorkerThatFailsEndsTheRun) {
  BatchOptions options{true, {2025.0, 2030.0}, false, 2};
  std::istringstream in(tricky_input());
  std::ostringstream out, messages;
  ProgressBar no_progress(nullptr, 0);
  ChunkReader chunks(in, 100);
  std::string header;
  ASSERT_TRUE(chunks.next_record(header));
  const auto dies_at_row_203 = [](const FieldQuery &query) {
    if (query.lon_deg == 203) std::abort();
    return caching_field(query);
  };
  EXPECT_THROW(run_chunks(chunks, map_batch_header(header), options, dies_at_row_203, out, messages,
                          no_progress),
               ToolError);
  EXPECT_FALSE(has_children());
}

}  // namespace
}  // namespace boussa_cli
