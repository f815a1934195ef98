// The land outlines drawn on charts, read from the bundled coastline file.
#ifndef BOUSSA_CLI_PICTURES_COASTLINE_H
#define BOUSSA_CLI_PICTURES_COASTLINE_H

#include <filesystem>
#include <istream>
#include <string>
#include <vector>

#include "pictures/projection.h"

namespace boussa_cli {

// The bundled coastline file's name (data/ in the source tree, beside the
// built tool, share/boussa when installed).
inline constexpr const char *kCoastlineFileName = "coastline.txt";

// find_coastline_file - the coastline file beside the executable, else in the
// install tree's data directory.
//
// Given:   executable_dir  as from executable_directory
// Returned: the file
// Notes:   throws ToolError naming both places when neither holds it.
std::filesystem::path find_coastline_file(const std::filesystem::path &executable_dir);

// read_coastline - the land rings of a coastline file.
//
// Given:   in    the text: '#' comment lines, then one closed ring a line as
//                "lon lat lon lat ..." in degrees; longitudes run on without
//                jumps along a ring, so a ring may pass beyond +-180 (draw it
//                also shifted by 360); holes are rings of their own (fill
//                even-odd)
//          name  the file, for messages
// Returned: the rings
// Notes:   throws ToolError naming the line of a malformed ring (an odd
//          count of numbers, a word that is not a number, fewer than three
//          points, a latitude beyond +-90).
std::vector<Polyline> read_coastline(std::istream &in, const std::string &name);

}  // namespace boussa_cli

#endif
