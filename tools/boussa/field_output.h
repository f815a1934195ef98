// Writing one evaluation as a table for people, or as JSON or CSV for programs.
#ifndef BOUSSA_CLI_FIELD_OUTPUT_H
#define BOUSSA_CLI_FIELD_OUTPUT_H

#include <string>

#include "magnetic_field.h"
#include "model_location.h"

namespace boussa_cli {

// Names of the result columns, in the order append_result_fields writes them.
inline constexpr const char *kResultColumns =
    "declination_deg,inclination_deg,total_intensity_nt,grid_variation_deg,"
    "horizontal_intensity_nt,north_nt,east_nt,down_nt";

// append_result_fields - append the eight results as comma-separated fields.
//
// Notes: the library's floats and the derived doubles are written in their
//        shortest exact form; an undefined grid variation is an empty field.
void append_result_fields(std::string &out, const MagneticField &field);

// format_field_table - an aligned table of inputs and results with units.
std::string format_field_table(const FieldQuery &query, const MagneticField &field,
                               const ModelInfo &model);

// format_field_json - one JSON object with inputs, results and the model epoch;
// an undefined grid variation is null.
std::string format_field_json(const FieldQuery &query, const MagneticField &field,
                              const ModelInfo &model);

// format_field_csv - a header line and one row: lat,lon,alt_km,year and the
// result columns (the layout boussa batch reads and writes).
std::string format_field_csv(const FieldQuery &query, const MagneticField &field);

}  // namespace boussa_cli

#endif
