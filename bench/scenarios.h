// The fixed inputs of the benchmark scenarios: pseudo-random points made from
// one seed, so every run and every machine evaluates the same numbers.
#ifndef BOUSSA_BENCH_SCENARIOS_H
#define BOUSSA_BENCH_SCENARIOS_H

#include <string>
#include <vector>

namespace boussa::bench {

struct Point {
  float altKm;
  float latDeg;
  float lonDeg;
  float timeYears;
};

struct Scenario {
  std::string name;           // benchmark name, camelCase
  std::string description;    // what changes from one point to the next
  std::vector<Point> points;  // evaluated in this order, then again from the start
};

inline constexpr int kPointCount = 10000;

// Given the model epoch, returns the scenarios in the order they are reported:
// every input changes; a track (one time, moving place); a parallel (one time,
// height and latitude, longitude only); a time series (one place); one point
// evaluated again and again (every cache hits). Heights are 0..50 km, times in
// the five years from the epoch, latitudes and longitudes anywhere.
std::vector<Scenario> makeScenarios(float epoch);

}  // namespace boussa::bench

#endif
