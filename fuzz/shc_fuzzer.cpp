// libFuzzer target: every input is an SHC model, read whole by
// read_shc_model, and read for the epoch 2020.0 by read_shc_epoch and, when
// it reads, written by write_coefficient_file as the convert-shc command does.
// The promises checked:
//  - no exception but ToolError escapes; a reading error names the input,
//    with a line number that is a line of it where it names one;
//  - a whole model holds the input's epochs, increasing, and at each of them
//    the value of every record of degree 1..12 (read here with strtod); it is
//    taken for SHC text; find_interval puts each epoch and each time between
//    two in its interval, and times before, after, at the last epoch and NaN
//    in the first or last;
//  - a model read has the wanted epoch, a later next epoch, degrees up to 12,
//    and for every record of degree 1..12 in the input, read here with
//    strtod, its value at that epoch and its rate towards the next;
//  - a writing error says a line would be too long;
//  - what is written has lines of at most 78 characters, a header line, one
//    record "n m g h g' h'" for every degree and order in order, each value
//    the model's to the digits written and finite in binary32, and two lines
//    of nines;
//  - it loads through the library, with the model's epoch, and evaluates
//    within the span.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "boussa.h"
#include "fuzz_support.h"
#include "model/shc_converter.h"
#include "text/tool_error.h"

