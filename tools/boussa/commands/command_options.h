// What the commands share: the options several of them take, declared once
// so that every command offers the same forms with the same help, and the
// shape of a command as main runs it.
#ifndef BOUSSA_CLI_COMMANDS_COMMAND_OPTIONS_H
#define BOUSSA_CLI_COMMANDS_COMMAND_OPTIONS_H

#include <CLI/CLI.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "model/model_location.h"
#include "model/model_set.h"
#include "query/field_frames.h"
#include "query/query_checks.h"
#include "rows/row_writer.h"
#include "run/grid_series.h"

namespace boussa_cli {

// A command as main runs it: its subcommand, and what runs it once the
// arguments are parsed, returning the exit status.
struct Command {
  CLI::App *app;
  std::function<int()> run;
};

// Exit statuses: 0 done, 1 a file or number problem, 2 a usage error.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

inline constexpr const char *kRatesHelp =
    "the annual change of D, I, F, H, X, Y, Z (B_r, B_theta, B_phi with --frame geocentric; "
    "columns ending in _per_year)";

// --date and --year as given.
struct TimeArguments {
  std::string date, year;
  CLI::Option *date_option = nullptr, *year_option = nullptr;
};

// Where a command's model comes from.
struct ModelArguments {
  std::string model;
  const CLI::Option *model_option = nullptr;
  bool no_guards = false;
  bool strict = false;
};

// The engine: --engine and --max-degree.
struct EngineArguments {
  std::string engine = "float";
  int max_degree = kWholeDegree;
};

// A height: --alt with its unit, or --alt-km; or with --geocentric the
// distance from the Earth's centre, --radius-km.
struct HeightArguments {
  std::string alt, alt_km = "0", radius_km;
  const CLI::Option *alt_option = nullptr;
  bool geocentric = false;
};

// How a command that writes rows writes them.
struct OutputArguments {
  std::string output = "-", format = "csv", frame = "geodetic";
  bool rates = false;
};

// add_place_options - required --lat and --lon of one place, as angles.
void add_place_options(CLI::App &command, std::string &lat, std::string &lon);

// add_time_options - --date (every time form) or --year (a decimal year).
void add_time_options(CLI::App &command, TimeArguments &args);

// time_input - the time to check: --year, --date, or today's date.
QueryInput time_input(const TimeArguments &args);

// option_without_value - an option given no value, as a sentence naming it.
//
// Given:   app  after a parse, whether it succeeded or not
// Returned: for the first option of the chosen command (or of the tool) that
//           takes a value and was given the name of one of that command's
//           options instead ("--lat --lon 5": CLI11 takes "--lon" as the
//           latitude), "field --lat: the value is missing; ..."; empty when
//           there is none
// Notes:   a value that starts with a minus sign but names no option (-75.7,
//          -) is a value. Read it before any other parse error: the missing
//          value is what leaves the rest unplaced or missing.
std::string option_without_value(const CLI::App &app);

// add_model_options - --model, --no-guards and --strict.
void add_model_options(CLI::App &command, ModelArguments &args);

// model_faults - what the load does with the model file's faults: --strict
// refuses them, else they are a warning.
ModelFaults model_faults(const ModelArguments &args);

// add_engine_options - --engine float|double and --max-degree N, for any
// command that evaluates through a ModelSet.
//
// Notes:   a --max-degree the engine cannot sum (max_degree_problem: with the
//          float engine anything but 12) is a usage error of the parse,
//          naming the option, whichever order the two are given in.
void add_engine_options(CLI::App &command, EngineArguments &args);

// engine_options - the engine and degree the options ask for.
EngineOptions engine_options(const EngineArguments &args);

// add_height_options - --alt-km, or --alt with its unit.
void add_height_options(CLI::App &command, HeightArguments &args);

// add_geocentric_options - --geocentric with --radius-km, which take the place
// of --alt and --alt-km (the latitudes are then geocentric: see
// add_place_options); after add_height_options.
void add_geocentric_options(CLI::App &command, HeightArguments &args);

// height_input - the height to check: --radius-km with --geocentric, else
// --alt when given, else --alt-km.
QueryInput height_input(const HeightArguments &args);

// add_frame_option - --frame geodetic|geocentric, the frame of the components.
void add_frame_option(CLI::App &command, std::string &frame);

// frame_of - the frame --frame names.
Frame frame_of(const std::string &frame);

// add_output_file_options - -o/--output and --format (csv or jsonl) of a
// command that writes rows, each the result for one `row` ("point").
void add_output_file_options(CLI::App &command, std::string &output, std::string &format,
                             const std::string &row);

// add_output_options - -o/--output, --format, --rates and --frame of the row
// commands.
void add_output_options(CLI::App &command, OutputArguments &args);

// row_format - the layout --format names.
RowFormat row_format(const OutputArguments &output);

// run_options - how the rows of a run are written and checked.
RunOptions run_options(const OutputArguments &output, bool skip_bad, const ModelSpan &span);

// add_jobs_option - --jobs, for a command whose `items` (rows, points) are
// shared out among worker processes.
void add_jobs_option(CLI::App &command, std::string &jobs, const std::string &items);

// worker_count - the number of worker processes --jobs asks for (0: one per
// core). Throws ToolError for anything but a whole number up to kMaxJobs.
unsigned worker_count(const std::string &jobs);

// open_model - the model a command uses, read from its file (--model, else
// $BOUSSA_DATA, else the bundled IGRF-14 beside the tool: find_model_file) as
// --strict asks, for the engine asked for, with its warning, if any, printed,
// and the degree_notice of what the float engine leaves out, but not for the
// bundled model taken by default, whose cut field's model line states.
ModelSet open_model(const ModelArguments &args, const char *argv0,
                    const EngineOptions &engine = {});

// print_warning - one line "boussa: warning: ..." on stderr; nothing for an
// empty warning.
void print_warning(const std::string &warning);

// --from, --to and --step of a run over times, as given.
struct SeriesTimeArguments {
  std::string from, to, step;
  CLI::Option *from_option = nullptr, *to_option = nullptr, *step_option = nullptr;
};

// add_series_time_options - --from, --to and --step; `required` makes all
// three required, else each needs the other two.
void add_series_time_options(CLI::App &command, SeriesTimeArguments &args, bool required);

// series_times - the times FROM, FROM + STEP, ... up to TO.
//
// Given:   args  the three options (FROM and TO in any time form, see
//                parse_time; STEP a number of years)
//          now   the time "today" and "now" mean
// Returned: the times (make_steps)
// Notes:   throws ToolError naming the option at fault, or all three when
//          the series they make is refused (a zero step, one that points
//          away from TO, too many times).
Steps series_times(const SeriesTimeArguments &args, std::chrono::system_clock::time_point now);

}  // namespace boussa_cli

#endif
