// Evaluating a model at many points: the checks made on every point before
// any is evaluated, and the loop that evaluates them in the caller's order.
#ifndef BOUSSA_PYTHON_FIELD_LOOP_H
#define BOUSSA_PYTHON_FIELD_LOOP_H

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/model_set.h"
#include "query/query_checks.h"

namespace boussa_python {

// The points, one element of each array a point.
struct FieldInputs {
  const double *lat_deg;  // geodetic latitude, or with `geocentric` geocentric latitude
  const double *lon_deg;
  const double *alt_km;  // height above WGS 84, or with `geocentric` the distance
                         // from the Earth's centre (km)
  const double *year;
  std::size_t count;
  bool geocentric = false;  // the places are geocentric (boussa_cli::to_geodetic)

  // The points [begin, end).
  FieldInputs part(std::size_t begin, std::size_t end) const {
    return {lat_deg + begin, lon_deg + begin, alt_km + begin,
            year + begin,    end - begin,     geocentric};
  }
};

// The field and its rates in the geocentric spherical frame
// (boussa_cli::geocentric_components), one element of each array a point.
struct GeocentricOutputs {
  double *radial;         // B_r, nT, outward
  double *theta;          // B_theta, nT, southward
  double *phi;            // B_phi, nT, east
  double *radial_change;  // their rates, nT per year; null where the rates are not asked for
  double *theta_change;
  double *phi_change;

  GeocentricOutputs part(std::size_t begin) const {
    const auto at = [begin](double *output) { return output ? output + begin : nullptr; };
    return {radial + begin,    theta + begin,    phi + begin,
            at(radial_change), at(theta_change), at(phi_change)};
  }
};

// The annual changes (boussa_cli::AnnualChange), one element of each array a
// point; dD and dH are NaN where H = 0, as the front end gives them.
struct AnnualChangeOutputs {
  double *declination;  // degrees per year
  double *inclination;  // degrees per year
  double *total_intensity;  // nT per year, as the rest
  double *horizontal;
  double *north;
  double *east;
  double *down;

  AnnualChangeOutputs part(std::size_t begin) const {
    return {declination + begin, inclination + begin, total_intensity + begin,
            horizontal + begin,  north + begin,       east + begin,
            down + begin};
  }
};

// One element of each array a point; the caller owns them.
struct FieldOutputs {
  float *declination;
  float *inclination;
  float *total_intensity;
  float *grid_variation;  // NaN where the library reports none
  double *horizontal;
  double *north;
  double *east;
  double *down;
  bool *out_of_span;
  std::optional<AnnualChangeOutputs> change;  // empty where the rates are not asked for
  std::optional<GeocentricOutputs> geocentric;  // empty where that frame is not asked for

  // The outputs of the points from `begin` on.
  FieldOutputs part(std::size_t begin) const {
    return {declination + begin,
            inclination + begin,
            total_intensity + begin,
            grid_variation + begin,
            horizontal + begin,
            north + begin,
            east + begin,
            down + begin,
            out_of_span + begin,
            change ? std::optional(change->part(begin)) : std::nullopt,
            geocentric ? std::optional(geocentric->part(begin)) : std::nullopt};
  }
};

// Where a call's points lie in the caller's array, for naming an element:
// they are the elements, in C order, of a block of `shape` whose first
// element is at `origin` in the array the caller sees whole (all zeros for
// the whole array, a Dask chunk's position for a chunk). A 0-d shape is a
// scalar, named without an index.
struct ElementPlaces {
  std::vector<std::size_t> shape;
  std::vector<std::size_t> origin;  // as many as shape
};

// A point refused: its index, and why, in the tool's words with the input
// named "lat", "lon", "alt_km" (for a geocentric place "radius_km") or "time"
// followed by the index in brackets
// ("lat[12]: '95' is not between -90 and 90").
class PointError : public std::invalid_argument {
 public:
  PointError(std::size_t index, const std::string &problem)
      : std::invalid_argument(problem), index_(index) {}
  std::size_t index() const { return index_; }

 private:
  std::size_t index_;
};

// What the checks found that is allowed but worth a warning: the first such
// point of each kind, as the tool words it, and how many there are.
struct PointWarnings {
  std::string height;
  std::size_t heights = 0;
  std::string time;
  std::size_t times = 0;
};

// check_points - apply the tool's checks to every point.
//
// Given:   inputs  the points
//          first   the index, among the elements of `places`, of inputs'
//                  first point
//          places  where the elements lie, for naming a refused element
//          span    the span of the model they are to be evaluated with
//          guards  false to turn the validity guards off (the latitude range
//                  is always checked)
//          read_far_heights  true to read a height beyond the guards' as the
//                  tool reads it even with the guards off: refused when it is
//                  not finite or beyond binary32 (check_query note 1), for
//                  the poles' search, which has no NaN to give for it; false
//                  takes any height with the guards off (the field is NaN
//                  where the model gives none)
// Returned: the warnings
// Notes:   throws PointError for the first point refused, its index that
//          among the elements. NaN elements pass: they give NaN outputs. A
//          geocentric place is checked as the tool checks one (check_query):
//          its radius must be above 0 and not too near the centre, and the
//          guards and warnings take the height it comes to.
PointWarnings check_points(const FieldInputs &inputs, std::size_t first,
                           const ElementPlaces &places, const boussa_cli::ModelSpan &span,
                           bool guards, bool read_far_heights);

// evaluate_points - the field at every point, in order.
//
// Given:   inputs   the points, each element rounded to binary32 for the library
//          models   the model, used by this call alone
// Returned: outputs  the library's floats and the components derived from them
//                    (see boussa_cli::derive_components); out_of_span is decided
//                    for each point against the model's span; where
//                    outputs.change is given, the annual change as the tool
//                    gives it (boussa_cli::evaluate_annual_change); where
//                    outputs.geocentric is given, B_r, B_theta, B_phi (and
//                    with the rates theirs) as the tool's --frame geocentric
//                    gives them (boussa_cli::geocentric_components)
// Notes:   points follow each other in the given order, each with the
//          coefficient set that holds its time (boussa_cli::evaluate_queries,
//          a block of points at a time), so each set's caches serve its runs
//          of equal altitude and latitude, longitude or time. The library's
//          results do not depend on that order. A geocentric place is first
//          turned into a geodetic one (boussa_cli::to_geodetic), as the tool
//          turns it.
void evaluate_points(const FieldInputs &inputs, boussa_cli::ModelSet &models,
                     const FieldOutputs &outputs);

// The poles at each time, one element of each array a time, in the order of
// the tool's poles columns: north dip lat, lon, south dip lat, lon, north
// geomagnetic lat, lon, south geomagnetic lat, lon (degrees); the caller owns
// them.
using PolesOutputs = std::array<double *, 8>;

// evaluate_poles - the poles of a model at each time, in order.
//
// Given:   year, alt_km  one element each a time: decimal year, and the height
//                        of the dip poles above the WGS 84 ellipsoid
//          count         how many
//          models        the model, used by this call alone
// Returned: outputs      boussa_cli::model_poles at each (with the model's
//                        engine); NaN where the year or the height is NaN
// Notes:   throws boussa_cli::ToolError, naming the time, where a dip pole
//          is not found.
void evaluate_poles(const double *year, const double *alt_km, std::size_t count,
                    boussa_cli::ModelSet &models, const PolesOutputs &outputs);

}  // namespace boussa_python

#endif
