// boussa - command-line tool over the library: the field at a place, a CSV
// batch, and conversion of SHC models into coefficient files.
#include <boussa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "batch.h"
#include "chart_command.h"
#include "decimal_year.h"
#include "field_output.h"
#include "magnetic_field.h"
#include "model_location.h"
#include "progress_bar.h"
#include "query_checks.h"
#include "shc_converter.h"
#include "tool_error.h"
#include "tool_limits.h"
#include "worker_pool.h"

namespace {

using namespace boussa_cli;

// Exit statuses: 0 done, 1 a file or number problem, 2 a usage error.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct FieldArguments {
  std::string lat, lon, alt_km = "0", date, year, model;
  bool json = false, csv = false, no_guards = false;
  const CLI::Option *date_option = nullptr, *year_option = nullptr, *model_option = nullptr;
};

struct BatchArguments {
  std::string input = "-", model;
  std::string jobs = "1";
  bool skip_bad = false, no_guards = false;
  const CLI::Option *model_option = nullptr;
};

struct ConvertArguments {
  std::string input, epoch, output = BOUSSA_FILE_NAME, name;
};

// A full disk or a closed pipe must not pass for success.
void check_standard_output() {
  std::cout.flush();
  if (!std::cout) throw ToolError("cannot write to standard output");
}

void print_warning(const std::string &warning) {
  if (!warning.empty()) std::cerr << "boussa: warning: " << warning << '\n';
}

ModelInfo load_chosen_model(const std::string &model, const CLI::Option *model_option,
                            const char *argv0) {
  const std::optional<std::string> given =
      model_option->count() > 0 ? std::optional<std::string>(model) : std::nullopt;
  ModelInfo info =
      load_model(find_model_file(given, std::getenv("BOUSSA_DATA"), executable_directory(argv0)));
  print_warning(info.warning);
  return info;
}

// Today's date as YYYY-MM-DD, read as a --date would be.
std::string today_text() {
  const CalendarDate today = today_utc();
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02d", today.year, today.month, today.day);
  return text.data();
}

int run_field(const FieldArguments &args, const char *argv0) {
  const ModelInfo model = load_chosen_model(args.model, args.model_option, argv0);
  const std::string today = today_text();
  const QueryInput time = args.year_option->count() > 0   ? QueryInput{"--year", args.year}
                          : args.date_option->count() > 0 ? QueryInput{"--date", args.date}
                                                          : QueryInput{"today's date", today};
  const QueryInputs inputs{{"--lat", args.lat},
                           {"--lon", args.lon},
                           {"--alt-km", args.alt_km},
                           time,
                           args.year_option->count() == 0};
  const CheckedQuery checked = check_query(inputs, model.span, !args.no_guards);
  if (!checked.problem.empty()) throw ToolError(checked.problem);
  const MagneticField field = evaluate_field(checked.query);
  if (!field_is_defined(field)) {
    throw ToolError(no_field_problem(inputs, checked.query, model.span, evaluate_field));
  }
  for (const QueryWarning warning : {kTimeOutsideSpan, kHeightOutsideModelRange}) {
    if (checked.warnings & warning) {
      print_warning(query_warning_text(warning, checked.query, model.span));
    }
  }
  if (args.json) {
    std::cout << format_field_json(checked.query, field, model);
  } else if (args.csv) {
    std::cout << format_field_csv(checked.query, field);
  } else {
    std::cout << format_field_table(checked.query, field, model);
  }
  check_standard_output();
  return EXIT_SUCCESS;
}

// Size of the input for the progress bar; 0 when it is not a regular file.
std::uintmax_t input_size(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return static_cast<std::uintmax_t>(status.st_size);
}

// The number of worker processes --jobs asks for.
unsigned worker_count(const std::string &jobs) {
  unsigned count = 0;
  const auto [end, error] = std::from_chars(jobs.data(), jobs.data() + jobs.size(), count);
  if (jobs.empty() || error != std::errc{} || end != jobs.data() + jobs.size() ||
      count > kMaxJobs) {
    throw ToolError("--jobs: " + quote_input(jobs) + " is not a whole number from 0 to " +
                    std::to_string(kMaxJobs));
  }
  return count == 0 ? available_cores() : count;
}

