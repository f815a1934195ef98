// What the binary32 arithmetic costs: the library's results against a binary64
// synthesis of the same coefficients, over bands of latitude.
//
// Usage: boussa_rounding_cost [DIRECTORY [POINTS]]
//   DIRECTORY holds wmm.dat (default: the IGRF-14 test fixture); POINTS random
//   points per band (default 200000), at 0 to 10 km, any longitude, the five
//   years of the model. Prints, per band, the largest and the RMS difference in
//   total intensity F, inclination I and declination D.
//
// The binary64 synthesis is written here on its own: the geodetic position on
// WGS 84 through the prime-vertical radius (test_support), Schmidt
// quasi-normalised Legendre functions by the standard recursions in degree,
// exact pi/180.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "boussa.h"
#include "test_support.h"

namespace {

constexpr int kDegree = 12;
constexpr double kDeg = std::numbers::pi / 180.0;

struct Model {
  double epoch = 0;
  double g[kDegree + 1][kDegree + 1] = {};  // [n][m]
  double h[kDegree + 1][kDegree + 1] = {};
  double gRate[kDegree + 1][kDegree + 1] = {};
  double hRate[kDegree + 1][kDegree + 1] = {};
};

bool readModel(const std::string &path, Model &model) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return false;
  model.epoch = std::strtod(line.c_str(), nullptr);
  while (std::getline(in, line) && line.rfind("9999", 0) != 0) {
    std::istringstream record(line);
    int n = 0;
    int m = 0;
    double g = 0, h = 0, gRate = 0, hRate = 0;
    if (!(record >> n >> m >> g >> h >> gRate >> hRate)) continue;
    if (n < 1 || n > kDegree || m < 0 || m > n) continue;
    model.g[n][m] = g;
    model.h[n][m] = h;
    model.gRate[n][m] = gRate;
    model.hRate[n][m] = hRate;
  }
  return true;
}

struct Elements {
  double f, inc, dec;  // nT, degrees, degrees
};

Elements synthesize(const Model &model, double altKm, double latDeg, double lonDeg, double year) {
  const boussa::test::GeocentricPosition at = boussa::test::geocentricPosition(altKm, latDeg);
  const double r = at.radiusKm;
  const double cosTheta = at.cosTheta;
  const double sinTheta = at.sinTheta;
  const double tilt = at.tilt;

  double p[kDegree + 1][kDegree + 1] = {};  // [n][m]
  double dp[kDegree + 1][kDegree + 1] = {};
  p[0][0] = 1;
  for (int n = 1; n <= kDegree; ++n) {
    // Sectoral: P(n, n) = sqrt((2n - 1) / 2n) sin P(n - 1, n - 1), with the
    // factor sqrt(2) of m > 0 entering at n = 1.
    const double sectoral = n == 1 ? 1.0 : std::sqrt((2.0 * n - 1) / (2.0 * n));
    p[n][n] = sectoral * sinTheta * p[n - 1][n - 1];
    dp[n][n] = sectoral * (sinTheta * dp[n - 1][n - 1] + cosTheta * p[n - 1][n - 1]);
    for (int m = 0; m < n; ++m) {
      const double root = std::sqrt(static_cast<double>(n * n - m * m));
      const double previous =
          m <= n - 2 ? std::sqrt(static_cast<double>((n - 1) * (n - 1) - m * m)) : 0;
      const double p2 = m <= n - 2 ? p[n - 2][m] : 0;
      const double dp2 = m <= n - 2 ? dp[n - 2][m] : 0;
      p[n][m] = ((2 * n - 1) * cosTheta * p[n - 1][m] - previous * p2) / root;
      dp[n][m] =
          ((2 * n - 1) * (cosTheta * dp[n - 1][m] - sinTheta * p[n - 1][m]) - previous * dp2) /
          root;
    }
  }

  const double t = year - model.epoch;
  double bRad = 0, bTheta = 0, bPhiTimesSin = 0;
  for (int n = 1; n <= kDegree; ++n) {
    const double scale = std::pow(6371.2 / r, n + 2);
    for (int m = 0; m <= n; ++m) {
      const double g = model.g[n][m] + t * model.gRate[n][m];
      const double h = model.h[n][m] + t * model.hRate[n][m];
      const double c = std::cos(m * lonDeg * kDeg);
      const double s = std::sin(m * lonDeg * kDeg);
      bRad += (n + 1) * scale * (g * c + h * s) * p[n][m];
      bTheta -= scale * (g * c + h * s) * dp[n][m];
      bPhiTimesSin += scale * m * (g * s - h * c) * p[n][m];
    }
  }
  const double bPhi = bPhiTimesSin / sinTheta;
  const double north = -bTheta * std::cos(tilt) - bRad * std::sin(tilt);
  const double down = bTheta * std::sin(tilt) - bRad * std::cos(tilt);
  const double horizontal = std::hypot(north, bPhi);
  return {std::hypot(horizontal, down), std::atan2(down, horizontal) / kDeg,
          std::atan2(bPhi, north) / kDeg};
}

