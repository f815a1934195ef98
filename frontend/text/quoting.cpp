#include "text/quoting.h"

#include <array>
#include <cstdio>

namespace boussa_cli {

namespace {

// Appends one character of `text` at `at`, escaped if it is a control
// character or not UTF-8; returns the number of bytes it took.
std::size_t append_escaped_char(std::string &out, std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  const auto hex = [&out](unsigned char b) {
    std::array<char, 8> escape{};
    std::snprintf(escape.data(), escape.size(), "\\x%02X", static_cast<unsigned>(b));
    out += escape.data();
  };
  if (byte < 0x80) {
    if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\\') {
      out += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      hex(byte);
    } else {
      out += static_cast<char>(byte);
    }
    return 1;
  }
  const std::size_t length = utf8_char_length(text, at);
  // C1 control characters (U+0080..U+009F) act on terminals as the C0 ones do.
  if (length == 0 || (byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0)) {
    hex(byte);
    return 1;
  }
  out.append(text.substr(at, length));
  return length;
}

}  // namespace

std::string quote_input(std::string_view text, std::size_t max_chars) {
  std::string out = "'";
  std::size_t at = 0;
  std::size_t chars = 0;
  for (; at < text.size() && chars < max_chars; ++chars) {
    at += append_escaped_char(out, text, at);
  }
  out += "'";
  if (at < text.size()) {
    std::size_t total = chars;
    for (std::size_t i = at; i < text.size(); ++i) {
      // Count characters, not the continuation bytes of UTF-8 sequences.
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++total;
    }
    out += "... (" + std::to_string(total) + " characters in all)";
  }
  return out;
}

std::string quote_path(std::string_view path) {
  return quote_input(path, std::string::npos);
}

std::size_t utf8_char_length(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return 1;
  // A lead byte C2..F4 and its continuation bytes.
  const std::size_t length = byte >= 0xC2 && byte <= 0xDF   ? 2
                             : byte >= 0xE0 && byte <= 0xEF ? 3
                             : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  }
  const auto second = static_cast<unsigned char>(text[at + 1]);
  // Overlong forms, UTF-16 surrogates (U+D800..U+DFFF) and code points beyond
  // U+10FFFF are not UTF-8.
  const bool valid = !(byte == 0xE0 && second < 0xA0) && !(byte == 0xED && second >= 0xA0) &&
                     !(byte == 0xF0 && second < 0x90) && !(byte == 0xF4 && second >= 0x90);
  return valid ? length : 0;
}

std::size_t append_utf8_char(std::string &out, std::string_view text, std::size_t at) {
  const std::size_t length = utf8_char_length(text, at);
  if (length == 0) {
    out += kReplacementCharacter;
    return 1;
  }
  out.append(text.substr(at, length));
  return length;
}

}  // namespace boussa_cli
