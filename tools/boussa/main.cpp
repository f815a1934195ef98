// boussa - command-line tool over the library: the field at a place, a CSV
// batch, grids and time series, and conversion of SHC models into coefficient
// files.
#include <boussa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "angle_text.h"
#include "batch.h"
#include "chart_command.h"
#include "command_options.h"
#include "compass.h"
#include "decimal_year.h"
#include "field_output.h"
#include "grid_series.h"
#include "magnetic_field.h"
#include "model_location.h"
#include "model_set.h"
#include "numbers.h"
#include "parallel_batch.h"
#include "progress_bar.h"
#include "query_checks.h"
#include "row_writer.h"
#include "shc_converter.h"
#include "time_text.h"
#include "tool_error.h"
#include "tool_limits.h"
#include "whole_writes.h"
#include "worker_pool.h"

namespace {

using namespace boussa_cli;

// Exit statuses: 0 done, 1 a file or number problem, 2 a usage error.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char *kRatesHelp =
    "the annual change of D, I, F, H, X, Y, Z (columns ending in _per_year)";

// How the rates and the compass zones are found, for --help.
std::string methods_text() {
  std::string unreliable, caution;
  append_fixed(unreliable, kCompassUnreliableBelowNt, 0);
  append_fixed(caution, kCompassCautionBelowNt, 0);
  return "Annual change: X, Y, Z are linear in time within one set of coefficients, so\n"
         "dX = X(t+1) - X(t) (likewise Y, Z) with the set that holds t; then\n"
         "dD = (X dY - Y dX)/H^2, dI = (H dZ - Z dH)/F^2, dH = (X dX + Y dY)/H,\n"
         "dF = (X dX + Y dY + Z dZ)/F; dD and dH are undefined where H = 0.\n"
         "Compass: unreliable where H < " +
         unreliable + " nT, caution where " + unreliable + " <= H < " + caution +
         " nT, otherwise ok.\n"
         "An SHC model (--model IGRF14.shc) uses, for a time t, its epoch interval\n"
         "[E(k), E(k+1)) that holds t, with rates towards E(k+1).";
}

// How a command that writes rows writes them.
struct OutputArguments {
  std::string output = "-", format = "csv";
  bool rates = false;
};

// Where a command's model comes from.
struct ModelArguments {
  std::string model;
  const CLI::Option *model_option = nullptr;
  bool no_guards = false;
};

// A height: --alt with its unit, or --alt-km.
struct HeightArguments {
  std::string alt, alt_km = "0";
  const CLI::Option *alt_option = nullptr;
};

// A time: --year, or --date in any form of parse_time; today when neither.
struct FieldArguments {
  std::string lat, lon;
  HeightArguments height;
  TimeArguments time;
  ModelArguments model;
  bool json = false, csv = false, rates = false;
};

struct BatchArguments {
  std::string input = "-";
  std::string jobs = "1";
  bool skip_bad = false;
  ModelArguments model;
  OutputArguments output;
};

struct GridArguments {
  std::string lat, lon;
  std::string jobs = "1";
  HeightArguments height;
  TimeArguments time;
  ModelArguments model;
  OutputArguments output;
};

struct SeriesArguments {
  std::string lat, lon, from, to, step;
  std::string jobs = "1";
  HeightArguments height;
  ModelArguments model;
  OutputArguments output;
};

struct ConvertArguments {
  std::string input, epoch, output = BOUSSA_FILE_NAME, name;
};

// Why the output failed: the first whole write that failed says, or else
// the last try to write what is left.
int output_error(int last_try) {
  return whole_write_error() != 0 ? whole_write_error() : last_try;
}

// A full disk or a closed pipe must not pass for success.
void check_standard_output() {
  errno = 0;
  std::cout.flush();
  if (!std::cout) {
    throw ToolError("cannot write to standard output: " + system_reason(output_error(errno)));
  }
}

void print_warning(const std::string &warning) {
  if (!warning.empty()) std::cerr << "boussa: warning: " << warning << '\n';
}

std::filesystem::path chosen_model_file(const std::string &model, const CLI::Option *model_option,
                                        const char *argv0) {
  const std::optional<std::string> given =
      model_option->count() > 0 ? std::optional<std::string>(model) : std::nullopt;
  return find_model_file(given, std::getenv("BOUSSA_DATA"), executable_directory(argv0));
}

std::filesystem::path chosen_model_file(const ModelArguments &args, const char *argv0) {
  return chosen_model_file(args.model, args.model_option, argv0);
}

// Today's date as YYYY-MM-DD, for the pictures' titles.
std::string today_text() {
  const CalendarDate today = today_utc();
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02d", today.year, today.month, today.day);
  return text.data();
}

QueryInput height_input(const HeightArguments &args) {
  return args.alt_option->count() > 0 ? QueryInput{"--alt", args.alt}
                                      : QueryInput{"--alt-km", args.alt_km};
}

// Evaluates blocks of queries with the coefficient sets of a model.
BlockEvaluator block_evaluator(ModelSet &models) {
  return [&models](std::span<const FieldQuery> queries, bool rates,
                   std::vector<FieldResult> &results) {
    evaluate_queries(models, queries, rates, results);
  };
}

// The stream a command writes its rows to: standard output, or a file.
class OutputStream {
 public:
  // Given: path    the --output value
  //        inputs  files the run reads (its input, its model), which it must
  //                not overwrite
  OutputStream(const std::string &path, std::initializer_list<std::filesystem::path> inputs)
      : path_(path) {
    if (path_.empty()) throw ToolError("--output: the value is empty");
    if (path_ == "-") return;
    for (const std::filesystem::path &input : inputs) {
      std::error_code error;
      if (!input.empty() && std::filesystem::equivalent(input, path_, error)) {
        throw ToolError("--output " + quote_path(path_) + " would overwrite " +
                        quote_path(input.string()) +
                        ", which the run reads; write the results elsewhere");
      }
    }
    errno = 0;
    file_.open(path_);
    if (!file_) {
      throw ToolError("cannot write " + quote_path(path_) + ": " + system_reason(errno));
    }
  }
  std::ostream &stream() { return path_ == "-" ? std::cout : file_; }
  // check - a full disk or a closed pipe must not pass for success.
  void check() {
    if (path_ == "-") return check_standard_output();
    errno = 0;
    file_.close();
    if (!file_) {
      throw ToolError("cannot write " + quote_path(path_) + ": " +
                      system_reason(output_error(errno)));
    }
  }

