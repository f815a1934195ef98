/*
 * Splits a height into number and unit by scanning back from the end, then converts it to
 * kilometres.
 */
#include "text/height_text.h"

#include "text/numbers.h"

namespace boussa_cli {

namespace {

constexpr double kMetresPerFoot = 0.3048;
constexpr double kMetresPerKm = 1000.0;

}  // namespace

std::optional<double> parse_height(std::string_view text, std::string &problem) {
  const std::size_t end = text.find_last_not_of(" \t");
  // The unit is the run of lowercase letters that ends the text. If letters fill all of it,
  // unit_start is npos and unit_start + 1 wraps to 0 below, leaving an empty number that is
  // refused.
  const std::size_t unit_start = text.find_last_not_of("abcdefghijklmnopqrstuvwxyz", end);
  if (end == std::string_view::npos || unit_start == end) {
    // No trailing letters: a text that still reads as a number lacks only its unit.
    problem = parse_decimal(text) ? "has no unit; write it with m, km or ft (350m, 1200ft, 0.35km)"
                                  : "is not a height (write it e.g. 350m, 1200ft or 0.35km)";
    return std::nullopt;
  }
  const std::string_view unit = text.substr(unit_start + 1, end - unit_start);
  double value = 0;
  const DecimalProblem number = read_decimal(text.substr(0, unit_start + 1), value);
  if (number == DecimalProblem::kNotANumber || (unit != "m" && unit != "km" && unit != "ft")) {
    problem = "is not a height (write it e.g. 350m, 1200ft or 0.35km)";
    return std::nullopt;
  }
  if (number == DecimalProblem::kOutOfRange) {
    problem = decimal_problem_text(number);
    return std::nullopt;
  }
  if (unit == "km") return value;
  if (unit == "m") return value / kMetresPerKm;
  return value * kMetresPerFoot / kMetresPerKm;
}

}  // namespace boussa_cli
