/*
 * Builds SVG charts and declination diagrams from command-line options. Each add function binds
 * the options to a shared PictureArguments and returns a function that goes through run_picture,
 * which opens the model and wraps it in a PictureContext for run_chart or run_diagram. Both check
 * the time and height with checked_query, evaluate the model, render the whole picture and only
 * then write it. Name options are checked while parsing, and the run functions rely on that when
 * they convert the names. Other bad values leave as a ToolError.
 */
#include "commands/chart_command.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/model_location.h"
#include "model/model_poles.h"
#include "model/model_set.h"
#include "output/output_target.h"
#include "output/whole_writes.h"
#include "pictures/chart.h"
#include "pictures/coastline.h"
#include "pictures/diagram.h"
#include "pictures/map_grid.h"
#include "pictures/projection.h"
#include "query/annual_change.h"
#include "query/compass.h"
#include "query/dip_poles.h"
#include "query/query_checks.h"
#include "text/decimal_year.h"
#include "text/numbers.h"
#include "text/quoting.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace {

// One type serves both commands, each with its own object. Numbers and angles stay as text until
// the run, so that messages can quote what was typed.
struct PictureArguments {
  std::string kind;      // chart: what to draw
  std::string lat, lon;  // diagram: the place
  TimeArguments time;
  HeightArguments height;
  std::string output;
  ModelArguments model;
  EngineArguments engine;
  // The chart's map and lines.
  std::string projection = std::string(kProjectionNames[0]);
  std::optional<std::string> region, step, interval;  // unset: the defaults
  // The cast drops the decimals that to_string would print for a floating-point value, so the help
  // shows 1000 and not 1000.000000 for a width of 1000.
  std::string width = std::to_string(static_cast<int>(kDefaultChartWidth));
  bool no_zones = false;
  // The diagram's grid.
  std::string grid = std::string(kMapGridNames[0]);
};

// What the commands take from the tool around them.
struct PictureContext {
  std::filesystem::path model_file;  // the model, which the picture may not overwrite
  ModelSpan span;                    // the model's span, for the checks of the time
  // A reference, so the set must outlive the context; run_picture holds both.
  ModelSet &models;                  // the model, evaluated by its engine
  // The model's dip poles at a time and height (model_dip_poles).
  std::function<DipPoles(double year, double alt_km)> dip_poles;
  std::string today;                     // today's date, YYYY-MM-DD
  std::filesystem::path executable_dir;  // where the coastline is looked for
};

// The --step help spells these two bounds out, while the error message takes them from here; a
// change has to reach the help as well.
constexpr double kMinStepDeg = 0.01;
constexpr double kMaxStepDeg = 10;
// The default grid: the map's longer side in this many steps.
constexpr double kDefaultNodesAcross = 360;
// More nodes than this would take minutes.
constexpr double kMaxGridNodes = 2'000'000;
// Limits the lines a given --interval may ask for; the default interval is not tested against it.
constexpr double kMaxContourLevels = 1000;

// Holds what both commands take in the same form. The model and engine options are added by the
// two add functions themselves.
void add_common_options(CLI::App &command, PictureArguments &args) {
  add_time_options(command, args.time);
  add_height_options(command, args.height);
  command.add_option("-o,--output", args.output, "SVG file to write, or - for standard output")
      ->type_name("FILE.svg")
      ->required();
}

// Checks the place and time as the field command does, and says how the
// title shows the time: a date (given, or today's), else the decimal year.
FieldQuery checked_query(const PictureArguments &args, const PictureContext &context,
                         const QueryInput &lat, const QueryInput &lon, std::string &when) {
  // Being given is what counts, not the text: an empty --year is still checked as a year.
  const bool by_year = args.time.year_option->count() > 0;
  QueryInput time = time_input(args.time);
  // Today's date as a date, so that the title shows it as one.
  if (!by_year && args.time.date_option->count() == 0) time.text = context.today;
  const QueryInput height = height_input(args.height);
  // The two flags at the end say that the time is in a date form and that the height came from
  // --alt, since the texts are read differently by form.
  const QueryInputs inputs{lat, lon, height, time, !by_year, height.name == "--alt"};
  const CheckedQuery checked = check_query(inputs, context.span, !args.model.no_guards);
  // A problem ends the run, while the warnings below let it go on.
  if (!checked.problem.empty()) throw ToolError(checked.problem);
  // The warnings are bits of one value, so each is tested by itself and both can be printed.
  for (const QueryWarning warning : {kHeightOutsideModelRange, kTimeOutsideSpan}) {
    if (checked.warnings & warning) {
      print_warning(query_warning_text(warning, checked.query, context.span));
    }
  }
  // A calendar date as given; any other form of time as its decimal year.
  when.clear();
  // 2026-05-01 is shown as typed, while 2026-05-01T12:30Z, a little over 120 days into a 365-day
  // year, is shown as 2026.33.
  if (!by_year && parse_iso_date(time.text)) {
    when = std::string(time.text);
  } else {
    append_fixed(when, checked.query.year, 2);
  }
  return checked.query;
}

