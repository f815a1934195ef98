#include "commands/chart_command.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "model/model_location.h"
#include "model/model_set.h"
#include "output/output_target.h"
#include "output/whole_writes.h"
#include "pictures/chart.h"
#include "pictures/coastline.h"
#include "pictures/diagram.h"
#include "query/annual_change.h"
#include "query/compass.h"
#include "query/query_checks.h"
#include "text/decimal_year.h"
#include "text/numbers.h"
#include "text/quoting.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace {

struct PictureArguments {
  std::string kind;      // chart: what to draw
  std::string lat, lon;  // diagram: the place
  TimeArguments time;
  std::string step = "1", output;
  ModelArguments model;
};

// What the commands take from the tool around them.
struct PictureContext {
  std::filesystem::path model_file;  // the model, which the picture may not overwrite
  ModelSpan span;                    // the model's span, for the checks of the time
  // The coefficient set that holds a time.
  std::function<LoadedModel &(double year)> model_for;
  std::string today;                     // today's date, YYYY-MM-DD
  std::filesystem::path executable_dir;  // where the coastline is looked for
};

constexpr double kMinStepDeg = 0.25;
constexpr double kMaxStepDeg = 10;

void add_common_options(CLI::App &command, PictureArguments &args) {
  add_time_options(command, args.time);
  command.add_option("-o,--output", args.output, "SVG file to write, or - for standard output")
      ->type_name("FILE.svg")
      ->required();
}

// Checks the place and time as the field command does, and says how the
// title shows the time: a date (given, or today's), else the decimal year.
FieldQuery checked_query(const PictureArguments &args, const PictureContext &context,
                         const QueryInput &lat, const QueryInput &lon, std::string &when) {
  const bool by_year = args.time.year_option->count() > 0;
  QueryInput time = time_input(args.time);
  // Today's date as a date, so that the title shows it as one.
  if (!by_year && args.time.date_option->count() == 0) time.text = context.today;
  const QueryInputs inputs{lat, lon, {"--alt-km", "0"}, time, !by_year};
  const CheckedQuery checked = check_query(inputs, context.span, !args.model.no_guards);
  if (!checked.problem.empty()) throw ToolError(checked.problem);
  if (checked.warnings & kTimeOutsideSpan) {
    print_warning(query_warning_text(kTimeOutsideSpan, checked.query, context.span));
  }
  // A calendar date as given; any other form of time as its decimal year.
  when.clear();
  if (!by_year && parse_iso_date(time.text)) {
    when = std::string(time.text);
  } else {
    append_fixed(when, checked.query.year, 2);
  }
  return checked.query;
}

std::string model_name(const ModelInfo &model) {
  return model.name.empty() ? model.file.filename().string() : model.name;
}

// Writes the picture, which may replace none of the files it was made from.
void write_picture(const std::string &output, const std::string &svg,
                   std::initializer_list<std::filesystem::path> reads) {
  OutputTarget target("--output", output, reads);
  write_whole(target.stream(), svg);
  target.commit();
}

std::string kind_list() {
  std::string names;
  for (const std::string_view name : kChartKindNames) {
    if (!names.empty()) names += '|';
    names += name;
  }
  return names;
}

int run_chart(const PictureArguments &args, const PictureContext &context) {
  // The quantity's option check has refused every other name.
  const ChartKind kind = *chart_kind_from_name(args.kind);
  std::string problem;
  const std::optional<double> step = read_input_number({"--step", args.step}, problem);
  if (!step) throw ToolError(problem);
  if (!(*step >= kMinStepDeg && *step <= kMaxStepDeg)) {
    throw ToolError("--step: " + quote_input(args.step) + " is not between 0.25 and 10 degrees");
  }
  ChartCaption caption;
  const FieldQuery query =
      checked_query(args, context, {"--lat", "0"}, {"--lon", "0"}, caption.when);
  LoadedModel &set = context.model_for(query.year);
  caption.model_name = model_name(set.info);
  const std::filesystem::path coastline_file = find_coastline_file(context.executable_dir);
  errno = 0;
  std::ifstream coastline_in(coastline_file);
  if (!coastline_in) {
    throw ToolError("cannot open " + quote_path(coastline_file.string()) + ": " +
                    system_reason(errno));
  }
  const std::vector<Polyline> coastline = read_coastline(coastline_in, coastline_file.string());
  const ChartGrids grids = sample_chart_grids(kind, query.year, *step, set.model);
  write_picture(args.output, render_chart(kind, grids, coastline, caption),
                {context.model_file, coastline_file});
  return EXIT_SUCCESS;
}

int run_diagram(const PictureArguments &args, const PictureContext &context) {
  ChartCaption caption;
  const FieldQuery query =
      checked_query(args, context, {"--lat", args.lat}, {"--lon", args.lon}, caption.when);
  LoadedModel &set = context.model_for(query.year);
  caption.model_name = model_name(set.info);
  const MagneticField field = evaluate_field(set.model, query);
  if (!field_is_defined(field)) throw ToolError("the model gives no field at this place");
  write_picture(args.output,
                render_diagram(query, field, evaluate_annual_change(set.model, query, field),
                               caption),
                {context.model_file});
  return EXIT_SUCCESS;
}

// Today's date as YYYY-MM-DD, for the pictures' titles.
std::string today_text() {
  const CalendarDate today = today_utc();
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02d", today.year, today.month, today.day);
  return text.data();
}

// Runs a picture command with the model its arguments name.
int run_picture(int (*run)(const PictureArguments &, const PictureContext &),
                const PictureArguments &args, const char *argv0) {
  ModelSet models = open_model(args.model, argv0);
  const PictureContext context{
      models.file(), models.span(),
      [&models](double year) -> LoadedModel & { return models.use(models.set_for(year)); },
      today_text(), executable_directory(argv0)};
  return run(args, context);
}

}  // namespace

Command add_chart_command(CLI::App &app, const char *argv0) {
  const auto args_ptr = std::make_shared<PictureArguments>();
  PictureArguments &args = *args_ptr;
  CLI::App *chart = app.add_subcommand(
      "chart",
      "An SVG world chart of one element at the surface: labelled contour lines on a grid "
      "through the model, coastlines, graticule, and the compass zones (" +
          compass_convention() + ")");
  chart->add_option("quantity", args.kind, "What to chart")
      ->type_name(kind_list())
      ->required()
      ->check(CLI::Validator(
          [](const std::string &name) {
            return chart_kind_from_name(name) ? std::string()
                                              : quote_input(name) + " is not one of " + kind_list();
          },
          "", "chart quantity"));
  chart->add_option("--step", args.step, "Grid spacing in degrees (0.25 to 10)")
      ->type_name("DEG")
      ->capture_default_str();
  add_common_options(*chart, args);
  add_model_options(*chart, args.model);
  return {chart, [args_ptr, argv0] { return run_picture(run_chart, *args_ptr, argv0); }};
}

Command add_diagram_command(CLI::App &app, const char *argv0) {
  const auto args_ptr = std::make_shared<PictureArguments>();
  PictureArguments &args = *args_ptr;
  CLI::App *diagram = app.add_subcommand(
      "diagram",
      "An SVG declination diagram for a map margin: true, magnetic and (where the library "
      "defines a grid variation) grid north, with the annual change");
  add_place_options(*diagram, args.lat, args.lon);
  add_common_options(*diagram, args);
  add_model_options(*diagram, args.model);
  return {diagram, [args_ptr, argv0] { return run_picture(run_diagram, *args_ptr, argv0); }};
}

}  // namespace boussa_cli
