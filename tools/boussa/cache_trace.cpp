/*
 * Puts a recording layer around an evaluation function and does the bookkeeping that lets
 * separately run pieces be joined. The TracedEvaluation constructor first brings the caches to a
 * known state, then each call through evaluate_traced updates the caller's CacheTrace.
 * same_as_after and follow work on finished traces alone, repeating the comparison the library
 * makes between one call's inputs and the next.
 */
#include "cache_trace.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

namespace boussa_cli {

namespace {

using Inputs = CacheTrace::Inputs;
constexpr CacheTrace::Part kAllParts[] = {CacheTrace::kPosition, CacheTrace::kLongitude,
                                          CacheTrace::kTime};

// The evaluator handed out is a static function with no object of its own, so it finds the living
// TracedEvaluation here; null while none lives.
TracedEvaluation *active = nullptr;

// Whether a call with inputs b after one with inputs a redoes the part.
bool redoes(CacheTrace::Part part, const Inputs &a, const Inputs &b) {
  // Compared as floats: +0 and -0 count as equal, so the part stays, while NaN differs even from
  // itself and forces the work again.
  switch (part) {
    case CacheTrace::kPosition:
      return a.alt_km != b.alt_km || a.lat_deg != b.lat_deg;
    case CacheTrace::kLongitude:
      return a.lon_deg != b.lon_deg;
    default:
      return a.year != b.year;
  }
}

// Tells +0 (0x00000000) from -0 (0x80000000), which == does not.
bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool same_part_bits(CacheTrace::Part part, const Inputs &a, const Inputs &b) {
  switch (part) {
    case CacheTrace::kPosition:
      return same_bits(a.alt_km, b.alt_km) && same_bits(a.lat_deg, b.lat_deg);
    case CacheTrace::kLongitude:
      return same_bits(a.lon_deg, b.lon_deg);
    default:
      return same_bits(a.year, b.year);
  }
}

// Doubles that round to one float are the same input: 45.00000001 and 45 both become 45.0f.
Inputs library_inputs(const FieldQuery &query) {
  return {static_cast<float>(query.alt_km), static_cast<float>(query.lat_deg),
          static_cast<float>(query.lon_deg), static_cast<float>(query.year)};
}

}  // namespace

TracedEvaluation::TracedEvaluation(FieldEvaluator evaluate, const CacheTrace *start,
                                   CacheTrace &trace)
    : evaluate_(evaluate), trace_(trace), has_previous_(start != nullptr && start->evaluated) {
  // A call with NaN inputs has every part redone at the next call; that call
  // computes each part from the inputs it last had. Those compare equal to
  // the last inputs, so the next row meets the caches as the earlier rows
  // left them.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  evaluate_({nan, nan, nan, nan});
  trace_ = {};
  if (has_previous_) {
    // The three sources may come from three different rows, so this query can be a mixture that no
    // row held.
    const CacheTrace::Inputs &position = start->source[CacheTrace::kPosition];
    evaluate_({position.lat_deg, start->source[CacheTrace::kLongitude].lon_deg, position.alt_km,
               start->source[CacheTrace::kTime].year});
    previous_ = start->last;
    std::copy(std::begin(start->source), std::end(start->source), trace_.source);
    std::fill(std::begin(trace_.source_is_first), std::end(trace_.source_is_first), true);
  }
  active = this;
}

TracedEvaluation::~TracedEvaluation() {
  active = nullptr;
}

FieldEvaluator TracedEvaluation::evaluator() const {
  return evaluate_traced;
}

MagneticField TracedEvaluation::evaluate_traced(const FieldQuery &query) {
  TracedEvaluation &self = *active;
  const MagneticField field = self.evaluate_(query);
  const Inputs inputs = library_inputs(query);
  CacheTrace &trace = self.trace_;
  for (const CacheTrace::Part part : kAllParts) {
    if (!self.has_previous_ || redoes(part, self.previous_, inputs)) {
      trace.source[part] = inputs;
      // Read before evaluated is set below, so it is true in the first call alone.
      trace.source_is_first[part] = !trace.evaluated;
    }
  }
  if (!trace.evaluated) trace.first = inputs;
  trace.evaluated = true;
  trace.last = inputs;
  self.previous_ = inputs;
  self.has_previous_ = true;
  return field;
}

bool same_as_after(const CacheTrace &before, const CacheTrace &piece) {
  if (!before.evaluated || !piece.evaluated) return true;
  for (const CacheTrace::Part part : kAllParts) {
    // After rows at latitude -0 and then +0 the position still stems from -0; a piece that starts
    // at +0 on its own computes it from +0, so the bits differ.
    if (!redoes(part, before.last, piece.first) &&
        !same_part_bits(part, before.source[part], piece.first)) {
      return false;
    }
  }
  return true;
}

CacheTrace follow(const CacheTrace &before, const CacheTrace &piece) {
  if (!piece.evaluated) return before;
  CacheTrace after = piece;
  for (const CacheTrace::Part part : kAllParts) {
    // The piece's first row would have found this part in place, so the source from before still
    // holds.
    if (piece.source_is_first[part] && before.evaluated &&
        !redoes(part, before.last, piece.first)) {
      after.source[part] = before.source[part];
    }
  }
  after.first = before.evaluated ? before.first : piece.first;
  return after;
}

}  // namespace boussa_cli
