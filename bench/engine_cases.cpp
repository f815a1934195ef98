/*
 * Times a binary64 harmonic engine beside a GeographicLib baseline on the same random models and
 * scenario points. Registration builds a model for each degree, prepares both evaluators from it
 * and compares their fields; a degree's cases are registered only when the two agree. The cases
 * run on raw pointers into setups and into the caller's scenarios, so both must stay alive and in
 * place until the benchmarks finish. The table finds its timings again by rebuilding the case
 * names.
 */
#include "engine_cases.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>

#include "baseline.h"
#include "engine/harmonic_synthesis.h"
#include "point_loop.h"

namespace boussa::bench {

namespace {

using boussa_cli::HarmonicModel;
using boussa_cli::HarmonicSynthesis;

constexpr int kDegrees[] = {13, 120};
// The scenarios timed, by name.
const char *const kScenarios[] = {"everyInputChanges", "parallel", "timeSeries"};

// One degree: its model, prepared for the engine and for GeographicLib.
struct Setup {
  HarmonicModel model;
  std::unique_ptr<HarmonicSynthesis> engine;
  std::unique_ptr<Baseline> baseline;
};

// Owns the engines and baselines that the registered cases point to; emptying it before the run
// ends would leave them dangling.
std::vector<std::unique_ptr<Setup>> setups;

// A model of random coefficients, 30,000 nT / n^2 times a number in [-1, 1)
// (rates a hundredth of that), from the 64-bit Mersenne twister, whose output
// the standard defines to the bit, so every run times the same model.
HarmonicModel randomModel(int degree, float epoch) {
  // The seed is the degree, so each degree has its own repeatable sequence.
  std::mt19937_64 random(static_cast<std::uint64_t>(degree));
  const auto unit = [&random] {
    // The shift keeps 53 bits, which a double holds exactly; scaling gives [0, 2) and the
    // subtraction [-1, 1). A draw of 2^63 becomes 2^52, then 1, then 0.
    return static_cast<double>(random() >> 11) * 0x1p-52 - 1;
  };
  HarmonicModel model = boussa_cli::harmonic_model(epoch, degree);
  for (int n = 1; n <= degree; ++n) {
    const double scale = 30000.0 / (static_cast<double>(n) * n);
    for (int m = 0; m <= n; ++m) {
      const std::size_t at = boussa_cli::coefficient_index(n, m);
      // Each draw has its own statement, which fixes the order g, g_rate, h, h_rate; reordering
      // them would change the model.
      model.g[at] = scale * unit();
      model.g_rate[at] = scale / 100 * unit();
      // Order 0 has no sine part, since sin(0 lon) = 0, so no h is set and no number is drawn for
      // it.
      if (m == 0) continue;
      model.h[at] = scale * unit();
      model.h_rate[at] = scale / 100 * unit();
    }
  }
  return model;
}

void evaluateEngine(benchmark::State &state, HarmonicSynthesis *engine,
                    const Scenario *scenario) {
  timePoints(state, *scenario, [engine](const Point &p) {
    return engine->geodetic_field({p.latDeg, p.lonDeg, p.altKm}, p.timeYears);
  });
}

void evaluateBaseline(benchmark::State &state, const Baseline *baseline,
                      const Scenario *scenario) {
  timePoints(state, *scenario, [baseline](const Point &p) {
    return baseline->components(p.altKm, p.latDeg, p.lonDeg, p.timeYears);
  });
}

// The points where the two differ by more than 1e-9 of |B| in X, Y or Z.
int disagreements(Setup &setup, const std::vector<Point> &points) {
  int bad = 0;
  for (const Point &p : points) {
    const boussa_cli::LocalVector e =
        setup.engine->geodetic_field({p.latDeg, p.lonDeg, p.altKm}, p.timeYears).field;
    const FieldElements b = setup.baseline->components(p.altKm, p.latDeg, p.lonDeg, p.timeYears);
    // Relative to the whole field, so that a component near zero is not judged by its own size:
    // |B| = 50,000 nT allows 5e-5 nT.
    const double tolerance = 1e-9 * std::sqrt(b.north * b.north + b.east * b.east + b.down * b.down);
    // A NaN on either side fails these comparisons and so counts as a disagreement.
    if (std::fabs(e.north - b.north) <= tolerance && std::fabs(e.east - b.east) <= tolerance &&
        std::fabs(e.down - b.down) <= tolerance) {
      continue;
    }
    // Every bad point is counted, but only the first five are printed.
    if (++bad <= 5) {
      std::fprintf(stderr, "engine degree %d disagrees at %g km %g %g %g: X %.6f/%.6f Y %.6f/%.6f "
                   "Z %.6f/%.6f\n",
                   setup.model.degree, p.altKm, p.latDeg, p.lonDeg, p.timeYears, e.north, b.north,
                   e.east, b.east, e.down, b.down);
    }
  }
  return bad;
}

std::string caseName(const char *what, int degree, const std::string &scenario) {
  return std::string(what) + "/" + std::to_string(degree) + "/" + scenario;
}

}  // namespace

std::vector<benchmark::internal::Benchmark *> registerEngineCases(
    const std::vector<Scenario> &scenarios, float epoch) {
  std::vector<benchmark::internal::Benchmark *> cases;
  for (const int degree : kDegrees) {
    auto setup = std::make_unique<Setup>();
    setup->model = randomModel(degree, epoch);
    setup->engine = std::make_unique<HarmonicSynthesis>(setup->model, degree);
    setup->baseline = std::make_unique<Baseline>(setup->model);
    // The front scenario is the one where every input changes, as makeScenarios orders them; the
    // list must not be empty. The check comes before this setup's registration, so no case points
    // to it when it is dropped.
    if (disagreements(*setup, scenarios.front().points) > 0) return {};
    for (const Scenario &s : scenarios) {
      for (const char *name : kScenarios) {
        if (s.name != name) continue;
        cases.push_back(benchmark::RegisterBenchmark(caseName("engine", degree, s.name).c_str(),
                                                     evaluateEngine, setup->engine.get(), &s));
        cases.push_back(
            benchmark::RegisterBenchmark(caseName("engineBaseline", degree, s.name).c_str(),
                                         evaluateBaseline, setup->baseline.get(), &s));
      }
    }
    // Moving the unique_ptr leaves the engine and baseline at the addresses registered above.
    setups.push_back(std::move(setup));
  }
  return cases;
}

void printEngineTable(const std::map<std::string, double> &best,
                      const std::vector<Scenario> &scenarios) {
  bool header = false;
  for (const int degree : kDegrees) {
    for (const Scenario &s : scenarios) {
      const auto engine = best.find(caseName("engine", degree, s.name));
      const auto baseline = best.find(caseName("engineBaseline", degree, s.name));
      if (engine == best.end() || baseline == best.end()) continue;  // not timed, or filtered out
      if (!header) {
        std::printf("\n| binary64 engine | degree | engine ns | GeographicLib ns | to "
                    "GeographicLib |\n|---|---:|---:|---:|---:|\n");
        header = true;
      }
      // A ratio below 1 means the engine is faster: 50 ns against 200 prints 0.25.
      std::printf("| %s | %d | %.1f | %.1f | %.2f |\n", s.description.c_str(), degree,
                  engine->second, baseline->second, engine->second / baseline->second);
    }
  }
}

}  // namespace boussa::bench
