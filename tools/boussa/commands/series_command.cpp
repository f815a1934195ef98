#include "commands/series_command.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "model/model_set.h"
#include "output/output_target.h"
#include "query/query_checks.h"
#include "run/grid_series.h"
#include "run/point_run.h"
#include "text/numbers.h"
#include "text/quoting.h"
#include "text/time_text.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace {

struct SeriesArguments {
  std::string lat, lon, from, to, step;
  std::string jobs = "1";
  HeightArguments height;
  ModelArguments model;
  EngineArguments engine;
  OutputArguments output;
};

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
  const std::optional<double> step = read_input_number({"--step", args.step}, problem);
  if (!step) throw ToolError(problem);
  const std::optional<Steps> times = make_steps(from, to, *step, problem);
  if (!times) {
    throw ToolError("--from " + quote_input(args.from) + " --to " + quote_input(args.to) +
                    " --step " + quote_input(args.step) + ": the series " + problem);
  }
  ModelSet models = open_model(args.model, argv0, engine_options(args.engine));
  OutputTarget output("--output", args.output.output, {models.file()});
  PointRun run(models, !args.model.no_guards, worker_count(args.jobs), output, row_format(args.output),
               args.output.rates,
               {height_input(args.height), args.height.alt_option->count() > 0, "time", false});
  // One place at all times: the library then recomputes only the time terms.
  PointTexts point{args.lat, args.lon, ""};
  const RunSummary summary = run.run(times->count, 1, [&](std::uint64_t i) -> const PointTexts & {
    point.time = shortest_text((*times)[i]);
    return point;
  });
  return summary.stopped ? kExitFailure : EXIT_SUCCESS;
}

}  // namespace

Command add_series_command(CLI::App &app, const char *argv0) {
  const auto args = std::make_shared<SeriesArguments>();
  CLI::App *series = app.add_subcommand(
      "series", "The field at one place over time: FROM, FROM + STEP, ... up to TO");
  add_place_options(*series, args->lat, args->lon);
  add_height_options(*series, args->height);
  series->add_option("--from", args->from, "First time (a decimal year or as --date)")
      ->type_name("TIME")
      ->required();
  series->add_option("--to", args->to, "Last time; kept when within 1e-9 of a step of a point")
      ->type_name("TIME")
      ->required();
  series->add_option("--step", args->step, "Years between points, e.g. 0.5")
      ->type_name("YEARS")
      ->required();
  add_output_options(*series, args->output);
  add_model_options(*series, args->model);
  add_engine_options(*series, args->engine);
  add_jobs_option(*series, args->jobs, "points");
  return {series, [args, argv0] { return run_series(*args, argv0); }};
}

}  // namespace boussa_cli
