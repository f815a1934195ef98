// boussa - command-line tool over the library: the field at a place, a CSV
// batch, grids and time series, charts and diagrams, and conversion of SHC
// models into coefficient files. main sets up the commands, parses the
// arguments, runs the chosen command and maps failures to exit statuses.
#include <boussa.h>
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/batch_command.h"
#include "commands/chart_command.h"
#include "commands/command_options.h"
#include "commands/convert_command.h"
#include "commands/field_command.h"
#include "commands/grid_command.h"
#include "commands/poles_command.h"
#include "commands/series_command.h"
#include "output/output_target.h"
#include "output/whole_writes.h"
#include "query/compass.h"
#include "text/numbers.h"
#include "text/quoting.h"

namespace {

using namespace boussa_cli;

// A standard descriptor the tool was started without (`<&-`, `>&-`) would be
// taken by the next file opened: the rows of an output file would then go to
// "standard output", or a model file be read as the input. Each is held by
// /dev/null opened the other way round, so that reading or writing it fails
// with EBADF, as on the closed descriptor.
void hold_closed_standard_descriptors() {
  for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held != descriptor && held >= 0) close(held);
  }
}

// How the rates and the compass zones are found, for --help.
std::string methods_text() {
  std::string unreliable, caution;
  append_fixed(unreliable, kCompassUnreliableBelowNt, 0);
  append_fixed(caution, kCompassCautionBelowNt, 0);
  return "Annual change: X, Y, Z are linear in time within one set of coefficients, so\n"
         "dX = X(t+1) - X(t) (likewise Y, Z) with the set that holds t; then\n"
         "dD = (X dY - Y dX)/H^2, dI = (H dZ - Z dH)/F^2, dH = (X dX + Y dY)/H,\n"
         "dF = (X dX + Y dY + Z dZ)/F; dD and dH are undefined where H = 0.\n"
         "With --engine double dX, dY, dZ are the synthesis of the rates, exact.\n"
         "Frames: X north, Y east, Z down along the WGS 84 normal; with --frame\n"
         "geocentric B_r outward, B_theta southward, B_phi east (nT).\n"
         "Compass: unreliable where H < " +
         unreliable + " nT, caution where " + unreliable + " <= H < " + caution +
         " nT, otherwise ok.\n"
         "An SHC model (--model IGRF14.shc) uses, for a time t, its epoch interval\n"
         "[E(k), E(k+1)) that holds t, with rates towards E(k+1).";
}

// The first argument the parse left unplaced, as a sentence naming it; empty
// when there is none. Read after a failed parse too: the arguments are all
// placed before any requirement is checked.
std::string unknown_argument(CLI::App &app) {
  for (const CLI::App *command : app.get_subcommands()) {
    for (const std::string &argument : command->remaining()) {
      return command->get_name() + ": unknown " +
             (argument.starts_with("-") ? "option " : "argument ") + quote_input(argument);
    }
  }
  for (const std::string &argument : app.remaining()) {
    if (argument.starts_with("-")) return "unknown option " + quote_input(argument);
    std::string commands;
    for (const CLI::App *command : app.get_subcommands([](CLI::App *) { return true; })) {
      commands += (commands.empty() ? "" : ", ") + command->get_name();
    }
    return "unknown command " + quote_input(argument) + " (commands: " + commands + ")";
  }
  return {};
}

// Sets up the commands, parses the arguments and runs the chosen command.
int run_tool(int argc, char **argv) {
  const std::string description =
      "The Earth's main magnetic field from a spherical-harmonic model: the library's "
      "binary32 sum to degree " +
      std::to_string(BOUSSA_MAX_DEGREE) +
      " (--engine float), or the whole model in binary64 (--engine double).";
  CLI::App app{description, "boussa"};
  app.set_version_flag("--version", "boussa " BOUSSA_CLI_VERSION);
  app.require_subcommand(1);
  app.footer(methods_text());

  const std::vector<Command> commands{
      add_field_command(app, argv[0]), add_batch_command(app, argv[0]),
      add_grid_command(app, argv[0]),  add_series_command(app, argv[0]),
      add_poles_command(app, argv[0]), add_convert_command(app),
      add_chart_command(app, argv[0]), add_diagram_command(app, argv[0])};

  std::string usage_problem;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &error) {
    if (error.get_exit_code() == 0) {  // --help, --version
      std::ostringstream text;
      const int status = app.exit(error, text, std::cerr);
      write_whole(std::cout, text.str());
      check_standard_output();
      return status;
    }
    // An argument no command knows explains more than the missing ones it hides.
    usage_problem = unknown_argument(app);
    if (usage_problem.empty()) usage_problem = error.what();
  }
  // An option that took the next option's name as its value explains both the
  // argument that is then left over and the option that is then missing; and
  // the parse may have passed.
  if (const std::string missing = option_without_value(app); !missing.empty()) {
    usage_problem = missing;
  }
  if (!usage_problem.empty()) {
    std::cerr << "boussa: " << usage_problem << " (see --help)\n";
    return kExitUsage;
  }

  for (const Command &command : commands) {
    if (*command.app) return command.run();
  }
  return kExitUsage;  // require_subcommand(1) has seen to it that one was chosen
}

}  // namespace

int main(int argc, char **argv) {
  hold_closed_standard_descriptors();
  try {
    return run_tool(argc, argv);
  } catch (const std::exception &error) {
    std::cerr << "boussa: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "boussa: unexpected failure\n";
  }
  return kExitFailure;
}
