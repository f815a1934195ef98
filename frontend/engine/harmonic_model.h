// A main-field model of any degree in binary64: Schmidt quasi-normalised Gauss
// coefficients and their yearly rates, linear in time from an epoch.
#ifndef BOUSSA_FRONTEND_ENGINE_HARMONIC_MODEL_H
#define BOUSSA_FRONTEND_ENGINE_HARMONIC_MODEL_H

#include <cstddef>
#include <vector>

namespace boussa_cli {

// Reference radius of the expansion (km): the mean radius IGRF and WMM use.
inline constexpr double kReferenceRadiusKm = 6371.2;

// coefficient_index - where the coefficients of degree n and order m stand in
// a HarmonicModel's tables: degree by degree from 0, order by order within a
// degree (0 <= m <= n).
constexpr std::size_t coefficient_index(int n, int m) {
  return static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1) / 2 +
         static_cast<std::size_t>(m);
}

// coefficient_count - the length of the tables of a model of a degree: every
// (n, m) of degrees 0 to `degree`.
constexpr std::size_t coefficient_count(int degree) {
  return coefficient_index(degree + 1, 0);
}

// The coefficients at the epoch and their yearly rates, each table of
// coefficient_count(degree) values at coefficient_index(n, m), in the unit of
// the model (nT) and that unit per year. h is zero for m = 0; degree 0 (a
// monopole, which no field has) is held but never summed.
struct HarmonicModel {
  double epoch = 0;  // decimal year at which g and h hold
  int degree = 0;    // highest degree, 0 or more
  std::vector<double> g, h, g_rate, h_rate;
};

// harmonic_model - a model of a degree with every coefficient zero.
//
// Given:   epoch   decimal year
//          degree  highest degree, 0 or more
// Returned: the model, its four tables of coefficient_count(degree) zeros
HarmonicModel harmonic_model(double epoch, int degree);

}  // namespace boussa_cli

#endif