int run_batch_command(const BatchArguments &args, const char *argv0) {
  const unsigned jobs = worker_count(args.jobs);
  std::ios::sync_with_stdio(false);
  std::ifstream file;
  std::uintmax_t total_bytes = 0;
  if (args.input.empty()) throw ToolError("batch: the input file name is empty");
  if (args.input == "-") {
    total_bytes = input_size(STDIN_FILENO);
  } else {
    std::error_code status_error;
    if (std::filesystem::is_directory(args.input, status_error)) {
      throw ToolError("cannot read " + quote_input(args.input, std::string::npos) +
                      ": it is a directory");
    }
    errno = 0;
    file.open(args.input);
    if (!file) {
      const int error = errno;
      throw ToolError("cannot open " + quote_input(args.input, std::string::npos) + ": " +
                      system_reason(error));
    }
    std::error_code ignored;
    total_bytes = std::filesystem::file_size(args.input, ignored);
  }
  const ModelInfo model = load_chosen_model(args.model, args.model_option, argv0);
  ProgressBar progress(isatty(STDERR_FILENO) ? stderr : nullptr, total_bytes);
  const BatchSummary summary =
      run_batch(args.input == "-" ? std::cin : file, std::cout, std::cerr,
                {args.skip_bad, model.span, !args.no_guards, jobs},
                evaluate_field, progress);
  check_standard_output();
  std::cerr << format_batch_summary(summary, model.span) << '\n';
  return summary.stopped ? kExitFailure : EXIT_SUCCESS;
}

int run_convert(const ConvertArguments &args) {
  std::string problem;
  const std::optional<double> epoch = read_input_number({"--epoch", args.epoch}, problem);
  if (!epoch) throw ToolError(problem);
  if (args.output.empty()) throw ToolError("--output: the value is empty");
  std::error_code error;
  if (args.output != "-" && std::filesystem::equivalent(args.input, args.output, error)) {
    throw ToolError("--output " + quote_input(args.output, std::string::npos) +
                    " is the input file; write the coefficient file elsewhere");
  }
  if (std::filesystem::is_directory(args.input, error)) {
    throw ToolError("cannot read " + quote_input(args.input, std::string::npos) +
                    ": it is a directory");
  }
  errno = 0;
  std::ifstream in(args.input);
  if (!in) {
    const int open_error = errno;
    throw ToolError("cannot open " + quote_input(args.input, std::string::npos) + ": " +
                    system_reason(open_error));
  }
  const std::string name =
      args.name.empty() ? std::filesystem::path(args.input).stem().string() : args.name;
  std::ostringstream text;
  const EpochModel model = read_shc_epoch(in, args.input, *epoch);
  write_coefficient_file(text, model, name);
  if (args.output == "-") {
    std::cout << text.str();
    check_standard_output();
    return EXIT_SUCCESS;
  }
  errno = 0;
  std::ofstream out(args.output);
  const int open_error = errno;
  out << text.str();
  out.close();
  if (!out) {
    throw ToolError("cannot write " + quote_input(args.output, std::string::npos) + ": " +
                    system_reason(open_error != 0 ? open_error : errno));
  }
  std::cerr << "boussa: wrote " << args.output << " (" << name << ", degrees 1-" << model.max_degree
            << ")\n";
  return EXIT_SUCCESS;
}

const CLI::Option *add_model_option(CLI::App &command, std::string &model) {
  return command
      .add_option("--model", model,
                  "Coefficient file, or a directory holding " BOUSSA_FILE_NAME
                  " (default: $BOUSSA_DATA, else the bundled model)")
      ->type_name("PATH");
}