// The model as a caption names it, "IGRF14"; with the double engine the
// degree summed and the engine follow, "IGRF14, degree 13, double engine".
std::string model_name(ModelSet &models, double year) {
  // The set is chosen by the year, so the caption names the coefficients that serve this picture's
  // time.
  const ModelInfo &model = models.use(models.set_for(year)).info;
  std::string name = model.name.empty() ? model.file.filename().string() : model.name;
  if (model.engine == Engine::kDouble) {
    name += ", degree " + std::to_string(model.summed_degree) + ", " +
            std::string(engine_name(model.engine)) + " engine";
  }
  return name;
}

// Writes the picture, which may replace none of the files it was made from.
void write_picture(const std::string &output, const std::string &svg,
                   std::initializer_list<std::filesystem::path> reads) {
  // The commit comes last, so an exception while writing leaves it undone and the target is not
  // told to keep the result.
  OutputTarget target("--output", output, reads);
  write_whole(target.stream(), svg);
  target.commit();
}

// Names joined by '|', for the help and the messages.
template <std::size_t N>
std::string name_list(const std::string_view (&names)[N]) {
  std::string list;
  for (const std::string_view name : names) {
    if (!list.empty()) list += '|';
    list += name;
  }
  return list;
}

// A check of an option that takes one of some names.
template <std::size_t N, typename Read>
CLI::Validator one_of(const std::string_view (&names)[N], Read read, const char *what) {
  // CLI11 takes an empty string as acceptance and any other as the error text. The array of names
  // is captured by reference and so must outlive the parser.
  return CLI::Validator(
      [&names, read](const std::string &name) {
        return read(name) ? std::string() : quote_input(name) + " is not one of " + name_list(names);
      },
      "", what);
}

// A number option's value, or the problem with it.
double read_number(const char *name, const std::string &text) {
  std::string problem;
  const std::optional<double> value = read_input_number({name, text}, problem);
  if (!value) throw ToolError(problem);
  return *value;
}

// --region: west, east, south and north as angles, read as the place
// options read them (the date line crossed when east is west of west).
Region read_region(const std::string &text) {
  if (text.empty()) throw ToolError("--region: the value is empty");
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Cuts at each comma; the text after the last one is added below. "10W,30E" thus gives two
  // parts, and "1,2,3," gives four, the last of them empty.
  for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos;
       start = comma + 1) {
    parts.push_back(text.substr(start, comma - start));
  }
  parts.push_back(text.substr(start));
  if (parts.size() != 4) {
    throw ToolError("--region: " + quote_input(text) +
                    " is not four angles west,east,south,north separated by commas");
  }
  const char *names[4] = {"--region's west edge", "--region's east edge",
                          "--region's south edge", "--region's north edge"};
  double edges[4];
  // The first two parts are read as longitudes and the last two as latitudes, which decides the
  // letters an angle may carry. The longitude limit is tested here for the same two.
  for (std::size_t k = 0; k < 4; ++k) {
    std::string problem;
    const std::optional<double> angle = read_input_angle(
        {names[k], parts[k]}, k < 2 ? AngleAxis::longitude : AngleAxis::latitude, problem);
    if (!angle) throw ToolError(problem);
    if (k < 2 && std::fabs(*angle) > kLargestLongitudeDeg) {
      throw ToolError(std::string(names[k]) + ": " + quote_input(parts[k]) + " is not between " +
                      shortest_text(-kLargestLongitudeDeg) + " and " +
                      shortest_text(kLargestLongitudeDeg));
    }
    edges[k] = *angle;
  }
  // Equal edges fail as well, since a region needs some height.
  if (!(edges[2] < edges[3])) {
    throw ToolError("--region: the south edge " + quote_input(parts[2]) +
                    " is not south of the north edge " + quote_input(parts[3]));
  }
  // The width from west to east, a turn added where east is west of west.
  double width = edges[1] - edges[0];
  // Tested before any turn is added: -180 to 200 is 380 degrees wide and refused, while -180 to
  // 180 is exactly 360 and kept as the whole circle.
  if (width > 360) {
    throw ToolError("--region: " + quote_input(text) + " is more than 360 degrees from west to east");
  }
  // From 170 to -170 the difference is -340; floor(-340/360) is -1, so one turn is added and the
  // width becomes 20. Differences of 0 and -360 both end at 0, which the next line refuses.
  if (width <= 0) width -= 360 * std::floor(width / 360);
  if (width == 0) throw ToolError("--region: the west and east edges are the same longitude");
  // Brings the west edge into -180 to 180 and measures east from it, so east stays above west and
  // may pass 180: 170 to -170 becomes 170 to 190, and 190 to 200 becomes -170 to -160.
  const double west = std::remainder(edges[0], 360.0);
  return {west, west + width, edges[2], edges[3]};
}

