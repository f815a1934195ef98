/*
 * Times a batch run from CSV text to discarded output, and separately the steps inside it, so that
 * a table can show where the time per row goes. Registration comes first: it copies the scenario's
 * points into file-level state, evaluates each once and builds the CSV, and the cases read that
 * state later, when the benchmarks run. One case swaps the evaluator for stored results, which
 * leaves the cost of the batch machinery itself. Printing looks the timings up by case name and
 * divides whole-batch times by the row count set at registration, so it has to come last.
 */
#include "batch_cases.h"

#include <boussa.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <streambuf>

#include "model/model_set.h"
#include "query/query_checks.h"
#include "rows/batch.h"
#include "rows/csv_fields.h"
#include "rows/result_rows.h"
#include "rows/row_writer.h"
#include "run/batch_run.h"
#include "run/worker_pool.h"
#include "text/numbers.h"

namespace boussa::bench {

namespace {

using namespace boussa_cli;

// The points again and again in one batch input, so that starting the
// workers weighs little beside the rows.
constexpr int kRepeats = 20;

std::vector<Point> points;
std::string csv;                  // the batch input, header first
std::size_t rows = 0;             // in it
std::vector<FieldResult> fields;  // the library's field at each point
ModelSpan span{};
std::size_t nextField = 0;

// The bundled coefficient file, as the tool holds it.
ModelSet &bundled() {
  // Built on the first call, which makeInputs makes, so its construction stays out of the timed
  // loops.
  static ModelSet models(std::filesystem::path(BOUSSA_BENCH_MODEL_DIR) / BOUSSA_FILE_NAME);
  return models;
}

// points is replaced but fields is appended to, so the two match by index only if this runs once.
void makeInputs(const Scenario &scenario, float epoch) {
  points = scenario.points;
  span = coefficient_file_span(epoch);
  std::string block;
  for (const Point &p : points) {
    for (const float value : {p.latDeg, p.lonDeg, p.altKm, p.timeYears}) {
      append_shortest(block, value);
      block += ',';
    }
    // The comma after the fourth value becomes the row's newline. The values stand in the order of
    // the header written below.
    block.back() = '\n';
    fields.push_back({evaluate_field(bundled(), {p.latDeg, p.lonDeg, p.altKm, p.timeYears}), {}});
  }
  csv = "lat,lon,alt_km,year\n";
  for (int i = 0; i < kRepeats; ++i) csv += block;
  rows = points.size() * kRepeats;
}

// Output that goes nowhere, as to /dev/null but without the system calls.
class Discard : public std::streambuf {
 protected:
  // No put area is set, so single characters come here and longer runs go to xsputn. Both report
  // success, since a short count would make the stream set badbit.
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char *, std::streamsize count) override { return count; }
};

// The library's results and the components the tool derives from them.
void evaluation(benchmark::State &state) {
  // Fetched before the loop, so that choosing the model is not timed with the evaluation.
  boussa::Model &model = bundled().use(0).model;
  std::size_t i = 0;
  for (auto _ : state) {
    const Point &p = points[i];
    i = i + 1 == points.size() ? 0 : i + 1;
    benchmark::DoNotOptimize(evaluate_field(model, {p.latDeg, p.lonDeg, p.altKm, p.timeYears}));
  }
}

// Splitting a row and checking its inputs.
void reading(benchmark::State &state) {
  const BatchColumns columns = map_batch_header("lat,lon,alt_km,year");
  std::vector<std::string_view> rowFields;
  const std::string_view all = std::string_view(csv).substr(csv.find('\n') + 1);
  std::string_view rest = all;
  for (auto _ : state) {
    // Each row ends in a newline, so find succeeds and rest is empty just after the last row;
    // reading then starts again below the header.
    if (rest.empty()) rest = all;
    const std::size_t end = rest.find('\n');
    split_csv_fields(rest.substr(0, end), rowFields);
    rest.remove_prefix(end + 1);
    benchmark::DoNotOptimize(check_query(batch_query_inputs(rowFields, columns), span, true));
  }
}

// Writing the results of a row.
void writing(benchmark::State &state) {
  std::size_t i = 0;
  std::string out;
  for (auto _ : state) {
    // Clearing keeps the capacity in practice, so later rows are written without allocating.
    out.clear();
    append_result_csv(out, fields[i], false);
    i = i + 1 == fields.size() ? 0 : i + 1;
    benchmark::DoNotOptimize(out.data());
  }
}

// Evaluates nothing: gives the stored results, in turn.
void storedResults(std::span<const FieldQuery> queries, bool, std::vector<FieldResult> &results) {
  results.resize(queries.size());
  for (FieldResult &result : results) {
    result = fields[nextField];
    nextField = nextField + 1 == fields.size() ? 0 : nextField + 1;
  }
}

// Evaluates as the tool does, with the bundled coefficient file.
void libraryResults(std::span<const FieldQuery> queries, bool rates,
                    std::vector<FieldResult> &results) {
  evaluate_queries(bundled(), queries, rates, results);
}

// The whole batch from text to text, in `jobs` processes.
void wholeBatch(benchmark::State &state, const QueryEvaluator &evaluate, unsigned jobs) {
  Discard nowhere;
  std::ostream out(&nowhere);
  std::ostringstream messages;
  const BatchOptions options{{false, span, RowFormat::csv, false}, true, jobs};
  for (auto _ : state) {
    // A batch uses up its input stream, so each iteration makes a new one, and the copy of csv is
    // part of the measured time.
    std::istringstream in(csv);
    ProgressBar noProgress(nullptr, 0);
    const RunSummary summary = run_batch(in, out, messages, options, evaluate, noProgress);
    // The reporter skips runs with an error, so a batch that stops short cannot pass for a fast
    // one.
    if (summary.rows_written != rows) state.SkipWithError("the batch did not write every row");
  }
}

// Jobs from 1 to 4, then doubling, and one per core.
std::vector<unsigned> jobCounts() {
  std::vector<unsigned> counts;
  // With 12 cores this gives 1, 2, 3, 4, 8 and then 12. The strict comparison keeps the core count
  // from being listed twice: 8 cores give 1, 2, 3, 4, 8.
  for (unsigned n = 1; n < available_cores(); n = n < 4 ? n + 1 : n * 2) counts.push_back(n);
  counts.push_back(available_cores());
  return counts;
}

}  // namespace

