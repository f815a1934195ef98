// What no exact evaluation can go below, and the clock that turns nanoseconds
// into cycles.
#ifndef BOUSSA_BENCH_FLOOR_H
#define BOUSSA_BENCH_FLOOR_H

#include <benchmark/benchmark.h>

namespace boussa::bench {

// Steps in each chain of the floor: one for every (degree, order) term of a
// degree-12 model, (12 + 1) * (12 + 2) / 2 - 1 = 90.
inline constexpr int kFloorSteps = 90;

// Dependent integer adds, one cycle each, in one iteration of clockChain.
inline constexpr int kClockAdds = 1000;

// Three interleaved chains of kFloorSteps steps, each step widening a binary32
// running sum, adding a binary64 term and rounding the sum to binary32: the
// three field sums of one evaluation with every other piece of work taken
// away. Each iteration continues the previous one's sums, so iterations
// cannot overlap and the time is the chains' latency.
void floorChains(benchmark::State &state);

// kClockAdds dependent 64-bit adds an iteration: the time of one divided by
// kClockAdds is one clock cycle.
void clockChain(benchmark::State &state);

}  // namespace boussa::bench

#endif
