// The limits the front ends hold a query to on top of the library's. The library's own
// (BOUSSA_FILE_NAME, BOUSSA_MAX_DATA_DIR, BOUSSA_PIECE_LENGTH, BOUSSA_MAX_DEGREE,
// BOUSSA_SPAN_YEARS, NO_GRID_VARIATION) stay in boussa.h and are used from there.
#ifndef BOUSSA_FRONTEND_QUERY_LIMITS_H
#define BOUSSA_FRONTEND_QUERY_LIMITS_H

#include <cstddef>

namespace boussa_cli {

// Validity guards: beyond these an input is refused unless --no-guards is given.
// The series is evaluated at any radius and time, but far outside these it
// gives numbers without physical meaning (1e35 nT near the Earth's centre, an
// exact zero far out, coefficients that overflow).
inline constexpr double kLowestAltitudeKm = -100.0;
inline constexpr double kHighestAltitudeKm = 100000.0;
inline constexpr double kYearsBeyondSpan = 50.0;  // before the first or after the last epoch
inline constexpr double kLargestLongitudeDeg = 360.0;

// Heights where a main-field model is meant to be used, from the deepest
// surface to low Earth orbit; outside them the tool warns.
inline constexpr double kLowestModelAltitudeKm = -1.0;
inline constexpr double kHighestModelAltitudeKm = 850.0;

}  // namespace boussa_cli

#endif
