// The batch command: CSV rows of places and times in, the same rows with the
// field appended out.
#ifndef BOUSSA_CLI_COMMANDS_BATCH_COMMAND_H
#define BOUSSA_CLI_COMMANDS_BATCH_COMMAND_H

#include <CLI/CLI.hpp>

#include "commands/command_options.h"

namespace boussa_cli {

// add_batch_command - the batch subcommand of `app` and its options; argv0
// is the program's argv[0], for finding the bundled model.
Command add_batch_command(CLI::App &app, const char *argv0);

}  // namespace boussa_cli

#endif