// Goes from cheap checks to costly work: the width, time, region and step are settled before the
// grid is sampled. The interval's level count has to wait for the sampled values.
int run_chart(const PictureArguments &args, const PictureContext &context) {
  // The name options' checks have refused every other name.
  const ChartKind kind = *chart_kind_from_name(args.kind);
  const ProjectionKind projection = *projection_from_name(args.projection);
  const double width = read_number("--width", args.width);
  // The negation also refuses NaN, and the comparison with floor refuses fractions such as 800.5.
  if (!(width >= kMinChartWidth && width <= kMaxChartWidth && width == std::floor(width))) {
    throw ToolError("--width: " + quote_input(args.width) + " is not a whole number from " +
                    shortest_text(kMinChartWidth) + " to " + shortest_text(kMaxChartWidth));
  }
  ChartCaption caption;
  // A chart has no single place, so 0, 0 stands in to satisfy the shared check; only the time and
  // height of the result are used.
  const FieldQuery query =
      checked_query(args, context, {"--lat", "0"}, {"--lon", "0"}, caption.when);
  caption.alt_km = query.alt_km;
  const Region region = args.region ? read_region(*args.region) : default_region(projection);
  // The default region goes through the same test as a given one, which is why the message has a
  // word for a region that was not typed.
  const std::string region_refused = region_problem(projection, region);
  if (!region_refused.empty()) {
    throw ToolError("--region: " + quote_input(args.region.value_or("default")) +
                    " with --projection " + args.projection + ": " + region_refused);
  }
  const MapProjection map = chart_map(projection, region, width);
  // On a map 1440 pixels along its longer side this gives a node every 4 pixels. The shorter side
  // uses the same spacing.
  double spacing_px = std::max(map.width(), map.height()) / kDefaultNodesAcross;
  if (args.step) {
    const double step = read_number("--step", *args.step);
    if (!(step >= kMinStepDeg && step <= kMaxStepDeg)) {
      throw ToolError("--step: " + quote_input(*args.step) + " is not between " +
                      shortest_text(kMinStepDeg) + " and " + shortest_text(kMaxStepDeg) +
                      " degrees");
    }
    // The step is in degrees while the grid is laid out in pixels, so the map's scale converts it.
    spacing_px = step * map.pixels_per_degree();
    // Each side has one node more than it has steps: 1000 by 500 pixels at 4 pixels is 251 by 126,
    // or 31626 nodes. Counted in double, so a very fine step cannot overflow the product before it
    // is compared with the limit.
    const double nodes = std::ceil(map.width() / spacing_px + 1) * std::ceil(map.height() / spacing_px + 1);
    if (nodes > kMaxGridNodes) {
      throw ToolError("--step: " + quote_input(*args.step) + " makes " + fixed_text(nodes, 0) +
                      " grid nodes on this chart, more than " + fixed_text(kMaxGridNodes, 0));
    }
  }
  caption.model_name = model_name(context.models, query.year);
  const std::filesystem::path coastline_file = find_coastline_file(context.executable_dir);
  // Cleared first so that an old error is not reported as the reason for this one.
  errno = 0;
  std::ifstream coastline_in(coastline_file);
  if (!coastline_in) {
    throw ToolError("cannot open " + quote_path(coastline_file.string()) + ": " +
                    system_reason(errno));
  }
  // Read before the grid is sampled, so a coastline that cannot be opened costs no model
  // evaluations.
  const std::vector<Polyline> coastline = read_coastline(coastline_in, coastline_file.string());
  const ChartGrids grids = sample_chart_grids(kind, map, query.year, query.alt_km, spacing_px,
                                              context.models);
  // --no-zones can take the shading away but not add it: a kind without zones by default stays
  // unshaded either way.
  ChartOptions options{default_contour_interval(kind, map),
                       !args.no_zones && zones_by_default(kind)};
  if (args.interval) {
    options.interval = read_number("--interval", *args.interval);
    // Zero, negative values and NaN all fail this test; zero would also make the division below
    // meaningless.
    if (!(options.interval > 0)) {
      throw ToolError("--interval: " + quote_input(*args.interval) + " is not above 0");
    }
    // Starting from the infinities lets the first value set both ends. If every node is NaN, high
    // stays below low and the level count is 0.
    double low = INFINITY, high = -INFINITY;
    for (const double value : grids.quantity.values) {
      if (std::isnan(value)) continue;
      low = std::min(low, value);
      high = std::max(high, value);
    }
    // Values from -30 to 30 at an interval of 0.05 would make 1200 levels, more than the limit of
    // 1000. A chart with one constant value counts as 0.
    const double levels = high > low ? (high - low) / options.interval : 0;
    if (levels > kMaxContourLevels) {
      throw ToolError("--interval: " + quote_input(*args.interval) + " makes " +
                      fixed_text(levels, 0) +
                      " contour levels over this chart's values, more than " +
                      fixed_text(kMaxContourLevels, 0));
    }
  }
  // Taken at the chart's own time and height, so that the marks agree with the contours.
  const DipPoles poles = context.dip_poles(query.year, query.alt_km);
  // Only a pole the chart would show, were it found, is missed (a polar chart
  // shows one hemisphere).
  for (const bool north : {true, false}) {
    const DipPole &pole = north ? poles.north : poles.south;
    if (!pole.converged && shows_dip_pole(map, pole)) {
      print_warning(dip_pole_not_found(north) + "; the chart does not mark it");
    }
  }
  // The rendering is an argument, so it is complete before the output is opened. The coastline
  // file is listed beside the model because this picture was made from both.
  write_picture(args.output, render_chart(kind, map, grids, poles, coastline, caption, options),
                {context.model_file, coastline_file});
  return EXIT_SUCCESS;
}

