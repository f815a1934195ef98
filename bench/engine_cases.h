// The front end's binary64 engine against GeographicLib's Geocentric and
// SphericalHarmonic1 at the same degree, on the points of the scenarios: a
// degree of the main field and a degree of 100 or more.
#ifndef BOUSSA_BENCH_ENGINE_CASES_H
#define BOUSSA_BENCH_ENGINE_CASES_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "scenarios.h"

namespace boussa::bench {

// registerEngineCases - the cases "engine/DEGREE/SCENARIO" and
// "engineBaseline/DEGREE/SCENARIO" for every input changing, a parallel and a
// time series, at degrees 13 and 120, each on a model of random coefficients
// falling off with the degree.
//
// Given:   scenarios  from makeScenarios
//          epoch      the models' epoch
// Returned: the cases, registered
// Notes:   first checks that the two agree within 1e-9 of |B| in X, Y and Z
//          on the points of every input changing; returns none, after naming
//          the points, when they do not.
std::vector<benchmark::internal::Benchmark *> registerEngineCases(
    const std::vector<Scenario> &scenarios, float epoch);

// printEngineTable - ns per evaluation of the engine and of GeographicLib,
// and their ratio, for each degree and scenario timed.
//
// Given: best       the fastest time per iteration (ns) of every case, by name
//        scenarios  those the cases were registered for
void printEngineTable(const std::map<std::string, double> &best,
                      const std::vector<Scenario> &scenarios);

}  // namespace boussa::bench

#endif
