#include "model/shc_converter.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <istream>
#include <optional>
#include <ostream>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "text/numbers.h"
#include "text/quoting.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace {

// The library reads lines in pieces that hold the line feed too.
constexpr std::size_t kMaxLineChars = BOUSSA_PIECE_LENGTH - 1;
// Rates come from a division: a few more digits than the coefficients have.
constexpr int kExtraRateDecimals = 4;
constexpr int kMaxDecimals = 6;
constexpr double kEpochTolerance = 1e-6;
// The header's fourth number for a model linear in time between epochs.
constexpr int kLinearSplineOrder = 2;

// Splits a line into words at blanks.
void split_words(std::string_view line, std::vector<std::string_view> &words) {
  words.clear();
  std::size_t at = 0;
  while ((at = line.find_first_not_of(" \t\r", at)) != std::string_view::npos) {
    const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
}

std::optional<int> parse_integer(std::string_view word) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// Digits after the decimal point of a number as written ("-29350.0" has 1).
int decimals_of(std::string_view word) {
  const std::size_t point = word.find('.');
  if (point == std::string_view::npos) return 0;
  const std::size_t end = word.find_first_of("eE", point);
  if (end != std::string_view::npos) return kMaxDecimals;  // exponent form: keep all
  return static_cast<int>(std::min<std::size_t>(word.size() - point - 1, kMaxDecimals));
}

std::string year_text(double year) {
  std::string text;
  append_shortest(text, year);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// The content lines of an SHC file, split into words, with the line number
// for messages.
class ShcLines {
 public:
  ShcLines(std::istream &in, const std::string &source) : in_(in), source_(source) {}

  // Reads the next line that is neither blank nor a comment; false at the end.
  // Throws ToolError, with the system's reason, when the file cannot be read.
  bool next() {
    errno = 0;
    while (std::getline(in_, line_)) {
      ++line_number_;
      const std::size_t first = line_.find_first_not_of(" \t\r");
      if (first != std::string::npos && line_[first] != '#') {
        split_words(line_, words_);
        return true;
      }
      errno = 0;
    }
    // A stream that failed to read is bad, not merely at its end.
    if (in_.bad()) throw ToolError("cannot read " + quote_path(source_) + ": " + system_reason(errno));
    return false;
  }
  const std::vector<std::string_view> &words() const { return words_; }

  // An error about the current line.
  ToolError fault(const std::string &what) const {
    return ToolError(source_ + ":" + std::to_string(line_number_) + ": " + what);
  }
  // An error about the file as a whole.
  ToolError file_fault(const std::string &what) const { return ToolError(source_ + ": " + what); }

 private:
  std::istream &in_;
  const std::string &source_;
  std::string line_;
  std::vector<std::string_view> words_;
  int line_number_ = 0;
};

// What the first content line says.
struct ShcHeader {
  int min_degree;
  int max_degree;
  std::size_t epoch_count;
};

// The header line "min_degree max_degree epoch_count ...".
ShcHeader read_header(ShcLines &lines) {
  if (!lines.next()) {
    throw lines.file_fault("no SHC header line (min_degree max_degree epoch_count ...)");
  }
  const std::vector<std::string_view> &words = lines.words();
  std::optional<int> min_degree, max_degree, count;
  if (words.size() >= 3) {
    min_degree = parse_integer(words[0]);
    max_degree = parse_integer(words[1]);
    count = parse_integer(words[2]);
  }
  if (!min_degree || !max_degree || !count || *min_degree < 0 || *max_degree < *min_degree ||
      *count < 1) {
    throw lines.fault("expected the header 'min_degree max_degree epoch_count ...'");
  }
  if (*min_degree > 1) {
    throw lines.fault("the model starts at degree " + std::to_string(*min_degree) +
                      "; a coefficient file needs degrees from 1");
  }
  if (words.size() >= 4 && parse_integer(words[3]) != kLinearSplineOrder) {
    throw lines.fault("spline order (the header's fourth number) is '" + std::string(words[3]) +
                      "'; only piecewise-linear models (order 2) can be used");
  }
  return {*min_degree, *max_degree, static_cast<std::size_t>(*count)};
}

// The line of epochs, in increasing order.
std::vector<double> read_epochs(ShcLines &lines, std::size_t epoch_count) {
  if (!lines.next()) throw lines.fault("no line of epochs after the header");
  if (lines.words().size() != epoch_count) {
    throw lines.fault("expected " + std::to_string(epoch_count) + " epochs, found " +
                      std::to_string(lines.words().size()));
  }
  std::vector<double> epochs;
  for (const std::string_view word : lines.words()) {
    double value = 0;
    const DecimalProblem fault = read_decimal(word, value);
    if (fault != DecimalProblem::kNone) {
      throw lines.fault("epoch '" + std::string(word) + "' " + decimal_problem_text(fault));
    }
    if (!epochs.empty() && value <= epochs.back()) throw lines.fault("epochs are not increasing");
    epochs.push_back(value);
  }
  return epochs;
}

// Index of the wanted epoch, which must have a later one after it.
std::size_t find_epoch(const std::string &source, const std::vector<double> &epochs, double epoch) {
  const auto fault = [&source](const std::string &what) { return ToolError(source + ": " + what); };
  const auto found = std::find_if(epochs.begin(), epochs.end(), [epoch](double candidate) {
    return std::fabs(candidate - epoch) <= kEpochTolerance;
  });
  if (found == epochs.end()) {
    throw fault("epoch " + year_text(epoch) + " is not in the file (it has " +
                std::to_string(epochs.size()) + " epochs from " + year_text(epochs.front()) +
                " to " + year_text(epochs.back()) + ")");
  }
  if (found + 1 == epochs.end()) {
    throw fault("epoch " + year_text(epoch) +
                " is the last in the file; the rates of change need a later one");
  }
  return static_cast<std::size_t>(found - epochs.begin());
}

// A fixed-point number with trailing zeros after the point dropped, keeping
// at least `min_decimals` digits.
std::string trimmed_fixed(double value, int decimals, int min_decimals) {
  std::string text;
  append_fixed(text, value, decimals);
  const std::size_t point = text.find('.');
  std::size_t keep = text.size();
  while (keep > point + 1 + static_cast<std::size_t>(min_decimals) && text[keep - 1] == '0') {
    --keep;
  }
  text.resize(keep);
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) {
    text.erase(0, 1);  // a value that rounds to zero has no sign
  }
  return text;
}

}  // namespace

