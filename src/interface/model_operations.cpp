#include "interface/model_operations.h"

#include <cstring>
#include <limits>

#include "boussa.h"
#include "eval/harmonic_synthesis.h"
#include "eval/magnetic_elements.h"
#include "eval/observer_position.h"
#include "load/preparation.h"

namespace boussa {

// The file is read whole into the staging record first, so a file that ends
// early leaves the model and its caches as they were.
bool loadModel(ByteSource &source, CoefficientFile &staging, ModelState &state) {
  if (!readCoefficientFile(source, staging)) return false;
  seedModel(state);
  if (staging.hasEpoch) state.epoch = staging.epoch;
  std::memcpy(state.coef, staging.coef, sizeof state.coef);
  std::memcpy(state.svCoef, staging.svCoef, sizeof state.svCoef);
  prepareModel(state);
  buildModelRows(state);
  state.hasModel = true;
  state.cachesValid = false;
  return true;
}

int evaluateModel(ModelState &state, float altKm, float latDeg, float lonDeg, float timeYears,
                  float *decDeg, float *dipDeg, float *totalIntensity, float *gridVarDeg) {
  if (!state.hasModel) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    *totalIntensity = nan;
    *decDeg = nan;
    *dipDeg = nan;
    *gridVarDeg = nan;
    return EVAL_NO_MODEL;
  }
  const EvalInputs inputs{altKm, latDeg, lonDeg, timeYears};
  const bool fresh = !state.cachesValid;
  const CacheMisses misses{fresh || altKm != state.lastAltKm || latDeg != state.lastLatDeg,
                           fresh || lonDeg != state.lastLonDeg,
                           fresh || timeYears != state.lastTime};

  const float years = yearsSinceEpoch(state, timeYears);
  const int status = spanStatus(state, years);
  updatePosition(state, inputs, misses);
  SphericalField field;
  synthesizeField(state, years, misses, field);
  MagneticElements elements;
  magneticElements(state, field, latDeg, lonDeg, elements);

  *totalIntensity = elements.totalIntensity;
  *decDeg = elements.decDeg;
  *dipDeg = elements.dipDeg;
  *gridVarDeg = elements.gridVarDeg;
  state.lastTime = timeYears;
  state.lastAltKm = altKm;
  state.lastLatDeg = latDeg;
  state.lastLonDeg = lonDeg;
  state.cachesValid = true;
  return status;
}

}  // namespace boussa
