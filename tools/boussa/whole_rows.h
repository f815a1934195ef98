// Rows written so that a signal that ends the tool leaves no row cut short.
#ifndef BOUSSA_CLI_WHOLE_ROWS_H
#define BOUSSA_CLI_WHOLE_ROWS_H

#include <ostream>
#include <string_view>

namespace boussa_cli {

// write_whole_rows - write some whole rows to a command's output and flush it.
//
// Given:   out   the output (a file, standard output, or a string stream)
//          rows  text ending where a row ends
// Notes:   SIGINT, SIGTERM and SIGHUP are held back while the rows are
//          written: one that ends the process during a long write to a file
//          cuts it at a page, in the middle of a row. Held back, it takes
//          effect once the rows are out, as it would have, so an interrupted
//          run leaves the rows before it whole.
void write_whole_rows(std::ostream &out, std::string_view rows);

}  // namespace boussa_cli

#endif
