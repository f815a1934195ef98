/*
 * Runs a CSV stream through the model and writes the rows back with the field added. The command
 * function settles the job count, opens the input, the model and the output in that order, and
 * hands them to run_batch with a progress bar. Reports and the closing summary go to standard
 * error, which keeps them out of rows written to standard output.
 */
#include "commands/batch_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "model/model_set.h"
#include "output/output_target.h"
#include "output/progress_bar.h"
#include "rows/row_writer.h"
#include "run/batch_run.h"
#include "text/quoting.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace {

struct BatchArguments {
  // These defaults are shown in the help, so they are text as a user would type it; "-" stands for
  // standard input.
  std::string input = "-";
  std::string jobs = "1";
  bool skip_bad = false;
  ModelArguments model;
  EngineArguments engine;
  OutputArguments output;
};

// Size of the input for the progress bar; 0 when it is not a regular file.
std::uintmax_t input_size(int descriptor) {
  // A pipe or a terminal has no size to measure progress against, and a failed fstat is treated
  // alike.
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return static_cast<std::uintmax_t>(status.st_size);
}

int run_batch_command(const BatchArguments &args, const char *argv0) {
  const unsigned jobs = worker_count(args.jobs);
  // Has to come before any input or output on the standard streams; they then buffer apart from C
  // stdio.
  std::ios::sync_with_stdio(false);
  std::ifstream file;
  std::uintmax_t total_bytes = 0;
  if (args.input.empty()) throw ToolError("batch: the input file name is empty");
  if (args.input == "-") {
    total_bytes = input_size(STDIN_FILENO);
  } else {
    std::error_code status_error;
    // Opening a directory as a stream can succeed and fail only at the first read, so it is caught
    // here. A missing file gives false and goes on to the open below, which reports the reason.
    if (std::filesystem::is_directory(args.input, status_error)) {
      throw ToolError("cannot read " + quote_path(args.input) + ": it is a directory");
    }
    // Cleared so that a value left by an earlier call is not taken for this open's reason, and
    // copied below before building the message can change it.
    errno = 0;
    file.open(args.input);
    if (!file) {
      const int error = errno;
      throw ToolError("cannot open " + quote_path(args.input) + ": " + system_reason(error));
    }
    std::error_code ignored;
    total_bytes = std::filesystem::file_size(args.input, ignored);
  }
  ModelSet models = open_model(args.model, argv0, engine_options(args.engine));
  if (jobs > 1) models.use_every_set();
  // Standard input that is a file is an input like any other.
  const std::filesystem::path input = args.input == "-" ? "/dev/stdin" : args.input;
  OutputTarget output("--output", args.output.output, {input, models.file()});
  // With standard error sent to a file or pipe the bar gets no stream.
  ProgressBar progress(isatty(STDERR_FILENO) ? stderr : nullptr, total_bytes);
  const RunSummary summary = run_batch(
      args.input == "-" ? std::cin : file, output.stream(), std::cerr,
      {run_options(args.output, args.skip_bad, models.span()), !args.model.no_guards, jobs,
       args.input == "-" ? "standard input" : quote_path(args.input)},
      model_set_evaluator(models), progress);
  // A run that stopped at a bad row failed: a file keeps what it held.
  if (!summary.stopped) output.commit();
  // Printed for a stopped run as well, whose exit status alone marks it as failed. It follows the
  // commit, so an exception there leaves no summary of success.
  std::cerr << format_run_summary(summary, models.span(), true) << '\n';
  return summary.stopped ? kExitFailure : EXIT_SUCCESS;
}

}  // namespace

Command add_batch_command(CLI::App &app, const char *argv0) {
  // The options refer to fields of this object, and the returned function holds a share of it, so
  // it outlives this call and is still there when the command runs.
  const auto args = std::make_shared<BatchArguments>();
  CLI::App *batch = app.add_subcommand(
      "batch",
      "CSV in (header lat,lon,alt_km,year; alt with a unit instead of alt_km, date instead of "
      "year; other columns are kept), the field appended to each row");
  batch->add_option("file", args->input, "Input CSV, or - for standard input")
      ->type_name("FILE|-")
      ->capture_default_str();
  batch->add_flag("--skip-bad", args->skip_bad,
                  "Report a malformed row and go on (default: stop at it)");
  add_output_options(*batch, args->output);
  add_model_options(*batch, args->model);
  add_engine_options(*batch, args->engine);
  add_jobs_option(*batch, args->jobs, "rows");
  return {batch, [args, argv0] { return run_batch_command(*args, argv0); }};
}

}  // namespace boussa_cli
