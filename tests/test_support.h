// Shared test helpers: temporary model directories, loading model text,
// evaluating a point, bit comparison and the reference data files.
#ifndef BOUSSA_TESTS_TEST_SUPPORT_H
#define BOUSSA_TESTS_TEST_SUPPORT_H

#include <filesystem>
#include <optional>
#include <string>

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

// A complete small model (every degree 1..12, orders 0..n) of epoch 2020.0
// whose numbers are smooth but unequal, so that every table entry matters.
std::string syntheticModelText(float epoch = 2020.0f);

// The path of a file in the shared reference data beside the checkout, or
// nothing when that folder is absent.
std::optional<std::filesystem::path> referenceDataFile(const std::string &name);

}  // namespace boussa::test

#endif
