/*
 * Converts numbers to and from text with std::from_chars and std::to_chars, which ignore the
 * locale, so the decimal separator is a point everywhere. The append functions add to the caller's
 * string and leave what it holds.
 */
#include "numbers.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace boussa_cli {

namespace {

std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

template <typename Number>
void append_with_to_chars(std::string &out, Number value) {
  // The longest shortest-form double takes 24 characters, as in -2.2250738585072014e-308.
  std::array<char, 32> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), written.ptr);
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
  text = trim_blanks(text);
  // from_chars takes no leading '+'; a sign after it ("+-1") must still fail.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  // Keep to plain decimal forms: from_chars would also read "inf" and "nan".
  if (text.empty() ||
      !(std::isdigit(static_cast<unsigned char>(text.back())) || text.back() == '.')) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12x3" ends in a digit and passes the test above, but from_chars stops at the x, so the end
  // pointer gives it away.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  // The bound is float's largest value, about 3.4e38: 1e39 is refused although a double can hold
  // it.
  if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return std::nullopt;
  return value;
}

// Kept apart from the double overload: 0.1f gives "0.1" here, but 0.10000000149011612 once
// widened.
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

}  // namespace boussa_cli
