// Text from users and files made safe to show: quoted for a message, or
// made valid UTF-8 for JSON and SVG.
#ifndef BOUSSA_FRONTEND_TEXT_QUOTING_H
#define BOUSSA_FRONTEND_TEXT_QUOTING_H

#include <cstddef>
#include <string>
#include <string_view>

namespace boussa_cli {

// Text of an input quoted in a message is cut to this many characters.
inline constexpr std::size_t kMaxQuotedChars = 40;

// quote_input - text from the user, quoted for a message.
//
// Given:   text       any bytes
//          max_chars  the most characters shown (default kMaxQuotedChars)
// Returned: 'text' with control characters, backslashes and bytes that are not
//           UTF-8 escaped (\r, \t, \n, \\, \xNN); a longer text is cut after
//           max_chars characters and its length stated.
std::string quote_input(std::string_view text, std::size_t max_chars = kMaxQuotedChars);

// quote_path - a file name quoted whole for a message, as quote_input does
// but never cut: a cut one would not say which file is meant.
std::string quote_path(std::string_view path);

// U+FFFD, the character that stands for bytes that are not text, in UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// utf8_char_length - the bytes of the UTF-8 character that starts at text[at].
//
// Given:   text  any bytes
//          at    an index into text
// Returned: 1 to 4 (1 for any ASCII byte), or 0 when the bytes there are not
//           a character: a continuation byte, a byte that never occurs in
//           UTF-8 (0xC0, 0xC1, 0xF5..0xFF), a sequence cut short, an overlong
//           form, a UTF-16 surrogate (U+D800..U+DFFF) or beyond U+10FFFF
// Notes:   quote_input escapes, and append_utf8_char replaces, what it refuses.
std::size_t utf8_char_length(std::string_view text, std::size_t at);

// append_utf8_char - append the character that starts at text[at], or
// kReplacementCharacter for a byte that is not part of one (see
// utf8_char_length), so that what is appended is always UTF-8.
//
// Returned: the bytes of text taken (1 for a byte replaced)
// Notes:   JSON and SVG output hold text from files (CSV fields, a model's name)
//          that may be in another encoding, such as Latin-1: replacing each
//          stray byte keeps them valid documents and says where the text was
//          not UTF-8.
std::size_t append_utf8_char(std::string &out, std::string_view text, std::size_t at);

}  // namespace boussa_cli

#endif
