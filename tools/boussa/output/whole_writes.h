// Output written whole, so that a signal that ends the tool leaves no row or
// line cut short, and the reason a write failed is kept until it is reported.
#ifndef BOUSSA_CLI_OUTPUT_WHOLE_WRITES_H
#define BOUSSA_CLI_OUTPUT_WHOLE_WRITES_H

#include <ostream>
#include <string_view>

namespace boussa_cli {

// write_whole - write text to a command's output and flush it.
//
// Given:   out   the output (a file, standard output, or a string stream)
//          text  text that ends where a row or a line ends
// Notes:   SIGINT, SIGTERM and SIGHUP are held back while the text is
//          written: one that ends the process during a long write to a file
//          cuts it at a page, in the middle of a row. Held back, it takes
//          effect once the text is out, as it would have, so an interrupted
//          run leaves what it wrote before whole.
void write_whole(std::ostream &out, std::string_view text);

// whole_write_error - the errno of the first write_whole that failed, or 0.
// A stream that has failed keeps no reason, and by the time the failure is
// reported errno may hold another.
int whole_write_error();

}  // namespace boussa_cli

#endif
