/*
 * Evaluates the field over a latitude by longitude grid at one time and height. run_grid parses
 * both ranges and limits their product before it opens the model and the output. It then gives
 * PointRun the number of points, the row length and a callback that turns a point index into
 * coordinate texts, with longitude varying fastest.
 */
#include "commands/grid_command.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "model/model_set.h"
#include "output/output_target.h"
#include "run/grid_series.h"
#include "run/point_run.h"
#include "text/numbers.h"
#include "text/quoting.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace {

struct GridArguments {
  std::string lat, lon;
  std::string jobs = "1";
  HeightArguments height;
  TimeArguments time;
  ModelArguments model;
  EngineArguments engine;
  OutputArguments output;
};

Steps angle_steps(const char *option, const std::string &text, AngleAxis axis) {
  std::string problem;
  const std::optional<Steps> steps = parse_angle_steps(text, axis, problem);
  // The option and the quoted text go in front of the parser's problem, so the user can tell which
  // range was refused.
  if (!steps) throw ToolError(std::string(option) + ": " + quote_input(text) + " " + problem);
  return *steps;
}

int run_grid(const GridArguments &args, const char *argv0) {
  const Steps lats = angle_steps("--lat", args.lat, AngleAxis::latitude);
  const Steps lons = angle_steps("--lon", args.lon, AngleAxis::longitude);
  // Dividing avoids overflow in the product. With a limit of 10 and 3 longitudes, 10 / 3 is 3, so
  // 3 latitudes (9 points) pass and 4 (12 points) fail. lons.count must be at least 1.
  if (lats.count > kMaxSteps / lons.count) {
    throw ToolError("the grid has more than " + std::to_string(kMaxSteps) + " points");
  }
  const QueryInput time = time_input(args.time);
  ModelSet models = open_model(args.model, argv0, engine_options(args.engine));
  OutputTarget output("--output", args.output.output, {models.file()});
  PointRun run(models, !args.model.no_guards, worker_count(args.jobs), output, row_format(args.output),
               args.output.rates, frame_of(args.output.frame),
               {height_input(args.height), args.height.alt_option->count() > 0, time.name,
                args.time.year_option->count() == 0, args.height.geocentric});
  // A parallel of latitude after another: the library then recomputes only
  // the longitude terms from one point to the next.
  PointTexts point{"", "", std::string(time.text)};
  // One past the last row, so the first point writes its latitude whatever row it is in.
  std::uint64_t point_row = lats.count;  // the parallel point.lat is written for
  // The callback returns a reference to the same point, so its texts hold only until the next
  // call.
  const RunSummary summary =
      run.run(lats.count * lons.count, lons.count, [&](std::uint64_t i) -> const PointTexts & {
    // With 5 longitudes, point 7 is in row 1 at column 2; the latitude text is rebuilt only when
    // the row changes.
    if (i / lons.count != point_row) {
      point_row = i / lons.count;
      point.lat = shortest_text(lats[point_row]);
    }
    point.lon = shortest_text(lons[i % lons.count]);
    return point;
  });
  return summary.stopped ? kExitFailure : EXIT_SUCCESS;
}

}  // namespace

Command add_grid_command(CLI::App &app, const char *argv0) {
  const auto args = std::make_shared<GridArguments>();
  CLI::App *grid =
      app.add_subcommand("grid", "The field on a grid of places, a parallel of latitude at a time");
  grid->add_option("--lat", args->lat, "Latitudes FROM:TO:STEP, e.g. -60:60:5 or 10S:10N:0.5")
      ->type_name("RANGE")
      ->required();
  grid->add_option("--lon", args->lon, "Longitudes FROM:TO:STEP, e.g. -180:180:1")
      ->type_name("RANGE")
      ->required();
  add_height_options(*grid, args->height);
  add_geocentric_options(*grid, args->height);
  add_time_options(*grid, args->time);
  add_output_options(*grid, args->output);
  add_model_options(*grid, args->model);
  add_engine_options(*grid, args->engine);
  add_jobs_option(*grid, args->jobs, "points");
  return {grid, [args, argv0] { return run_grid(*args, argv0); }};
}

}  // namespace boussa_cli
