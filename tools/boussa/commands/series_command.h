// The series command: the field at one place over a range of times.
#ifndef BOUSSA_CLI_COMMANDS_SERIES_COMMAND_H
#define BOUSSA_CLI_COMMANDS_SERIES_COMMAND_H

#include <CLI/CLI.hpp>

#include "commands/command_options.h"

namespace boussa_cli {

// add_series_command - the series subcommand of `app` and its options; argv0
// is the program's argv[0], for finding the bundled model.
Command add_series_command(CLI::App &app, const char *argv0);

}  // namespace boussa_cli

#endif