 private:
  std::string path_;
  std::ofstream file_;
};

RunOptions run_options(const OutputArguments &output, bool skip_bad, const ModelSpan &span) {
  return {skip_bad, span, output.format == "jsonl" ? RowFormat::jsonl : RowFormat::csv,
          output.rates};
}

int run_field(const FieldArguments &args, const char *argv0) {
  ModelSet models(chosen_model_file(args.model, argv0));
  const QueryInputs inputs{{"--lat", args.lat},
                           {"--lon", args.lon},
                           height_input(args.height),
                           time_input(args.time),
                           args.time.year_option->count() == 0,
                           args.height.alt_option->count() > 0};
  const CheckedQuery checked = check_query(inputs, models.span(), !args.model.no_guards);
  if (!checked.problem.empty()) throw ToolError(checked.problem);
  const ModelInfo &model = models.use(models.set_for(checked.query.year));
  print_warning(model.warning);
  std::vector<FieldResult> results;
  evaluate_queries(models, std::span(&checked.query, 1), true, results);
  const FieldResult &result = results.front();
  if (!field_is_defined(result.field)) {
    throw ToolError(no_field_problem(inputs, checked.query, model.span, evaluate_field));
  }
  for (const QueryWarning warning : {kTimeOutsideSpan, kHeightOutsideModelRange}) {
    if (checked.warnings & warning) {
      print_warning(query_warning_text(warning, checked.query, model.span));
    }
  }
  if (args.json) {
    std::cout << format_field_json(checked.query, result, model);
  } else if (args.csv) {
    std::cout << format_field_csv(checked.query, result, args.rates);
  } else {
    std::cout << format_field_table(checked.query, result, model);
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

// --jobs, for a command whose `items` (rows, points) are shared out.
void add_jobs_option(CLI::App &command, std::string &jobs, const std::string &items) {
  command
      .add_option("-j,--jobs", jobs,
                  "Worker processes sharing the " + items +
                      ", 0 for one per core; the output is the same for any number")
      ->type_name("N")
      ->capture_default_str();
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
      throw ToolError("cannot read " + quote_path(args.input) + ": it is a directory");
    }
    errno = 0;
    file.open(args.input);
    if (!file) {
      const int error = errno;
      throw ToolError("cannot open " + quote_path(args.input) + ": " + system_reason(error));
    }
    std::error_code ignored;
    total_bytes = std::filesystem::file_size(args.input, ignored);
  }
  const std::filesystem::path model_file = chosen_model_file(args.model, argv0);
  ModelSet models(model_file);
  if (!models.is_shc()) print_warning(models.use(0).warning);
  if (jobs > 1) models.use_every_set();
  const std::filesystem::path input = args.input == "-" ? std::string() : args.input;
  OutputStream output(args.output.output, {input, model_file});
  ProgressBar progress(isatty(STDERR_FILENO) ? stderr : nullptr, total_bytes);
  const RunSummary summary =
      run_batch(args.input == "-" ? std::cin : file, output.stream(), std::cerr,
                {run_options(args.output, args.skip_bad, models.span()), !args.model.no_guards,
                 jobs, args.input == "-" ? "standard input" : quote_path(args.input)},
                block_evaluator(models), progress);
  output.check();
  std::cerr << format_run_summary(summary, models.span(), true) << '\n';
  return summary.stopped ? kExitFailure : EXIT_SUCCESS;
}

// Points of a grid or a series stop the run at the first the checks refuse,
// named by its number.
RunOptions point_options(const OutputArguments &output, const ModelSpan &span) {
  RunOptions options = run_options(output, false, span);
  options.row_name = "point";
  return options;
}

// The texts of one point of a grid or a series.
struct PointTexts {
  std::string lat, lon, time;
};

// Writes the points of a grid or a series, each a query whose inputs are the
// numbers of the point, as the other commands would read them, in chunks run
// here or in worker processes.
class PointRun {
 public:
  // Given: jobs                  worker processes (1: none)
  //        height, alt_has_unit  the height every point shares
  //        time_name             how messages name the time ("--date", "time")
  //        time_is_date          whether the time's text is a date form
  PointRun(const ModelArguments &model, const OutputArguments &output, unsigned jobs,
           QueryInput height, bool alt_has_unit, std::string_view time_name, bool time_is_date,
           const char *argv0)
      : model_file_(chosen_model_file(model, argv0)),
        models_(model_file_),
        jobs_(jobs),
        guards_(!model.no_guards),
        height_(height),
        alt_has_unit_(alt_has_unit),
        time_name_(time_name),
        time_is_date_(time_is_date),
        output_(output.output, {model_file_}),
        options_(point_options(output, models_.span())) {
    if (!models_.is_shc()) print_warning(models_.use(0).warning);
    if (jobs_ > 1) models_.use_every_set();
  }