void add_no_guards_flag(CLI::App &command, bool &no_guards) {
  command.add_flag("--no-guards", no_guards,
                   "Evaluate even far outside the heights, times and longitudes where the "
                   "model has meaning");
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

void add_jobs_option(CLI::App &command, std::string &jobs) {
  command
      .add_option("-j,--jobs", jobs,
                  "Worker processes sharing the rows, 0 for one per core; the output is the "
                  "same for any number")
      ->type_name("N")
      ->capture_default_str();
}

// Sets up the commands, parses the arguments and runs the chosen command.
int run_tool(int argc, char **argv) {
  const std::string description = "The Earth's main magnetic field from a spherical-harmonic "
                                  "model of degree " +
                                  std::to_string(BOUSSA_MAX_DEGREE) + ".";
  CLI::App app{description, "boussa"};
  app.set_version_flag("--version", "boussa " BOUSSA_CLI_VERSION);
  app.require_subcommand(1);

  FieldArguments field_args;
  CLI::App *field = app.add_subcommand("field", "The field at one place and time");
  field->add_option("--lat", field_args.lat, "Geodetic latitude, degrees north (-90..90)")
      ->type_name("DEG")
      ->required();
  field->add_option("--lon", field_args.lon, "Longitude, degrees east")
      ->type_name("DEG")
      ->required();
  field->add_option("--alt-km", field_args.alt_km, "Height above the WGS 84 ellipsoid, km")
      ->type_name("KM")
      ->capture_default_str();
  CLI::Option *date = field->add_option("--date", field_args.date, "Date (default: today, UTC)")
                          ->type_name("YYYY-MM-DD");
  field_args.date_option = date;
  field_args.year_option =
      field->add_option("--year", field_args.year, "Time as a decimal year, e.g. 2026.33")
          ->type_name("YEAR")
          ->excludes(date);
  CLI::Option *json = field->add_flag("--json", field_args.json, "Write a JSON object");
  field->add_flag("--csv", field_args.csv, "Write a CSV header and row")->excludes(json);
  field_args.model_option = add_model_option(*field, field_args.model);
  add_no_guards_flag(*field, field_args.no_guards);

  BatchArguments batch_args;
  CLI::App *batch = app.add_subcommand(
      "batch",
      "CSV in (header lat,lon,alt_km,year or lat,lon,alt_km,date; other columns are kept), "
      "CSV out with the field appended");
  batch->add_option("file", batch_args.input, "Input CSV, or - for standard input")
      ->type_name("FILE|-")
      ->capture_default_str();
  batch->add_flag("--skip-bad", batch_args.skip_bad,
                  "Report a malformed row and go on (default: stop at it)");
  batch_args.model_option = add_model_option(*batch, batch_args.model);
  add_no_guards_flag(*batch, batch_args.no_guards);
  add_jobs_option(*batch, batch_args.jobs);

  ConvertArguments convert_args;
  CLI::App *convert =
      app.add_subcommand("convert-shc", "Write one epoch of an SHC model as a coefficient file");
  convert->add_option("model", convert_args.input, "SHC model file")
      ->type_name("MODEL.shc")
      ->required();
  convert->add_option("--epoch", convert_args.epoch, "Epoch to write; rates towards the next one")
      ->type_name("YEAR")
      ->required();
  convert->add_option("-o,--output", convert_args.output, "Output file, or - for standard output")
      ->type_name("FILE")
      ->capture_default_str();
  convert
      ->add_option("--name", convert_args.name,
                   "Model name for the header line (default: the input's file name)")
      ->type_name("WORD");

  PictureArguments chart_args, diagram_args;
  CLI::App *chart = add_chart_command(app, chart_args);
  CLI::App *diagram = add_diagram_command(app, diagram_args);
  for (auto [command, args] : {std::pair{chart, &chart_args}, {diagram, &diagram_args}}) {
    args->model_option = add_model_option(*command, args->model);
    add_no_guards_flag(*command, args->no_guards);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &error) {
    if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
    // An argument no command knows explains more than the missing ones it hides.
    const std::string unknown = unknown_argument(app);
    std::cerr << "boussa: " << (unknown.empty() ? std::string(error.what()) : unknown)
              << " (see --help)\n";
    return kExitUsage;
  }

  if (*field) return run_field(field_args, argv[0]);
  if (*batch) return run_batch_command(batch_args, argv[0]);
  if (*chart || *diagram) {
    const PictureArguments &args = *chart ? chart_args : diagram_args;
    const ModelInfo model = load_chosen_model(args.model, args.model_option, argv[0]);
    const PictureContext context{model.span, [&model](double) -> const ModelInfo & { return model; },
                                 today_text(), print_warning, executable_directory(argv[0])};
    return *chart ? run_chart(args, context) : run_diagram(args, context);
  }
  return run_convert(convert_args);
}

}  // namespace

int main(int argc, char **argv) {
  try {
    return run_tool(argc, argv);
  } catch (const std::exception &error) {
    std::cerr << "boussa: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "boussa: unexpected failure\n";
  }
  return kExitFailure;
}
