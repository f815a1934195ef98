#include "baseline.h"

#include <cmath>

namespace boussa::bench {

namespace {

constexpr int kFileDegree = 12;
constexpr double kRefRadiusMetres = boussa_cli::kReferenceRadiusKm * 1000;

using GeographicLib::SphericalEngine;
using GeographicLib::SphericalHarmonic1;

// The coefficient file's tables as a model: g(n, m) at [m][n], h(n, m) at
// [n][m - 1].
boussa_cli::HarmonicModel fileModel(const float (&coef)[13][13], const float (&svCoef)[13][13],
                                    float epoch) {
  boussa_cli::HarmonicModel model = boussa_cli::harmonic_model(epoch, kFileDegree);
  for (int n = 1; n <= kFileDegree; ++n) {
    for (int m = 0; m <= n; ++m) {
      const std::size_t at = boussa_cli::coefficient_index(n, m);
      const auto row = static_cast<std::size_t>(m), column = static_cast<std::size_t>(n);
      model.g[at] = coef[row][column];
      model.g_rate[at] = svCoef[row][column];
      if (m == 0) continue;
      model.h[at] = coef[column][row - 1];
      model.h_rate[at] = svCoef[column][row - 1];
    }
  }
  return model;
}

// Cosine and sine coefficient vectors in GeographicLib's layout.
void unpack(const std::vector<double> &g, const std::vector<double> &h, int degree,
            std::vector<double> &c, std::vector<double> &s) {
  c.assign(static_cast<size_t>(SphericalEngine::coeff::Csize(degree, degree)), 0.0);
  s.assign(static_cast<size_t>(SphericalEngine::coeff::Ssize(degree, degree)), 0.0);
  const SphericalEngine::coeff layout(c, s, degree);
  for (int m = 0; m <= degree; ++m) {
    for (int n = m; n <= degree; ++n) {
      const auto k = static_cast<size_t>(layout.index(n, m));
      c[k] = g[boussa_cli::coefficient_index(n, m)];
      if (m > 0) s[k - static_cast<size_t>(degree + 1)] = h[boussa_cli::coefficient_index(n, m)];
    }
  }
}

}  // namespace

Baseline::Baseline(const float (&coef)[13][13], const float (&svCoef)[13][13], float epoch)
    : Baseline(fileModel(coef, svCoef, epoch)) {}

Baseline::Baseline(const boussa_cli::HarmonicModel &model)
    : epoch_(model.epoch), rotation_(9), earth_(GeographicLib::Geocentric::WGS84()) {
  unpack(model.g, model.h, model.degree, c_, s_);
  unpack(model.g_rate, model.h_rate, model.degree, cRate_, sRate_);
  // GeographicLib's sum is sum (a/r)^(n+1) (C cos + S sin) P, without the
  // leading a of the potential: the field is -a times its gradient, so the
  // coefficients are scaled by -a here, once.
  for (std::vector<double> *v : {&c_, &s_, &cRate_, &sRate_}) {
    for (double &x : *v) x *= -kRefRadiusMetres;
  }
  harmonic_ = SphericalHarmonic1(c_, s_, model.degree, cRate_, sRate_, model.degree,
                                 kRefRadiusMetres, SphericalHarmonic1::SCHMIDT);
}

FieldElements Baseline::components(double altKm, double latDeg, double lonDeg,
                                   double timeYears) const {
  double x, y, z;
  // rotation_: east, north, up to geocentric, row-major
  earth_.Forward(latDeg, lonDeg, altKm * 1000.0, x, y, z, rotation_);
  double bx, by, bz;  // the field in Earth-fixed axes
  harmonic_(timeYears - epoch_, x, y, z, bx, by, bz);
  const double *m = rotation_.data();
  FieldElements f{};
  f.east = m[0] * bx + m[3] * by + m[6] * bz;
  f.north = m[1] * bx + m[4] * by + m[7] * bz;
  f.down = -(m[2] * bx + m[5] * by + m[8] * bz);
  return f;
}

FieldElements Baseline::evaluate(double altKm, double latDeg, double lonDeg,
                                 double timeYears) const {
  FieldElements f = components(altKm, latDeg, lonDeg, timeYears);
  const double horizontal = std::hypot(f.north, f.east);
  f.totalIntensity = std::hypot(horizontal, f.down);
  constexpr double kDegPerRad = 180.0 / 3.14159265358979323846;
  f.decDeg = std::atan2(f.east, f.north) * kDegPerRad;
  f.dipDeg = std::atan2(f.down, horizontal) * kDegPerRad;
  return f;
}

}  // namespace boussa::bench