  const ModelSpan &span() const { return options_.span; }

  // run - write points 0 .. points - 1, in rows of row_length (see
  // chunk_points), the texts of point i being point_at(i); returns the exit
  // status. The run stops at the first point the checks refuse.
  int run(std::uint64_t points, std::uint64_t row_length,
          const std::function<const PointTexts &(std::uint64_t)> &point_at) {
    ProgressBar progress(isatty(STDERR_FILENO) ? stderr : nullptr, points);
    RowWriter header_writer(output_.stream(), std::cerr, options_, block_evaluator(models_), {},
                            progress);
    header_writer.header("lat,lon,alt_km,year");
    header_writer.finish();
    const auto run_chunk = [&](const PointChunk &chunk, ChunkReport &report) {
      run_rows(
          options_, block_evaluator(models_),
          [this](const PendingRow &row) { return no_field_reason(row); },
          [&](RowWriter &writer) {
            for (std::uint64_t i = chunk.first; i < chunk.first + chunk.count; ++i) {
              if (!add(writer, i + 1, point_at(i))) return;
            }
          },
          report);
    };
    const RunSummary summary = run_point_chunks(points, chunk_points(row_length), jobs_, run_chunk,
                                                output_.stream(), std::cerr, progress);
    output_.check();
    if (summary.rows_outside_span + summary.rows_outside_heights > 0) {
      std::cerr << format_run_summary(summary, span(), false) << '\n';
    }
    return summary.stopped ? kExitFailure : EXIT_SUCCESS;
  }

