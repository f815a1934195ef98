// A batch in chunks of whole records: each chunk is run on its own, in this
// process or in a worker, and its report is written out in input order, so a
// run in one process and a run in many write the same bytes.
#ifndef BOUSSA_CLI_RUN_BATCH_CHUNKS_H
#define BOUSSA_CLI_RUN_BATCH_CHUNKS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "rows/batch.h"

namespace boussa_cli {

// Some consecutive records of the input.
struct BatchChunk {
  std::uint64_t first_line = 0;  // line number of its first line (the header's is 1)
  std::string text;              // whole records, each with its line ending
};

// Reads an input in chunks that end where a record ends.
class ChunkReader {
 public:
  // Given: in           the input
  //        input_name   how messages name it ("standard input", 'in.csv')
  //        chunk_bytes  about how long a chunk is; longer where one record is
  // Notes: reading throws ToolError naming the input and the system's reason
  //        when the input cannot be read (a closed descriptor, a device error).
  ChunkReader(std::istream &in, std::string input_name, std::size_t chunk_bytes);

  // next_record - the next single record (the header); false at the end of
  // the input.
  bool next_record(std::string &record);

  // next - the next chunk; false at the end of the input. A chunk is cut
  // short when the input has no more for now, so that rows that come slowly
  // through a pipe are not held back.
  bool next(BatchChunk &chunk);

  // bytes_read - how much of the input has been read so far.
  std::uintmax_t bytes_read() const { return bytes_read_; }

 private:
  // Bytes there are to read without waiting (-1: none are left).
  std::streamsize ready() const;
  // Reads into pending_ what there is, waiting for a byte at least, up to
  // chunk_bytes; false at the end of the input.
  bool read_more();
  // Drops the rest of a line longer than the longest record, once its first
  // part has been handed out as a record of its own.
  void drop_rest_of_long_line();

  std::istream &in_;
  std::string input_name_;
  std::size_t chunk_bytes_;
  std::string pending_;  // read, not yet handed out; starts where a record starts
  bool at_end_ = false;
  bool in_long_line_ = false;  // pending_ starts within such a line
  std::uint64_t next_line_ = 1;
  std::uintmax_t bytes_read_ = 0;
};

// What running one chunk gave.
struct ChunkReport {
  std::string output;                // the rows written, with their results
  std::vector<RowMessage> messages;  // in line order
  RunSummary counts;
};

// run_rows - the report of some rows, run on their own.
//
// Given:   options, evaluate  as for a RowWriter
//          add_rows  hands the rows to the writer, in order
// Returned: the report: the rows written, the messages kept, the counts
void run_rows(const RunOptions &options, const QueryEvaluator &evaluate,
              const std::function<void(RowWriter &)> &add_rows, ChunkReport &report);

// run_chunk - evaluate every row of a chunk.
//
// Given:   chunk     from a ChunkReader, after the header
//          header    from the header line
//          options, evaluate  as for run_batch
// Returned: the report; it stops at a bad row unless options.run.skip_bad
void run_chunk(const BatchChunk &chunk, const BatchHeader &header, const BatchOptions &options,
               const QueryEvaluator &evaluate, ChunkReport &report);

// write_report - write a chunk's rows to out and its messages to messages,
// and add its counts to the summary. A warning is written only for the first
// row of the whole run that has it.
void write_report(const ChunkReport &report, std::ostream &out, std::ostream &messages,
                  RunSummary &summary, ProgressBar &progress);

}  // namespace boussa_cli

#endif
