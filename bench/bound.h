// The bound of each scenario on the machine that runs it: the work that must
// follow in order in every evaluation, and nothing else.
#ifndef BOUSSA_BENCH_BOUND_H
#define BOUSSA_BENCH_BOUND_H

#include <benchmark/benchmark.h>

#include "interface/model_state.h"
#include "scenarios.h"

namespace boussa::bench {

// Given the model (loaded into a state of the bound's own), sets the bound's
// up; call once before the cases run.
void prepareBound(const ModelState &model);

// bound/<scenario>: one evaluation's irreducible path, an evaluation an
// iteration over the scenario's points in order:
//   - the head, what the first summed term waits for: on a new place the
//     sine and cosine of the latitude, the geocentric conversion and the
//     powers of the radius ratio (the library's own code, every processor's
//     path); on a new longitude its sine and cosine (and the multiple-angle
//     tables, which run beside the sums); on a new time the time-adjusted
//     coefficient of degree 1; nothing when all caches hit;
//   - the three chains of 90 steps of the floor, the first term made from
//     the head's result;
//   - the tail: the magnetic elements of the sums (the rotation, two square
//     roots, two arc tangents, the divisions; the library's own code).
// Iterations are independent, as the scenario's evaluations are, so the
// processor may overlap one's tail with the next one's head and chains, as it
// may for the library's.
void boundPath(benchmark::State &state, const Scenario *scenario);

}  // namespace boussa::bench

#endif