 private:
  // add - point number `number` (from 1). Returns false when the run stops (a
  // point the checks refuse, or output that fails).
  bool add(RowWriter &writer, std::uint64_t number, const PointTexts &point) const {
    CheckedQuery checked =
        check_query(inputs_of(point.lat, point.lon, point.time), span(), guards_);
    if (!checked.problem.empty()) return writer.bad_row(number, checked.problem);
    PendingRow row{number, {}, checked, point.lat + '\n' + point.lon + '\n' + point.time};
    const FieldQuery &query = row.checked.query;
    const double values[] = {query.lat_deg, query.lon_deg, query.alt_km, query.year};
    const char *const names[] = {"lat", "lon", "alt_km", "year"};
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string value_text = shortest_text(values[i]);
      if (options_.format == RowFormat::jsonl) {
        append_input_member(row.input, names[i], value_text, false);
      } else {
        if (i > 0) row.input += ',';
        row.input += value_text;
      }
    }
    return writer.add(std::move(row));
  }

  QueryInputs inputs_of(std::string_view lat, std::string_view lon, std::string_view time) const {
    return {{"--lat", lat},     {"--lon", lon}, height_,
            {time_name_, time}, time_is_date_,  alt_has_unit_};
  }

  // Only for a point the model gives no field: its texts are in its source.
  std::string no_field_reason(const PendingRow &row) const {
    const std::string_view source = row.source;
    const std::size_t first = source.find('\n');
    const std::size_t second = source.find('\n', first + 1);
    return no_field_problem(
        inputs_of(source.substr(0, first), source.substr(first + 1, second - first - 1),
                  source.substr(second + 1)),
        row.checked.query, span(), evaluate_field);
  }

  std::filesystem::path model_file_;
  ModelSet models_;
  unsigned jobs_;
  bool guards_;
  QueryInput height_;
  bool alt_has_unit_;
  std::string_view time_name_;
  bool time_is_date_;
  OutputStream output_;
  RunOptions options_;
};

Steps angle_steps(const char *option, const std::string &text, AngleAxis axis) {
  std::string problem;
  const std::optional<Steps> steps = parse_angle_steps(text, axis, problem);
  if (!steps) throw ToolError(std::string(option) + ": " + quote_input(text) + " " + problem);
  return *steps;
}

int run_grid(const GridArguments &args, const char *argv0) {
  const Steps lats = angle_steps("--lat", args.lat, AngleAxis::latitude);
  const Steps lons = angle_steps("--lon", args.lon, AngleAxis::longitude);
  if (lats.count > kMaxSteps / lons.count) {
    throw ToolError("the grid has more than " + std::to_string(kMaxSteps) + " points");
  }
  const QueryInput time = time_input(args.time);
  PointRun run(args.model, args.output, worker_count(args.jobs), height_input(args.height),
               args.height.alt_option->count() > 0, time.name, args.time.year_option->count() == 0,
               argv0);
  // A parallel of latitude after another: the library then recomputes only
  // the longitude terms from one point to the next.
  PointTexts point{"", "", std::string(time.text)};
  std::uint64_t point_row = lats.count;  // the parallel point.lat is written for
  return run.run(lats.count * lons.count, lons.count, [&](std::uint64_t i) -> const PointTexts & {
    if (i / lons.count != point_row) {
      point_row = i / lons.count;
      point.lat = shortest_text(lats[point_row]);
    }
    point.lon = shortest_text(lons[i % lons.count]);
    return point;
  });
}

