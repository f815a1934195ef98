/*
 * Writes the positions of the dip and geomagnetic poles, for one time or a series, as CSV or JSON
 * Lines. run_poles checks the time, or both ends of the series, along with the height, then sets
 * up the output and finds, formats and writes the poles one row at a time. The previous row is
 * carried along so that the dip poles' speeds can be worked out from two neighbouring rows.
 * kColumns fixes the column order that append_row fills and also supplies the column list in the
 * help.
 */
#include "commands/poles_command.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/model_poles.h"
#include "model/model_set.h"
#include "output/output_target.h"
#include "output/whole_writes.h"
#include "query/dip_poles.h"
#include "query/query_checks.h"
#include "text/numbers.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace {

// Digits after the point: published pole tables quote 0.01 degree.
constexpr int kDegreeDecimals = 4;
// The command's help states this and the degree precision in words, so a change here needs one
// there.
constexpr int kSpeedDecimals = 2;

// append_row fills values by position: 0 is the year, 1 to 8 the pole coordinates, 9 and 10 the
// speeds. Reordering these names alone would mislabel the values.
constexpr std::string_view kColumns[] = {"year",
                                         "north_dip_lat",
                                         "north_dip_lon",
                                         "south_dip_lat",
                                         "south_dip_lon",
                                         "north_geomagnetic_lat",
                                         "north_geomagnetic_lon",
                                         "south_geomagnetic_lat",
                                         "south_geomagnetic_lon",
                                         "north_dip_km_per_year",
                                         "south_dip_km_per_year"};

struct PolesArguments {
  TimeArguments time;
  SeriesTimeArguments times;
  HeightArguments height;
  ModelArguments model;
  EngineArguments engine;
  std::string output = "-", format = "csv";
};

// The column names, comma-separated.
std::string column_list() {
  std::string list;
  for (const std::string_view column : kColumns) {
    if (!list.empty()) list += ',';
    list += column;
  }
  return list;
}

// The poles at one time and, from the second row on, how fast the dip poles
// moved from the row before.
struct PolesRow {
  double year;
  ModelPoles poles;
  std::optional<double> north_speed, south_speed;  // km per year
};

// Appends one row, CSV or a JSON object, with its line feed.
void append_row(std::string &out, const PolesRow &row, bool jsonl) {
  std::string values[std::size(kColumns)];
  values[0] = shortest_text(row.year);
  // Same order as the column pairs: dip north, dip south, geomagnetic north, geomagnetic south.
  const PolePosition positions[] = {row.poles.dip.north.position, row.poles.dip.south.position,
                                    row.poles.geomagnetic.north, row.poles.geomagnetic.south};
  for (std::size_t k = 0; k < std::size(positions); ++k) {
    // Position k takes slots 1 + 2k and 2 + 2k: geomagnetic north, k = 2, lands in 5 and 6, and
    // the four pairs end at 8.
    values[1 + 2 * k] = fixed_text(positions[k].lat_deg, kDegreeDecimals);
    values[2 + 2 * k] = fixed_text(positions[k].lon_deg, kDegreeDecimals);
  }
  std::size_t k = 9;
  for (const std::optional<double> &speed : {row.north_speed, row.south_speed}) {
    // A missing speed keeps its column: null in JSON, where a value is required, and an empty
    // field in CSV.
    values[k++] = speed ? fixed_text(*speed, kSpeedDecimals) : jsonl ? "null" : "";
  }
  out += jsonl ? "{" : "";
  for (std::size_t i = 0; i < std::size(kColumns); ++i) {
    if (i > 0) out += ',';
    if (jsonl) {
      out += '"';
      out += kColumns[i];
      out += "\":";
    }
    out += values[i];
  }
  out += jsonl ? "}\n" : "\n";
}

// Checks a time and the height as the field command does: the guards refuse,
// and each warning is printed the first time it is due.
FieldQuery checked_time(const PolesArguments &args, const QueryInput &time, bool time_is_date,
                        const ModelSpan &span, unsigned &warned) {
  const QueryInput height = height_input(args.height);
  // The poles are found everywhere: the place checked is one that passes.
  const QueryInputs inputs{{"--lat", "0"}, {"--lon", "0"}, height,
                           time,           time_is_date,   height.name == "--alt"};
  const CheckedQuery checked = check_query(inputs, span, !args.model.no_guards);
  if (!checked.problem.empty()) throw ToolError(checked.problem);
  for (const QueryWarning warning : {kHeightOutsideModelRange, kTimeOutsideSpan}) {
    // warned is the caller's mask, kept across calls: when --from and --to both lie outside the
    // model's span without being refused, the second call finds the bit set and prints nothing.
    if ((checked.warnings & warning) && !(warned & warning)) {
      print_warning(query_warning_text(warning, checked.query, span));
      warned |= warning;
    }
  }
  return checked.query;
}

