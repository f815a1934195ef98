// Heights as people write them: a number and its unit.
#ifndef BOUSSA_FRONTEND_TEXT_HEIGHT_TEXT_H
#define BOUSSA_FRONTEND_TEXT_HEIGHT_TEXT_H

#include <optional>
#include <string>
#include <string_view>

namespace boussa_cli {

// parse_height - read a height above the WGS 84 ellipsoid with its unit.
//
// Given:   text  a number followed by m, km or ft, blanks allowed between
//                ("350m", "1200 ft", "-0.4km"); 1 ft = 0.3048 m exactly
// Returned: the height in kilometres; or nothing, with `problem` saying what
//           is wrong, worded to follow the quoted text ("has no unit ...",
//           "is out of range" for a number beyond the range of binary32)
// Notes:   a bare number is refused: metres and feet are both common.
std::optional<double> parse_height(std::string_view text, std::string &problem);

}  // namespace boussa_cli

#endif