ShcModel read_shc_model(std::istream &in, const std::string &source) {
  ShcLines lines(in, source);
  const ShcHeader header = read_header(lines);
  ShcModel model;
  model.epochs = read_epochs(lines, header.epoch_count);
  model.max_degree = header.max_degree;
  model.degrees.assign(model.epochs.size(), 0);
  model.decimals.assign(model.epochs.size(), 1);
  // The lines of degree 1 and above, (n, signed m), and their values, epoch
  // by epoch: the tables are made once every line is known to be there, so
  // that their size follows the lines, not the header.
  std::set<std::pair<int, int>> seen;
  std::vector<std::pair<int, int>> keys;
  std::vector<double> values;
  while (lines.next()) {
    const std::vector<std::string_view> &words = lines.words();
    if (words.size() != model.epochs.size() + 2) {
      throw lines.fault("expected " + std::to_string(model.epochs.size() + 2) + " numbers, found " +
                        std::to_string(words.size()));
    }
    const std::optional<int> n = parse_integer(words[0]);
    const std::optional<int> signed_m = parse_integer(words[1]);
    // |m| <= n without std::abs, which overflows for the most negative int.
    if (!n || !signed_m || *n < header.min_degree || *n > header.max_degree ||
        *signed_m < -*n || *signed_m > *n) {
      throw lines.fault("'" + std::string(words[0]) + " " + std::string(words[1]) +
                        "' is not a degree and order of this model");
    }
    const std::size_t first_value = values.size();
    for (std::size_t i = 2; i < words.size(); ++i) {
      double value = 0;
      const DecimalProblem fault = read_decimal(words[i], value);
      if (fault != DecimalProblem::kNone) {
        throw lines.fault("'" + std::string(words[i]) + "' " + decimal_problem_text(fault));
      }
      // Degrees past kMaxDegree count too: they are what the library leaves out.
      if (value != 0 && *n > 0) model.degrees[i - 2] = std::max(model.degrees[i - 2], *n);
      values.push_back(value);
    }
    if (*n == 0) {
      values.resize(first_value);
      continue;
    }
    if (!seen.insert({*n, *signed_m}).second) {
      throw lines.fault("degree " + std::to_string(*n) + ", order " + std::to_string(*signed_m) +
                        " appears twice");
    }
    keys.emplace_back(*n, *signed_m);
    for (std::size_t k = 0; *n <= kMaxDegree && k < model.epochs.size(); ++k) {
      model.decimals[k] = std::max(model.decimals[k], decimals_of(words[k + 2]));
    }
  }
  // In the set's order, degree by degree and m from -n to n, each line must be
  // the next one expected.
  auto present = seen.begin();
  for (int n = 1; n <= header.max_degree; ++n) {
    for (int m = -n; m <= n; ++m, ++present) {
      if (present == seen.end() || *present != std::pair{n, m}) {
        throw lines.file_fault("no line for degree " + std::to_string(n) + ", order " +
                               std::to_string(m));
      }
    }
  }
  const std::vector<double> zeros(coefficient_count(model.max_degree), 0.0);
  model.g.assign(model.epochs.size(), zeros);
  model.h.assign(model.epochs.size(), zeros);
  for (std::size_t line = 0; line < keys.size(); ++line) {
    const auto [n, signed_m] = keys[line];
    const std::size_t at = coefficient_index(n, std::abs(signed_m));
    for (std::size_t k = 0; k < model.epochs.size(); ++k) {
      (signed_m < 0 ? model.h : model.g)[k][at] = values[line * model.epochs.size() + k];
    }
  }
  return model;
}

