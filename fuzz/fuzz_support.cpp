#include "fuzz_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "boussa.h"

namespace boussa_fuzz {

namespace {

std::vector<std::string> directoriesToRemove;

// A target that cannot set itself up says why and stops: that is no finding.
[[noreturn]] void cannot(const std::string &what) {
  std::fprintf(stderr, "fuzz target setup: cannot %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(2);
}

void removeDirectories() {
  for (const std::string &directory : directoriesToRemove) {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
}

}  // namespace

void fail(const std::string &what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

std::string makeTemporaryDirectory() {
  const char *tmp = std::getenv("TMPDIR");
  const std::string parent = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  std::string pattern = parent + "/boussa-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) cannot("create a temporary directory in " + parent);
  if (directoriesToRemove.empty()) std::atexit(removeDirectories);
  directoriesToRemove.push_back(pattern);
  return pattern;
}

void writeFile(const std::string &directory, const char *name, const void *data, std::size_t size) {
  const std::string path = directory + "/" + name;
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) cannot("open " + path);
  if (std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) cannot("write " + path);
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) cannot("read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int loadModel(const std::string &directory, float &epoch) {
  setenv("BOUSSA_DATA", directory.c_str(), 1);
  const int result = BoussaInit(&epoch);
  require(result == LOAD_OK || result == LOAD_NO_FILE, "load result code");
  return result;
}

std::uint32_t bitsOf(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::uint64_t bitsOf(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    }
  }
  return out;
}

std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::string_view withoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool isPlainDecimal(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

std::optional<std::chrono::year_month_day> isoDate(std::string_view text) {
  constexpr std::size_t kDigitPlaces[] = {0, 1, 2, 3, 5, 6, 8, 9};
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (const std::size_t i : kDigitPlaces) {
    if (!isDigit(text[i])) return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t count) {
    return std::atoi(std::string(text.substr(at, count)).c_str());
  };
  const std::chrono::year_month_day date{std::chrono::year(number(0, 4)),
                                         std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                         std::chrono::day(static_cast<unsigned>(number(8, 2)))};
  if (!date.ok() || date.year() < std::chrono::year(1)) return std::nullopt;
  return date;
}

double decimalYear(const std::chrono::year_month_day &date) {
  using namespace std::chrono;
  const sys_days first = date.year() / January / 1;
  const auto dayOfYear = (sys_days(date) - first).count();
  const auto daysInYear = (sys_days((date.year() + years(1)) / January / 1) - first).count();
  return static_cast<int>(date.year()) +
         static_cast<double>(dayOfYear) / static_cast<double>(daysInYear);
}

}  // namespace boussa_fuzz
