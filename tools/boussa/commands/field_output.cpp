/*
 * Lays out one evaluated query as an aligned table, a JSON object or CSV text, returned as a
 * string for the caller to print. The table collects its rows first and measures them before
 * writing, while JSON and CSV are appended in order and leave the result part to shared
 * append_result functions. The query is expected in geodetic form; a FieldShape picks the
 * component frame and may point to the place as given in geocentric coordinates, which must stay
 * alive during the call.
 */
#include "commands/field_output.h"

#include <boussa.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "query/compass.h"
#include "query/model_span.h"
#include "text/angle_text.h"
#include "text/numbers.h"

namespace boussa_cli {

namespace {

// "IGRF14, epoch 2025.0" for a coefficient file; for an SHC interval its
// epochs and degree, "IGRF14, 1980.0 to 1985.0, degree 10", or where the
// model has terms past the degree summed, "IGRF14, 2025.0 to 2030.0, summed
// to degree 12 of 13". With the double engine the degree summed, and the
// engine, follow: "IGRF14, epoch 2025.0, degree 12, double engine".
std::string model_label(const ModelInfo &model) {
  // A model without a name is shown as plain "model", so the label does not start with a comma.
  std::string label = model.name.empty() ? std::string("model") : model.name;
  const std::string engine =
      model.engine == Engine::kDouble ? ", " + std::string(engine_name(model.engine)) + " engine"
                                      : std::string();
  // Degree 0 marks a coefficient file, which has one epoch; what falls through is an SHC interval.
  if (model.degree == 0) {
    label += ", epoch " + fixed_text(model.epoch, 1);
    if (model.engine == Engine::kDouble) label += ", degree " + std::to_string(model.summed_degree);
    return label + engine;
  }
  label += ", " + model_span_text(model.interval) + ", ";
  if (model.degree > model.summed_degree) {
    return label + "summed to degree " + std::to_string(model.summed_degree) + " of " +
           std::to_string(model.degree) + engine;
  }
  return label + "degree " + std::to_string(model.degree) + engine;
}

}  // namespace

std::string format_field_table(const FieldQuery &query, const FieldResult &result,
                               const ModelInfo &model, const FieldShape &shape) {
  constexpr double kArcMinutesPerDegree = 60.0;
  const MagneticField &field = result.field;
  const AnnualChange &change = result.change;
  // One printed line. The label must be text that outlives the rows, such as a literal, since only
  // its pointer is kept; is_number comes last so that numeric rows can leave it out.
  struct Row {
    const char *label;
    std::string value;
    std::string unit;
    bool is_number = true;  // aligned with the other numbers
  };
  // The value is formatted before this test runs, whether defined or not, and then dropped if the
  // flag is false.
  const auto defined = [](bool is_defined, std::string value) {
    return is_defined ? value : std::string("undefined");
  };
  // Paired with defined under the same flag, so the word undefined is not followed by a unit.
  const auto unit_if = [](bool is_defined, const char *unit) {
    return std::string(is_defined ? unit : "");
  };
  std::string compass;
  switch (compass_zone(field.horizontal)) {
    case CompassZone::ok:
      compass = "reliable";
      break;
    case CompassZone::caution:
      compass = "use with caution: H is below " + fixed_text(kCompassCautionBelowNt, 0) + " nT";
      break;
    case CompassZone::unreliable:
      compass = "unreliable: H is below " + fixed_text(kCompassUnreliableBelowNt, 0) +
                " nT (blackout zone)";
      break;
  }
  const bool geocentric_frame = shape.frame == Frame::kGeocentric;
  // Computed in either frame, but read only in the geocentric branches below.
  const GeocentricComponents spherical = geocentric_components(query, result, true);
  std::vector<Row> rows = {
      {"model", model_label(model), "", false},
      {"latitude", shortest_text(query.lat_deg), "deg"},
      {"longitude", shortest_text(query.lon_deg), "deg"},
      {"altitude", shortest_text(query.alt_km), "km"}};
  // These rows come in addition to the geodetic ones above, which are taken from the query itself.
  if (shape.geocentric_place) {
    rows.push_back({"geocentric latitude", shortest_text(shape.geocentric_place->lat_deg), "deg"});
    rows.push_back({"radius", shortest_text(shape.geocentric_place->alt_km), "km"});
  }
  const std::vector<Row> results = {
      {"time", fixed_text(query.year, 4), "decimal year"},
      {"declination", fixed_text(field.declination_deg, 2),
       "deg (" + format_degrees_minutes(field.declination_deg, 'E', 'W') + ")"},
      {"inclination", fixed_text(field.inclination_deg, 2), "deg"},
      {"total intensity F", fixed_text(field.total_intensity, 1), "nT"},
      {"grid variation", defined(field.has_grid_variation, fixed_text(field.grid_variation_deg, 2)),
       unit_if(field.has_grid_variation, "deg")},
      {"horizontal intensity H", fixed_text(field.horizontal, 1), "nT"},
  };
  rows.insert(rows.end(), results.begin(), results.end());
  // The three components, or their rates, in the frame asked for.
  using Labels = const char *const[3];
  // Labels is an array of exactly three, and its order has to match the order of the values
  // passed; the selection by k pairs them.
  const auto add_three = [&rows](Labels &labels, const char *unit, double first, double second,
                                 double third) {
    for (std::size_t k = 0; k < 3; ++k) {
      rows.push_back({labels[k], fixed_text(k == 0 ? first : k == 1 ? second : third, 1), unit});
    }
  };
  if (geocentric_frame) {
    static constexpr Labels kLabels = {"radial component B_r", "southward component B_theta",
                                       "east component B_phi"};
    add_three(kLabels, "nT", spherical.field.radial, spherical.field.theta, spherical.field.phi);
  } else {
    static constexpr Labels kLabels = {"north component X", "east component Y",
                                       "down component Z"};
    add_three(kLabels, "nT", field.north, field.east, field.down);
  }
  const std::vector<Row> changes = {
      {"compass", compass, "", false},
      {"annual change of D",
       defined(change.has_declination,
               fixed_text(change.declination_deg * kArcMinutesPerDegree, 1)),
       unit_if(change.has_declination, "arcmin/year")},
      {"annual change of I", fixed_text(change.inclination_deg * kArcMinutesPerDegree, 1),
       "arcmin/year"},
      {"annual change of F", fixed_text(change.total, 1), "nT/year"},
      {"annual change of H", defined(change.has_declination, fixed_text(change.horizontal, 1)),
       unit_if(change.has_declination, "nT/year")},
  };
  rows.insert(rows.end(), changes.begin(), changes.end());
  if (geocentric_frame) {
    static constexpr Labels kLabels = {"annual change of B_r", "annual change of B_theta",
                                       "annual change of B_phi"};
    add_three(kLabels, "nT/year", spherical.change.radial, spherical.change.theta,
              spherical.change.phi);
  } else {
    static constexpr Labels kLabels = {"annual change of X", "annual change of Y",
                                       "annual change of Z"};
    add_three(kLabels, "nT/year", change.north, change.east, change.down);
  }
  std::size_t label_width = 0;
  std::size_t value_width = 0;
  // Text (the model, the compass) is left out of the value column's width.
  for (const Row &row : rows) {
    label_width = std::max(label_width, std::string_view(row.label).size());
    // An undefined value still counts as a number here, so its 9 characters can set the width; at
    // width 9, 12.34 is indented by 4.
    if (row.is_number) value_width = std::max(value_width, row.value.size());
  }
  std::string out;
  for (const Row &row : rows) {
    out += row.label;
    // In the geodetic frame the longest label is "horizontal intensity H", 22 characters, so
    // "latitude", with 8, is followed by 22 - 8 + 2 = 16 spaces.
    out.append(label_width - std::string_view(row.label).size() + 2, ' ');
    if (row.is_number) out.append(value_width - row.value.size(), ' ');
    out += row.value;
    if (!row.unit.empty()) {
      out += ' ';
      out += row.unit;
    }
    out += '\n';
  }
  return out;
}

std::string format_field_json(const FieldQuery &query, const FieldResult &result,
                              const ModelInfo &model, const FieldShape &shape) {
  std::string out = "{\n  ";
  // Writes one member with a trailing comma and indent, so something must follow it in the object;
  // the results come last, and the closing brace is added after them.
  const auto member = [&out](const char *key, const auto &value) {
    out += '"';
    out += key;
    out += "\": ";
    append_shortest(out, value);
    out += ",\n  ";
  };
  member("latitude_deg", query.lat_deg);
  member("longitude_deg", query.lon_deg);
  member("altitude_km", query.alt_km);
  member("year", query.year);
  if (shape.geocentric_place) {
    member("geocentric_latitude_deg", shape.geocentric_place->lat_deg);
    member("radius_km", shape.geocentric_place->alt_km);
  }
  out += "\"model_name\": ";
  // The name is free text, so it goes through the JSON string writer rather than straight in.
  append_json_string(out, model.name);
  out += ",\n  ";
  member("model_epoch", model.epoch);
  member("model_interval_first_year", model.interval.first);
  member("model_interval_last_year", model.interval.last);
  out += "\"model_degree\": ";
  out += model.degree == 0 ? std::string("null") : std::to_string(model.degree);
  out += ",\n  \"model_degree_summed\": ";
  // Tested apart from model_degree: a degree of 0 with 13 summed gives null and then 13.
  out += model.summed_degree == 0 ? std::string("null") : std::to_string(model.summed_degree);
  out += ",\n  ";
  // The float engine's output is as it was before the double engine came.
  if (model.engine == Engine::kDouble) {
    out += "\"engine\": \"";
    out += engine_name(model.engine);
    out += "\",\n  ";
  }
  out += "\"outside_model_span\": ";
  out += outside_model_span(query.year, model.span) ? "true" : "false";
  out += ",\n  ";
  append_result_json(out, result, true, "\n  ", shape.frame, &query);
  return out + "\n}\n";
}

std::string format_field_csv(const FieldQuery &query, const FieldResult &result, bool rates,
                             const FieldShape &shape) {
  // The input columns repeat the place as it was given, so alt_km holds the radius in the
  // geocentric case; the results below are still appended with the geodetic query.
  const FieldQuery &given = shape.geocentric_place ? *shape.geocentric_place : query;
  std::string out = shape.geocentric_place ? "lat_gc,lon,r_km,year," : "lat,lon,alt_km,year,";
  // Names here and values below must get the same rates flag and frame, or the columns would not
  // line up with the header.
  append_result_names(out, rates, shape.frame);
  out += '\n';
  // The order follows the header prefix above, and like it ends in a comma, ready for the result
  // columns.
  for (const double input : {given.lat_deg, given.lon_deg, given.alt_km, given.year}) {
    append_shortest(out, input);
    out += ',';
  }
  append_result_csv(out, result, rates, shape.frame, &query);
  return out + '\n';
}

}  // namespace boussa_cli
