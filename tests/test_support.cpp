#include "test_support.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "boussa.h"

namespace boussa::test {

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
  std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::write(const std::string &name, const std::string &bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + (path_ / name).string());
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
  _putenv_s("BOUSSA_DATA", "");
#else
  unsetenv("BOUSSA_DATA");
#endif
}

int loadModelText(const std::string &text, float *epochOut) {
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
  Evaluation e{};
  e.status = Boussa(altKm, latDeg, lonDeg, timeYears, &e.decDeg, &e.dipDeg, &e.totalIntensity,
                    &e.gridVarDeg);
  return e;
}

bool sameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool sameBits(const Evaluation &a, const Evaluation &b) {
  return a.status == b.status && sameBits(a.decDeg, b.decDeg) && sameBits(a.dipDeg, b.dipDeg) &&
         sameBits(a.totalIntensity, b.totalIntensity) && sameBits(a.gridVarDeg, b.gridVarDeg);
}

std::string syntheticModelText(float epoch) {
  std::ostringstream text;
  text.precision(9);
  text << epoch << " SYNTHETIC test model\n";
  for (int n = 1; n <= 12; ++n) {
    for (int m = 0; m <= n; ++m) {
      const double scale = 30000.0 / (n * n * n);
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

std::optional<std::filesystem::path> referenceDataFile(const std::string &name) {
  const auto file = std::filesystem::path(BOUSSA_SOURCE_DIR) / ".." / "shared" / "data" / name;
  if (!std::filesystem::exists(file)) return std::nullopt;
  return file;
}

std::string coefficientTextFromShc(const std::filesystem::path &shc, double epoch) {
  std::ifstream in(shc);
  std::string line;
  std::vector<double> epochs;
  std::map<std::pair<int, int>, std::pair<double, double>> values;  // (n, m) -> (now, in 5 years)
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    if (epochs.empty()) {  // the line of degree range and counts comes first, then epochs
      std::getline(in, line);
      std::istringstream epochLine(line);
      for (double year = 0; epochLine >> year;) epochs.push_back(year);
      continue;
    }
    int n = 0;
    int m = 0;
    fields >> n >> m;
    std::vector<double> column;
    for (double value = 0; fields >> value;) column.push_back(value);
    std::size_t now = 0;
    while (now < epochs.size() && epochs[now] != epoch) ++now;
    if (now + 1 >= column.size() || epochs[now + 1] != epoch + 5) {
      throw std::runtime_error("epoch and epoch + 5 not both in " + shc.string());
    }
    values[{n, m}] = {column[now], column[now + 1]};
  }
  // Four decimals hold every value and rate of an SHC release exactly and
  // keep each record well inside the reader's 79-character lines.
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(4);
  text << epoch << " SHC " << shc.filename().string() << '\n';
  for (int n = 1; n <= 12; ++n) {
    for (int m = 0; m <= n; ++m) {
      const auto g = values.at({n, m});
      const auto h = m == 0 ? std::pair{0.0, 0.0} : values.at({n, -m});
      text << n << ' ' << m << ' ' << g.first << ' ' << h.first << ' ' << (g.second - g.first) / 5
           << ' ' << (h.second - h.first) / 5 << '\n';
    }
  }
  text << "9999999999999999999999999999999999999999999999\n";
  return text.str();
}

}  // namespace boussa::test
