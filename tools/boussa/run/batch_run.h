// Running the chunks of a batch, or of the points of a grid or a series, here
// or in worker processes, and writing their reports out in input order.
#ifndef BOUSSA_CLI_RUN_BATCH_RUN_H
#define BOUSSA_CLI_RUN_BATCH_RUN_H

#include <cstdint>
#include <functional>
#include <iosfwd>

#include "run/batch_chunks.h"

namespace boussa_cli {

// Input bytes in one chunk: large enough that handing a chunk to a worker
// costs little beside evaluating its rows (some thousands), small enough that
// a worker's memory and the output held back for ordering stay small.
inline constexpr std::size_t kChunkBytes = 1 << 17;

// run_batch - stream a CSV file through the model.
//
// Given:   in        the input, header first (after a UTF-8 byte-order mark,
//                    which is dropped); blank lines are passed over; a
//                    quoted field may hold line breaks (RFC 4180)
//          out       receives, in CSV, the header and every good row, each with
//                    the result columns appended (line endings become "\n");
//                    in JSON Lines one object per good row, the input columns
//                    as strings holding their values (append_csv_value,
//                    append_json_string), the results as numbers
//          messages  receives one line per bad row ("boussa: line N: ...", N
//                    the line on which the row starts: a malformed row, one
//                    the guards refuse, or one where the model gives no field)
//                    and a warning at the first row of each kind of warning
//          evaluate  evaluates blocks of rows (see RowWriter)
// Returned: the counts
// Notes:   memory does not grow with the input (a record is cut at
//          kMaxRecordBytes, rows are evaluated in blocks), in this process or
//          in a worker. With options.jobs above 1, chunks of rows run in that
//          many worker processes (see run_chunks), and out and messages
//          receive the same bytes as with one. Throws ToolError for an empty
//          input or a bad header (an empty input, and a header that is UTF-16,
//          NUL bytes, blank, holds carriage returns alone for line ends or
//          reaches kMaxRecordBytes, are named so, with options.input_name),
//          or a worker that fails. Stops early when `out` fails; the caller
//          tests it.
RunSummary run_batch(std::istream &in, std::ostream &out, std::ostream &messages,
                     const BatchOptions &options, const QueryEvaluator &evaluate,
                     ProgressBar &progress);

// run_chunks - run every chunk of the input and write the reports in order.
//
// Given:   chunks    the input after the header
//          header    from the header line
//          options, evaluate, out, messages, progress  as for run_batch;
//                    options.jobs 1 runs the chunks here, more in that many
//                    worker processes (each a fork of this one, with the model
//                    as loaded here)
// Returned: the counts; out and messages are the same bytes whatever the jobs
// Notes:   stops after the report that holds a bad row (unless
//          options.run.skip_bad), or once `out` fails; workers still running
//          are ended then. Throws ToolError when a worker fails.
RunSummary run_chunks(ChunkReader &chunks, const BatchHeader &header, const BatchOptions &options,
                      const QueryEvaluator &evaluate, std::ostream &out, std::ostream &messages,
                      ProgressBar &progress);

// Some consecutive points of a grid or a series, numbered from 0.
struct PointChunk {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
};

// Writes the report of the points of a chunk, stopping at a refused one.
using PointRunner = std::function<void(const PointChunk &chunk, ChunkReport &report)>;

// run_point_chunks - run points 0 .. points - 1 in chunks and write the
// reports in order.
//
// Given:   points        how many there are
//          chunk_points  points in a chunk but the last (at least 1)
//          jobs          1 runs the chunks here, more in that many worker
//                        processes (each a fork of this one)
//          run           the report of a chunk, here or in a worker
//          out, messages, progress  as for run_chunks; the bar counts points
// Returned: the counts; out and messages are the same bytes whatever the jobs
// Notes:   stops after the report that holds a refused point, or once `out`
//          fails, as run_chunks does.
RunSummary run_point_chunks(std::uint64_t points, std::uint64_t chunk_points, unsigned jobs,
                            const PointRunner &run, std::ostream &out, std::ostream &messages,
                            ProgressBar &progress);

}  // namespace boussa_cli

#endif
