// The two exported entry points and the library's one static record.
#include <cstdio>
#include <cstring>
#include <limits>

#include "boussa.h"
#include "eval/harmonic_synthesis.h"
#include "eval/magnetic_elements.h"
#include "eval/observer_position.h"
#include "interface/model_state.h"
#include "load/coefficient_file.h"
#include "load/preparation.h"

namespace boussa {

ModelState modelState;

namespace {

// The file is read whole into a staging record first, so a file that ends
// early leaves the model, its caches and the caller's epoch as they were.
bool loadModel(float *epochOut) {
  std::FILE *file = openCoefficientFile();
  if (file == nullptr) return false;
  static CoefficientFile contents;  // static: keeps the library off the caller's stack
  const bool complete = readCoefficientFile(file, contents);
  std::fclose(file);
  if (!complete) return false;

  ModelState &state = modelState;
  seedModel(state);
  if (contents.hasEpoch) state.epoch = contents.epoch;
  *epochOut = state.epoch;
  std::memcpy(state.coef, contents.coef, sizeof state.coef);
  std::memcpy(state.svCoef, contents.svCoef, sizeof state.svCoef);
  prepareModel(state);
  buildModelRows(state);
  state.hasModel = true;
  state.cachesValid = false;
  return true;
}

}  // namespace

}  // namespace boussa

using boussa::modelState;

extern "C" BOUSSA_API int BOUSSA_CALL BoussaInit(float *epochOut) {
  return boussa::loadModel(epochOut) ? LOAD_OK : LOAD_NO_FILE;
}

extern "C" BOUSSA_API int BOUSSA_CALL Boussa(float altKm, float latDeg, float lonDeg,
                                             float timeYears, float *decDeg, float *dipDeg,
                                             float *totalIntensity, float *gridVarDeg) {
  if (!modelState.hasModel) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    *totalIntensity = nan;
    *decDeg = nan;
    *dipDeg = nan;
    *gridVarDeg = nan;
    return EVAL_NO_MODEL;
  }
  const boussa::EvalInputs inputs{altKm, latDeg, lonDeg, timeYears};
  const bool fresh = !modelState.cachesValid;
  const boussa::CacheMisses misses{
      fresh || altKm != modelState.lastAltKm || latDeg != modelState.lastLatDeg,
      fresh || lonDeg != modelState.lastLonDeg, fresh || timeYears != modelState.lastTime};

  const float years = boussa::yearsSinceEpoch(modelState, timeYears);
  const int status = boussa::spanStatus(modelState, years);
  boussa::updatePosition(modelState, inputs, misses);
  boussa::SphericalField field;
  boussa::synthesizeField(modelState, years, misses, field);
  boussa::MagneticElements elements;
  boussa::magneticElements(modelState, field, latDeg, lonDeg, elements);

  *totalIntensity = elements.totalIntensity;
  *decDeg = elements.decDeg;
  *dipDeg = elements.dipDeg;
  *gridVarDeg = elements.gridVarDeg;
  modelState.lastTime = timeYears;
  modelState.lastAltKm = altKm;
  modelState.lastLatDeg = latDeg;
  modelState.lastLonDeg = lonDeg;
  modelState.cachesValid = true;
  return status;
}
