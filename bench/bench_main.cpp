// Boussa against GeographicLib on the same model and points, and against the
// bound of each scenario on this machine; the front end's binary64 engine
// against GeographicLib at degrees 13 and 120. With CI=true every case runs for
// one iteration, so the build is checked without timing anything. See
// bench/README.md.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "baseline.h"
#include "batch_cases.h"
#include "boussa.h"
#include "bound.h"
#include "engine_cases.h"
#include "floor.h"
#include "interface/model_operations.h"
#include "interface/model_state.h"
#include "load/coefficient_file.h"
#include "point_loop.h"
#include "scenarios.h"

namespace boussa::bench {

namespace {

std::vector<Scenario> scenarios;
const Baseline *baseline = nullptr;

void evaluateBoussa(benchmark::State &state, const Scenario *scenario) {
  float dec, dip, total, grid;
  timePoints(state, *scenario, [&](const Point &p) {
    const int status = Boussa(p.altKm, p.latDeg, p.lonDeg, p.timeYears, &dec, &dip, &total, &grid);
    benchmark::DoNotOptimize(total);
    return status;
  });
}

void evaluateBaseline(benchmark::State &state, const Scenario *scenario) {
  timePoints(state, *scenario, [](const Point &p) {
    return baseline->evaluate(p.altKm, p.latDeg, p.lonDeg, p.timeYears);
  });
}

// Agreement of the two, once, outside the timing: within 0.1 nT in X, Y, Z
// and 0.001 degrees in D and I, away from the geographic poles (1 degree) and
// where the horizontal field is 2000 nT or more.
int disagreements(const std::vector<Point> &points) {
  int bad = 0;
  for (const Point &p : points) {
    float dec, dip, total, grid;
    Boussa(p.altKm, p.latDeg, p.lonDeg, p.timeYears, &dec, &dip, &total, &grid);
    const FieldElements b = baseline->evaluate(p.altKm, p.latDeg, p.lonDeg, p.timeYears);
    const double horizontal = std::hypot(b.north, b.east);
    if (std::fabs(p.latDeg) > 89.0f || horizontal < 2000.0) continue;
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    const double h = total * std::cos(dip * kRad);
    const double x = h * std::cos(dec * kRad), y = h * std::sin(dec * kRad);
    const double z = total * std::sin(dip * kRad);
    const double decDiff = std::remainder(dec - b.decDeg, 360.0);
    const bool agree = std::fabs(x - b.north) <= 0.1 && std::fabs(y - b.east) <= 0.1 &&
                       std::fabs(z - b.down) <= 0.1 && std::fabs(decDiff) <= 0.001 &&
                       std::fabs(dip - b.dipDeg) <= 0.001;
    if (!agree && ++bad <= 5) {
      std::fprintf(stderr,
                   "disagree at %g km %g %g %g: X %.4f/%.4f Y %.4f/%.4f Z %.4f/%.4f D %.6f/%.6f "
                   "I %.6f/%.6f\n",
                   p.altKm, p.latDeg, p.lonDeg, p.timeYears, x, b.north, y, b.east, z, b.down,
                   dec, b.decDeg, dip, b.dipDeg);
    }
  }
  return bad;
}

// Prints the usual console output, then one table of ns and cycles per
// evaluation and the ratios to the baseline and to the bound, from the fastest
// repetition of each case.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(bool once) : once_(once) {}

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double ns = run.GetAdjustedRealTime();  // every case runs in nanoseconds
      const std::string name = run.run_name.function_name;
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
    // A case left out by --benchmark_filter shows as "-".
    const auto figure = [](bool known, double value, const char *format) {
      char text[32] = "-";
      if (known) std::snprintf(text, sizeof text, format, value);
      return std::string(text);
    };
    const bool clocked = best_.count("clock") > 0;
    const bool floored = best_.count("floor") > 0;
    const double clockNs = clocked ? best_["clock"] / kClockAdds : 0.0;
    const double floorNs = floored ? best_["floor"] : 0.0;
    std::printf("\nclock %s GHz (a chain of %d dependent adds); floor %s ns = %s cycles\n",
                figure(clocked, 1.0 / clockNs, "%.2f").c_str(), kClockAdds,
                figure(floored, floorNs, "%.1f").c_str(),
                figure(clocked && floored, floorNs / clockNs, "%.0f").c_str());
    std::printf(
        "| scenario | Boussa ns | cycles | baseline ns | to baseline | bound ns | bound cycles "
        "| to bound |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Scenario &s : scenarios) {
      const auto own = best_.find("boussa/" + s.name);
      if (own == best_.end()) continue;
      const double ns = own->second;
      const auto base = best_.find("baseline/" + s.name);
      const bool based = base != best_.end();
      const auto bound = best_.find("bound/" + s.name);
      const bool bounded = bound != best_.end();
      const double boundNs = bounded ? bound->second : 0.0;
      std::printf("| %s | %.1f | %s | %s | %s | %s | %s | %s |\n", s.description.c_str(), ns,
                  figure(clocked, ns / clockNs, "%.0f").c_str(),
                  figure(based, based ? base->second : 0.0, "%.1f").c_str(),
                  figure(based, based ? ns / base->second : 0.0, "%.2f").c_str(),
                  figure(bounded, boundNs, "%.1f").c_str(),
                  figure(bounded && clocked, boundNs / clockNs, "%.0f").c_str(),
                  figure(bounded, ns / boundNs, "%.2f").c_str());
    }
    printBatchTable(best_, "boussa/" + scenarios.front().name);
    printEngineTable(best_, scenarios);
  }

