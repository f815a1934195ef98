// The evaluation for every x86-64 processor: SSE2, two lanes a vector.
#include "eval/evaluation_path.h"
#include "eval/lanes.h"

namespace boussa {

int evaluateSse2(ModelState &state, const EvalInputs &inputs, MagneticElements &elements) {
  return evaluateWith<Sse2>(state, inputs, elements);
}

void synthesizeFieldSse2(ModelState &state, float yearsSinceEpoch, const CacheMisses &misses,
                         SphericalField &field) {
  synthesizeFieldWith<Sse2>(state, yearsSinceEpoch, misses, field);
}

}  // namespace boussa
