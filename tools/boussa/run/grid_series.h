// The points of a grid of places and of a time series: evenly spaced values.
#ifndef BOUSSA_CLI_RUN_GRID_SERIES_H
#define BOUSSA_CLI_RUN_GRID_SERIES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/angle_text.h"

namespace boussa_cli {

// Values from + i * step for i = 0 .. count - 1.
struct Steps {
  double from;
  double step;
  std::uint64_t count;
  double operator[](std::uint64_t i) const { return from + static_cast<double>(i) * step; }
};

// Most values along one axis of a grid or in one series.
inline constexpr std::uint64_t kMaxSteps = 100'000'000;

// Points in a chunk of a grid or a series run in pieces (see chunk_points):
// enough that handing one to a worker costs little beside evaluating it, few
// enough that the output held back for ordering stays small.
inline constexpr std::uint64_t kChunkPoints = 8192;

// chunk_points - points in each chunk of a run whose points come in rows.
//
// Given:   row_length  points in a row (a grid's parallel; 1 for a series), >= 1
// Returned: as many whole rows as kChunkPoints holds, at least one; when one
//           row is longer, kChunkPoints, so that a long parallel is cut into
//           pieces and a chunk's memory stays bounded
// Notes:   the library keeps what depends on the latitude from one point to
//          the next, so whole parallels in a chunk compute it once each.
std::uint64_t chunk_points(std::uint64_t row_length);

// make_steps - the values from `from` to `to` by `step`.
//
// Given:   from, to  the first value and the last one wanted
//          step      the spacing: positive to go up, negative to go down
// Returned: the values from + i * step that do not pass `to`; `to` itself is
//           included when it lies within 1e-9 * |step| of a value, so that
//           0:1:0.1 ends at 1 despite the rounding of 0.1. Nothing, with
//           `problem`, when the step is zero, points away from `to`, or gives
//           more than kMaxSteps values.
// Notes:   from == to gives the one value, whatever the step.
std::optional<Steps> make_steps(double from, double to, double step, std::string &problem);

// parse_angle_steps - a range of latitudes or longitudes, FROM:TO:STEP.
//
// Given:   text  FROM and TO as angles (see parse_angle: "-60", "10S", "45°30'N"),
//                STEP in degrees ("0.5"), separated by colons; or one angle alone
//                for a single value
// Returned: the values (see make_steps); or nothing, with `problem`
std::optional<Steps> parse_angle_steps(std::string_view text, AngleAxis axis, std::string &problem);

}  // namespace boussa_cli

#endif
