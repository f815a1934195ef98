#include "baseline.h"

#include <cmath>

namespace boussa::bench {

namespace {

constexpr int kDegree = 12;
constexpr double kRefRadiusMetres = 6371200.0;

using GeographicLib::SphericalEngine;
using GeographicLib::SphericalHarmonic1;

// Cosine and sine coefficient vectors from the combined layout: g(n, m) at
// [m][n], h(n, m) at [n][m - 1].
void unpack(const float (&table)[13][13], std::vector<double> &c, std::vector<double> &s) {
  const SphericalEngine::coeff layout(c, s, kDegree);
  for (int m = 0; m <= kDegree; ++m) {
    for (int n = m; n <= kDegree; ++n) {
      const int k = layout.index(n, m);
      c[static_cast<size_t>(k)] = table[m][n];
      if (m > 0) s[static_cast<size_t>(k - (kDegree + 1))] = table[n][m - 1];
    }
  }
}

std::vector<double> zeros(int size) {
  return std::vector<double>(static_cast<size_t>(size), 0.0);
}

}  // namespace

Baseline::Baseline(const float (&coef)[13][13], const float (&svCoef)[13][13], float epoch)
    : c_(zeros(SphericalEngine::coeff::Csize(kDegree, kDegree))),
      s_(zeros(SphericalEngine::coeff::Ssize(kDegree, kDegree))),
      cRate_(c_),
      sRate_(s_),
      epoch_(epoch),
      rotation_(9),
      earth_(GeographicLib::Geocentric::WGS84()) {
  unpack(coef, c_, s_);
  unpack(svCoef, cRate_, sRate_);
  harmonic_ = SphericalHarmonic1(c_, s_, kDegree, cRate_, sRate_, kDegree, kRefRadiusMetres,
                                 SphericalHarmonic1::SCHMIDT);
}

FieldElements Baseline::evaluate(double altKm, double latDeg, double lonDeg,
                                 double timeYears) const {
  double x, y, z;
  // rotation_: east, north, up to geocentric, row-major
  earth_.Forward(latDeg, lonDeg, altKm * 1000.0, x, y, z, rotation_);
  double gx, gy, gz;  // gradient of the potential; the field is its negative
  harmonic_(timeYears - epoch_, x, y, z, gx, gy, gz);
  const double *m = rotation_.data();
  FieldElements f{};
  f.east = -(m[0] * gx + m[3] * gy + m[6] * gz);
  f.north = -(m[1] * gx + m[4] * gy + m[7] * gz);
  f.down = m[2] * gx + m[5] * gy + m[8] * gz;
  const double horizontal = std::hypot(f.north, f.east);
  f.totalIntensity = std::hypot(horizontal, f.down);
  constexpr double kDegPerRad = 180.0 / 3.14159265358979323846;
  f.decDeg = std::atan2(f.east, f.north) * kDegPerRad;
  f.dipDeg = std::atan2(f.down, horizontal) * kDegPerRad;
  return f;
}

}  // namespace boussa::bench
