// Latitudes and longitudes as people write them: decimal degrees, degrees,
// minutes and seconds, hemisphere letters.
#ifndef BOUSSA_FRONTEND_TEXT_ANGLE_TEXT_H
#define BOUSSA_FRONTEND_TEXT_ANGLE_TEXT_H

#include <optional>
#include <string>
#include <string_view>

namespace boussa_cli {

enum class AngleAxis { latitude, longitude };

// parse_angle - read a latitude or a longitude.
//
// Given:   text  decimal degrees ("-75.7"), or degrees, minutes and seconds
//                separated by marks (° ' ″ or " and the typographic ′ ″),
//                colons or blanks ("45°18'N", "45:18:00N", "75 42 W",
//                "45°18'30.5\""), with either a sign or a hemisphere letter
//                (N or S for a latitude, E or W for a longitude, either case)
//                before or after the number
//          axis  which of the two the text is
// Returned: the angle in degrees, north and east positive; or nothing, with
//           `problem` saying what is wrong, worded to follow the quoted text
//           ("has minutes of 60 or more")
// Notes:   forms that could be read two ways are refused, not guessed: a
//          sign together with a letter, minutes or seconds of 60 or more, a
//          decimal point in any part but the last, a letter of the other
//          axis. The range (|latitude| <= 90) is the caller's to check.
std::optional<double> parse_angle(std::string_view text, AngleAxis axis, std::string &problem);

// format_degrees_minutes - an angle as whole degrees and minutes with a
// hemisphere letter, e.g. "12° 33′ W".
//
// Given:   degrees   the angle
//          positive  letter for angles above zero (E), negative for below (W)
// Returned: the text, rounded to the nearest minute; an angle that rounds to
//           zero has no letter ("0° 00′")
std::string format_degrees_minutes(double degrees, char positive, char negative);

}  // namespace boussa_cli

#endif
