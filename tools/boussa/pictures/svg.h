// Writing SVG documents: elements, escaped text, compact numbers and paths.
#ifndef BOUSSA_CLI_PICTURES_SVG_H
#define BOUSSA_CLI_PICTURES_SVG_H

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace boussa_cli {

// A point of the picture, in pixels from its top left corner.
struct PixelPoint {
  double x;
  double y;
};

using PixelLine = std::vector<PixelPoint>;

using SvgAttribute = std::pair<std::string_view, std::string>;

// svg_number - a coordinate or length with at most `decimals` digits after
// the point and no trailing zeros ("12.5", "-3", "0").
std::string svg_number(double value, int decimals = 1);

// svg_escape - text with &, <, >, " and ' written as XML entities, and each
// byte that is not part of a UTF-8 character (see utf8_char_length) and each
// character XML does not allow (C0 controls but tab and line breaks, U+FFFE,
// U+FFFF) written as U+FFFD: the document stays well-formed XML whatever the
// text.
std::string svg_escape(std::string_view text);

// svg_path_data - "M x y L x y ..." for a line through the points, ending in
// "Z" when closed.
std::string svg_path_data(const std::vector<PixelPoint> &points, bool closed);

// An SVG document built in memory, one element after another.
class SvgDocument {
 public:
  // A document of this size in pixels, with a title for accessibility. The
  // size is its viewBox alone, so that it scales to its container.
  SvgDocument(double width, double height, std::string_view title);

  void open(std::string_view tag, std::initializer_list<SvgAttribute> attributes = {});
  void close(std::string_view tag);
  void element(std::string_view tag, std::initializer_list<SvgAttribute> attributes);
  void text(std::string_view content, std::initializer_list<SvgAttribute> attributes);

  // The finished document (closes the root element).
  std::string finish();

 private:
  void start_tag(std::string_view tag, std::initializer_list<SvgAttribute> attributes);
  std::string out_;
};

}  // namespace boussa_cli

#endif
