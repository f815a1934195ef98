/*
 * Answers a single field query from the command line. run_field opens the model, checks the typed
 * inputs against its span, picks the coefficient set for the checked year, evaluates, and prints
 * one of three layouts. The result is printed only once the query has passed the checks and its
 * field is known to be defined; a problem before that is thrown as a ToolError.
 */
#include "commands/field_command.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <span>
#include <vector>

#include "commands/field_output.h"
#include "model/model_set.h"
#include "output/output_target.h"
#include "query/magnetic_field.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace {

struct FieldArguments {
  std::string lat, lon;
  HeightArguments height;
  TimeArguments time;
  ModelArguments model;
  EngineArguments engine;
  std::string frame = "geodetic";
  bool json = false, csv = false, rates = false;
};

int run_field(const FieldArguments &args, const char *argv0) {
  ModelSet models = open_model(args.model, argv0, engine_options(args.engine));
  // The time counts as a date unless --year was given, so also when neither time option was. The
  // next flag records that --alt was given.
  const QueryInputs inputs{{"--lat", args.lat},
                           {"--lon", args.lon},
                           height_input(args.height),
                           time_input(args.time),
                           args.time.year_option->count() == 0,
                           args.height.alt_option->count() > 0,
                           args.height.geocentric};
  const CheckedQuery checked = check_query(inputs, models.span(), !args.model.no_guards);
  if (!checked.problem.empty()) throw ToolError(checked.problem);
  // The set depends on the year as check_query read it, so it is picked only after the problem
  // test.
  const ModelInfo &model = models.use(models.set_for(checked.query.year)).info;
  // A coefficient file's warning is said as it is read; an SHC interval's when used.
  if (models.is_shc()) print_warning(model.warning);
  std::vector<FieldResult> results;
  // The evaluator takes many queries; a span over this one makes results.front() its answer.
  evaluate_queries(models, std::span(&checked.query, 1), true, results);
  const FieldResult &result = results.front();
  if (!field_is_defined(result.field)) {
    throw ToolError(
        no_field_problem(inputs, checked.query, model.span, model_set_evaluator(models)));
  }
  for (const QueryWarning warning : {kTimeOutsideSpan, kHeightOutsideModelRange}) {
    if (checked.warnings & warning) {
      print_warning(query_warning_text(warning, checked.query, model.span));
    }
  }
  // as_given is pointed to, not copied, so checked must outlive the formatting calls below.
  const FieldShape shape{frame_of(args.frame),
                         args.height.geocentric ? &checked.as_given : nullptr};
  if (args.json) {
    std::cout << format_field_json(checked.query, result, model, shape);
  } else if (args.csv) {
    std::cout << format_field_csv(checked.query, result, args.rates, shape);
  } else {
    std::cout << format_field_table(checked.query, result, model, shape);
  }
  // By default a failed write only sets the state of std::cout, so the check has to follow the
  // last print and precede the success code.
  check_standard_output();
  return EXIT_SUCCESS;
}

}  // namespace

Command add_field_command(CLI::App &app, const char *argv0) {
  const auto args = std::make_shared<FieldArguments>();
  CLI::App *field = app.add_subcommand(
      "field",
      "The field at one place and time, its annual change and what it means for a "
      "compass");
  add_place_options(*field, args->lat, args->lon);
  add_height_options(*field, args->height);
  add_geocentric_options(*field, args->height);
  add_time_options(*field, args->time);
  CLI::Option *json = field->add_flag("--json", args->json, "Write a JSON object");
  // Excluding --json here, and --rates needing --csv, leaves run_field no conflicting layouts to
  // choose between.
  CLI::Option *csv =
      field->add_flag("--csv", args->csv, "Write a CSV header and row")->excludes(json);
  field->add_flag("--rates", args->rates, std::string("With --csv, add ") + kRatesHelp)
      ->needs(csv);
  add_frame_option(*field, args->frame);
  add_model_options(*field, args->model);
  add_engine_options(*field, args->engine);
  return {field, [args, argv0] { return run_field(*args, argv0); }};
}

}  // namespace boussa_cli
