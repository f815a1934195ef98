#include "run/point_run.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <utility>

#include "output/progress_bar.h"
#include "run/batch_run.h"
#include "run/grid_series.h"
#include "text/numbers.h"

namespace boussa_cli {

PointRun::PointRun(ModelSet &models, bool guards, unsigned jobs, OutputTarget &output,
                   RowFormat format, bool rates, const PointInputs &inputs)
    : models_(models),
      guards_(guards),
      jobs_(jobs),
      output_(output),
      // Points stop the run at the first the checks refuse, named by number.
      options_{false, models.span(), format, rates, "point"},
      inputs_(inputs) {
  if (jobs_ > 1) models_.use_every_set();
}

RunSummary PointRun::run(std::uint64_t points, std::uint64_t row_length,
                         const std::function<const PointTexts &(std::uint64_t)> &point_at) {
  ProgressBar progress(isatty(STDERR_FILENO) ? stderr : nullptr, points);
  const QueryEvaluator evaluate = model_set_evaluator(models_);
  RowWriter header_writer(output_.stream(), std::cerr, options_, evaluate, progress);
  header_writer.header("lat,lon,alt_km,year");
  header_writer.finish();
  const auto run_chunk = [&](const PointChunk &chunk, ChunkReport &report) {
    run_rows(
        options_, evaluate,
        [&](RowWriter &writer) {
          for (std::uint64_t i = chunk.first; i < chunk.first + chunk.count; ++i) {
            if (!add(writer, i + 1, point_at(i))) return;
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
bool PointRun::add(RowWriter &writer, std::uint64_t number, const PointTexts &point) const {
  const QueryInputs inputs = inputs_of(point.lat, point.lon, point.time);
  CheckedQuery checked = check_query(inputs, span(), guards_);
  if (!checked.problem.empty()) return writer.bad_row(number, checked.problem);
  PendingRow row{number, {}, std::move(checked), RowInputs(inputs)};
  const FieldQuery &query = row.checked.query;
  const double values[] = {query.lat_deg, query.lon_deg, query.alt_km, query.year};
  const char *const names[] = {"lat", "lon", "alt_km", "year"};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string value_text = shortest_text(values[i]);
    if (options_.format == RowFormat::jsonl) {
      append_input_member(row.input, names[i], value_text, false);
    } else {
      if (i > 0) row.input += ',';
      row.input += value_text;
    }
  }
  return writer.add(std::move(row));
}

QueryInputs PointRun::inputs_of(std::string_view lat, std::string_view lon,
                                std::string_view time) const {
  return {{"--lat", lat},
          {"--lon", lon},
          inputs_.height,
          {inputs_.time_name, time},
          inputs_.time_is_date,
          inputs_.alt_has_unit};
}

}  // namespace boussa_cli