struct Spread {
  double max = 0, sumSq = 0;
  void add(double d) {
    max = std::max(max, std::fabs(d));
    sumSq += d * d;
  }
  double rms(long count) const { return std::sqrt(sumSq / static_cast<double>(count)); }
};

}  // namespace

int main(int argc, char **argv) {
  const std::string directory = argc > 1 ? argv[1] : BOUSSA_SOURCE_DIR "/tests/fixtures/igrf14";
  char *end = nullptr;
  const long points = argc > 2 ? std::strtol(argv[2], &end, 10) : 200000;
  if (argc > 3 || (argc > 2 && (*end != '\0' || points <= 0))) {
    std::fprintf(stderr, "usage: %s [DIRECTORY-WITH-wmm.dat [POINTS > 0]]\n", argv[0]);
    return 2;
  }
  Model model;
  if (!readModel(directory + "/wmm.dat", model)) {
    std::fprintf(stderr, "%s/wmm.dat: cannot be read\n", directory.c_str());
    return 1;
  }
  boussa::test::setDataDirectory(directory);
  float epoch = 0;
  if (BoussaInit(&epoch) != LOAD_OK) {
    std::fprintf(stderr, "%s/wmm.dat: cannot be loaded\n", directory.c_str());
    return 1;
  }

  const double bands[][2] = {{0, 60}, {60, 80}, {80, 89}, {89, 89.5}, {89.5, 90}};
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::printf(
      "|latitude| (deg) | max dF (nT) | RMS dF | max dI (deg) | RMS dI | max dD (deg) | RMS dD "
      "|\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const auto &band : bands) {
    Spread f, inc, dec;
    for (long i = 0; i < points; ++i) {
      const double sign = unit(random) < 0.5 ? -1 : 1;
      const auto lat = static_cast<float>(sign * (band[0] + (band[1] - band[0]) * unit(random)));
      const auto lon = static_cast<float>(-180 + 360 * unit(random));
      const auto alt = static_cast<float>(10 * unit(random));
      const auto year = static_cast<float>(epoch + 5 * unit(random));
      float decDeg = 0, dipDeg = 0, total = 0, gridVar = 0;
      Boussa(alt, lat, lon, year, &decDeg, &dipDeg, &total, &gridVar);
      const Elements exact = synthesize(model, alt, lat, lon, year);
      f.add(total - exact.f);
      inc.add(dipDeg - exact.inc);
      dec.add(std::remainder(decDeg - exact.dec, 360.0));
    }
    std::printf("| %g-%g | %.3f | %.3f | %.2g | %.2g | %.2g | %.2g |\n", band[0], band[1], f.max,
                f.rms(points), inc.max, inc.rms(points), dec.max, dec.rms(points));
  }
  return 0;
}
