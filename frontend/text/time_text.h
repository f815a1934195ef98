// Times as people write them, as decimal years.
#ifndef BOUSSA_FRONTEND_TEXT_TIME_TEXT_H
#define BOUSSA_FRONTEND_TEXT_TIME_TEXT_H

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace boussa_cli {

// parse_time - read a time.
//
// Given:   text  one of
//                  a decimal year           "2026.33", "2026"
//                  a date                   "2026-05-01" (its start, 00:00 UTC)
//                  a month                  "2026-05" (its first day, 00:00 UTC)
//                  a date and UTC time      "2026-05-01T12:30Z", "2026-05-01T12:30:15.5Z"
//                                           (T or a blank between them)
//                  "today"                  the start of the current UTC day
//                  "now"                    the current instant
//          now   the current instant, for "today" and "now"
// Returned: the time as a decimal year: year + (day of year - 1 + hours / 24) /
//           (days in that year); or nothing, with `problem` saying what is
//           wrong, worded to follow the quoted text ("is not a date ...")
// Notes:   a date-time must end in Z: an offset such as +02:00, or none at
//          all, is refused rather than guessed.
std::optional<double> parse_time(std::string_view text, std::chrono::system_clock::time_point now,
                                 std::string &problem);

}  // namespace boussa_cli

#endif