std::string header_model_name(const std::filesystem::path &file) {
  constexpr std::size_t kMaxNameChars = 24;
  std::string name = file.stem().string().substr(0, kMaxNameChars);
  std::replace_if(
      name.begin(), name.end(),
      [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }, '_');
  return name.empty() ? "SHC" : name;
}

bool is_shc_text(std::istream &in) {
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::vector<std::string_view> words;
    split_words(line, words);
    return words.size() >= 3 && parse_integer(words[0]) && parse_integer(words[1]) &&
           parse_integer(words[2]);
  }
  return false;
}

std::size_t find_interval(const ShcModel &model, double year) {
  // The first epoch after the time; the interval is the one before it.
  const auto later = std::upper_bound(model.epochs.begin(), model.epochs.end(), year);
  const auto index = static_cast<std::size_t>(later - model.epochs.begin());
  return std::clamp<std::size_t>(index, 1, model.epochs.size() - 1) - 1;
}

HarmonicModel interval_harmonic_model(const ShcModel &model, std::size_t interval) {
  const std::size_t next = interval + 1;
  // The terms of either epoch are in the model over the interval.
  const int degree = std::max(model.degrees[interval], model.degrees[next]);
  HarmonicModel result = harmonic_model(model.epochs[interval], degree);
  const double span = model.epochs[next] - model.epochs[interval];
  for (std::size_t i = 0; i < result.g.size(); ++i) {
    result.g[i] = model.g[interval][i];
    result.h[i] = model.h[interval][i];
    result.g_rate[i] = (model.g[next][i] - model.g[interval][i]) / span;
    result.h_rate[i] = (model.h[next][i] - model.h[interval][i]) / span;
  }
  return result;
}

EpochModel interval_model(const ShcModel &model, std::size_t interval) {
  const HarmonicModel harmonic = interval_harmonic_model(model, interval);
  EpochModel result;
  result.epoch = model.epochs[interval];
  result.next_epoch = model.epochs[interval + 1];
  result.max_degree = std::min(model.max_degree, kMaxDegree);
  result.model_degree = harmonic.degree;
  result.decimals = std::max(model.decimals[interval], model.decimals[interval + 1]);
  // Past the interval's own degree the coefficients are zero, as the tables are.
  for (int n = 1; n <= std::min(harmonic.degree, kMaxDegree); ++n) {
    for (int m = 0; m <= n; ++m) {
      const std::size_t at = coefficient_index(n, m);
      const auto un = static_cast<std::size_t>(n);
      const auto um = static_cast<std::size_t>(m);
      result.g[un][um] = harmonic.g[at];
      result.h[un][um] = harmonic.h[at];
      result.g_rate[un][um] = harmonic.g_rate[at];
      result.h_rate[un][um] = harmonic.h_rate[at];
    }
  }
  return result;
}

EpochModel read_shc_epoch(std::istream &in, const std::string &source, double epoch) {
  const ShcModel model = read_shc_model(in, source);
  return interval_model(model, find_epoch(source, model.epochs, epoch));
}

void write_coefficient_file(std::ostream &out, const EpochModel &model, const std::string &name) {
  if (name.empty() || name.find_first_of(" \t\r\n") != std::string::npos) {
    throw ToolError("model name '" + name + "' must be one word");
  }
  const auto checked = [](const std::string &line) {
    if (line.size() > kMaxLineChars) {
      throw ToolError("line '" + line.substr(0, 30) + "...' would be longer than " +
                      std::to_string(kMaxLineChars) + " characters");
    }
    return line + "\n";
  };
  std::string text =
      checked(year_text(model.epoch) + " " + name + " degree " + std::to_string(model.max_degree) +
              ", rates " + year_text(model.epoch) + "-" + year_text(model.next_epoch));
  const int rate_decimals = std::min(model.decimals + kExtraRateDecimals, 2 * kMaxDecimals);
  const auto field = [](const std::string &value) {
    return std::string(value.size() < 11 ? 11 - value.size() : 1, ' ') + value;
  };
  // Every record of degrees 1 to kMaxDegree, zeros past the model's
  // own degree: a complete file, which the front end's model check passes.
  for (std::size_t n = 1; n <= static_cast<std::size_t>(kMaxDegree); ++n) {
    for (std::size_t m = 0; m <= n; ++m) {
      std::string line =
          (n < 10 ? "  " : " ") + std::to_string(n) + (m < 10 ? "   " : "  ") + std::to_string(m);
      line += field(trimmed_fixed(model.g[n][m], model.decimals, model.decimals));
      line += field(trimmed_fixed(model.h[n][m], model.decimals, model.decimals));
      line += field(trimmed_fixed(model.g_rate[n][m], rate_decimals, 1));
      line += field(trimmed_fixed(model.h_rate[n][m], rate_decimals, 1));
      text += checked(line);
    }
  }
  const std::string nines(48, '9');
  text += nines + "\n" + nines + "\n";
  out << text;
}

}  // namespace boussa_cli