 private:
  bool once_;
  std::map<std::string, double> best_;
};

}  // namespace

}  // namespace boussa::bench

int main(int argc, char **argv) {
  using namespace boussa::bench;
  setenv("BOUSSA_DATA", BOUSSA_BENCH_MODEL_DIR, 1);
  float epoch = 0.0f;
  // The file's own numbers for the baseline, the model prepared for the bound.
  std::FILE *file = boussa::openCoefficientFile();
  static boussa::CoefficientFile contents;
  static boussa::ModelState model;
  boussa::ByteSource source(file);
  if (file == nullptr || !boussa::loadModel(source, contents, model) ||
      BoussaInit(&epoch) != LOAD_OK) {
    std::fprintf(stderr, "boussa_bench: cannot load %s/%s\n", BOUSSA_BENCH_MODEL_DIR,
                 BOUSSA_FILE_NAME);
    return 1;
  }
  std::fclose(file);
  const Baseline reference(contents.coef, contents.svCoef, epoch);
  prepareBound(model);
  baseline = &reference;
  scenarios = makeScenarios(epoch);

  const int bad = disagreements(scenarios.front().points);
  if (bad > 0) {
    std::fprintf(stderr, "boussa_bench: %d points disagree with the baseline\n", bad);
    return 1;
  }

  const char *ci = std::getenv("CI");
  const bool once = ci != nullptr && std::string(ci) == "true";
  std::vector<benchmark::internal::Benchmark *> cases;
  for (const Scenario &s : scenarios) {
    cases.push_back(benchmark::RegisterBenchmark(("boussa/" + s.name).c_str(), evaluateBoussa, &s));
    cases.push_back(
        benchmark::RegisterBenchmark(("baseline/" + s.name).c_str(), evaluateBaseline, &s));
    cases.push_back(benchmark::RegisterBenchmark(("bound/" + s.name).c_str(), boundPath, &s));
  }
  // The batch command end to end, beside the library's "every input changes"
  // rate it is compared with.
  for (benchmark::internal::Benchmark *c : registerBatchCases(scenarios.front(), epoch)) {
    cases.push_back(c);
  }
  // The binary64 engine against GeographicLib at the same degree.
  const std::vector<benchmark::internal::Benchmark *> engineCases =
      registerEngineCases(scenarios, epoch);
  if (engineCases.empty()) {
    std::fprintf(stderr, "boussa_bench: the binary64 engine disagrees with its baseline\n");
    return 1;
  }
  cases.insert(cases.end(), engineCases.begin(), engineCases.end());
  cases.push_back(benchmark::RegisterBenchmark("floor", floorChains));
  cases.push_back(benchmark::RegisterBenchmark("clock", clockChain));
  for (benchmark::internal::Benchmark *c : cases) {
    c->Unit(benchmark::kNanosecond);
    if (once) c->Iterations(1);
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(once);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
