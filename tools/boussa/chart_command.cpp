/*
 * Declares the chart and diagram subcommands and turns their text options into an SVG picture. The
 * add functions bind the options to a PictureArguments that the caller owns and must keep alive
 * through parsing; the run functions then read it. Both work out the time, load the model, sample
 * the field and write last. The evaluation calls take no model argument, so load_chosen_model has
 * to come before them. Bad values and failed files leave as a ToolError.
 */
#include "chart_command.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>

#include "annual_change.h"
#include "chart.h"
#include "coastline.h"
#include "decimal_year.h"
#include "diagram.h"
#include "model_location.h"
#include "numbers.h"
#include "tool_error.h"

namespace boussa_cli {

namespace {

// These bounds are also written out in the --step help and in its error message, so the three
// change together.
constexpr double kMinStepDeg = 0.25;
constexpr double kMaxStepDeg = 10;

// The values are bound as plain text and converted when the command runs, so that a message can
// quote what was typed. CLI11 itself refuses --date together with --year.
void add_common_options(CLI::App &command, PictureArguments &args) {
  CLI::Option *date = command.add_option("--date", args.date, "Date (default: today, UTC)")
                          ->type_name("YYYY-MM-DD");
  command.add_option("--year", args.year, "Time as a decimal year, e.g. 2026.33")
      ->type_name("YEAR")
      ->excludes(date);
  command.add_option("-o,--output", args.output, "SVG file to write, or - for standard output")
      ->type_name("FILE.svg")
      ->required();
  command
      .add_option("--model", args.model,
                  "Coefficient file, or a directory holding wmm.dat (default: $BOUSSA_DATA, "
                  "else the bundled model)")
      ->type_name("PATH");
}

// The option's name leads the message: --step with abc gives "--step: 'abc' is not a number".
double number_option(const char *option, const std::string &text) {
  const std::optional<double> value = parse_decimal(text);
  if (!value) throw ToolError(std::string(option) + ": '" + text + "' is not a number");
  return *value;
}

// The time and how the title shows it: the date as given (or today's), or
// the decimal year.
double chosen_year(const PictureArguments &args, std::string &when) {
  // An empty --year counts as not given and falls through to the date.
  if (!args.year.empty()) {
    const double year = number_option("--year", args.year);
    // The title gets two decimals while the returned year keeps its full precision. The text is
    // appended, so `when` has to arrive empty.
    append_fixed(when, year, 2);
    return year;
  }
  CalendarDate date{};
  if (!args.date.empty()) {
    const std::optional<CalendarDate> given = parse_iso_date(args.date);
    if (!given) throw ToolError("--date: '" + args.date + "' is not a date (YYYY-MM-DD)");
    date = *given;
  } else {
    date = today_utc();
  }
  // Ten characters and the ending null fit with room to spare for a four-digit year.
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  when = text;
  return decimal_year(date);
}

// Hands over the three places a model can come from: the option, the environment and the program's
// own directory. getenv gives null when BOUSSA_DATA is unset, and that null is passed on as it is.
ModelInfo load_chosen_model(const std::string &model_option, const char *argv0) {
  return load_model(
      find_model_file(model_option, std::getenv("BOUSSA_DATA"), executable_directory(argv0)));
}

// A time outside the span is no error: the run goes on and the picture is still made.
void warn_outside_span(double year, const ModelInfo &model) {
  if (!outside_model_span(year, model.epoch)) return;
  std::string time;
  append_fixed(time, year, 2);
  std::cerr << "boussa: warning: time " << time << " is outside the model's span "
            << model_span_text(model.epoch) << "; results are extrapolated\n";
}

// Opening the file empties it, so this is called with a finished picture.
void write_picture(const std::string &output, const std::string &svg) {
  if (output == "-") {
    std::cout << svg;
    // A buffered write can look fine until it is flushed, so the stream is tested after the flush.
    std::cout.flush();
    if (!std::cout) throw ToolError("cannot write to standard output");
    return;
  }
  // Binary mode keeps the line ends as they were rendered on every platform.
  std::ofstream out(output, std::ios::binary);
  if (!out) throw ToolError("cannot write '" + output + "': " + std::strerror(errno));
  out << svg;
  // Closing writes out what is still buffered; the test after it therefore catches a disk that
  // filled up late.
  out.close();
  if (!out) throw ToolError("cannot write '" + output + "': " + std::strerror(errno));
}

std::string kind_list() {
  std::string names;
  for (const std::string_view name : kChartKindNames) {
    // The separator goes in front of each name but the first, which gives a|b|c with none left
    // over at the end.
    if (!names.empty()) names += '|';
    names += name;
  }
  return names;
}

}  // namespace

CLI::App *add_chart_command(CLI::App &app, PictureArguments &args) {
  CLI::App *chart = app.add_subcommand(
      "chart",
      "An SVG world chart of one element: contour lines on a grid through the model, "
      "coastlines, the compass zones (H < 2000 nT unreliable, < 6000 nT caution)");
  chart->add_option("quantity", args.kind, "What to chart")->type_name(kind_list())->required();
  chart->add_option("--step", args.step, "Grid spacing in degrees (0.25 to 10)")
      ->type_name("DEG")
      ->capture_default_str();
  add_common_options(*chart, args);
  return chart;
}

CLI::App *add_diagram_command(CLI::App &app, PictureArguments &args) {
  CLI::App *diagram = app.add_subcommand(
      "diagram",
      "The declination diagram of map margins at a place: true, magnetic and grid north");
  diagram->add_option("--lat", args.lat, "Geodetic latitude, degrees north (-90..90)")
      ->type_name("DEG")
      ->required();
  diagram->add_option("--lon", args.lon, "Longitude, degrees east")->type_name("DEG")->required();
  add_common_options(*diagram, args);
  return diagram;
}

int run_chart(const PictureArguments &args, const char *argv0) {
  const std::optional<ChartKind> kind = chart_kind_from_name(args.kind);
  if (!kind) throw ToolError("chart: '" + args.kind + "' is not one of " + kind_list());
  const double step = number_option("--step", args.step);
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(step >= kMinStepDeg && step <= kMaxStepDeg)) {
    throw ToolError("--step: '" + args.step + "' is not between 0.25 and 10 degrees");
  }
  ChartCaption caption;
  // Also fills caption.when, which the title needs.
  const double year = chosen_year(args, caption.when);
  const std::filesystem::path coastline_file = find_coastline_file(executable_directory(argv0));
  std::ifstream coastline_in(coastline_file);
  if (!coastline_in) {
    throw ToolError("cannot open '" + coastline_file.string() + "': " + std::strerror(errno));
  }
  const std::vector<Polyline> coastline = read_coastline(coastline_in, coastline_file.string());
  const ModelInfo model = load_chosen_model(args.model, argv0);
  warn_outside_span(year, model);
  // A model without a name of its own is shown by its file name.
  caption.model_name = model.name.empty() ? model.file.filename().string() : model.name;
  const ChartGrids grids = sample_chart_grids(*kind, year, step);
  // The picture is rendered in full before write_picture opens the file, so an exception while
  // drawing leaves an existing file as it was.
  write_picture(args.output, render_chart(*kind, grids, coastline, caption));
  return EXIT_SUCCESS;
}

int run_diagram(const PictureArguments &args, const char *argv0) {
  // Order is latitude, longitude, altitude, year. The altitude stays 0 for a diagram, and the year
  // is filled in below once the time is known.
  const FieldQuery partial{number_option("--lat", args.lat), number_option("--lon", args.lon), 0.0,
                           0.0};
  if (partial.lat_deg < -90.0 || partial.lat_deg > 90.0) {
    throw ToolError("--lat: '" + args.lat + "' is not between -90 and 90");
  }
  ChartCaption caption;
  FieldQuery query = partial;
  query.year = chosen_year(args, caption.when);
  const ModelInfo model = load_chosen_model(args.model, argv0);
  warn_outside_span(query.year, model);
  caption.model_name = model.name.empty() ? model.file.filename().string() : model.name;
  const MagneticField field = evaluate_field(query);
  // Tested before drawing, since the diagram's directions come from this field.
  if (!field_is_defined(field)) throw ToolError("the model gives no field at this place");
  write_picture(args.output, render_diagram(query, field, evaluate_annual_change(query), caption));
  return EXIT_SUCCESS;
}

}  // namespace boussa_cli
