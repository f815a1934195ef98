// First evaluation stage: time since the epoch, the span test, and the
// observer's geocentric position and longitude tables.
#ifndef BOUSSA_EVAL_OBSERVER_POSITION_H
#define BOUSSA_EVAL_OBSERVER_POSITION_H

#include "eval/evaluation.h"
#include "interface/model_state.h"

namespace boussa {

struct ObserverTime {
  float yearsSinceEpoch;
  int status;  // EVAL_OK or EVAL_OUT_OF_SPAN
};

// Given the inputs and the caches to rebuild, returns the years since the
// epoch and the result code of the evaluation.
//
// The span test (before the epoch or more than 5 years after it) is made only
// while lastTime is negative: on the first evaluation after a load and on one
// that follows an evaluation at a negative time.
//
// Sets sinML[1], cosML[1] on every call; when misses.position, converts the
// geodetic position on WGS 84 into radiusKm, cosTheta, sinTheta (geocentric
// colatitude) and cosRot, sinRot (geocentric radius against the ellipsoid
// normal); when misses.longitude, extends sinML, cosML to order maxDegree by
// the angle-addition recurrence.
ObserverTime observerPosition(ModelState &state, const EvalInputs &inputs,
                              const CacheMisses &misses);

}  // namespace boussa

#endif
