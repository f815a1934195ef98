// One evaluation with the three stages inlined into one function, compiled
// once for each instruction set: evaluation_sse2.cpp for every x86-64
// processor, evaluation_avx2_fma.cpp (built with -mavx2 -mfma) for those that
// have AVX2 and FMA. The load records which one the processor runs
// (ModelState::instructionSet); both give the same bits.
#ifndef BOUSSA_EVAL_EVALUATION_PATH_H
#define BOUSSA_EVAL_EVALUATION_PATH_H

#include "eval/evaluation.h"
#include "eval/harmonic_synthesis.h"
#include "eval/magnetic_elements.h"
#include "eval/observer_position.h"
#include "interface/model_state.h"

namespace boussa {

// Given a state holding a model and the caller's four inputs, evaluates the
// field into elements (each NaN as kOutputNaN), records the inputs as the
// cache keys and returns EVAL_OK or EVAL_OUT_OF_SPAN: the whole evaluation of
// evaluateModel (interface/model_operations.h) once a model is loaded.
int evaluateSse2(ModelState &state, const EvalInputs &inputs, MagneticElements &elements);
int evaluateAvx2Fma(ModelState &state, const EvalInputs &inputs, MagneticElements &elements);

// synthesizeFieldWith (eval/harmonic_synthesis.h) as each path compiles it.
void synthesizeFieldSse2(ModelState &state, float yearsSinceEpoch, const CacheMisses &misses,
                         SphericalField &field);
void synthesizeFieldAvx2Fma(ModelState &state, float yearsSinceEpoch, const CacheMisses &misses,
                            SphericalField &field);

// The evaluation for instruction set Isa (Sse2 or Avx2Fma, eval/lanes.h).
template <class Isa>
BOUSSA_INLINE int evaluateWith(ModelState &state, const EvalInputs &inputs,
                               MagneticElements &elements) {
  const bool fresh = !state.cachesValid;
  const CacheMisses misses{
      fresh || inputs.altKm != state.lastAltKm || inputs.latDeg != state.lastLatDeg,
      fresh || inputs.lonDeg != state.lastLonDeg, fresh || inputs.timeYears != state.lastTime};

  const float years = yearsSinceEpoch(state, inputs.timeYears);
  const int status = spanStatus(state, years);
  updatePosition<Isa>(state, inputs, misses);
  SphericalField field;
  synthesizeFieldWith<Isa>(state, years, misses, field);
  magneticElements<Isa>(state, field, inputs.latDeg, inputs.lonDeg, elements);

  state.lastTime = inputs.timeYears;
  state.lastAltKm = inputs.altKm;
  state.lastLatDeg = inputs.latDeg;
  state.lastLonDeg = inputs.lonDeg;
  state.cachesValid = true;
  return status;
}

}  // namespace boussa

#endif
