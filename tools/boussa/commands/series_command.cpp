/*
 * Computes the field at a fixed place for a range of times. The parser fills a shared
 * SeriesArguments, and the closure that add_series_command returns passes it to run_series. That
 * derives the times, opens the model and then the output, and lets PointRun ask a callback for the
 * point at each index.
 */
#include "commands/series_command.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "model/model_set.h"
#include "output/output_target.h"
#include "query/query_checks.h"
#include "run/grid_series.h"
#include "run/point_run.h"
#include "text/numbers.h"

namespace boussa_cli {

namespace {

struct SeriesArguments {
  std::string lat, lon;
  SeriesTimeArguments times;
  std::string jobs = "1";
  HeightArguments height;
  ModelArguments model;
  EngineArguments engine;
  OutputArguments output;
};

int run_series(const SeriesArguments &args, const char *argv0) {
  const Steps times = series_times(args.times, std::chrono::system_clock::now());
  ModelSet models = open_model(args.model, argv0, engine_options(args.engine));
  // Naming the model file as an input makes OutputTarget refuse an --output that is the same file.
  // A model that fails to open throws before this line, so no temporary output file has been made
  // by then.
  OutputTarget output("--output", args.output.output, {models.file()});
  PointRun run(models, !args.model.no_guards, worker_count(args.jobs), output, row_format(args.output),
               args.output.rates, frame_of(args.output.frame),
               {height_input(args.height), args.height.alt_option->count() > 0, "time", false,
                args.height.geocentric});
  // One place at all times: the library then recomputes only the time terms.
  PointTexts point{args.lat, args.lon, ""};
  // Each call overwrites the time text in the one captured point and returns a reference to it, so
  // a point is valid only until the next call.
  const RunSummary summary = run.run(times.count, 1, [&](std::uint64_t i) -> const PointTexts & {
    point.time = shortest_text(times[i]);
    return point;
  });
  return summary.stopped ? kExitFailure : EXIT_SUCCESS;
}

}  // namespace

Command add_series_command(CLI::App &app, const char *argv0) {
  // Shared because the closure returned below reads the arguments after this function has ended.
  const auto args = std::make_shared<SeriesArguments>();
  CLI::App *series = app.add_subcommand(
      "series", "The field at one place over time: FROM, FROM + STEP, ... up to TO");
  add_place_options(*series, args->lat, args->lon);
  add_height_options(*series, args->height);
  add_geocentric_options(*series, args->height);
  add_series_time_options(*series, args->times, true);
  add_output_options(*series, args->output);
  add_model_options(*series, args->model);
  add_engine_options(*series, args->engine);
  add_jobs_option(*series, args->jobs, "points");
  return {series, [args, argv0] { return run_series(*args, argv0); }};
}

}  // namespace boussa_cli