int run_series(const SeriesArguments &args, const char *argv0) {
  const auto now = std::chrono::system_clock::now();
  const auto time_of = [now](const char *option, const std::string &text) {
    std::string problem;
    const std::optional<double> year = parse_time(text, now, problem);
    if (!year) throw ToolError(std::string(option) + ": " + quote_input(text) + " " + problem);
    return *year;
  };
  const double from = time_of("--from", args.from);
  const double to = time_of("--to", args.to);
  std::string problem;
  const std::optional<double> step = parse_decimal(args.step);
  if (!step) throw ToolError("--step: " + quote_input(args.step) + " is not a number of years");
  const std::optional<Steps> times = make_steps(from, to, *step, problem);
  if (!times) {
    throw ToolError("--from " + quote_input(args.from) + " --to " + quote_input(args.to) +
                    " --step " + quote_input(args.step) + ": the series " + problem);
  }
  PointRun run(args.model, args.output, worker_count(args.jobs), height_input(args.height),
               args.height.alt_option->count() > 0, "time", false, argv0);
  // One place at all times: the library then recomputes only the time terms.
  PointTexts point{args.lat, args.lon, ""};
  return run.run(times->count, 1, [&](std::uint64_t i) -> const PointTexts & {
    point.time = shortest_text((*times)[i]);
    return point;
  });
}

int run_convert(const ConvertArguments &args) {
  std::string problem;
  const std::optional<double> epoch = read_input_number({"--epoch", args.epoch}, problem);
  if (!epoch) throw ToolError(problem);
  if (args.output.empty()) throw ToolError("--output: the value is empty");
  std::error_code error;
  if (args.output != "-" && std::filesystem::equivalent(args.input, args.output, error)) {
    throw ToolError("--output " + quote_path(args.output) +
                    " is the input file; write the coefficient file elsewhere");
  }
  if (std::filesystem::is_directory(args.input, error)) {
    throw ToolError("cannot read " + quote_path(args.input) + ": it is a directory");
  }
  errno = 0;
  std::ifstream in(args.input);
  if (!in) {
    const int open_error = errno;
    throw ToolError("cannot open " + quote_path(args.input) + ": " + system_reason(open_error));
  }
  const std::string name =
      args.name.empty()
          ? header_model_name(is_stream_file(args.input) ? std::filesystem::path()
                                                         : std::filesystem::path(args.input))
          : args.name;
  std::ostringstream text;
  const EpochModel model = read_shc_epoch(in, args.input, *epoch);
  write_coefficient_file(text, model, name);
  if (args.output == "-") {
    std::cout << text.str();
    check_standard_output();
    return EXIT_SUCCESS;
  }
  write_text_file(args.output, text.str());
  std::cerr << "boussa: wrote " << args.output << " (" << name << ", degrees 1-" << model.max_degree
            << ")\n";
  return EXIT_SUCCESS;
}

void add_model_options(CLI::App &command, std::string &model, const CLI::Option *&model_option,
                       bool &no_guards) {
  model_option =
      command
          .add_option("--model", model,
                      "Coefficient file, a directory holding " BOUSSA_FILE_NAME
                      ", or an SHC model such as IGRF14.shc, whose epoch intervals are used "
                      "directly (default: $BOUSSA_DATA, else the bundled model)")
          ->type_name("PATH");
  command.add_flag("--no-guards", no_guards,
                   "Evaluate even far outside the heights, times and longitudes where the "
                   "model has meaning");
}

void add_model_options(CLI::App &command, ModelArguments &args) {
  add_model_options(command, args.model, args.model_option, args.no_guards);
}

void add_height_options(CLI::App &command, HeightArguments &args) {
  CLI::Option *alt_km =
      command.add_option("--alt-km", args.alt_km, "Height above the WGS 84 ellipsoid, km")
          ->type_name("KM")
          ->capture_default_str();
  args.alt_option = command
                        .add_option("--alt", args.alt,
                                    "Height above the WGS 84 ellipsoid with its unit: 350m, "
                                    "1200ft (0.3048 m), 0.35km")
                        ->type_name("HEIGHT")
                        ->excludes(alt_km);
}