// Evaluates a single place and draws the norths there. Unlike in a chart, the latitude and
// longitude passed to the check are the ones that count.
int run_diagram(const PictureArguments &args, const PictureContext &context) {
  ChartCaption caption;
  const FieldQuery query =
      checked_query(args, context, {"--lat", args.lat}, {"--lon", args.lon}, caption.when);
  caption.model_name = model_name(context.models, query.year);
  std::vector<FieldResult> results;
  // A batch of one query; the true asks for the annual change, which the drawing reads from the
  // same result.
  evaluate_queries(context.models, std::span<const FieldQuery>(&query, 1), true, results);
  // Refers into results, which therefore must not be changed or go away before the picture is
  // drawn.
  const MagneticField &field = results[0].field;
  // Has to precede the choice of grid, since the polar grid is worked out from this field.
  if (!field_is_defined(field)) throw ToolError("the model gives no field at this place");
  std::optional<DiagramGrid> grid;
  // The dereference relies on the check attached to --grid; the default is itself one of the
  // accepted names.
  if (*map_grid_from_name(args.grid) == MapGridKind::utm) {
    // The UTM grid covers a limited band of latitudes, so the place is tested before its zone is
    // worked out.
    const std::string problem = utm_problem(query.lat_deg);
    if (!problem.empty()) throw ToolError("--grid utm: " + problem);
    grid = utm_diagram_grid(query.lat_deg, query.lon_deg);
  } else {
    grid = polar_diagram_grid(field);
  }
  write_picture(args.output,
                render_diagram(query, field, results[0].change, grid, caption),
                {context.model_file});
  return EXIT_SUCCESS;
}

// Today's date as YYYY-MM-DD, for the pictures' titles.
std::string today_text() {
  const CalendarDate today = today_utc();
  // Sixteen characters hold the ten of the date and the ending null; the return copies them into a
  // string.
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02d", today.year, today.month, today.day);
  return text.data();
}

