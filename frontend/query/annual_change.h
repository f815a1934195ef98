// The yearly rate of change of the field's elements at one place.
#ifndef BOUSSA_FRONTEND_QUERY_ANNUAL_CHANGE_H
#define BOUSSA_FRONTEND_QUERY_ANNUAL_CHANGE_H

#include <boussa/model.h>

#include <functional>
#include <span>
#include <vector>

#include "query/magnetic_field.h"

namespace boussa_cli {

// Rates per year of the elements of a MagneticField, in binary64.
struct AnnualChange {
  double declination_deg;  // dD, degrees per year; meaningful only where has_declination
  double inclination_deg;  // dI, degrees per year
  double total;            // dF, unit of the coefficient file (nT) per year
  double horizontal;       // dH, per year; meaningful only where has_declination
  double north;            // dX
  double east;             // dY
  double down;             // dZ
  bool has_declination;    // false where H = 0: there dD and dH are undefined
};

// annual_change - the rates of change from the field at a time and one year later.
//
// Given:   now    the field at time t
//          later  the field at the same place at t + 1 year, from the same
//                 coefficient set
// Returned: the rates at t
// Notes:
//  1. Within one coefficient set X, Y and Z are linear in time, so their
//     differences over one year are their exact rates: dX = X(t+1) - X(t), and
//     likewise dY, dZ. The other rates are the derivatives at t of the
//     elements as functions of X, Y, Z:
//        dH = (X dX + Y dY) / H          dF = (X dX + Y dY + Z dZ) / F
//        dD = (X dY - Y dX) / H^2        dI = (H dZ - Z dH) / F^2
//     (dD and dI in radians per year, returned in degrees per year).
//  2. X, Y, Z, H are those of `now` (derived in binary64 from the library's
//     binary32 D, I, F). Against a binary64 finite difference of the same
//     model, at 414 places across the globe at 0 and 350 km and three times,
//     the rates agree within 0.041 nT/year (dX, dY, dZ, dH, dF) and
//     3.4e-5 degrees/year (dD, dI; 0.002 arc-minutes); dD within 2.5e-4
//     degrees/year where H < 2000 nT, its error growing as 1/H.
//  3. Where H = 0 (the library's inclination is exactly +-90), has_declination
//     is false, dD and dH are NaN and dI is taken with dH = 0.
AnnualChange annual_change(const MagneticField &now, const MagneticField &later);

// annual_change_from_rates - the rates of change of every element from the
// rates of X, Y, Z.
//
// Given:   now         the field at time t
//          dx, dy, dz  the yearly rates of X, Y, Z at t (nT/year)
// Returned: the rates at t, by the formulas of annual_change note 1, with
//           its note 3 where H = 0
// Notes:   annual_change is this with the differences over one year; the
//          double engine gives it the synthesis's exact rates.
AnnualChange annual_change_from_rates(const MagneticField &now, double dx, double dy, double dz);

// evaluate_annual_change - evaluate a model at t + 1 and take the rates of
// annual_change.
//
// Given:   model  the coefficient set that holds t (for an SHC model, the
//                 interval of t)
//          query  the place and time t
//          now    the field there at t, as evaluate_field gave it with model
// Returned: the rates at t
// Notes:   t + 1 may lie beyond the model's span; the coefficients are still
//          those of the set of t, which is what the method needs. The
//          library's out-of-span status is not consulted.
AnnualChange evaluate_annual_change(boussa::Model &model, const FieldQuery &query,
                                    const MagneticField &now);

// Results of one query, with its annual change when asked for.
struct FieldResult {
  MagneticField field;
  AnnualChange change;  // set only when rates are asked for
};

// Evaluates queries a block at a time: each query's field and, with `rates`,
// its annual change, one result per query in their order (evaluate_queries
// with a model set, or a stand-in in tests).
using QueryEvaluator = std::function<void(std::span<const FieldQuery> queries, bool rates,
                                          std::vector<FieldResult> &results)>;

}  // namespace boussa_cli

#endif