void add_output_options(CLI::App &command, OutputArguments &args) {
  command.add_option("-o,--output", args.output, "Output file, or - for standard output")
      ->type_name("FILE")
      ->capture_default_str();
  command
      .add_option("--format", args.format,
                  "csv (a header line, then one row per point) or jsonl (one JSON object "
                  "per line)")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"csv", "jsonl"}))
      ->capture_default_str();
  command.add_flag("--rates", args.rates, std::string("Add ") + kRatesHelp);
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
      "The Earth's main magnetic field from a spherical-harmonic "
      "model of degree " +
      std::to_string(BOUSSA_MAX_DEGREE) + ".";
  CLI::App app{description, "boussa"};
  app.set_version_flag("--version", "boussa " BOUSSA_CLI_VERSION);
  app.require_subcommand(1);
  app.footer(methods_text());

  FieldArguments field_args;
  CLI::App *field = app.add_subcommand(
      "field",
      "The field at one place and time, its annual change and what it means for a "
      "compass");
  add_place_options(*field, field_args.lat, field_args.lon);
  add_height_options(*field, field_args.height);
  add_time_options(*field, field_args.time);
  CLI::Option *json = field->add_flag("--json", field_args.json, "Write a JSON object");
  CLI::Option *csv =
      field->add_flag("--csv", field_args.csv, "Write a CSV header and row")->excludes(json);
  field->add_flag("--rates", field_args.rates, std::string("With --csv, add ") + kRatesHelp)
      ->needs(csv);
  add_model_options(*field, field_args.model);

  BatchArguments batch_args;
  CLI::App *batch = app.add_subcommand(
      "batch",
      "CSV in (header lat,lon,alt_km,year; alt with a unit instead of alt_km, date instead of "
      "year; other columns are kept), the field appended to each row");
  batch->add_option("file", batch_args.input, "Input CSV, or - for standard input")
      ->type_name("FILE|-")
      ->capture_default_str();
  batch->add_flag("--skip-bad", batch_args.skip_bad,
                  "Report a malformed row and go on (default: stop at it)");
  add_output_options(*batch, batch_args.output);
  add_model_options(*batch, batch_args.model);
  add_jobs_option(*batch, batch_args.jobs, "rows");

  GridArguments grid_args;
  CLI::App *grid =
      app.add_subcommand("grid", "The field on a grid of places, a parallel of latitude at a time");
  grid->add_option("--lat", grid_args.lat, "Latitudes FROM:TO:STEP, e.g. -60:60:5 or 10S:10N:0.5")
      ->type_name("RANGE")
      ->required();
  grid->add_option("--lon", grid_args.lon, "Longitudes FROM:TO:STEP, e.g. -180:180:1")
      ->type_name("RANGE")
      ->required();
  add_height_options(*grid, grid_args.height);
  add_time_options(*grid, grid_args.time);
  add_output_options(*grid, grid_args.output);
  add_model_options(*grid, grid_args.model);
  add_jobs_option(*grid, grid_args.jobs, "points");

  SeriesArguments series_args;
  CLI::App *series = app.add_subcommand(
      "series", "The field at one place over time: FROM, FROM + STEP, ... up to TO");
  add_place_options(*series, series_args.lat, series_args.lon);
  add_height_options(*series, series_args.height);
  series->add_option("--from", series_args.from, "First time (a decimal year or as --date)")
      ->type_name("TIME")
      ->required();
  series
      ->add_option("--to", series_args.to, "Last time; kept when within 1e-9 of a step of a point")
      ->type_name("TIME")
      ->required();
  series->add_option("--step", series_args.step, "Years between points, e.g. 0.5")
      ->type_name("YEARS")
      ->required();
  add_output_options(*series, series_args.output);
  add_model_options(*series, series_args.model);
  add_jobs_option(*series, series_args.jobs, "points");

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
    add_model_options(*command, args->model, args->model_option, args->no_guards);
  }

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

  if (*field) return run_field(field_args, argv[0]);
  if (*batch) return run_batch_command(batch_args, argv[0]);
  if (*grid) return run_grid(grid_args, argv[0]);
  if (*series) return run_series(series_args, argv[0]);
  if (*chart || *diagram) {
    const PictureArguments &args = *chart ? chart_args : diagram_args;
    ModelSet models(chosen_model_file(args.model, args.model_option, argv[0]));
    if (!models.is_shc()) print_warning(models.use(0).warning);
    const PictureContext context{
        models.span(),
        [&models](double year) -> const ModelInfo & { return models.use(models.set_for(year)); },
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
