// Load-time preparation of the model: constants, seeds, Schmidt factors,
// recursion constants and the scaling of the coefficients.
#ifndef BOUSSA_LOAD_PREPARATION_H
#define BOUSSA_LOAD_PREPARATION_H

#include "interface/model_state.h"

namespace boussa {

// Sets the WGS 84 and reference-sphere constants and the fixed table entries
// (maxDegree, the degree-0 Schmidt factor, the order-0 longitude terms, the
// start of the axis recursion, the degree-0 coefficients).
void seedModel(ModelState &state);

// Builds the Schmidt quasi-normalisation factors into schmidtFactor, the
// recursion constants into recurK, degreeFactor and orderFactor, multiplies
// every coefficient and rate by the (rounded) factor of its own (n, m), and
// sets the four cache keys to -1000. Reads coef and svCoef as loaded from the
// file.
void prepareModel(ModelState &state);

}  // namespace boussa

#endif
