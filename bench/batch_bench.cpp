// The batch command end to end against the library's own evaluation rate, on
// the same pseudo-random points (every input changes from one row to the
// next), in one run; the parts the time goes to; and the batch in several
// worker processes against one. With CI=true every case runs once, so the
// build is checked without timing anything.
#include <benchmark/benchmark.h>
#include <boussa.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "batch.h"
#include "csv_fields.h"
#include "field_output.h"
#include "numbers.h"
#include "query_checks.h"
#include "worker_pool.h"

namespace {

using namespace boussa_cli;

constexpr int kRows = 200000;

struct Point {
  float alt_km, lat_deg, lon_deg, year;
};

std::vector<Point> points;
std::string csv;                    // the points as a batch input, header first
std::vector<MagneticField> fields;  // the library's field at each point
ModelSpan span{};

// A 64-bit linear congruential generator (Knuth's MMIX constants), so every
// run and machine has the same points.
class Random {
 public:
  float uniform(float low, float high) {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    const double unit = static_cast<double>(state_ >> 40) / 16777216.0;
    return static_cast<float>(low + unit * (static_cast<double>(high) - low));
  }

 private:
  std::uint64_t state_ = 20250101;
};

void make_inputs(float epoch) {
  Random random;
  csv = "lat,lon,alt_km,year\n";
  for (int i = 0; i < kRows; ++i) {
    Point p{};
    p.alt_km = random.uniform(0.0f, 50.0f);
    p.lat_deg = random.uniform(-90.0f, 90.0f);
    p.lon_deg = random.uniform(-180.0f, 180.0f);
    p.year = random.uniform(epoch, epoch + 5.0f);
    points.push_back(p);
    // Each written as the shortest text of the float, so the batch reads
    // back the very numbers the library case is given.
    for (const float value : {p.lat_deg, p.lon_deg, p.alt_km, p.year}) {
      append_shortest(csv, value);
      csv += ',';
    }
    csv.back() = '\n';
    fields.push_back(evaluate_field({p.lat_deg, p.lon_deg, p.alt_km, p.year}));
  }
}

// Output that goes nowhere, as to /dev/null but without the system calls.
class Discard : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char *, std::streamsize count) override { return count; }
};

// The library alone.
void library(benchmark::State &state) {
  std::size_t i = 0;
  float dec, dip, total, grid;
  for (auto _ : state) {
    const Point &p = points[i];
    i = i + 1 == points.size() ? 0 : i + 1;
    benchmark::DoNotOptimize(
        Boussa(p.alt_km, p.lat_deg, p.lon_deg, p.year, &dec, &dip, &total, &grid));
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations());
}

// The library and the components the tool derives from its results.
void evaluation(benchmark::State &state) {
  std::size_t i = 0;
  for (auto _ : state) {
    const Point &p = points[i];
    i = i + 1 == points.size() ? 0 : i + 1;
    benchmark::DoNotOptimize(evaluate_field({p.lat_deg, p.lon_deg, p.alt_km, p.year}));
  }
  state.SetItemsProcessed(state.iterations());
}

// Splitting a row and checking its inputs.
void reading(benchmark::State &state) {
  const BatchColumns columns = map_batch_header("lat,lon,alt_km,year");
  std::vector<std::string_view> row_fields;
  std::string_view rest = std::string_view(csv).substr(csv.find('\n') + 1);
  std::string_view all = rest;
  for (auto _ : state) {
    if (rest.empty()) rest = all;
    const std::size_t end = rest.find('\n');
    split_csv_fields(rest.substr(0, end), row_fields);
    rest.remove_prefix(end + 1);
    benchmark::DoNotOptimize(check_query(batch_query_inputs(row_fields, columns), span, true));
  }
  state.SetItemsProcessed(state.iterations());
}

