// The poles of a model at a time: its dip poles and its geomagnetic poles,
// for the tool's poles command and charts and for the Python package.
#ifndef BOUSSA_FRONTEND_MODEL_MODEL_POLES_H
#define BOUSSA_FRONTEND_MODEL_MODEL_POLES_H

#include <string>

#include "engine/harmonic_model.h"
#include "model/model_set.h"
#include "query/dip_poles.h"

namespace boussa_cli {

struct ModelPoles {
  DipPoles dip;                  // geodetic latitude, on the ellipsoid at the height
  GeomagneticPoles geomagnetic;  // geocentric latitude, on the sphere
};

// The degree-1 Schmidt semi-normalised coefficients (nT).
struct Dipole {
  double g10, g11, h11;
};

// dipole_at - the degree-1 coefficients of a model at a time.
//
// Given:   model  coefficients at an epoch with their yearly rates, degree 1
//                 or more
//          year   decimal year
// Returned: g(1,0), g(1,1), h(1,1) at the year: each coefficient plus its
//           rate times (year - epoch), as the model holds on either side of
//           its epoch
Dipole dipole_at(const HarmonicModel &model, double year);

// model_dip_poles - the dip poles of a model at a time.
//
// Given:   models  the model
//          year    decimal year
//          alt_km  height above the WGS 84 ellipsoid
// Returned: find_dip_poles on the model's field as the model set evaluates
//           it, with the coefficient set that holds the year
//           (ModelSet::set_for), to the tolerance of its arithmetic; each
//           pole says whether the iteration settled
DipPoles model_dip_poles(ModelSet &models, double year, double alt_km);

// dip_pole_not_found - the words for a dip pole whose iteration did not
// settle: "the north dip pole was not found (the iteration did not settle)".
std::string dip_pole_not_found(bool north);

// model_geomagnetic_poles - the geomagnetic poles of a model at a time:
// geomagnetic_poles of the dipole (dipole_at) of the coefficient set that
// holds the year.
//
// Notes:   throws ToolError for a coefficient file whose records the
//          binary64 reader does not take (read_coefficient_model).
GeomagneticPoles model_geomagnetic_poles(ModelSet &models, double year);

// model_poles - the dip and geomagnetic poles of a model at a time.
//
// Given:   models  the model
//          year    decimal year
//          alt_km  height of the dip poles above the WGS 84 ellipsoid
// Returned: model_dip_poles and model_geomagnetic_poles
// Notes:   1. Published pole tables give the dip poles on the ellipsoid in
//             geodetic latitude, from the whole model, and the geomagnetic
//             poles in geocentric latitude: so are these.
//          2. Throws ToolError, naming the time, when the iteration does not
//             settle on a dip pole.
ModelPoles model_poles(ModelSet &models, double year, double alt_km);

}  // namespace boussa_cli

#endif
