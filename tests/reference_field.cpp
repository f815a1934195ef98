/*
 * Turns coefficient text into tables of degree and order, then sums the spherical harmonic series
 * for one place and time. The file reader only gathers the text and hands it to the text parser,
 * so both routes give the same model. The evaluation converts the place to geocentric, fills a
 * local Legendre table, adds up the three geocentric components and turns them into the geodetic
 * frame. Nothing is kept between calls, so results do not depend on their order.
 */
#include "reference_field.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace boussa::test {

namespace {

constexpr int kN = kReferenceMaxDegree;
constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kReferenceRadiusKm = 6371.2;
constexpr double kMajorKm = 6378.137;
constexpr double kMinorKm = 6356.7523142;

// The largest argument is n + m = 24, and 24! is far beyond a 64-bit integer, hence the double.
// For 0 and 1 the loop is skipped and the result is 1.
double factorial(int k) {
  double product = 1;
  for (int i = 2; i <= k; ++i) product *= i;
  return product;
}

}  // namespace

ReferenceModel readReferenceModel(const std::string &text) {
  std::istringstream in(text);
  std::string line;
  ReferenceModel model;
  std::getline(in, line);
  if (std::istringstream header(line); !(header >> model.epoch)) {
    throw std::runtime_error("coefficient text has no epoch: '" + line + "'");
  }
  // Searching back from position 0 can match only at the start of the line. Text without the end
  // marker is read to its end.
  while (std::getline(in, line) && line.rfind("9999", 0) != 0) {
    std::istringstream record(line);
    int n = 0;
    int m = 0;
    double g = 0, h = 0, gRate = 0, hRate = 0;
    if (!(record >> n >> m >> g >> h >> gRate >> hRate)) continue;
    // This must come before the tables are indexed. Pairs that are absent or passed over keep the
    // zeros of the model's initialisers, and a repeated pair takes its last record.
    if (n < 1 || n > kN || m < 0 || m > n) continue;
    model.g[n][m] = g;
    model.h[n][m] = h;
    model.gRate[n][m] = gRate;
    model.hRate[n][m] = hRate;
  }
  return model;
}

ReferenceModel readReferenceModelFile(const std::string &path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open '" + path + "'");
  std::ostringstream text;
  // An empty file gets past the open check and fails in the parser for want of an epoch.
  text << in.rdbuf();
  return readReferenceModel(text.str());
}

ReferenceField referenceField(const ReferenceModel &model, double altKm, double latDeg,
                              double lonDeg, double timeYears) {
  // Geodetic to geocentric: the point's distance from the axis and the
  // equatorial plane.
  const double lat = latDeg * kDegToRad;
  const double e2 = 1.0 - (kMinorKm * kMinorKm) / (kMajorKm * kMajorKm);
  const double sinLat = std::sin(lat);
  const double cosLat = std::cos(lat);
  const double primeVertical = kMajorKm / std::sqrt(1.0 - e2 * sinLat * sinLat);
  const double p = (primeVertical + altKm) * cosLat;
  // The factor 1 - e2 accounts for the flattening: at the pole primeVertical is a^2/b, about
  // 6399.59 km, and the product comes back to b.
  const double z = (primeVertical * (1.0 - e2) + altKm) * sinLat;
  const double r = std::hypot(p, z);
  const double cosTheta = z / r;
  const double sinTheta = p / r;
  const double geocentricLat = std::atan2(z, p);

  // Unnormalised associated Legendre functions (no Condon-Shortley phase),
  // one order beyond the degree for the derivative formula.
  double legendre[kN + 1][kN + 2] = {};
  for (int m = 0; m <= kN; ++m) {
    double diagonal = 1;  // (2m-1)!! sin^m(theta)
    for (int k = 1; k <= m; ++k) diagonal *= (2.0 * k - 1.0) * sinTheta;
    legendre[m][m] = diagonal;
    // At m = kN there is no row m + 1, so the guard keeps the write inside the table.
    if (m + 1 <= kN) legendre[m + 1][m] = (2.0 * m + 1.0) * cosTheta * diagonal;
    for (int n = m + 2; n <= kN; ++n) {
      legendre[n][m] = ((2.0 * n - 1.0) * cosTheta * legendre[n - 1][m] -
                        (n + m - 1.0) * legendre[n - 2][m]) /
                       (n - m);
    }
  }

  const double dt = timeYears - model.epoch;
  const double lon = lonDeg * kDegToRad;
  double radial = 0;        // B_r, outward
  double colatitudinal = 0; // B_theta, southward
  double longitudinal = 0;  // B_phi, eastward
  for (int n = 1; n <= kN; ++n) {
    // The potential falls as (a/r)^(n+1), and its gradient brings one more power: the cube for n =
    // 1.
    const double power = std::pow(kReferenceRadiusKm / r, n + 2);
    for (int m = 0; m <= n; ++m) {
      const double schmidt = m == 0 ? 1.0 : std::sqrt(2.0 * factorial(n - m) / factorial(n + m));
      const double g = model.g[n][m] + dt * model.gRate[n][m];
      const double h = model.h[n][m] + dt * model.hRate[n][m];
      const double cosPart = g * std::cos(m * lon) + h * std::sin(m * lon);
      // This is the longitude derivative of cosPart divided by -m, so the eastward sum below needs
      // no minus sign.
      const double sinPart = g * std::sin(m * lon) - h * std::cos(m * lon);
      const double value = schmidt * legendre[n][m];
      // Order 0 has no order below it. At m = n the term legendre[n][m + 1] is a zero left by the
      // initialiser. For n = m = 1 this gives 0.5 * 2 * cosTheta, the derivative of sinTheta.
      const double below = m == 0 ? -legendre[n][1]
                                  : 0.5 * ((n + m) * (n - m + 1.0) * legendre[n][m - 1] -
                                           legendre[n][m + 1]);
      const double derivative = m == 0 ? below : schmidt * below;
      radial += (n + 1) * power * cosPart * value;
      colatitudinal -= power * cosPart * derivative;
      longitudinal += power * m * sinPart * value / sinTheta;
    }
  }

  // Geocentric north and down, turned by the angle between the radius and
  // the ellipsoid normal.
  const double northCentric = -colatitudinal;
  const double downCentric = -radial;
  // Zero at the equator and positive in the north, about 0.19 degrees at latitude 45. The turn
  // leaves the total intensity unchanged.
  const double psi = lat - geocentricLat;
  ReferenceField field{};
  field.north = northCentric * std::cos(psi) + downCentric * std::sin(psi);
  field.east = longitudinal;
  field.down = downCentric * std::cos(psi) - northCentric * std::sin(psi);
  field.horizontal = std::hypot(field.north, field.east);
  field.total = std::hypot(field.horizontal, field.down);
  field.declinationDeg = std::atan2(field.east, field.north) / kDegToRad;
  field.inclinationDeg = std::atan2(field.down, field.horizontal) / kDegToRad;
  return field;
}

}  // namespace boussa::test
