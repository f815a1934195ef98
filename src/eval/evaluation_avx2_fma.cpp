// The evaluation for processors with AVX2 and FMA: four lanes a vector and
// the fused multiply-add where its product is exact. This file alone is built
// with -mavx2 -mfma; it runs only where a load found both
// (processorInstructionSet).
#include "eval/evaluation_path.h"
#include "eval/lanes.h"

#if !defined(__AVX2__) || !defined(__FMA__)
#error "evaluation_avx2_fma.cpp is built with -mavx2 -mfma"
#endif

namespace boussa {

int evaluateAvx2Fma(ModelState &state, const EvalInputs &inputs, MagneticElements &elements) {
  return evaluateWith<Avx2Fma>(state, inputs, elements);
}

void synthesizeFieldAvx2Fma(ModelState &state, float yearsSinceEpoch, const CacheMisses &misses,
                            SphericalField &field) {
  synthesizeFieldWith<Avx2Fma>(state, yearsSinceEpoch, misses, field);
}

}  // namespace boussa
