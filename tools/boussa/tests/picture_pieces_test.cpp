// The coastline reader's errors and where it is found, SVG text and numbers.
#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "pictures/coastline.h"
#include "pictures/svg.h"
#include "test_support.h"
#include "text/tool_error.h"

namespace {

// Each line of numbers is one ring of longitude and latitude pairs, while the comment line and the
// blank line add none. The first ring's eight numbers make four points, so the repeated closing
// point is kept.
TEST(Coastline, ReadsRingsAndNamesTheLineAtFault) {
  std::istringstream good("# comment\n-10 0 10 0 10 5 -10 0\n\n190 60 200 61 195 65\n");
  const auto rings = boussa_cli::read_coastline(good, "good.txt");
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0].size(), 4u);
  EXPECT_DOUBLE_EQ(rings[1][1].lon_deg, 200);  // beyond 180: kept as it is

  struct Case {
    const char *text;
    const char *message;
  };
  // Each text breaks one rule only: "1 2 3 4" has an even count and so gets as far as the check
  // for three points, and 95 is in a latitude's place. The first case puts its fault after a good
  // ring, to show that lines are counted from 1.
  for (const Case &c : {
           Case{"1 2 3 4 5 6\n1 2 3\n", "coastline file 'c.txt', line 2: an odd count of numbers"},
           Case{"1 2 x 4 5 6\n", "line 1: 'x' is not a number"},
           Case{"1 2 3 4\n", "line 1: a ring needs three points at least"},
           Case{"1 2 3 95 5 6\n", "line 1: latitude beyond 90 degrees"},
           Case{"# nothing\n", "coastline file 'c.txt' holds no ring"},
       }) {
    std::istringstream in(c.text);
    try {
      boussa_cli::read_coastline(in, "c.txt");
      // Reached only when nothing was thrown; the failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const boussa_cli::ToolError &error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST(Coastline, FoundBesideTheToolElseNamingWhereItLooked) {
  const boussa::test::TempDirectory dir;
  try {
    boussa_cli::find_coastline_file(dir.path());
    ADD_FAILURE() << "found a coastline in an empty directory";
  } catch (const boussa_cli::ToolError &error) {
    // The match stops at the opening quote of the second place, whose path is left open here.
    EXPECT_NE(std::string(error.what()).find("no coastline file 'coastline.txt' in '" +
                                             dir.path().string() + "' or '"),
              std::string::npos)
        << error.what();
  }
  // Written only now, since the lookup above needs the directory empty.
  dir.write("coastline.txt", "0 0 1 0 1 1\n");
  EXPECT_EQ(boussa_cli::find_coastline_file(dir.path()), dir.path() / "coastline.txt");
}

TEST(Svg, NumbersTextAndPaths) {
  EXPECT_EQ(boussa_cli::svg_number(12.50), "12.5");
  // Rounded to one decimal this is -0.0, and the sign must go with the zeros.
  EXPECT_EQ(boussa_cli::svg_number(-0.04), "0");
  EXPECT_EQ(boussa_cli::svg_number(3.0), "3");
  // Only zeros after the decimal point may be trimmed, or 2000 would become 2.
  EXPECT_EQ(boussa_cli::svg_number(2000.0, 6), "2000");
  EXPECT_EQ(boussa_cli::svg_escape("a<b & \"c\" 'd'>"), "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;");
  // Text the document must not hold as it stands (a model named in Latin-1,
  // controls, U+FFFE) becomes U+FFFD, and the XML stays well-formed.
  const std::string replaced = "\xEF\xBF\xBD";
  // A malformed sequence costs one U+FFFD a byte, so the cut-off E2 82 gives two and the & after
  // it is still escaped. U+FFFE and U+FFFF are well-formed UTF-8 and give one for their three
  // bytes.
  const std::pair<std::string, std::string> texts[] = {
      {"IGRF \xE9t\xE9", "IGRF " + replaced + "t" + replaced},
      {"Z\xC3\xBCrich\t\xE2\x80\xB2", "Z\xC3\xBCrich\t\xE2\x80\xB2"},
      {"a\x01\x1B<", "a" + replaced + replaced + "&lt;"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", replaced + replaced + replaced},
      {"\xE2\x82&", replaced + replaced + "&amp;"},
  };
  for (const auto &[text, escaped] : texts) EXPECT_EQ(boussa_cli::svg_escape(text), escaped);
  EXPECT_EQ(boussa_cli::svg_path_data({{1, 2}, {3.26, 4}}, true), "M1 2L3.3 4Z");
  boussa_cli::SvgDocument svg(10, 20, "R&D");
  svg.text("<x>", {{"x", "1"}});
  const std::string text = svg.finish();
  EXPECT_NE(text.find("<title>R&amp;D</title>"), std::string::npos);
  EXPECT_NE(text.find("<text x=\"1\">&lt;x&gt;</text>"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");
}

}  // namespace
