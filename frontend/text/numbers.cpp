#include "text/numbers.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace boussa_cli {

namespace {

template <typename Number>
void append_with_to_chars(std::string &out, Number value) {
  std::array<char, kLongestShortest> buffer;
  out.append(buffer.data(), write_shortest(buffer.data(), value));
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
  double value = 0;
  if (read_decimal(text, value) != DecimalProblem::kNone) return std::nullopt;
  return value;
}

DecimalProblem read_decimal(std::string_view text, double &value) {
  text = trim_blanks(text);
  // from_chars takes no leading '+'; a sign after it ("+-1") must still fail.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return DecimalProblem::kNotANumber;
  }
  // Keep to plain decimal forms: from_chars would also read "inf" and "nan".
  if (text.empty() ||
      !(std::isdigit(static_cast<unsigned char>(text.back())) || text.back() == '.')) {
    return DecimalProblem::kNotANumber;
  }
  double parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (end != text.data() + text.size()) return DecimalProblem::kNotANumber;
  if (error == std::errc::result_out_of_range) {
    // Too small for a double is no fault: the nearest double is a subnormal
    // or zero (with its sign), as the nearest float of 1e-50 is zero.
    const double rounded = std::strtod(std::string(text).c_str(), nullptr);
    if (!(std::fabs(rounded) < 1.0)) return DecimalProblem::kOutOfRange;
    parsed = rounded;
  } else if (error != std::errc{}) {
    return DecimalProblem::kNotANumber;
  }
  if (!(std::fabs(parsed) <= std::numeric_limits<float>::max())) return DecimalProblem::kOutOfRange;
  value = parsed;
  return DecimalProblem::kNone;
}

const char *decimal_problem_text(DecimalProblem problem) {
  switch (problem) {
    case DecimalProblem::kNone:
      return "";
    case DecimalProblem::kNotANumber:
      return "is not a number";
    case DecimalProblem::kOutOfRange:
      return "is out of range";
  }
  return "";
}

char *write_shortest(char *at, float value) {
  return std::to_chars(at, at + kLongestShortest, value).ptr;
}

char *write_shortest(char *at, double value) {
  return std::to_chars(at, at + kLongestShortest, value).ptr;
}

void append_shortest(std::string &out, float value) {
  append_with_to_chars(out, value);
}

void append_shortest(std::string &out, double value) {
  append_with_to_chars(out, value);
}

void append_fixed(std::string &out, double value, int decimals) {
  std::array<char, 64> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                     std::chars_format::fixed, decimals);
  out.append(buffer.data(), written.ptr);
}

std::string shortest_text(double value) {
  std::string text;
  append_shortest(text, value);
  return text;
}

std::string fixed_text(double value, int decimals) {
  std::string text;
  append_fixed(text, value, decimals);
  return text;
}

}  // namespace boussa_cli