// Writing the eight results of a row.
void writing(benchmark::State &state) {
  std::size_t i = 0;
  std::string out;
  for (auto _ : state) {
    out.clear();
    append_result_fields(out, fields[i]);
    i = i + 1 == fields.size() ? 0 : i + 1;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

std::size_t next_field = 0;
MagneticField stored_field(const FieldQuery &) {
  next_field = next_field + 1 == fields.size() ? 0 : next_field + 1;
  return fields[next_field];
}

// The whole batch, rows from text to text; with the library or with its
// results looked up; in state.range(0) processes.
void run_whole_batch(benchmark::State &state, FieldEvaluator evaluate) {
  Discard nowhere;
  std::ostream out(&nowhere);
  std::ostringstream messages;
  const BatchOptions options{false, span, true, static_cast<unsigned>(state.range(0))};
  for (auto _ : state) {
    std::istringstream in(csv);
    ProgressBar no_progress(nullptr, 0);
    const BatchSummary summary = run_batch(in, out, messages, options, evaluate, no_progress);
    if (summary.rows_written != static_cast<std::uint64_t>(kRows)) {
      state.SkipWithError("the batch did not write every row");
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void batch(benchmark::State &state) {
  run_whole_batch(state, evaluate_field);
}
void batch_without_library(benchmark::State &state) {
  run_whole_batch(state, stored_field);
}

// Prints the usual output, then ns per row from the fastest repetition of each
// case, the batch's share of the library's rate, and the speed-up of jobs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(bool once) : once_(once) {}

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto items = run.counters.find("items_per_second");
      if (items == run.counters.end()) continue;
      const double ns = 1e9 / items->second.value;
      const std::string name = run.run_name.str();
      const auto found = best_.find(name);
      best_[name] = found == best_.end() ? ns : std::min(found->second, ns);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (once_) {
      std::printf("\nCI=true: every case ran once, so nothing here is a measurement\n");
      return;
    }
    const double library_ns = best_["library"];
    const double batch_ns = best_["batch/jobs:1/real_time"];
    std::printf("\n| per row | ns | share of the batch |\n|---|---:|---:|\n");
    for (const auto &[name, label] : std::vector<std::pair<std::string, std::string>>{
             {"library", "library (Boussa)"},
             {"evaluation", "library and H, X, Y, Z"},
             {"reading", "split and check a row"},
             {"writing", "write the eight results"},
             {"batch_without_library/jobs:1/real_time", "batch, results looked up"},
             {"batch/jobs:1/real_time", "batch"}}) {
      std::printf("| %s | %.1f | %.0f %% |\n", label.c_str(), best_[name],
                  100.0 * best_[name] / batch_ns);
    }
    std::printf("\nbatch on one core: %.0f %% of the library's rate\n",
                100.0 * library_ns / batch_ns);
    std::printf("\n| jobs | ns per row | speed-up |\n|---:|---:|---:|\n");
    std::map<unsigned long, double> by_jobs;
    for (const auto &[name, ns] : best_) {
      if (name.rfind("batch/jobs:", 0) == 0) by_jobs[std::stoul(name.substr(11))] = ns;
    }
    for (const auto &[jobs, ns] : by_jobs) {
      std::printf("| %lu | %.1f | %.2f |\n", jobs, ns, batch_ns / ns);
    }
  }

 private:
  bool once_;
  std::map<std::string, double> best_;
};

}  // namespace

int main(int argc, char **argv) {
  setenv("BOUSSA_DATA", BOUSSA_BENCH_MODEL_DIR, 1);
  float epoch = 0.0f;
  if (BoussaInit(&epoch) != LOAD_OK) {
    std::fprintf(stderr, "boussa_batch_bench: cannot load %s/%s\n", BOUSSA_BENCH_MODEL_DIR,
                 BOUSSA_FILE_NAME);
    return 1;
  }
  span = coefficient_file_span(epoch);
  make_inputs(epoch);

  const char *ci = std::getenv("CI");
  const bool once = ci != nullptr && std::string(ci) == "true";
  std::vector<benchmark::internal::Benchmark *> per_row = {
      benchmark::RegisterBenchmark("library", library),
      benchmark::RegisterBenchmark("evaluation", evaluation),
      benchmark::RegisterBenchmark("reading", reading),
      benchmark::RegisterBenchmark("writing", writing)};
  for (benchmark::internal::Benchmark *c : per_row) {
    c->Unit(benchmark::kNanosecond);
    if (once) c->Iterations(1);
  }
  std::vector<benchmark::internal::Benchmark *> whole = {
      benchmark::RegisterBenchmark("batch_without_library", batch_without_library)->Arg(1),
      benchmark::RegisterBenchmark("batch", batch)};
  // 1 to 4 jobs, then doubling, and one per core.
  std::vector<unsigned> jobs;
  for (unsigned n = 1; n < available_cores(); n = n < 4 ? n + 1 : n * 2) jobs.push_back(n);
  jobs.push_back(available_cores());
  for (const unsigned n : jobs) whole.back()->Arg(n);
  for (benchmark::internal::Benchmark *c : whole) {
    c->ArgName("jobs")->UseRealTime()->Unit(benchmark::kMillisecond);
    if (once) c->Iterations(1);
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(once);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
