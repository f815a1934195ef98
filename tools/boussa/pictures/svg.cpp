/*
 * Builds SVG text in one growing string. The constructor writes the XML declaration, the root's
 * start tag and the title; start_tag then serves open, element and text, and finish adds the
 * root's end tag and hands the string out. Nesting is the caller's to keep, since no open tag is
 * recorded or matched. Titles, text content and attribute values go through svg_escape.
 */
#include "pictures/svg.h"

#include "text/numbers.h"
#include "text/quoting.h"

namespace boussa_cli {

std::string svg_number(double value, int decimals) {
  std::string text;
  append_fixed(text, value, decimals);
  // Without a point the zeros belong to the whole number: "100" must not become "1".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // With one decimal, -0.04 goes through "-0.0", "-0." and "-0", and ends here as "0".
  if (text == "-0") text = "0";
  return text;
}

std::string svg_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8_char_length(text, at);
    const std::string_view character = text.substr(at, length);
    const char c = text[at];
    // XML has no place, not even as a reference, for the C0 controls but tab,
    // line feed and carriage return, nor for U+FFFE and U+FFFF.
    if (length == 0 ||
        (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') ||
        character == "\xEF\xBF\xBE" || character == "\xEF\xBF\xBF") {
      out += kReplacementCharacter;
      // A length of 0 must still move on by one byte, or the loop would not end.
      at += length == 0 ? 1 : length;
      continue;
    }
    at += length;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        out += character;
    }
  }
  return out;
}

std::string svg_path_data(const std::vector<PixelPoint> &points, bool closed) {
  std::string data;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The letters also separate the pairs: (0, 0) and (10, 5.5), closed, give "M0 0L10 5.5Z".
    data += i == 0 ? 'M' : 'L';
    data += svg_number(points[i].x);
    data += ' ';
    data += svg_number(points[i].y);
  }
  if (closed && !points.empty()) data += 'Z';
  return data;
}

SvgDocument::SvgDocument(double width, double height, std::string_view title) {
  const std::string w = svg_number(width);
  const std::string h = svg_number(height);
  out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + w + " " + h +
         "\">\n<title>" + svg_escape(title) + "</title>\n";
}

void SvgDocument::start_tag(std::string_view tag, std::initializer_list<SvgAttribute> attributes) {
  out_ += '<';
  out_ += tag;
  // The tag and the names are written as given; the values alone are escaped.
  for (const auto &[name, value] : attributes) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    out_ += svg_escape(value);
    out_ += '"';
  }
}

void SvgDocument::open(std::string_view tag, std::initializer_list<SvgAttribute> attributes) {
  start_tag(tag, attributes);
  out_ += ">\n";
}

void SvgDocument::close(std::string_view tag) {
  out_ += "</";
  out_ += tag;
  out_ += ">\n";
}

void SvgDocument::element(std::string_view tag, std::initializer_list<SvgAttribute> attributes) {
  start_tag(tag, attributes);
  out_ += "/>\n";
}

void SvgDocument::text(std::string_view content, std::initializer_list<SvgAttribute> attributes) {
  start_tag("text", attributes);
  out_ += '>';
  out_ += svg_escape(content);
  out_ += "</text>\n";
}

std::string SvgDocument::finish() {
  out_ += "</svg>\n";
  // Moves the member out, so finish has to be the last call on a document.
  return std::move(out_);
}

}  // namespace boussa_cli
