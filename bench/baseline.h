// The speed baseline: the same model evaluated in binary64 by GeographicLib's
// Geocentric and SphericalHarmonic1 (Schmidt normalisation, main field plus
// time times rate), rotated to north, east, down.
#ifndef BOUSSA_BENCH_BASELINE_H
#define BOUSSA_BENCH_BASELINE_H

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/SphericalHarmonic1.hpp>

#include <vector>

#include "engine/harmonic_model.h"

namespace boussa::bench {

// The field in the local geodetic frame and its angles (binary64).
struct FieldElements {
  double north, east, down;  // X, Y, Z in the coefficients' unit
  double decDeg, dipDeg, totalIntensity;
};

class Baseline {
 public:
  // Given g and h at [m][n] and [n][m - 1] (the coefficient file's combined
  // layout, unscaled) with their rates, and the model epoch.
  Baseline(const float (&coef)[13][13], const float (&svCoef)[13][13], float epoch);

  // Given a model of any degree, as the front end's binary64 engine takes it.
  explicit Baseline(const boussa_cli::HarmonicModel &model);

  // The field at a geodetic point (km, degrees) and decimal year: X, Y, Z
  // alone (components), or with D, I, F (evaluate).
  FieldElements components(double altKm, double latDeg, double lonDeg, double timeYears) const;
  FieldElements evaluate(double altKm, double latDeg, double lonDeg, double timeYears) const;

 private:
  std::vector<double> c_, s_, cRate_, sRate_;  // GeographicLib's column-major layout
  double epoch_;
  mutable std::vector<double> rotation_;  // reused, so no evaluation allocates
  GeographicLib::Geocentric earth_;
  GeographicLib::SphericalHarmonic1 harmonic_;
};

}  // namespace boussa::bench

#endif
