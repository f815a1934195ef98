#include "bound.h"

#include "eval/harmonic_synthesis.h"
#include "eval/lanes.h"
#include "eval/magnetic_elements.h"
#include "eval/observer_position.h"
#include "floor.h"
#include "interface/precision.h"
#include "point_loop.h"

namespace boussa::bench {

namespace {

ModelState bound;
ChainTerms terms;

// What a scenario's evaluations recompute, by its name.
CacheMisses missesOf(const Scenario &scenario) {
  const std::string &name = scenario.name;
  const bool place = name == "everyInputChanges" || name == "track";
  return {place, place || name == "parallel", name == "everyInputChanges" || name == "timeSeries"};
}

// The first term of the sums, from the head of an evaluation at p.
double headTerm(const Point &p, const CacheMisses &misses) {
  updatePosition<Sse2>(bound, {p.altKm, p.latDeg, p.lonDeg, p.timeYears}, misses);
  const ModelRow &degree1 = synthesis::rowsOf(bound.rows, 1).model;
  double term = terms.phi[0];
  if (misses.position) {
    synthesis::buildPowers(bound);
    // term(1, 0) = power(1) P(1, 0), where P(1, 0) = cosTheta
    term *= wide(stored(bound.rows.power[1] * wide(bound.cosTheta)));
  }
  if (misses.longitude) {
    // cosine part(1, 1) = cos(lon) g(1, 1) + sin(lon) h(1, 1)
    term *= wide(stored(wide(bound.cosML[1]) * degree1.g[1] + wide(bound.sinML[1]) * degree1.h[1]));
  }
  if (misses.time) {
    // g(1, 0) at the time = g(1, 0) + years g'(1, 0)
    const double years = wide(yearsSinceEpoch(bound, p.timeYears));
    term *= wide(stored(degree1.g[0] + years * degree1.gRate[0]));
  }
  return term;
}

}  // namespace

void prepareBound(const ModelState &model) {
  bound = model;
  terms = chainTerms();
}

void boundPath(benchmark::State &state, const Scenario *scenario) {
  const CacheMisses misses = missesOf(*scenario);
  // The position, for the tail's rotation when the place does not change.
  headTerm(scenario->points.front(), {true, true, true});
  timePoints(state, *scenario, [&](const Point &p) {
    benchmark::DoNotOptimize(&terms);
    // The first step adds the head's term to each sum.
    const double first = headTerm(p, misses);
    ChainSums sums{storedSums(_mm_set_pd(first, -first)), stored(first)};
    addChainSteps(terms, 1, sums);
    const SphericalField field{_mm_cvtss_f32(_mm_shuffle_ps(sums.thetaRad, sums.thetaRad, 1)),
                               _mm_cvtss_f32(sums.thetaRad),
                               stored(wide(sums.phi) / wide(bound.sinTheta))};
    MagneticElements elements;
    magneticElements<Sse2>(bound, field, p.latDeg, p.lonDeg, elements);
    return elements;
  });
}

}  // namespace boussa::bench
