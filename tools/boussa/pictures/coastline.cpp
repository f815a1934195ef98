/*
 * Locates the bundled coastline and parses such text into land rings, one ring to a line of
 * alternating longitude and latitude. Both steps throw ToolError rather than return nothing, and a
 * single bad line rejects the whole input.
 */
#include "pictures/coastline.h"

#include <cmath>
#include <sstream>
#include <system_error>

#include "model/model_location.h"
#include "text/numbers.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace fs = std::filesystem;

fs::path find_coastline_file(const fs::path &executable_dir) {
  const std::array<fs::path, 2> places = bundled_data_directories(executable_dir);
  for (const fs::path &dir : places) {
    const fs::path file = (dir / kCoastlineFileName).lexically_normal();
    std::error_code error;
    // With the error code, a failed lookup does not throw but moves on to the next directory; the
    // first match wins.
    if (fs::is_regular_file(file, error)) return file;
  }
  throw ToolError("no coastline file '" + std::string(kCoastlineFileName) + "' in '" +
                  places[0].lexically_normal().string() + "' or '" +
                  places[1].lexically_normal().string() + "'");
}

std::vector<Polyline> read_coastline(std::istream &in, const std::string &name) {
  std::vector<Polyline> rings;
  std::string line;
  for (int line_number = 1; std::getline(in, line); ++line_number) {
    // Skipped lines still advance line_number, so messages give the true position.
    if (line.empty() || line[0] == '#') continue;
    const auto fail = [&](const std::string &reason) {
      throw ToolError("coastline file '" + name + "', line " + std::to_string(line_number) + ": " +
                      reason);
    };
    std::istringstream words(line);
    std::vector<double> numbers;
    for (std::string word; words >> word;) {
      const std::optional<double> value = parse_decimal(word);
      // fail always throws, so the dereference below is reached only with a value.
      if (!value) fail("'" + word + "' is not a number");
      numbers.push_back(*value);
    }
    if (numbers.size() % 2 != 0) fail("an odd count of numbers (lon lat pairs expected)");
    // Four numbers, two points, pass the even check but stop here.
    if (numbers.size() < 6) fail("a ring needs three points at least");
    Polyline ring;
    for (std::size_t i = 0; i < numbers.size(); i += 2) {
      if (std::fabs(numbers[i + 1]) > 90) fail("latitude beyond 90 degrees");
      ring.push_back({numbers[i], numbers[i + 1]});
    }
    rings.push_back(std::move(ring));
  }
  // getline ends the loop alike at the end of input and on a read error; without this test a
  // partly read coastline would be returned as complete.
  if (in.bad()) throw ToolError("cannot read coastline file '" + name + "'");
  if (rings.empty()) throw ToolError("coastline file '" + name + "' holds no ring");
  return rings;
}

}  // namespace boussa_cli
