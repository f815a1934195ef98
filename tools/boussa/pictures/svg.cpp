#include "pictures/svg.h"

#include "text/numbers.h"

namespace boussa_cli {

std::string svg_number(double value, int decimals) {
  std::string text;
  append_fixed(text, value, decimals);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

std::string svg_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string svg_path_data(const std::vector<PixelPoint> &points, bool closed) {
  std::string data;
  for (std::size_t i = 0; i < points.size(); ++i) {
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
  return std::move(out_);
}

}  // namespace boussa_cli
