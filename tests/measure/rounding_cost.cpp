// What the binary32 arithmetic costs: the library's results against a binary64
// synthesis of the same coefficients, over bands of latitude.
//
// Usage: boussa_rounding_cost [DIRECTORY [POINTS]]
//   DIRECTORY holds wmm.dat (default: the IGRF-14 test fixture); POINTS random
//   points per band (default 200000), at 0 to 10 km, any longitude, the five
//   years of the model. Prints, per band, the largest and the RMS difference in
//   total intensity F, inclination I and declination D.
//
// The binary64 synthesis is the tests' reference (reference_field.h), accurate
// to about 1e-13 relative.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>

#include "boussa.h"
#include "reference_field.h"
#include "test_support.h"

namespace {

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
  boussa::test::ReferenceModel model;
  try {
    model = boussa::test::readReferenceModelFile(directory + "/wmm.dat");
  } catch (const std::exception &error) {
    std::fprintf(stderr, "%s\n", error.what());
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
      const boussa::test::ReferenceField exact =
          boussa::test::referenceField(model, alt, lat, lon, year);
      f.add(total - exact.total);
      inc.add(dipDeg - exact.inclinationDeg);
      dec.add(std::remainder(decDeg - exact.declinationDeg, 360.0));
    }
    std::printf("| %g-%g | %.3f | %.3f | %.2g | %.2g | %.2g | %.2g |\n", band[0], band[1], f.max,
                f.rms(points), inc.max, inc.rms(points), dec.max, dec.rms(points));
  }
  return 0;
}
