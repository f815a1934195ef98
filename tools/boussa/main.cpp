// boussa - command-line tool over the library: the field at a place, a CSV
// batch, and conversion of SHC models into coefficient files.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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
#include "numbers.h"
#include "progress_bar.h"
#include "shc_converter.h"
#include "tool_error.h"

namespace {

using namespace boussa_cli;

// Exit statuses: 0 done, 1 a file or number problem, 2 a usage error.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct FieldArguments {
  std::string lat, lon, alt_km = "0", date, year, model;
  bool json = false, csv = false;
};

struct BatchArguments {
  std::string input = "-", model;
  bool skip_bad = false;
};

struct ConvertArguments {
  std::string input, epoch, output = "wmm.dat", name;
};

double number_option(const char *option, const std::string &text) {
  const std::optional<double> value = parse_decimal(text);
  if (!value) throw ToolError(std::string(option) + ": '" + text + "' is not a number");
  return *value;
}

// A full disk or a closed pipe must not pass for success.
void check_standard_output() {
  std::cout.flush();
  if (!std::cout) throw ToolError("cannot write to standard output");
}

ModelInfo load_chosen_model(const std::string &model_option, const char *argv0) {
  return load_model(
      find_model_file(model_option, std::getenv("BOUSSA_DATA"), executable_directory(argv0)));
}

int run_field(const FieldArguments &args, const char *argv0) {
  FieldQuery query{number_option("--lat", args.lat), number_option("--lon", args.lon),
                   number_option("--alt-km", args.alt_km), 0.0};
  if (query.lat_deg < -90.0 || query.lat_deg > 90.0) {
    throw ToolError("--lat: '" + args.lat + "' is not between -90 and 90");
  }
  if (!args.year.empty()) {
    query.year = number_option("--year", args.year);
  } else if (!args.date.empty()) {
    const std::optional<CalendarDate> date = parse_iso_date(args.date);
    if (!date) throw ToolError("--date: '" + args.date + "' is not a date (YYYY-MM-DD)");
    query.year = decimal_year(*date);
  } else {
    query.year = decimal_year(today_utc());
  }
  const ModelInfo model = load_chosen_model(args.model, argv0);
  if (outside_model_span(query.year, model.epoch)) {
    std::string time;
    append_fixed(time, query.year, 4);
    std::cerr << "boussa: warning: time " << time << " is outside the model's span "
              << model_span_text(model.epoch) << "; results are extrapolated\n";
  }
  const MagneticField field = evaluate_field(query);
  if (!field_is_defined(field)) {
    throw ToolError("the model gives no field at this place (altitude " + args.alt_km + " km)");
  }
  if (args.json) {
    std::cout << format_field_json(query, field, model);
  } else if (args.csv) {
    std::cout << format_field_csv(query, field);
  } else {
    std::cout << format_field_table(query, field, model);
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

int run_batch_command(const BatchArguments &args, const char *argv0) {
  std::ios::sync_with_stdio(false);
  std::ifstream file;
  std::uintmax_t total_bytes = 0;
  if (args.input == "-") {
    total_bytes = input_size(STDIN_FILENO);
  } else {
    if (std::filesystem::is_directory(args.input)) {
      throw ToolError("cannot read '" + args.input + "': it is a directory");
    }
    file.open(args.input);
    if (!file) {
      throw ToolError("cannot open '" + args.input + "': " + std::strerror(errno));
    }
    std::error_code ignored;
    total_bytes = std::filesystem::file_size(args.input, ignored);
  }
  const ModelInfo model = load_chosen_model(args.model, argv0);
  ProgressBar progress(isatty(STDERR_FILENO) ? stderr : nullptr, total_bytes);
  const BatchSummary summary = run_batch(args.input == "-" ? std::cin : file, std::cout, std::cerr,
                                         {args.skip_bad, model.epoch}, evaluate_field, progress);
  check_standard_output();
  std::cerr << format_batch_summary(summary, model.epoch) << '\n';
  return summary.stopped ? kExitFailure : EXIT_SUCCESS;
}

int run_convert(const ConvertArguments &args) {
  const double epoch = number_option("--epoch", args.epoch);
  std::ifstream in(args.input);
  if (!in) throw ToolError("cannot open '" + args.input + "': " + std::strerror(errno));
  const std::string name =
      args.name.empty() ? std::filesystem::path(args.input).stem().string() : args.name;
  std::ostringstream text;
  const EpochModel model = read_shc_epoch(in, args.input, epoch);
  write_coefficient_file(text, model, name);
  if (args.output == "-") {
    std::cout << text.str();
    check_standard_output();
    return EXIT_SUCCESS;
  }
  std::ofstream out(args.output);
  out << text.str();
  out.close();
  if (!out) throw ToolError("cannot write '" + args.output + "': " + std::strerror(errno));
  std::cerr << "boussa: wrote " << args.output << " (" << name << ", degrees 1-" << model.max_degree
            << ")\n";
  return EXIT_SUCCESS;
}

void add_model_option(CLI::App &command, std::string &model) {
  command
      .add_option("--model", model,
                  "Coefficient file, or a directory holding wmm.dat (default: $BOUSSA_DATA, "
                  "else the bundled model)")
      ->type_name("PATH");
}

// Sets up the commands, parses the arguments and runs the chosen command.
int run_tool(int argc, char **argv) {
  CLI::App app{"The Earth's main magnetic field from a degree-12 spherical-harmonic model.",
               "boussa"};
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
  field->add_option("--year", field_args.year, "Time as a decimal year, e.g. 2026.33")
      ->type_name("YEAR")
      ->excludes(date);
  CLI::Option *json = field->add_flag("--json", field_args.json, "Write a JSON object");
  field->add_flag("--csv", field_args.csv, "Write a CSV header and row")->excludes(json);
  add_model_option(*field, field_args.model);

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
  add_model_option(*batch, batch_args.model);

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

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &error) {
    if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
    std::cerr << "boussa: " << error.what() << " (see --help)\n";
    return kExitUsage;
  }

  if (*field) return run_field(field_args, argv[0]);
  if (*batch) return run_batch_command(batch_args, argv[0]);
  if (*chart) return run_chart(chart_args, argv[0]);
  if (*diagram) return run_diagram(diagram_args, argv[0]);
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
