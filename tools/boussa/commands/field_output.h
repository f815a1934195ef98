// Writing one evaluation as a table for people, or as JSON or CSV for programs.
#ifndef BOUSSA_CLI_COMMANDS_FIELD_OUTPUT_H
#define BOUSSA_CLI_COMMANDS_FIELD_OUTPUT_H

#include <string>

#include "model/model_location.h"
#include "query/magnetic_field.h"
#include "rows/result_rows.h"

namespace boussa_cli {

// How a field's place and components are shown: the frame of the components
// and, for a place given in geocentric coordinates, those coordinates (its
// geocentric latitude and radius as lat_deg and alt_km, CheckedQuery's
// as_given), shown beside its geodetic ones.
struct FieldShape {
  Frame frame = Frame::kGeodetic;
  const FieldQuery *geocentric_place = nullptr;
};

// format_field_table - an aligned table of the model (a coefficient file's
// epoch, an SHC interval's epochs and degree, the double engine and its
// degree), inputs (a geocentric place's latitude and radius too), results
// (B_r, B_theta, B_phi in place of X, Y, Z in the geocentric frame), results and their
// annual change with units, the declination also in degrees and minutes with
// E or W, and what the horizontal intensity means for a compass.
std::string format_field_table(const FieldQuery &query, const FieldResult &result,
                               const ModelInfo &model, const FieldShape &shape = {});

// format_field_json - one JSON object with inputs (a geocentric place's
// geocentric_latitude_deg and radius_km after them), the model (its name and
// epoch, the years its coefficients are made for, and for an SHC interval its
// degree and the degree summed, null for a coefficient file, whose degree
// summed the double engine gives; with the double engine "engine": "double"
// after them, the float engine's keys being as they were), the results with
// their annual change (keys ending in _per_year) and the compass zone; an
// undefined value is null.
std::string format_field_json(const FieldQuery &query, const FieldResult &result,
                              const ModelInfo &model, const FieldShape &shape = {});

// format_field_csv - a header line and one row: lat,lon,alt_km,year (for a
// geocentric place lat_gc,lon,r_km,year) and the result columns (the layout
// boussa batch reads and writes), with the rates when `rates`.
std::string format_field_csv(const FieldQuery &query, const FieldResult &result, bool rates,
                             const FieldShape &shape = {});

}  // namespace boussa_cli

#endif
