// The convert-shc command: one epoch of an SHC model as a coefficient file.
#ifndef BOUSSA_CLI_COMMANDS_CONVERT_COMMAND_H
#define BOUSSA_CLI_COMMANDS_CONVERT_COMMAND_H

#include <CLI/CLI.hpp>

#include "commands/command_options.h"

namespace boussa_cli {

// add_convert_command - the convert-shc subcommand of `app` and its options.
Command add_convert_command(CLI::App &app);

}  // namespace boussa_cli

#endif
