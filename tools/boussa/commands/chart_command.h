// The chart and diagram commands: their options, and running them.
#ifndef BOUSSA_CLI_COMMANDS_CHART_COMMAND_H
#define BOUSSA_CLI_COMMANDS_CHART_COMMAND_H

#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>
#include <string>

#include "commands/command_options.h"
#include "model/model_location.h"
#include "query/query_checks.h"

namespace boussa_cli {

struct PictureArguments {
  std::string kind;      // chart: what to draw
  std::string lat, lon;  // diagram: the place
  TimeArguments time;
  std::string step = "1", output, model;
  bool no_guards = false;
  const CLI::Option *model_option = nullptr;
};

// What the commands take from the tool around them.
struct PictureContext {
  ModelSpan span;  // the model's span, for the checks of the time
  // Has the library hold the coefficient set for a time and returns it.
  std::function<const ModelInfo &(double year)> use_model_for;
  std::string today;                              // today's date, YYYY-MM-DD
  std::function<void(const std::string &)> warn;  // prints one warning
  std::filesystem::path executable_dir;           // where the coastline is looked for
};

// add_chart_command, add_diagram_command - the subcommands and their options
// (all but --model and --no-guards, which the caller adds as for the other
// commands, into args.model, args.model_option and args.no_guards).
CLI::App *add_chart_command(CLI::App &app, PictureArguments &args);
CLI::App *add_diagram_command(CLI::App &app, PictureArguments &args);

// run_chart, run_diagram - write the picture to args.output ("-": standard
// output). Throw ToolError naming the input at fault, or the file that
// cannot be read or written.
int run_chart(const PictureArguments &args, const PictureContext &context);
int run_diagram(const PictureArguments &args, const PictureContext &context);

}  // namespace boussa_cli

#endif
