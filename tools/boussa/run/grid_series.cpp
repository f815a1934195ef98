/*
 * Turns a range such as -60:60:5 into a start, a step and a count, and sizes the chunks in which
 * such points are run. parse_angle_steps splits the text and reads its parts, then make_steps
 * checks the spacing and counts the values. A failure comes back as nothing, with the reason in
 * problem.
 */
#include "run/grid_series.h"

#include <cmath>

#include "text/numbers.h"

namespace boussa_cli {

namespace {

// The end counts as reached within this fraction of a step.
constexpr double kEndTolerance = 1e-9;

}  // namespace

std::uint64_t chunk_points(std::uint64_t row_length) {
  if (row_length >= kChunkPoints) return kChunkPoints;
  // Integer division: 8192 / 361 is 22, so rows of 361 give chunks of 7942 points. A row_length of
  // 0 would divide by zero.
  return kChunkPoints / row_length * row_length;
}

std::optional<Steps> make_steps(double from, double to, double step, std::string &problem) {
  // Comes before the step is tested, so a single value may have a step of zero.
  if (from == to) return Steps{from, step, 1};
  if (step == 0 || !std::isfinite(step)) {
    problem = "has a step of zero";
    return std::nullopt;
  }
  const double intervals = (to - from) / step;
  if (intervals < 0) {
    problem = std::string("has a step that leads away from its end (use a ") +
              (step < 0 ? "positive step to go up)" : "negative step to go down)");
    return std::nullopt;
  }
  // 0:0.3:0.1 divides to 2.9999999999999996, which the tolerance lifts past 3, giving 4 values.
  const double last = std::floor(intervals + kEndTolerance);
  // Negated so that a NaN fails too, and placed before the cast, which is undefined for a double
  // out of range.
  if (!(last < static_cast<double>(kMaxSteps))) {
    problem = "has more than " + std::to_string(kMaxSteps) + " values";
    return std::nullopt;
  }
  return Steps{from, step, static_cast<std::uint64_t>(last) + 1};
}

std::optional<Steps> parse_angle_steps(std::string_view text, AngleAxis axis,
                                       std::string &problem) {
  const std::size_t first_colon = text.find(':');
  if (first_colon == std::string_view::npos) {
    const std::optional<double> value = parse_angle(text, axis, problem);
    if (!value) return std::nullopt;
    return Steps{*value, 0, 1};
  }
  const std::size_t second_colon = text.find(':', first_colon + 1);
  if (second_colon == std::string_view::npos ||
      text.find(':', second_colon + 1) != std::string_view::npos) {
    problem = "is not a range FROM:TO:STEP (e.g. -60:60:5 or 10S:10N:0.5)";
    return std::nullopt;
  }
  const std::optional<double> from = parse_angle(text.substr(0, first_colon), axis, problem);
  if (!from) {
    problem = "has a start that " + problem;
    return std::nullopt;
  }
  const std::optional<double> to =
      parse_angle(text.substr(first_colon + 1, second_colon - first_colon - 1), axis, problem);
  if (!to) {
    problem = "has an end that " + problem;
    return std::nullopt;
  }
  const std::optional<double> step = parse_decimal(text.substr(second_colon + 1));
  if (!step) {
    problem = "has a step that is not a number of degrees";
    return std::nullopt;
  }
  return make_steps(*from, *to, *step, problem);
}

}  // namespace boussa_cli
