/*
 * Finds poles by two routes: dip poles by an iteration over the field the selected engine
 * evaluates, geomagnetic poles directly from the degree-1 coefficients, taken in binary64
 * whichever engine is selected. Only the combined call turns an unsettled dip pole into an error;
 * the single one leaves the converged flags to its caller.
 */
#include "model/model_poles.h"

#include <string>
#include <vector>

#include "text/numbers.h"
#include "text/tool_error.h"

namespace boussa_cli {

Dipole dipole_at(const HarmonicModel &model, double year) {
  const double years = year - model.epoch;
  // With epoch 2025, year 2027.5, value 100 and rate -4, this gives 100 - 4 * 2.5 = 90.
  const auto at = [&](const std::vector<double> &value, const std::vector<double> &rate, int m) {
    const std::size_t k = coefficient_index(1, m);
    return value[k] + rate[k] * years;
  };
  return {at(model.g, model.g_rate, 0), at(model.g, model.g_rate, 1), at(model.h, model.h_rate, 1)};
}

DipPoles model_dip_poles(ModelSet &models, double year, double alt_km) {
  return find_dip_poles([&models](const FieldQuery &at) { return evaluate_field(models, at); },
                        year, alt_km,
                        models.engine().engine == Engine::kDouble ? kBinary64DipPoleToleranceKm
                                                                  : kDipPoleToleranceKm);
}

GeomagneticPoles model_geomagnetic_poles(ModelSet &models, double year) {
  const Dipole dipole = dipole_at(models.harmonic_model(models.set_for(year)), year);
  return geomagnetic_poles(dipole.g10, dipole.g11, dipole.h11);
}

std::string dip_pole_not_found(bool north) {
  return std::string("the ") + (north ? "north" : "south") +
         " dip pole was not found (the iteration did not settle)";
}

ModelPoles model_poles(ModelSet &models, double year, double alt_km) {
  const DipPoles dip = model_dip_poles(models, year, alt_km);
  // North is tested first, so when neither pole settles the error names north.
  for (const bool north : {true, false}) {
    if (!(north ? dip.north : dip.south).converged) {
      throw ToolError("time " + shortest_text(year) + ": " + dip_pole_not_found(north));
    }
  }
  return {dip, model_geomagnetic_poles(models, year)};
}

}  // namespace boussa_cli
