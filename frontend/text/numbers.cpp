#include "text/numbers.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace boussa_cli {

namespace {

template <typename Number>
void append_with_to_chars(std::string &out, Number value) {
  std::array<char, kLongestShortest> buffer;
  out.append(buffer.data(), write_shortest(buffer.data(), value));
}

// The decimal that text spells (a sign, digits with a point, an exponent:
// the forms from_chars reads), when it has at most 19 digits that make a
// whole number below 2^53 and a power of ten within 22 of them: the whole
// number and the power are doubles as they stand, so one product or quotient
// of them, rounded once, is the nearest double to the decimal. False for any
// other text, which from_chars reads; most fields are such decimals, and this
// reads them in a fraction of its time.
bool read_short_decimal(std::string_view text, double &value) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr std::ptrdiff_t kLargestPower = 22;
  constexpr std::ptrdiff_t kMostDigits = 19;  // 10^19 - 1 fits 64 bits
  constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
  const char *at = text.data();
  const char *const end = at + text.size();
  const auto digit = [&at, end] { return at != end && static_cast<unsigned>(*at - '0') < 10; };
  const bool negative = at != end && *at == '-';
  if (negative) ++at;
  std::uint64_t whole = 0;
  const char *const first = at;
  for (; digit(); ++at) whole = whole * 10 + static_cast<unsigned>(*at - '0');
  std::ptrdiff_t digits = at - first, power = 0;
  if (at != end && *at == '.') {
    const char *const fraction = ++at;
    for (; digit(); ++at) whole = whole * 10 + static_cast<unsigned>(*at - '0');
    power = fraction - at;
    digits -= power;
  }
  if (digits == 0 || digits > kMostDigits) return false;
  if (at != end && (*at == 'e' || *at == 'E')) {
    ++at;
    const bool down = at != end && *at == '-';
    if (at != end && (*at == '-' || *at == '+')) ++at;
    if (!digit()) return false;
    std::ptrdiff_t exponent = 0;
    for (; digit() && exponent <= 1000; ++at) exponent = exponent * 10 + (*at - '0');
    power += down ? -exponent : exponent;
  }
  if (at != end || whole > kExactLimit || power < -kLargestPower || power > kLargestPower) {
    return false;
  }
  const auto exact = static_cast<double>(whole);
  const double magnitude =
      power >= 0 ? exact * kPowersOfTen[power] : exact / kPowersOfTen[-power];
  value = negative ? -magnitude : magnitude;
  return true;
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
  if (!read_short_decimal(text, parsed)) {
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
  // Room for the longest text: a sign, the 309 digits of the largest double
  // (a time or a height given from Python need not fit a float), the point
  // and the decimals.
  constexpr std::size_t kLongestWhole = std::numeric_limits<double>::max_exponent10 + 3;
  const std::size_t start = out.size();
  out.resize(start + kLongestWhole + static_cast<std::size_t>(decimals));
  const auto written = std::to_chars(out.data() + start, out.data() + out.size(), value,
                                     std::chars_format::fixed, decimals);
  out.resize(static_cast<std::size_t>(written.ptr - out.data()));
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
