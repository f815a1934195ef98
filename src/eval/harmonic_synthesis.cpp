/*
 * Lays a loaded model out as rows of doubles by degree, and runs each synthesis over those rows
 * with the code for the recorded instruction set.
 */
#include "eval/harmonic_synthesis.h"

#include "eval/evaluation_path.h"
#include "interface/precision.h"

namespace boussa {

void buildModelRows(ModelState &state) {
  SynthesisRows &rows = state.rows;
  // Orders above n and h of order 0 must stay 0, because whole vectors are read: degree 2 with
  // four lanes loads orders 0 to 3.
  rows = SynthesisRows{};
  for (int n = 0; n <= state.maxDegree; ++n) {
    ModelRow &model = synthesis::rowsOf(rows, n).model;
    for (int m = 0; m <= n; ++m) {
      model.g[m] = wide(gEntry(state.coef, n, m));
      model.gRate[m] = wide(gEntry(state.svCoef, n, m));
      if (m > 0) {
        model.h[m] = wide(hEntry(state.coef, n, m));
        model.hRate[m] = wide(hEntry(state.svCoef, n, m));
      }
      // Degree 1 has no recursion in degree: its K (-0) is read as +0.
      model.recurK[m] = n == 1 ? 0.0 : wide(state.recurK[m][n]);
    }
    rows.orderFactor[n] = wide(state.orderFactor[n]);
  }
  // P(0, 0) = 1; its derivative is the 0 there.
  synthesis::rowsOf(rows, 0).position.legendre[0] = 1.0;
}

void synthesizeField(ModelState &state, float yearsSinceEpoch, const CacheMisses &misses,
                     SphericalField &field) {
  // Any other value takes the SSE2 path, which every x86-64 processor can run.
  if (state.instructionSet == InstructionSet::avx2Fma) {
    synthesizeFieldAvx2Fma(state, yearsSinceEpoch, misses, field);
  } else {
    synthesizeFieldSse2(state, yearsSinceEpoch, misses, field);
  }
}

}  // namespace boussa