std::vector<benchmark::internal::Benchmark *> registerBatchCases(const Scenario &scenario,
                                                                 float epoch) {
  makeInputs(scenario, epoch);
  std::vector<benchmark::internal::Benchmark *> cases = {
      benchmark::RegisterBenchmark("batch/evaluation", evaluation),
      benchmark::RegisterBenchmark("batch/reading", reading),
      benchmark::RegisterBenchmark("batch/writing", writing),
      benchmark::RegisterBenchmark("batch/resultsLookedUp", wholeBatch,
                                   QueryEvaluator(storedResults), 1u)};
  for (const unsigned jobs : jobCounts()) {
    // Wall-clock time is used because this process's CPU time would leave out work done in worker
    // processes. The "/real_time" this adds to the full run name does not matter to the reporter,
    // which keys on function_name.
    cases.push_back(benchmark::RegisterBenchmark(("batch/jobs" + std::to_string(jobs)).c_str(),
                                                 wholeBatch, QueryEvaluator(libraryResults), jobs)
                        ->UseRealTime());
  }
  return cases;
}

void printBatchTable(const std::map<std::string, double> &best, const std::string &libraryCase) {
  // One iteration of a whole batch covers all rows, while the other cases do one row or point.
  // With 1000 points rows is 20000, so 10,000,000 ns per iteration is 500 ns per row. A case that
  // did not run gives 0.
  const auto perRow = [&best](const std::string &name, bool wholeBatches) {
    const auto found = best.find(name);
    if (found == best.end()) return 0.0;
    return wholeBatches ? found->second / static_cast<double>(rows) : found->second;
  };
  const double batchNs = perRow("batch/jobs1", true);
  // batchNs divides every share below, so without it there is no table.
  if (batchNs == 0.0) return;  // left out by a filter
  std::printf("\n| batch, per row | ns | share of the batch |\n|---|---:|---:|\n");
  const struct {
    const char *label;
    std::string name;
    bool wholeBatches;
  } parts[] = {{"the library (Boussa)", libraryCase, false},
               {"the library, and H, X, Y, Z from its results", "batch/evaluation", false},
               {"split a row and check its inputs", "batch/reading", false},
               {"write the results", "batch/writing", false},
               {"the batch with the results looked up", "batch/resultsLookedUp", true},
               {"the batch", "batch/jobs1", true}};
  for (const auto &part : parts) {
    const double ns = perRow(part.name, part.wholeBatches);
    std::printf("| %s | %.1f | %.0f %% |\n", part.label, ns, 100.0 * ns / batchNs);
  }
  // Rates are the inverse of times, so the library's time goes on top: 200 ns against 500 ns is 40
  // %.
  std::printf("\nthe batch on one core: %.0f %% of the library's rate\n",
              100.0 * perRow(libraryCase, false) / batchNs);
  std::printf("\n| jobs | ns per row | speed-up |\n|---:|---:|---:|\n");
  for (const unsigned jobs : jobCounts()) {
    const double ns = perRow("batch/jobs" + std::to_string(jobs), true);
    if (ns > 0.0) std::printf("| %u | %.1f | %.2f |\n", jobs, ns, batchNs / ns);
  }
}

}  // namespace boussa::bench
