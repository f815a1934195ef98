/*
 * Gives the tests their model files, evaluations and expected values. A model text goes through a
 * temporary wmm.dat and the BOUSSA_DATA variable into BoussaInit, and evaluate then queries
 * whatever model was loaded last. Both the variable and the loaded model belong to the whole
 * process, so a test that depends on either must set it first. Reference rows are read as raw bit
 * patterns, so that matchesReference can compare results to the bit, or within a few last places
 * where atan2 differs.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>

#include "boussa.h"

namespace boussa::test {

// The counter separates directories within one process and the random number separates processes.
// create_directory returns false for a name that already exists, and the loop then tries another,
// so an existing directory is never adopted.
TempDirectory::TempDirectory() {
  static std::atomic<unsigned> counter{0};
  std::random_device seed;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("boussa-test-" + std::to_string(seed()) + "-" + std::to_string(counter++));
    if (std::filesystem::create_directory(path_)) return;
  }
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which matters because an exception
  // leaving a destructor ends the program.
  std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::write(const std::string &name, const std::string &bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << bytes;
  // Also catches a file that could not be opened, since writing to such a stream sets its failure
  // state.
  if (!out) throw std::runtime_error("cannot write " + (path_ / name).string());
}

std::string readFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void setDataDirectory(const std::string &value) {
#ifdef _WIN32
  _putenv_s("BOUSSA_DATA", value.c_str());
#else
  setenv("BOUSSA_DATA", value.c_str(), 1);
#endif
}

void unsetDataDirectory() {
#ifdef _WIN32
  // Windows removes a variable that is given an empty value.
  _putenv_s("BOUSSA_DATA", "");
#else
  unsetenv("BOUSSA_DATA");
#endif
}

int loadModelText(const std::string &text, float *epochOut) {
  // Lives until BoussaInit has returned. BOUSSA_DATA still names the deleted directory afterwards,
  // so a later direct BoussaInit needs setDataDirectory first.
  const TempDirectory directory;
  directory.write("wmm.dat", text);
  setDataDirectory(directory.path().string());
  return BoussaInit(epochOut);
}

int loadModelText(const std::string &text) {
  float epoch = 0.0f;
  return loadModelText(text, &epoch);
}

Evaluation evaluate(float altKm, float latDeg, float lonDeg, float timeYears) {
  // Zeroed first, so an output that is left unwritten still has a defined value to compare.
  Evaluation e{};
  e.status = Boussa(altKm, latDeg, lonDeg, timeYears, &e.decDeg, &e.dipDeg, &e.totalIntensity,
                    &e.gridVarDeg);
  return e;
}

// Unlike ==, this tells 0.0 from -0.0 and finds a NaN equal to itself.
bool sameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool sameBits(const Evaluation &a, const Evaluation &b) {
  return a.status == b.status && sameBits(a.decDeg, b.decDeg) && sameBits(a.dipDeg, b.dipDeg) &&
         sameBits(a.totalIntensity, b.totalIntensity) && sameBits(a.gridVarDeg, b.gridVarDeg);
}

namespace {

float fromBits(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

// The gap from |x| to the next larger float, for example 2^-23 for 1.0 and for -1.0.
float ulp(float x) {
  const float magnitude = std::fabs(x);
  return std::nextafter(magnitude, std::numeric_limits<float>::infinity()) - magnitude;
}

// With ulps at 0 only identical bits pass. Otherwise the difference is taken in binary64, so the
// subtraction does not round the small gap away. A NaN fails the <= test and passes only by its
// bits.
bool withinUlps(float actual, float expected, int ulps) {
  return sameBits(actual, expected) ||
         (ulps > 0 && std::fabs(static_cast<double>(actual) - expected) <=
                          ulps * static_cast<double>(ulp(expected)));
}

}  // namespace

bool matchesReference(const Evaluation &actual, const Evaluation &expected) {
  // The grid variation inherits the error of the declination and adds its own rounding, so the two
  // units are summed. For a declination of 10 and a variation of 100 that is 2^-20 + 2^-17, about
  // 8.6e-6 degrees, per allowed unit.
  const double gridBound =
      kAtan2Ulps * (static_cast<double>(ulp(expected.decDeg)) + ulp(expected.gridVarDeg));
  return actual.status == expected.status &&
         sameBits(actual.totalIntensity, expected.totalIntensity) &&
         withinUlps(actual.decDeg, expected.decDeg, kAtan2Ulps) &&
         withinUlps(actual.dipDeg, expected.dipDeg, kAtan2Ulps) &&
         (sameBits(actual.gridVarDeg, expected.gridVarDeg) ||
          (kAtan2Ulps > 0 &&
           std::fabs(static_cast<double>(actual.gridVarDeg) - expected.gridVarDeg) <= gridBound));
}

std::vector<ReferenceRow> readTextRows(const std::string &path) {
  std::vector<ReferenceRow> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::uint32_t b[8];
    ReferenceRow row{};
    // The status is decimal and stands fifth, between the inputs and the outputs; in the binary
    // rows it comes last.
    if (std::sscanf(line.c_str(), "%x %x %x %x %d %x %x %x %x", &b[0], &b[1], &b[2], &b[3],
                    &row.expected.status, &b[4], &b[5], &b[6], &b[7]) != 9) {
      ADD_FAILURE() << "unreadable row: " << line;
      // Drops the rows already read too, so a damaged file cannot pass as a shorter one.
      return {};
    }
    for (int i = 0; i < 4; ++i) row.input[i] = fromBits(b[i]);
    row.expected.decDeg = fromBits(b[4]);
    row.expected.dipDeg = fromBits(b[5]);
    row.expected.totalIntensity = fromBits(b[6]);
    row.expected.gridVarDeg = fromBits(b[7]);
    rows.push_back(row);
  }
  return rows;
}

std::vector<ReferenceRow> readBinaryRows(const std::string &path) {
  constexpr std::size_t kRowBytes = 8 * 4 + 1;
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  // A file that cannot be opened also ends here, as it yields no bytes.
  if (bytes.empty() || bytes.size() % kRowBytes != 0) {
    ADD_FAILURE() << path << ": " << bytes.size() << " bytes, not whole rows";
    return {};
  }
  std::vector<ReferenceRow> rows;
  for (std::size_t at = 0; at < bytes.size(); at += kRowBytes) {
    float f[8];
    for (int i = 0; i < 8; ++i) {
      std::uint32_t b = 0;
      // Starts from the highest byte, so the result does not depend on the host's byte order: 00
      // 00 80 3F becomes 0x3F800000, which is 1.0.
      for (int k = 3; k >= 0; --k) b = b << 8 | bytes[at + 4 * i + static_cast<std::size_t>(k)];
      f[i] = fromBits(b);
    }
    rows.push_back(
        ReferenceRow{{f[0], f[1], f[2], f[3]}, {bytes[at + 32], f[4], f[5], f[6], f[7]}});
  }
  return rows;
}

std::string syntheticModelText(float epoch) {
  std::ostringstream text;
  // Nine significant digits bring any binary32 epoch back unchanged when it is read.
  text.precision(9);
  text << epoch << " SYNTHETIC test model\n";
  for (int n = 1; n <= 12; ++n) {
    for (int m = 0; m <= n; ++m) {
      const double scale = 30000.0 / (n * n * n);
      // The sign alternates with the degree, and 1 - 0.13 * m is not zero for any whole m. For n =
      // 2, m = 1 the scale is 3750, g is -3262.5 and h is 2775.
      const double g = scale * (1.0 - 0.13 * m) * (n % 2 == 0 ? -1 : 1);
      const double h = m == 0 ? 0.0 : scale * 0.37 * (1 + m % 3);
      text << ' ' << n << ' ' << m << ' ' << g << ' ' << h << ' ' << g * 1e-3 << ' ' << -h * 2e-3
           << '\n';
    }
  }
  text << "999999999999999999999999999999999999999999999999\n"
          "999999999999999999999999999999999999999999999999\n";
  return text.str();
}

GeocentricPosition geocentricPosition(double altKm, double latDeg) {
  const double a = 6378.137;
  const double b = 6356.7523142;
  const double phi = latDeg * std::numbers::pi / 180.0;
  // This is a at the equator and a * a / b at the poles, where the factor b * b / (a * a) below
  // brings z back to b plus the altitude.
  const double primeVertical = a * a / std::hypot(a * std::cos(phi), b * std::sin(phi));
  const double x = (primeVertical + altKm) * std::cos(phi);
  const double z = (primeVertical * b * b / (a * a) + altKm) * std::sin(phi);
  const double r = std::hypot(x, z);
  // The last value is geodetic minus geocentric latitude: zero at the equator, about 0.19 degrees
  // at latitude 45 on the ellipsoid, and negative in the south.
  return {r, z / r, x / r, phi - std::atan2(z, x)};
}

std::optional<std::filesystem::path> referenceDataFile(const std::string &name) {
  const auto file = std::filesystem::path(BOUSSA_SHARED_DATA) / name;
  if (std::filesystem::exists(file)) return file;
  const char *ci = std::getenv("CI");
  // Only the exact text "true" counts; with CI=1 a missing file is merely skipped.
  if (ci != nullptr && std::string(ci) == "true") {
    ADD_FAILURE() << "CI=true, but the reference data file " << file.string() << " is missing";
  }
  return std::nullopt;
}

}  // namespace boussa::test
