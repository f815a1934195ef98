/*
 * Times two chains of dependent operations: the floating-point sums that bound an evaluation, and
 * integer adds that give the length of a clock cycle. Both carry their values from one iteration
 * to the next, so the processor must wait for each result.
 */
#include "floor.h"

namespace boussa::bench {

ChainTerms chainTerms() {
  ChainTerms terms{};
  for (int i = 0; i < kFloorSteps; ++i) {
    // Even slots feed the low lane of the pair, odd slots the high one: step 0 stores -1/3 and
    // 1/7.
    terms.thetaRad[2 * i] = -1.0 / (i + 3);
    terms.thetaRad[2 * i + 1] = 1.0 / (i + 7);
    terms.phi[i] = -1.0 / (i + 5);
  }
  return terms;
}

void floorChains(benchmark::State &state) {
  // DoNotOptimize tells the compiler the terms may have changed before every
  // iteration.
  ChainTerms terms = chainTerms();
  ChainSums sums{_mm_setzero_ps(), 0.0f};
  for (auto _ : state) {
    benchmark::DoNotOptimize(&terms);
    benchmark::ClobberMemory();
    addChainSteps(terms, 0, sums);
    benchmark::DoNotOptimize(sums);
  }
}

void clockChain(benchmark::State &state) {
  long value = 0;
  for (auto _ : state) {
    // Ten adds a line, each reading the one before: one cycle each.
#define BOUSSA_ADD10 "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t" \
                     "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
#define BOUSSA_ADD100 BOUSSA_ADD10 BOUSSA_ADD10 BOUSSA_ADD10 BOUSSA_ADD10 BOUSSA_ADD10 \
                      BOUSSA_ADD10 BOUSSA_ADD10 BOUSSA_ADD10 BOUSSA_ADD10 BOUSSA_ADD10
    // Ten blocks of 100 adds must total kClockAdds; "+r" makes value both input and output, which
    // links the iterations.
    asm volatile(BOUSSA_ADD100 BOUSSA_ADD100 BOUSSA_ADD100 BOUSSA_ADD100 BOUSSA_ADD100
                 BOUSSA_ADD100 BOUSSA_ADD100 BOUSSA_ADD100 BOUSSA_ADD100 BOUSSA_ADD100
                 : "+r"(value));
#undef BOUSSA_ADD100
#undef BOUSSA_ADD10
  }
  benchmark::DoNotOptimize(value);
}

}  // namespace boussa::bench