// Runs a picture command with the model its arguments name.
int run_picture(int (*run)(const PictureArguments &, const PictureContext &),
                const PictureArguments &args, const char *argv0) {
  // The context and the dip pole function both refer to this local set. That holds because run
  // finishes before this function returns, so neither may be stored for later.
  ModelSet models = open_model(args.model, argv0, engine_options(args.engine));
  const PictureContext context{
      models.file(), models.span(), models,
      [&models](double year, double alt_km) { return model_dip_poles(models, year, alt_km); },
      today_text(), executable_directory(argv0)};
  return run(args, context);
}

}  // namespace

// The option bindings refer to fields of the shared arguments, so the returned function keeps a
// share of them; a plain local would be gone by the time the parser writes to it.
Command add_chart_command(CLI::App &app, const char *argv0) {
  const auto args_ptr = std::make_shared<PictureArguments>();
  PictureArguments &args = *args_ptr;
  CLI::App *chart = app.add_subcommand(
      "chart",
      "An SVG chart of one element: contour lines through the model labelled along their "
      "length, coastlines, graticule, the dip poles and the compass zones (" +
          compass_convention() + ")");
  // The check runs during parsing, so run_chart can convert the name without testing the result.
  chart->add_option("quantity", args.kind, "What to chart")
      ->type_name(name_list(kChartKindNames))
      ->required()
      ->check(one_of(kChartKindNames, chart_kind_from_name, "chart quantity"));
  chart->add_option("--projection", args.projection,
                    "equirectangular, robinson (the world with less stretch towards the poles), "
                    "north-polar or south-polar (stereographic)")
      ->type_name(name_list(kProjectionNames))
      ->check(one_of(kProjectionNames, projection_from_name, "projection"))
      ->capture_default_str();
  // Bound to an optional, which stays unset when the option is absent; run_chart then takes the
  // projection's default region. --step and --interval work the same way.
  chart->add_option("--region", args.region,
                    "West, east, south and north edges as angles: 10W,30E,35N,60N or "
                    "-10,30,35,60; east west of west crosses the date line (default: the "
                    "world, or poleward of 55 degrees on a polar chart)")
      ->type_name("W,E,S,N");
  chart->add_option("--interval", args.interval,
                    "Contour spacing in degrees, nT or arc-minutes a year (default: by "
                    "quantity and the region's size, 2 degrees or 2000 nT on a world chart)")
      ->type_name("VALUE");
  chart->add_option("--step", args.step,
                    "Grid spacing in degrees of latitude at the map's middle, 0.01 to 10 "
                    "(default: the map's longer side in 360 steps)")
      ->type_name("DEG");
  // The limits in this text are typed in, while run_chart tests against kMinChartWidth and
  // kMaxChartWidth, so a change to those has to be made here too.
  chart->add_option("--width", args.width, "Width of the picture in pixels, 640 to 4000; it "
                                           "scales to its container")
      ->type_name("PX")
      ->capture_default_str();
  chart->add_flag("--no-zones", args.no_zones,
                  "Leave the compass zones unshaded (shaded by default on the declination "
                  "and horizontal intensity charts only)");
  add_common_options(*chart, args);
  add_model_options(*chart, args.model);
  add_engine_options(*chart, args.engine);
  return {chart, [args_ptr, argv0] { return run_picture(run_chart, *args_ptr, argv0); }};
}

// Uses the same shared ownership as the chart command, with an arguments object of its own, so
// neither command's values reach the other.
Command add_diagram_command(CLI::App &app, const char *argv0) {
  const auto args_ptr = std::make_shared<PictureArguments>();
  PictureArguments &args = *args_ptr;
  CLI::App *diagram = app.add_subcommand(
      "diagram",
      "An SVG declination diagram for a map margin: true, magnetic and grid north (the polar "
      "grid's or a UTM zone's), with the annual change");
  add_place_options(*diagram, args.lat, args.lon);
  // As with the chart's names, a wrong grid is refused while parsing; whether the place suits the
  // grid is known only at the run.
  diagram->add_option("--grid", args.grid,
                      "The grid whose north is shown: polar (its north along the 0 meridian; "
                      "at 55 degrees N or S and beyond) or utm (the place's UTM zone, 80 S to "
                      "84 N)")
      ->type_name(name_list(kMapGridNames))
      ->check(one_of(kMapGridNames, map_grid_from_name, "grid"))
      ->capture_default_str();
  add_common_options(*diagram, args);
  add_model_options(*diagram, args.model);
  add_engine_options(*diagram, args.engine);
  return {diagram, [args_ptr, argv0] { return run_picture(run_diagram, *args_ptr, argv0); }};
}

}  // namespace boussa_cli
