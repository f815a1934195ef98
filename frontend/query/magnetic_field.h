// One evaluation of a model through the library, and the components derived
// from its four results.
#ifndef BOUSSA_FRONTEND_QUERY_MAGNETIC_FIELD_H
#define BOUSSA_FRONTEND_QUERY_MAGNETIC_FIELD_H

#include <boussa/model.h>


namespace boussa_cli {

// A place and time, as the user gave them.
struct FieldQuery {
  double lat_deg;  // geodetic latitude, -90..90
  double lon_deg;  // longitude, east positive, any value
  double alt_km;   // height above the WGS 84 ellipsoid
  double year;     // decimal year
};

// The library's results (binary32, as returned) and the components derived
// from them in binary64.
struct MagneticField {
  float declination_deg;     // east of true north
  float inclination_deg;     // downward positive
  float total_intensity;     // F, unit of the coefficient file (nT)
  float grid_variation_deg;  // meaningful only where has_grid_variation
  bool has_grid_variation;   // false where the library reports it undefined
  double horizontal;         // H = F cos I
  double north;              // X = H cos D
  double east;               // Y = H sin D
  double down;               // Z = F sin I
};

// derive_components - complete a MagneticField from the library's four results.
//
// Given:   declination_deg, inclination_deg, total_intensity, grid_variation_deg
//          as the library wrote them (grid variation -999 where undefined)
// Returned: the record, with H, X, Y, Z computed in double precision
MagneticField derive_components(float declination_deg, float inclination_deg, float total_intensity,
                                float grid_variation_deg);

// field_from_components - a MagneticField from binary64 components, as the
// double engine gives them.
//
// Given:   north, east, down  X, Y, Z in the local geodetic frame (nT)
//          query              the place, for the grid variation
// Returned: the record with X, Y, Z as given and H = sqrt(X^2 + Y^2), in
//           binary64; D = atan2(Y, X), I = atan2(Z, H), F = sqrt(X^2 + Y^2 +
//           Z^2) and the grid variation (where |latitude| >= 55: D - lon in
//           the north, D + lon in the south, brought into -180..180 as the
//           library does) formed in binary64 and each rounded once to binary32
// Notes:   the binary32 D, I, F and grid variation hold their binary64 values
//          to 6e-8 relative (half an ulp), finer than any digit the tool
//          prints; X, Y, Z and H keep the engine's binary64.
MagneticField field_from_components(double north, double east, double down,
                                    const FieldQuery &query);

// evaluate_field - evaluate a model at one place and time.
//
// Given:   model  the model (its caches are rewritten: one thread at a time)
//          query  inputs, each rounded to binary32 for the library
// Returned: the field there
MagneticField evaluate_field(boussa::Model &model, const FieldQuery &query);

// field_is_defined - whether the library gave a field: at an altitude far
// enough below the surface the series has no meaning and the results are NaN.
bool field_is_defined(const MagneticField &field);

}  // namespace boussa_cli

#endif
