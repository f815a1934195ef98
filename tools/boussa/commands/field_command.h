// The field command: the field at one place and time, as a table, JSON or CSV.
#ifndef BOUSSA_CLI_COMMANDS_FIELD_COMMAND_H
#define BOUSSA_CLI_COMMANDS_FIELD_COMMAND_H

#include <CLI/CLI.hpp>

#include "commands/command_options.h"

namespace boussa_cli {

// add_field_command - the field subcommand of `app` and its options; argv0
// is the program's argv[0], for finding the bundled model.
Command add_field_command(CLI::App &app, const char *argv0);

}  // namespace boussa_cli

#endif
