// First evaluation stage: time since the epoch, the span test, and the
// observer's geocentric position and longitude tables.
#ifndef BOUSSA_EVAL_OBSERVER_POSITION_H
#define BOUSSA_EVAL_OBSERVER_POSITION_H

#include "eval/evaluation.h"
#include "interface/model_state.h"

namespace boussa {

// Given the evaluation time in decimal years, returns timeYears - epoch as
// stored.
float yearsSinceEpoch(const ModelState &state, float timeYears);

// Given the years since the epoch, returns EVAL_OUT_OF_SPAN when the span test
// is due and the time lies before the epoch or more than 5 years after it;
// EVAL_OK otherwise. The span's two ends are inside it. The test is due while
// lastTime, the previous evaluation's time, is negative: a load sets it to
// -1000, so the first evaluation after a load is tested, and so is one that
// follows an evaluation at a negative time.
int spanStatus(const ModelState &state, float yearsSinceEpoch);

// When misses.position, converts the
// geodetic position on WGS 84 into radiusKm, cosTheta, sinTheta (geocentric
// colatitude) and cosRot, sinRot (geocentric radius against the ellipsoid
// normal); when misses.longitude, sets sinML[1], cosML[1] and extends sinML,
// cosML to order maxDegree by the angle-addition recurrence. Otherwise the
// previous evaluation's values are kept: they were made from the same inputs.
void updatePosition(ModelState &state, const EvalInputs &inputs, const CacheMisses &misses);

}  // namespace boussa

#endif
