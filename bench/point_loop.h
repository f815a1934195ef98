// The timing loop of every scenario case: one point an iteration, in order,
// then again from the start.
#ifndef BOUSSA_BENCH_POINT_LOOP_H
#define BOUSSA_BENCH_POINT_LOOP_H

#include <benchmark/benchmark.h>

#include <cstddef>

#include "scenarios.h"

namespace boussa::bench {

// timePoints - time `evaluate` on the scenario's points.
//
// Given:   state     the case's state
//          scenario  its points
//          evaluate  called with each point; its result is kept from the
//                    optimiser
// Returned: the evaluations a second, as the case's items_per_second
template <typename Evaluate>
void timePoints(benchmark::State &state, const Scenario &scenario, Evaluate evaluate) {
  const std::vector<Point> &points = scenario.points;
  std::size_t i = 0;
  for (auto _ : state) {
    const Point &p = points[i];
    i = i + 1 == points.size() ? 0 : i + 1;
    benchmark::DoNotOptimize(evaluate(p));
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace boussa::bench

#endif
