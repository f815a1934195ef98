// What no exact evaluation can go below, and the clock that turns nanoseconds
// into cycles.
#ifndef BOUSSA_BENCH_FLOOR_H
#define BOUSSA_BENCH_FLOOR_H

#include <benchmark/benchmark.h>

#include "eval/lanes.h"
#include "interface/precision.h"

namespace boussa::bench {

// Steps in each chain of the floor: one for every (degree, order) term of a
// degree-12 model, (12 + 1) * (12 + 2) / 2 - 1 = 90.
inline constexpr int kFloorSteps = 90;

// Dependent integer adds, one cycle each, in one iteration of clockChain.
inline constexpr int kClockAdds = 1000;

// The terms of the three chains, made at run time so that the compiler cannot
// fold them: the colatitudinal and radial ones side by side, as the library
// adds them (eval/lanes.h), and the longitudinal one.
struct ChainTerms {
  alignas(16) double thetaRad[2 * kFloorSteps];
  double phi[kFloorSteps];
};
ChainTerms chainTerms();

// The running sums of the chains: bTheta and bRad in the two low floats of
// one register, bPhi.
struct ChainSums {
  SumPair thetaRad;
  float phi;
};

// Steps from..kFloorSteps - 1 of the three chains: each step widens the
// binary32 running sums, adds a binary64 term to each and rounds the sums to
// binary32, as the library's field sums do.
inline void addChainSteps(const ChainTerms &terms, int from, ChainSums &sums) {
  for (int i = from; i < kFloorSteps; ++i) {
    sums.thetaRad = storedSums(wideSums(sums.thetaRad) + _mm_load_pd(terms.thetaRad + 2 * i));
    sums.phi = stored(wide(sums.phi) + terms.phi[i]);
  }
}

// The three chains of kFloorSteps steps with every other piece of an
// evaluation's work taken away. Each iteration continues the previous one's
// sums, so iterations cannot overlap and the time is the chains' latency.
void floorChains(benchmark::State &state);

// kClockAdds dependent 64-bit adds an iteration: the time of one divided by
// kClockAdds is one clock cycle.
void clockChain(benchmark::State &state);

}  // namespace boussa::bench

#endif
