// The two exported entry points and the library's one static record.
#include <cstdio>

#include "boussa.h"
#include "interface/model_operations.h"
#include "interface/model_state.h"
#include "load/coefficient_file.h"

namespace boussa {

// BoussaInit loads the coefficient file into the record defined here, and Boussa evaluates from
// that same record, so a load must succeed before evaluation gives numbers. Later evaluations
// reuse and rewrite its caches.
ModelState modelState;

}  // namespace boussa

extern "C" BOUSSA_API int BOUSSA_CALL BoussaInit(float *epochOut) {
  std::FILE *file = boussa::openCoefficientFile();
  if (file == nullptr) return LOAD_NO_FILE;
  boussa::ByteSource source(file);
  static boussa::CoefficientFile staging;  // static: keeps the library off the caller's stack
  const bool loaded = boussa::loadModel(source, staging, boussa::modelState);
  std::fclose(file);
  // A file that ends before its terminator gives the same status as one that does not open;
  // epochOut stays unwritten and an earlier model stays in force.
  if (!loaded) return LOAD_NO_FILE;
  *epochOut = boussa::modelState.epoch;
  return LOAD_OK;
}

extern "C" BOUSSA_API int BOUSSA_CALL Boussa(float altKm, float latDeg, float lonDeg,
                                             float timeYears, float *decDeg, float *dipDeg,
                                             float *totalIntensity, float *gridVarDeg) {
  return boussa::evaluateModel(boussa::modelState, altKm, latDeg, lonDeg, timeYears, decDeg, dipDeg,
                               totalIntensity, gridVarDeg);
}
