#include "floor.h"

#include <array>

#include "interface/precision.h"

namespace boussa::bench {

void floorChains(benchmark::State &state) {
  // Terms the compiler cannot see: their values are made at run time and
  // DoNotOptimize tells it they may have changed before every iteration.
  std::array<double, kFloorSteps> theta{}, phi{}, rad{};
  for (int i = 0; i < kFloorSteps; ++i) {
    theta[static_cast<size_t>(i)] = 1.0 / (i + 3);
    phi[static_cast<size_t>(i)] = -1.0 / (i + 5);
    rad[static_cast<size_t>(i)] = 1.0 / (i + 7);
  }
  float sumTheta = 0.0f, sumPhi = 0.0f, sumRad = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(theta.data());
    benchmark::DoNotOptimize(phi.data());
    benchmark::DoNotOptimize(rad.data());
    benchmark::ClobberMemory();
    for (size_t i = 0; i < kFloorSteps; ++i) {
      sumTheta = stored(wide(sumTheta) - theta[i]);
      sumPhi = stored(wide(sumPhi) + phi[i]);
      sumRad = stored(wide(sumRad) + rad[i]);
    }
    benchmark::DoNotOptimize(sumTheta);
    benchmark::DoNotOptimize(sumPhi);
    benchmark::DoNotOptimize(sumRad);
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
    asm volatile(BOUSSA_ADD100 BOUSSA_ADD100 BOUSSA_ADD100 BOUSSA_ADD100 BOUSSA_ADD100
                 BOUSSA_ADD100 BOUSSA_ADD100 BOUSSA_ADD100 BOUSSA_ADD100 BOUSSA_ADD100
                 : "+r"(value));
#undef BOUSSA_ADD100
#undef BOUSSA_ADD10
  }
  benchmark::DoNotOptimize(value);
}

}  // namespace boussa::bench
