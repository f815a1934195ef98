/*
 * Loading turns file contents into a ready model state, and evaluation answers from that state
 * through the code path chosen at load time. A successful load replaces the model and invalidates
 * the caches that evaluations keep.
 */
#include "interface/model_operations.h"

#include <cstring>

#include "boussa.h"
#include "eval/evaluation_path.h"
#include "eval/harmonic_synthesis.h"
#include "eval/instruction_set.h"
#include "eval/magnetic_elements.h"
#include "load/preparation.h"

namespace boussa {

// The file is read whole into the staging record first, so a file that ends
// early leaves the model and its caches as they were.
bool loadModel(ByteSource &source, CoefficientFile &staging, ModelState &state) {
  if (!readCoefficientFile(source, staging)) return false;
  // Must precede prepareModel, whose loops run to maxDegree and whose Schmidt recursion starts
  // from the degree-0 factor set here.
  seedModel(state);
  if (staging.hasEpoch) state.epoch = staging.epoch;
  std::memcpy(state.coef, staging.coef, sizeof state.coef);
  std::memcpy(state.svCoef, staging.svCoef, sizeof state.svCoef);
  // Scales the coefficients in place, so it needs the fresh copies above: a second run on them
  // would apply the Schmidt factors twice. The rows are built afterwards to take the scaled
  // values.
  prepareModel(state);
  buildModelRows(state);
  state.instructionSet = processorInstructionSet();
  state.hasModel = true;
  state.cachesValid = false;
  return true;
}

int evaluateModel(ModelState &state, float altKm, float latDeg, float lonDeg, float timeYears,
                  float *decDeg, float *dipDeg, float *totalIntensity, float *gridVarDeg) {
  if (!state.hasModel) {
    *totalIntensity = kOutputNaN;
    *decDeg = kOutputNaN;
    *dipDeg = kOutputNaN;
    *gridVarDeg = kOutputNaN;
    return EVAL_NO_MODEL;
  }
  const EvalInputs inputs{altKm, latDeg, lonDeg, timeYears};
  MagneticElements elements;
  const int status = state.instructionSet == InstructionSet::avx2Fma
                         ? evaluateAvx2Fma(state, inputs, elements)
                         : evaluateSse2(state, inputs, elements);
  *totalIntensity = elements.totalIntensity;
  *decDeg = elements.decDeg;
  *dipDeg = elements.dipDeg;
  *gridVarDeg = elements.gridVarDeg;
  return status;
}

}  // namespace boussa
