// Batch rows: the header's columns, and each CSV record of places and times
// handed to a RowWriter with its inputs.
#ifndef BOUSSA_CLI_ROWS_BATCH_H
#define BOUSSA_CLI_ROWS_BATCH_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "query/magnetic_field.h"
#include "query/query_checks.h"
#include "rows/row_writer.h"

namespace boussa_cli {

// Where the inputs stand in a row.
struct BatchColumns {
  std::size_t count;  // fields in the header
  std::size_t lat;
  std::size_t lon;
  std::size_t alt_km;  // the alt_km or alt column
  std::size_t time;    // the year or date column
  bool time_is_date;   // date (any form of parse_time) rather than decimal year
  bool alt_has_unit;   // alt (a height with its unit) rather than alt_km
  bool geocentric;     // lat_gc and r_km (geocentric latitude, radius in km) in place of
                       // lat and alt_km or alt
};

// header_layout_problem - why a header cannot be read for the way its file is
// written: UTF-16 (with or without its byte-order mark), NUL bytes for a
// first line, a blank first line, or carriage returns alone for line ends.
//
// Given:   header      the first record
//          input_name  how messages name the input ("standard input", 'x.csv')
// Returned: the message, naming the input; empty when nothing says so
std::string header_layout_problem(std::string_view header, const std::string &input_name);

// map_batch_header - find the input columns in the header line.
//
// Given:   header  the first record: lat, lon, alt_km and one of year or date,
//                  in any order and any case, among any other columns; or for
//                  geocentric places lat_gc and r_km in place of lat and
//                  alt_km (or alt)
// Returned: their positions
// Notes:   throws ToolError when one is missing, doubled, or both year and
//          date are there, or a geocentric column beside lat, alt_km or alt
//          or without the other one; when the header holds no comma but semicolons or
//          tabs, the message says that columns are separated by commas.
BatchColumns map_batch_header(std::string_view header);

// batch_query_inputs - the inputs of one row, named by their columns.
//
// Given:   fields   the row's fields (see split_csv_fields), columns.count of them
//          columns  from map_batch_header
// Returned: the four inputs, unquoted, for check_query
QueryInputs batch_query_inputs(const std::vector<std::string_view> &fields,
                               const BatchColumns &columns);

struct BatchOptions {
  RunOptions run;     // skipping bad rows, the span, the layout, the rates
  bool guards;        // apply the validity guards (see check_query)
  unsigned jobs = 1;  // worker processes; 1 runs every row in this process
  // How messages name the input: a file name as quote_path quotes it, or
  // "standard input".
  std::string input_name = "standard input";
};

// What the header says: where the inputs are, and every column's name.
struct BatchHeader {
  BatchColumns columns;
  std::vector<std::string> names;  // their values (append_csv_value), for JSON Lines
};

// read_batch_header - the columns (map_batch_header) and the names of a header
// line. Throws ToolError as map_batch_header does.
BatchHeader read_batch_header(std::string_view line);

// add_batch_rows - hand the rows of some records to a RowWriter.
//
// Given:   text        whole records after the header (see next_csv_record)
//          first_line  the line number of text's first line
//          header      from the header line
//          options     as for run_batch
//          writer      receives each row, or the problem with it
// Returned: false once the writer has stopped the run
bool add_batch_rows(std::string_view text, std::uint64_t first_line, const BatchHeader &header,
                    const BatchOptions &options, RowWriter &writer);

}  // namespace boussa_cli

#endif
