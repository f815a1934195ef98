#include "field_loop.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "model/model_poles.h"
#include "query/field_frames.h"
#include "query/magnetic_field.h"
#include "query/query_checks.h"
#include "text/numbers.h"

namespace boussa_python {

namespace {

// "lat[2, 3]" for the element at a flat index of the block; the bare name for
// a scalar.
std::string element_name(const std::string &input, std::size_t index,
                         const ElementPlaces &places) {
  const std::vector<std::size_t> &shape = places.shape;
  if (shape.empty()) return input;
  std::vector<std::size_t> position(shape.size());
  for (std::size_t axis = shape.size(); axis-- > 0;) {
    position[axis] = places.origin[axis] + index % shape[axis];
    index /= shape[axis];
  }
  std::string name = input + "[";
  for (std::size_t axis = 0; axis < position.size(); ++axis) {
    if (axis > 0) name += ", ";
    name += std::to_string(position[axis]);
  }
  return name + "]";
}

// The tool's problem with point i, its inputs named as elements `first + i`
// of the caller's arrays; empty if none.
std::string query_problem(const FieldInputs &inputs, std::size_t i, std::size_t first,
                          const ElementPlaces &places, const boussa_cli::ModelSpan &span,
                          bool guards) {
  const std::string texts[] = {
      boussa_cli::shortest_text(inputs.lat_deg[i]), boussa_cli::shortest_text(inputs.lon_deg[i]),
      boussa_cli::shortest_text(inputs.alt_km[i]), boussa_cli::shortest_text(inputs.year[i])};
  const std::size_t element = first + i;
  const std::string names[] = {
      element_name("lat", element, places), element_name("lon", element, places),
      element_name(inputs.geocentric ? "radius_km" : "alt_km", element, places),
      element_name("time", element, places)};
  boussa_cli::QueryInputs query{{names[0], texts[0]},
                                {names[1], texts[1]},
                                {names[2], texts[2]},
                                {names[3], texts[3]},
                                false};
  query.geocentric = inputs.geocentric;
  return boussa_cli::check_query(query, span, guards).problem;
}

// Point i as the front end evaluates it: a geocentric place turned into a
// geodetic one.
boussa_cli::FieldQuery point_query(const FieldInputs &inputs, std::size_t i) {
  if (inputs.geocentric) {
    return boussa_cli::to_geodetic(inputs.lat_deg[i], inputs.lon_deg[i], inputs.alt_km[i],
                                   inputs.year[i]);
  }
  return {inputs.lat_deg[i], inputs.lon_deg[i], inputs.alt_km[i], inputs.year[i]};
}

// Whether the tool could refuse point i, its place as evaluated: its numbers
// against the latitude range, a geocentric radius, and the guards (with
// read_far_heights a height beyond theirs even when they are off), passing
// NaN, so that only such points are put into words.
bool may_be_refused(const FieldInputs &inputs, std::size_t i, const boussa_cli::FieldQuery &query,
                    const boussa_cli::ModelSpan &span, bool guards, bool read_far_heights) {
  using namespace boussa_cli;
  if (beyond_the_poles(inputs.lat_deg[i])) return true;
  // A NaN latitude or radius gives a NaN place, and passes.
  const bool given = !std::isnan(inputs.lat_deg[i]) && !std::isnan(inputs.alt_km[i]);
  if (inputs.geocentric && given &&
      (!(inputs.alt_km[i] > 0) || std::isnan(query.lat_deg) || std::isnan(query.alt_km))) {
    return true;
  }
  const Guard guard = broken_guard(query, span);
  if (read_far_heights && (guard == Guard::lowest_altitude || guard == Guard::highest_altitude)) {
    return true;
  }
  return guards && guard != Guard::none;
}

// How many points evaluate_points hands to the front end at a time: enough
// that a block costs nothing beside its evaluations, few enough that its
// queries and results stay in the cache.
constexpr std::size_t kPointsABlock = 256;

// The rates of point i (dD and dH NaN where H = 0, as the front end gives
// them).
void store_change(const boussa_cli::AnnualChange &change, std::size_t i,
                  const AnnualChangeOutputs &outputs) {
  outputs.declination[i] = change.declination_deg;
  outputs.inclination[i] = change.inclination_deg;
  outputs.total_intensity[i] = change.total;
  outputs.horizontal[i] = change.horizontal;
  outputs.north[i] = change.north;
  outputs.east[i] = change.east;
  outputs.down[i] = change.down;
}

// B_r, B_theta, B_phi of point i (and with `rates` theirs).
void store_geocentric(const boussa_cli::FieldQuery &query, const boussa_cli::FieldResult &result,
                      bool rates, std::size_t i, const GeocentricOutputs &outputs) {
  const boussa_cli::GeocentricComponents components =
      boussa_cli::geocentric_components(query, result, rates);
  outputs.radial[i] = components.field.radial;
  outputs.theta[i] = components.field.theta;
  outputs.phi[i] = components.field.phi;
  if (rates) {
    outputs.radial_change[i] = components.change.radial;
    outputs.theta_change[i] = components.change.theta;
    outputs.phi_change[i] = components.change.phi;
  }
}

}  // namespace

PointWarnings check_points(const FieldInputs &inputs, std::size_t first,
                           const ElementPlaces &places, const boussa_cli::ModelSpan &span,
                           bool guards, bool read_far_heights) {
  using namespace boussa_cli;
  PointWarnings warnings;
  for (std::size_t i = 0; i < inputs.count; ++i) {
    const FieldQuery query = point_query(inputs, i);
    if (may_be_refused(inputs, i, query, span, guards, read_far_heights)) {
      std::string problem = query_problem(inputs, i, first, places, span, guards);
      if (!problem.empty()) throw PointError(first + i, std::move(problem));
    }
    if (outside_model_heights(query.alt_km) && warnings.heights++ == 0) {
      warnings.height = query_warning_text(kHeightOutsideModelRange, query, span);
    }
    if (outside_model_span(query.year, span) && warnings.times++ == 0) {
      warnings.time = query_warning_text(kTimeOutsideSpan, query, span);
    }
  }
  return warnings;
}

void evaluate_points(const FieldInputs &inputs, boussa_cli::ModelSet &models,
                     const FieldOutputs &outputs) {
  const boussa_cli::ModelSpan span = models.span();
  const bool rates = outputs.change.has_value();
  std::vector<boussa_cli::FieldQuery> queries;
  std::vector<boussa_cli::FieldResult> results;
  queries.reserve(std::min(inputs.count, kPointsABlock));
  for (std::size_t begin = 0; begin < inputs.count; begin += kPointsABlock) {
    const std::size_t end = std::min(inputs.count, begin + kPointsABlock);
    queries.clear();
    for (std::size_t i = begin; i < end; ++i) {
      queries.push_back(point_query(inputs, i));
    }
    boussa_cli::evaluate_queries(models, queries, rates, results);
    for (std::size_t i = begin; i < end; ++i) {
      const boussa_cli::MagneticField &field = results[i - begin].field;
      outputs.declination[i] = field.declination_deg;
      outputs.inclination[i] = field.inclination_deg;
      outputs.total_intensity[i] = field.total_intensity;
      outputs.grid_variation[i] = field.has_grid_variation
                                      ? field.grid_variation_deg
                                      : std::numeric_limits<float>::quiet_NaN();
      outputs.horizontal[i] = field.horizontal;
      outputs.north[i] = field.north;
      outputs.east[i] = field.east;
      outputs.down[i] = field.down;
      outputs.out_of_span[i] = boussa_cli::outside_model_span(inputs.year[i], span);
      if (rates) store_change(results[i - begin].change, i, *outputs.change);
      if (outputs.geocentric) {
        store_geocentric(queries[i - begin], results[i - begin], rates, i, *outputs.geocentric);
      }
    }
  }
}

void evaluate_poles(const double *year, const double *alt_km, std::size_t count,
                    boussa_cli::ModelSet &models, const PolesOutputs &outputs) {
  for (std::size_t i = 0; i < count; ++i) {
    if (std::isnan(year[i]) || std::isnan(alt_km[i])) {
      for (double *output : outputs) output[i] = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    const boussa_cli::ModelPoles poles = boussa_cli::model_poles(models, year[i], alt_km[i]);
    const boussa_cli::PolePosition positions[] = {
        poles.dip.north.position, poles.dip.south.position, poles.geomagnetic.north,
        poles.geomagnetic.south};
    for (std::size_t k = 0; k < std::size(positions); ++k) {
      outputs[2 * k][i] = positions[k].lat_deg;
      outputs[2 * k + 1][i] = positions[k].lon_deg;
    }
  }
}

}  // namespace boussa_python
