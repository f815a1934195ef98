// Shared test helpers: temporary model directories, loading model text,
// evaluating a point, bit comparison and the reference data files.
#ifndef BOUSSA_TESTS_TEST_SUPPORT_H
#define BOUSSA_TESTS_TEST_SUPPORT_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace boussa::test {

// A fresh directory under the system's temporary folder, removed with its
// contents when the object goes.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory &) = delete;
  TempDirectory &operator=(const TempDirectory &) = delete;

  const std::filesystem::path &path() const { return path_; }
  // Writes bytes exactly as given (binary) to a file in the directory.
  void write(const std::string &name, const std::string &bytes) const;

 private:
  std::filesystem::path path_;
};

// The bytes of a file, as they are (empty if it cannot be read).
std::string readFile(const std::filesystem::path &path);

void setDataDirectory(const std::string &value);  // sets BOUSSA_DATA
void unsetDataDirectory();                        // removes BOUSSA_DATA

// Writes text as wmm.dat into a fresh directory, points BOUSSA_DATA at it and
// calls BoussaInit. The directory is removed before returning.
int loadModelText(const std::string &text, float *epochOut);
int loadModelText(const std::string &text);

struct Evaluation {
  int status;
  float decDeg;
  float dipDeg;
  float totalIntensity;
  float gridVarDeg;
};

Evaluation evaluate(float altKm, float latDeg, float lonDeg, float timeYears);

// True when both evaluations wrote the same bits to every output and returned
// the same code (NaN payloads included).
bool sameBits(const Evaluation &a, const Evaluation &b);
bool sameBits(float a, float b);

// Units in the last place by which declination and inclination may differ
// from values computed elsewhere with glibc's libm. Both are atan2 of two
// binary32 components, divided by degToRad in binary64 and rounded once. The
// Windows build's C runtime (MinGW-w64, atan2 on the x87 unit) differs from
// glibc's atan2 in the last place of the binary64 result in about one call in
// a thousand; after the division and rounding that moves an angle by one unit
// in the last place at most (and did so in none of 3e8 random pairs). The
// other functions give glibc's binary32 results for the arguments the library
// uses: sin and cos of every float below 875467 (radians) in magnitude round
// to the same floats (checked for each one), and sqrt, a processor
// instruction (SSE2 or AVX) in the optimised build, is correctly rounded on
// both.
#ifdef _WIN32
inline constexpr int kAtan2Ulps = 1;
#else
inline constexpr int kAtan2Ulps = 0;
#endif

// True when actual matches expected, an evaluation made elsewhere with
// glibc's libm: the same code and total intensity to the bit; declination and
// inclination within kAtan2Ulps units in the last place; grid variation,
// which is the declination minus or plus the longitude, within as many units
// of the declination's last place and of its own (otherwise to the bit).
bool matchesReference(const Evaluation &actual, const Evaluation &expected);

// One of the reference evaluations in tests/fixtures/igrf14: its inputs and
// the evaluation expected from them.
struct ReferenceRow {
  float input[4];  // altitude, latitude, longitude, time
  Evaluation expected;
};

// The chosen rows of expected_bits.txt: one row a line, every float as its
// bit pattern in hex. Records a failure and returns none for a bad row.
std::vector<ReferenceRow> readTextRows(const std::string &path);

// The random rows of expected_bits.bin: 33 bytes a row, eight little-endian
// floats (the four inputs, then declination, inclination, total intensity,
// grid variation) and the status byte. Records a failure and returns none
// when the file is empty or not whole rows.
std::vector<ReferenceRow> readBinaryRows(const std::string &path);

// A complete small model (every degree 1..12, orders 0..n) of epoch 2020.0
// whose numbers are smooth but unequal, so that every table entry matters.
std::string syntheticModelText(float epoch = 2020.0f);

// A geodetic point on WGS 84 in geocentric spherical coordinates, in binary64
// through the prime-vertical radius of curvature: the radius (km), cosine and
// sine of the geocentric colatitude, and the angle (radians) by which the
// ellipsoid normal leans from the radius, toward the equator.
struct GeocentricPosition {
  double radiusKm, cosTheta, sinTheta, tilt;
};
GeocentricPosition geocentricPosition(double altKm, double latDeg);

// The path of a file in the shared reference data beside the checkout, or
// nothing when it is absent; the caller then skips. Under CI (CI=true) the
// data must be there: its absence is also recorded as a test failure, so a
// skip cannot hide it.
std::optional<std::filesystem::path> referenceDataFile(const std::string &name);

}  // namespace boussa::test

#endif
