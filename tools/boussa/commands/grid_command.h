// The grid command: the field on a grid of places, a parallel of latitude at a
// time.
#ifndef BOUSSA_CLI_COMMANDS_GRID_COMMAND_H
#define BOUSSA_CLI_COMMANDS_GRID_COMMAND_H

#include <CLI/CLI.hpp>

#include "commands/command_options.h"

namespace boussa_cli {

// add_grid_command - the grid subcommand of `app` and its options; argv0 is
// the program's argv[0], for finding the bundled model.
Command add_grid_command(CLI::App &app, const char *argv0);

}  // namespace boussa_cli

#endif
