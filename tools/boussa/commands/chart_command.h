// The chart and diagram commands: their options, and running them.
#ifndef BOUSSA_CLI_COMMANDS_CHART_COMMAND_H
#define BOUSSA_CLI_COMMANDS_CHART_COMMAND_H

#include <CLI/CLI.hpp>

#include "commands/command_options.h"

namespace boussa_cli {

// add_chart_command, add_diagram_command - the subcommands and their
// options; argv0 is the program's argv[0], for finding the bundled model and
// the coastline. Each writes its picture to --output ("-": standard output)
// and throws ToolError naming the input at fault, or the file that cannot be
// read or written.
Command add_chart_command(CLI::App &app, const char *argv0);
Command add_diagram_command(CLI::App &app, const char *argv0);

}  // namespace boussa_cli

#endif
