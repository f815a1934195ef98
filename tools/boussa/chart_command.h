// The chart and diagram commands: their options, and running them.
#ifndef BOUSSA_CLI_CHART_COMMAND_H
#define BOUSSA_CLI_CHART_COMMAND_H

#include <CLI/CLI.hpp>
#include <string>

namespace boussa_cli {

struct PictureArguments {
  std::string kind;  // chart only
  std::string lat, lon;  // diagram only
  std::string date, year, step = "1", output, model;
};

// add_chart_command, add_diagram_command - the subcommands and their options.
CLI::App *add_chart_command(CLI::App &app, PictureArguments &args);
CLI::App *add_diagram_command(CLI::App &app, PictureArguments &args);

// run_chart, run_diagram - write the picture to args.output ("-": standard
// output). Throw ToolError on bad values or when the file cannot be written.
int run_chart(const PictureArguments &args, const char *argv0);
int run_diagram(const PictureArguments &args, const char *argv0);

}  // namespace boussa_cli

#endif
