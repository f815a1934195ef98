// What a batch's evaluations leave in the library's caches, so that rows run
// in pieces, in several processes, give the bits a run through every row in
// one process gives.
//
// The library keeps the last evaluation's inputs and, in three parts, the work
// that depends on them: the position (altitude and latitude), the longitude
// tables (longitude) and the coefficients at the time (time). A part is redone
// only when its inputs compare unequal to the last call's, as floats do, so
// where +0 and -0 meet, a result can carry the sign of a zero from an earlier
// row. A piece run on its own starts with every part redone; its trace tells
// whether that start gave what the earlier rows would have left.
#ifndef BOUSSA_CLI_CACHE_TRACE_H
#define BOUSSA_CLI_CACHE_TRACE_H

#include "magnetic_field.h"

namespace boussa_cli {

struct CacheTrace {
  enum Part { kPosition, kLongitude, kTime, kParts };
  struct Inputs {
    float alt_km, lat_deg, lon_deg, year;  // as the library takes them
  };
  bool evaluated = false;  // whether any evaluation was made
  Inputs first{};          // the first evaluation's inputs
  Inputs last{};           // the last's
  // For each part, the inputs it was last computed from, and whether it has
  // not been computed since the first evaluation.
  Inputs source[kParts]{};
  bool source_is_first[kParts]{};
};

// Notes every evaluation made through evaluator() while it lives (one at a
// time in a process).
//
// Example:
//
//     CacheTrace trace;
//     TracedEvaluation tracing(evaluate_field, nullptr, trace);
//     const MagneticField field = tracing.evaluator()(query);
class TracedEvaluation {
 public:
  // Given:   evaluate  the evaluation to call
  //          start     null to have every part redone at the first evaluation;
  //                    or the trace of all earlier evaluations, to set the
  //                    caches as they left them
  //          trace     receives the trace of the evaluations that follow; a
  //                    part not redone since `start` keeps its source
  TracedEvaluation(FieldEvaluator evaluate, const CacheTrace *start, CacheTrace &trace);
  ~TracedEvaluation();
  TracedEvaluation(const TracedEvaluation &) = delete;
  TracedEvaluation &operator=(const TracedEvaluation &) = delete;

  // evaluator - evaluates as `evaluate` does, and notes the inputs.
  FieldEvaluator evaluator() const;

 private:
  static MagneticField evaluate_traced(const FieldQuery &query);

  FieldEvaluator evaluate_;
  CacheTrace &trace_;
  bool has_previous_;  // whether previous_ holds the inputs the next call meets
  CacheTrace::Inputs previous_{};
};

// same_as_after - whether a piece run on its own (its trace `piece`) gave
// what it gives after the evaluations that `before` traces.
bool same_as_after(const CacheTrace &before, const CacheTrace &piece);

// follow - the trace of `before` and then a piece, from their traces.
CacheTrace follow(const CacheTrace &before, const CacheTrace &piece);

}  // namespace boussa_cli

#endif