namespace {

using boussa_fuzz::fail;
using boussa_fuzz::printable;
using boussa_fuzz::require;

constexpr double kEpoch = 2020.0;
constexpr char kSource[] = "fuzz.shc";

std::string directory;

void checkReadingError(const std::string &message, std::size_t lineCount) {
  const std::string prefix = std::string(kSource) + ":";
  if (!message.starts_with(prefix)) fail("a reading error without the input's name: " + message);
  const std::size_t digits = message.find_first_not_of("0123456789", prefix.size());
  if (digits == prefix.size() || digits == message.npos || message[digits] != ':') return;
  const unsigned long line = std::strtoul(message.c_str() + prefix.size(), nullptr, 10);
  if (line < 1 || line > lineCount) fail("a reading error names no line of the input: " + message);
}

// Checks that word is a number within half a unit of its last digit of value
// and finite as a float.
void checkWritten(const std::string &word, double value, const std::string &line) {
  char *end = nullptr;
  const double written = std::strtod(word.c_str(), &end);
  if (word.empty() || *end != '\0') fail("not a number in the output line: " + line);
  const std::size_t point = word.find('.');
  const int decimals = point == word.npos ? 0 : static_cast<int>(word.size() - point - 1);
  const double tolerance =
      0.5 * std::pow(10.0, -decimals) * (1.0 + 1e-9) + std::fabs(value) * 1e-15;
  if (!(std::fabs(written - value) <= tolerance)) {
    fail("a value written as " + word + " is not the model's in line: " + line);
  }
  if (!std::isfinite(std::strtof(word.c_str(), nullptr))) {
    fail("a value beyond binary32 in line: " + line);
  }
}

std::vector<std::string> wordsOf(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = line.find_first_not_of(" \t\r", at)) != line.npos) {
    const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
    words.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

double number(const std::string &word) {
  return std::strtod(word.c_str(), nullptr);
}

// Reads the input again, as plainly as can be, and checks every coefficient
// of the model against it.
// The content lines of the input (neither blank nor comments), as words.
std::vector<std::vector<std::string>> contentOf(std::string_view input) {
  std::vector<std::vector<std::string>> content;
  for (const std::string_view line : boussa_fuzz::split(input, '\n')) {
    std::vector<std::string> words = wordsOf(line);
    if (!words.empty() && words[0][0] != '#') content.push_back(std::move(words));
  }
  require(content.size() >= 2, "a model read from fewer than two lines");
  return content;
}

// Checks every epoch of a whole model against the input, read again as
// plainly as can be.
void checkShcModel(std::string_view input, const boussa_cli::ShcModel &model) {
  const std::vector<std::vector<std::string>> content = contentOf(input);
  require(model.max_degree == std::atoi(content[0][1].c_str()), "the model keeps other degrees");
  const std::vector<std::string> &epochs = content[1];
  require(model.epochs.size() == epochs.size() && model.g.size() == epochs.size() &&
              model.h.size() == epochs.size(),
          "the model has another count of epochs");
  for (std::size_t k = 0; k < epochs.size(); ++k) {
    require(model.g[k].size() == boussa_cli::coefficient_count(model.max_degree) &&
                model.h[k].size() == model.g[k].size(),
            "an epoch's tables do not hold the model's degree");
  }
  for (std::size_t k = 0; k < epochs.size(); ++k) {
    require(model.epochs[k] == number(epochs[k]), "the model's epochs are not the input's");
    require(k == 0 || model.epochs[k] > model.epochs[k - 1], "epochs not increasing");
  }
  for (std::size_t i = 2; i < content.size(); ++i) {
    const std::vector<std::string> &words = content[i];
    const int n = std::atoi(words[0].c_str());
    const int m = std::atoi(words[1].c_str());
    if (n < 1) continue;
    const std::size_t at = boussa_cli::coefficient_index(n, std::abs(m));
    for (std::size_t k = 0; k < epochs.size(); ++k) {
      if ((m < 0 ? model.h : model.g)[k][at] != number(words[k + 2])) {
        fail("the model differs from the input's record: " + printable(words[0] + " " + words[1]));
      }
    }
  }
}

// Checks find_interval at and between the epochs and beyond them.
void checkIntervals(const boussa_cli::ShcModel &model) {
  const std::vector<double> &epochs = model.epochs;
  const std::size_t last = epochs.size() - 2;  // the last interval
  const auto at = [&](double year, std::size_t expected, const char *what) {
    if (boussa_cli::find_interval(model, year) != expected) fail(what);
  };
  at(epochs.front() - 1, 0, "a time before the first epoch is not in the first interval");
  at(epochs.back() + 1, last, "a time after the last epoch is not in the last interval");
  at(std::nan(""), last, "NaN is not in the last interval");
  at(epochs.back(), last, "the last epoch is not in the last interval");
  for (std::size_t k = 0; k <= last; ++k) {
    at(epochs[k], k, "an epoch is not in the interval it begins");
    const double middle = epochs[k] + (epochs[k + 1] - epochs[k]) / 2;
    if (middle > epochs[k] && middle < epochs[k + 1]) {
      at(middle, k, "a time between two epochs is not in their interval");
    }
  }
}

// Checks the model of one epoch, read for kEpoch, against the input.
void checkModelAgainstInput(std::string_view input, const boussa_cli::EpochModel &model) {
  const std::vector<std::vector<std::string>> content = contentOf(input);
  require(model.max_degree == std::min(std::atoi(content[0][1].c_str()), BOUSSA_MAX_DEGREE),
          "the model keeps other degrees");
  const std::vector<std::string> &epochs = content[1];
  std::size_t column = 0;
  while (column < epochs.size() && !(std::fabs(number(epochs[column]) - kEpoch) <= 1e-6)) ++column;
  require(column + 1 < epochs.size(), "the model is read at an epoch the input does not have");
  require(model.epoch == number(epochs[column]) && model.next_epoch == number(epochs[column + 1]),
          "the model's epochs are not the input's");
  for (std::size_t i = 2; i < content.size(); ++i) {
    const std::vector<std::string> &words = content[i];
    const int n = std::atoi(words[0].c_str());
    const int m = std::atoi(words[1].c_str());
    if (n < 1 || n > BOUSSA_MAX_DEGREE) continue;
    const double value = number(words[column + 2]);
    const double rate = (number(words[column + 3]) - value) / (model.next_epoch - model.epoch);
    const auto un = static_cast<std::size_t>(n);
    const auto um = static_cast<std::size_t>(std::abs(m));
    const bool same = m < 0 ? model.h[un][um] == value && model.h_rate[un][um] == rate
                            : model.g[un][um] == value && model.g_rate[un][um] == rate;
    if (!same) {
      fail("the model differs from the input's record: " + printable(words[0] + " " + words[1]));
    }
  }
}

void checkCoefficientFile(const std::string &text, const boussa_cli::EpochModel &model) {
  const std::vector<std::string_view> lines = boussa_fuzz::split(text, '\n');
  for (const std::string_view line : lines) {
    if (line.size() + 1 > BOUSSA_PIECE_LENGTH) {
      fail("a line longer than the library reads at once: " + printable(line));
    }
  }
  require(text.ends_with("\n"), "the file does not end with a line feed");
  // Every degree to the library's highest, zeros past the model's own.
  constexpr std::size_t kRecords = BOUSSA_MAX_DEGREE * (BOUSSA_MAX_DEGREE + 3) / 2;
  require(lines.size() == kRecords + 3, "not one record for each degree and order");
  const std::string nines(48, '9');
  require(lines[lines.size() - 2] == nines && lines.back() == nines,
          "the file does not end with two lines of nines");
  std::size_t at = 1;
  for (int n = 1; n <= BOUSSA_MAX_DEGREE; ++n) {
    for (int m = 0; m <= n; ++m) {
      const std::string line(lines[at++]);
      std::istringstream words(line);
      int readN = -1, readM = -1;
      std::string g, h, gRate, hRate, extra;
      words >> readN >> readM >> g >> h >> gRate >> hRate;
      if (!words || (words >> extra) || readN != n || readM != m) {
        fail("a record out of order or malformed: " + line);
      }
      const auto un = static_cast<std::size_t>(n);
      const auto um = static_cast<std::size_t>(m);
      checkWritten(g, model.g[un][um], line);
      checkWritten(h, model.h[un][um], line);
      checkWritten(gRate, model.g_rate[un][um], line);
      checkWritten(hRate, model.h_rate[un][um], line);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
  directory = boussa_fuzz::makeTemporaryDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  try {
    std::istringstream whole(input);
    const boussa_cli::ShcModel model = boussa_cli::read_shc_model(whole, kSource);
    checkShcModel(input, model);
    std::istringstream start(input);
    require(boussa_cli::is_shc_text(start), "a model read is not taken for SHC text");
    if (model.epochs.size() >= 2) checkIntervals(model);
  } catch (const boussa_cli::ToolError &error) {
    checkReadingError(error.what(), boussa_fuzz::split(input, '\n').size());
  }
  std::istringstream in(input);
  boussa_cli::EpochModel model;
  try {
    model = boussa_cli::read_shc_epoch(in, kSource, kEpoch);
  } catch (const boussa_cli::ToolError &error) {
    checkReadingError(error.what(), boussa_fuzz::split(input, '\n').size());
    return 0;
  }
  require(std::fabs(model.epoch - kEpoch) <= 1e-6 && model.next_epoch > model.epoch,
          "the model has other epochs");
  checkModelAgainstInput(input, model);
  require(model.max_degree >= 0 && model.max_degree <= BOUSSA_MAX_DEGREE, "degree out of range");
  for (int n = 0; n <= BOUSSA_MAX_DEGREE; ++n) {
    for (int m = 0; m <= BOUSSA_MAX_DEGREE; ++m) {
      const auto un = static_cast<std::size_t>(n);
      const auto um = static_cast<std::size_t>(m);
      require(std::isfinite(model.g[un][um]) && std::isfinite(model.h[un][um]) &&
                  std::isfinite(model.g_rate[un][um]) && std::isfinite(model.h_rate[un][um]),
              "a coefficient is not finite");
    }
  }

  std::ostringstream out;
  try {
    boussa_cli::write_coefficient_file(out, model, "FUZZ");
  } catch (const boussa_cli::ToolError &error) {
    if (std::string_view(error.what()).find("longer than") == std::string_view::npos) {
      fail(std::string("a writing error other than a long line: ") + error.what());
    }
    return 0;
  }
  const std::string text = out.str();
  checkCoefficientFile(text, model);

  boussa_fuzz::writeFile(directory, BOUSSA_FILE_NAME, text.data(), text.size());
  float epoch = 0.0f;
  require(boussa_fuzz::loadModel(directory, epoch) == LOAD_OK, "the file written does not load");
  if (boussa_fuzz::bitsOf(epoch) != boussa_fuzz::bitsOf(static_cast<float>(model.epoch))) {
    fail("the library reads another epoch from: " + text.substr(0, text.find('\n')));
  }
  float dec = 0, dip = 0, total = 0, grid = 0;
  require(Boussa(0.0f, 45.0f, 10.0f, epoch, &dec, &dip, &total, &grid) == EVAL_OK,
          "the model's epoch is outside its span");
  return 0;
}