int run_poles(const PolesArguments &args, const char *argv0) {
  const bool series = args.times.from_option->count() > 0;
  std::optional<Steps> times;
  if (series) times = series_times(args.times, std::chrono::system_clock::now());
  ModelSet models = open_model(args.model, argv0, engine_options(args.engine));
  const ModelSpan span = models.span();
  unsigned warned = 0;
  double alt_km = 0;
  if (series) {
    // The guards and warnings hold between the ends when they hold at them.
    checked_time(args, {"--from", args.times.from}, true, span, warned);
    // The height is the same in both calls, so the altitude of either would do; the first is made
    // only for its checks and warnings.
    alt_km = checked_time(args, {"--to", args.times.to}, true, span, warned).alt_km;
  } else {
    const bool by_year = args.time.year_option->count() > 0;
    const FieldQuery query = checked_time(args, time_input(args.time), !by_year, span, warned);
    // A count of one with a zero step, so a single time runs through the same loop as a series and
    // gets no speed.
    times = Steps{query.year, 0, 1};
    alt_km = query.alt_km;
  }
  // Set up after the checks, so a refused time or height throws before the output is touched.
  OutputTarget output("--output", args.output, {models.file()});
  const bool jsonl = args.format == "jsonl";
  if (!jsonl) write_whole(output.stream(), column_list() + "\n");
  std::optional<PolesRow> previous;
  // Row by row, so that a long series shows its progress; a failed write
  // (a closed pipe) ends it, and commit says why.
  for (std::uint64_t i = 0; i < times->count && output.stream(); ++i) {
    const double year = (*times)[i];
    PolesRow row{year, model_poles(models, year, alt_km), std::nullopt, std::nullopt};
    if (previous) {
      // The absolute difference keeps speeds from turning negative if the times run backwards. A
      // pole that moved 90 km over 2 years gives 45.00. Neighbouring times must differ, as this is
      // the divisor.
      const double years_between = std::fabs(year - previous->year);
      row.north_speed =
          great_circle_km(previous->poles.dip.north.position, row.poles.dip.north.position) /
          years_between;
      row.south_speed =
          great_circle_km(previous->poles.dip.south.position, row.poles.dip.south.position) /
          years_between;
    }
    std::string line;
    append_row(line, row, jsonl);
    write_whole(output.stream(), line);
    // Replaced only after this row's speeds were taken from the old value.
    previous = row;
  }
  output.commit();
  return EXIT_SUCCESS;
}

}  // namespace

Command add_poles_command(CLI::App &app, const char *argv0) {
  const auto args = std::make_shared<PolesArguments>();
  CLI::App *poles = app.add_subcommand(
      "poles",
      "The dip poles and the geomagnetic poles at a time, or from FROM to TO by STEP, and how "
      "fast the dip poles move");
  // The column names come from the table, so they follow changes to it; the explanations after
  // them are fixed text.
  poles->footer(
      "Columns: " + column_list() +
      ".\n"
      "Dip poles: where the horizontal field vanishes, found by iterating on the model, in\n"
      "geodetic latitude on the ellipsoid at the height; to a step under 1e-6 km with\n"
      "--engine double (the whole model, as published pole tables use it), under 0.005 km\n"
      "with the float engine (its binary32 results jitter). Geomagnetic poles: where the axis\n"
      "of the model's dipole (g(1,0), g(1,1), h(1,1) at the time) meets the sphere, in\n"
      "geocentric latitude. Degrees to 4 decimals, longitudes -180..180.\n"
      "*_km_per_year: the great-circle distance from the row before's pole over the time\n"
      "between them, on the sphere of WGS 84's mean radius (2a + b) / 3 = 6371.0088 km, to\n"
      "2 decimals; empty (null in JSON Lines) in the first row.");
  add_time_options(*poles, args->time);
  add_series_time_options(*poles, args->times, false);
  // run_poles picks its mode from --from alone, so a single time given beside a series would go
  // unread; these exclusions refuse the mix at parsing.
  for (CLI::Option *option :
       {args->times.from_option, args->times.to_option, args->times.step_option}) {
    option->excludes(args->time.date_option)->excludes(args->time.year_option);
  }
  add_height_options(*poles, args->height);
  add_output_file_options(*poles, args->output, args->format, "time");
  add_model_options(*poles, args->model);
  add_engine_options(*poles, args->engine);
  // argv0 is captured as a bare pointer and must stay valid until the command runs, as main's argv
  // does.
  return {poles, [args, argv0] { return run_poles(*args, argv0); }};
}

}  // namespace boussa_cli
