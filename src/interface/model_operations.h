// Loading and evaluating a model state: the work behind the C entry points
// (over the library's one static record) and behind boussa::Model (over a
// record of its own), so that both give the same bits for the same calls.
#ifndef BOUSSA_INTERFACE_MODEL_OPERATIONS_H
#define BOUSSA_INTERFACE_MODEL_OPERATIONS_H

#include "interface/model_state.h"
#include "load/coefficient_file.h"

namespace boussa {

// Given a source of coefficient-file bytes and a record to stage them in,
// reads the whole file into staging and, when it reaches its terminator
// line, loads it into state: seeds the constants, takes the epoch (kept as
// state had it when the header has no number) and the coefficients, prepares
// them and marks every cache for rebuilding by the next evaluation.
//
// Returns true when the model was loaded; false when the source ended before
// the terminator, and then state is untouched (only staging was written).
bool loadModel(ByteSource &source, CoefficientFile &staging, ModelState &state);

// Given a state and Boussa's eight arguments, evaluates the field, writes the
// four outputs and returns EVAL_OK, EVAL_OUT_OF_SPAN or, when no model was
// ever loaded into state, EVAL_NO_MODEL with quiet NaN outputs (see Boussa in
// boussa.h). Reads and rewrites the state's caches.
int evaluateModel(ModelState &state, float altKm, float latDeg, float lonDeg, float timeYears,
                  float *decDeg, float *dipDeg, float *totalIntensity, float *gridVarDeg);

}  // namespace boussa

#endif
