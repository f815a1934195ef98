// The poles command: the model's dip and geomagnetic poles at a time or over
// a range of times, and how fast the dip poles move.
#ifndef BOUSSA_CLI_COMMANDS_POLES_COMMAND_H
#define BOUSSA_CLI_COMMANDS_POLES_COMMAND_H

#include <CLI/CLI.hpp>

#include "commands/command_options.h"

namespace boussa_cli {

// add_poles_command - the poles subcommand of `app` and its options; argv0
// is the program's argv[0], for finding the bundled model.
Command add_poles_command(CLI::App &app, const char *argv0);

}  // namespace boussa_cli

#endif
