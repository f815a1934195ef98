/*
 * Writes a header row and then the points, in chunks that run_point_chunks handles here or in
 * forked workers. Within a chunk, run calls add for each point, which checks the texts, formats
 * the numbers and hands them to the RowWriter. A false from add ends the chunk, and the output is
 * committed only when the run was not stopped.
 */
#include "run/point_run.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <utility>

#include "output/progress_bar.h"
#include "output/whole_writes.h"
#include "run/batch_run.h"
#include "run/grid_series.h"
#include "text/numbers.h"

namespace boussa_cli {

PointRun::PointRun(ModelSet &models, bool guards, unsigned jobs, OutputTarget &output,
                   RowFormat format, bool rates, Frame frame, const PointInputs &inputs)
    : models_(models),
      guards_(guards),
      jobs_(jobs),
      output_(output),
      // Points stop the run at the first the checks refuse, named by number.
      options_{false, models.span(), format, rates, "point", frame},
      inputs_(inputs) {
  // A set made after the fork would exist only in the worker that made it.
  if (jobs_ > 1) models_.use_every_set();
}

RunSummary PointRun::run(std::uint64_t points, std::uint64_t row_length,
                         const std::function<const PointTexts &(std::uint64_t)> &point_at) {
  // When standard error is not a terminal, the bar gets no stream.
  ProgressBar progress(isatty(STDERR_FILENO) ? stderr : nullptr, points);
  const QueryEvaluator evaluate = model_set_evaluator(models_);
  std::string header_row;
  append_row_header(header_row, inputs_.geocentric ? "lat_gc,lon,r_km,year" : "lat,lon,alt_km,year",
                    options_);
  write_whole(output_.stream(), header_row);
  RowWriter writer(options_, evaluate);  // in each process that runs chunks
  const auto run_chunk = [&](const PointChunk &chunk, ChunkReport &report) {
    run_rows(
        writer,
        [&](RowWriter &rows) {
          // Each worker calls its own copy of point_at and may get chunks that do not follow each
          // other, so the texts must depend on i alone. Numbers start at 1: a chunk whose first is
          // 8192 begins with point 8193.
          for (std::uint64_t i = chunk.first; i < chunk.first + chunk.count; ++i) {
            if (!add(rows, i + 1, point_at(i))) return;
          }
        },
        report);
  };
  const RunSummary summary = run_point_chunks(points, chunk_points(row_length), jobs_, run_chunk,
                                              output_.stream(), std::cerr, progress);
  // A run that stopped at a refused point failed: a file keeps what it held.
  if (!summary.stopped) output_.commit();
  if (summary.rows_outside_span + summary.rows_outside_heights > 0) {
    std::cerr << format_run_summary(summary, span(), false) << '\n';
  }
  return summary;
}

// Point number `number` (from 1). Returns false when the run stops (a point
// the checks refuse, or output that fails).
bool PointRun::add(RowWriter &writer, std::uint64_t number, const PointTexts &point) {
  const QueryInputs inputs = inputs_of(point.lat, point.lon, point.time);
  const CheckedQuery checked = check_query(inputs, span(), guards_);
  if (!checked.problem.empty()) return writer.bad_row(number, checked.problem);
  const FieldQuery &given = checked.as_given;
  // The numbers come from the checked query rather than the texts, so 10S is written as -10. Their
  // order must stay that of both name tables and of the header row in run.
  const double values[] = {given.lat_deg, given.lon_deg, given.alt_km, given.year};
  const char *const geodetic_names[] = {"lat", "lon", "alt_km", "year"};
  const char *const geocentric_names[] = {"lat_gc", "lon", "r_km", "year"};
  const char *const *names = inputs_.geocentric ? geocentric_names : geodetic_names;
  // Clearing keeps the string's memory for the next point.
  input_.clear();
  for (std::size_t i = 0; i < 4; ++i) {
    if (options_.format == RowFormat::jsonl) {
      value_.clear();
      append_shortest(value_, values[i]);
      append_input_member(input_, names[i], value_, false);
    } else {
      if (i > 0) input_ += ',';
      append_shortest(input_, values[i]);
    }
  }
  return writer.add(number, checked, inputs, input_);
}

QueryInputs PointRun::inputs_of(std::string_view lat, std::string_view lon,
                                std::string_view time) const {
  // Filled by position: the last three are all bool, so swapping two of them would still compile.
  return {{"--lat", lat},
          {"--lon", lon},
          inputs_.height,
          {inputs_.time_name, time},
          inputs_.time_is_date,
          inputs_.alt_has_unit,
          inputs_.geocentric};
}

}  // namespace boussa_cli
