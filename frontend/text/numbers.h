// Reading numbers from text and writing them back without loss.
#ifndef BOUSSA_FRONTEND_TEXT_NUMBERS_H
#define BOUSSA_FRONTEND_TEXT_NUMBERS_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace boussa_cli {

// trim_blanks - text without the spaces and tabs around it.
// Notes: inline, as every field of a batch row is trimmed a few times.
inline std::string_view trim_blanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// parse_decimal - read a whole field as a finite number.
//
// Given:   text  a decimal number (optional sign, digits, optional fraction and
//                exponent), with spaces or tabs allowed around it
// Returned: the nearest double (zero, with its sign, for one too small for a
//           double), or nothing when the text is empty, has anything else in
//           it, or names infinity, NaN or a value beyond the range of binary32
//           (the library takes every input as a float).
std::optional<double> parse_decimal(std::string_view text);

// read_decimal - parse_decimal, saying why the text gives no number.
//
// Given:   text   as for parse_decimal
// Returned: value  the number, when the result is kNone
//           result kNone, kOutOfRange for a decimal number beyond the range of
//                  binary32 (1e40, 1e400), else kNotANumber
enum class DecimalProblem { kNone, kNotANumber, kOutOfRange };
DecimalProblem read_decimal(std::string_view text, double &value);

// decimal_problem_text - how messages word a problem of read_decimal, after
// the quoted text: "is not a number", "is out of range" (empty for kNone).
const char *decimal_problem_text(DecimalProblem problem);

// append_shortest - append the shortest decimal text that reads back as the
// same value (a float as a float, a double as a double).
void append_shortest(std::string &out, float value);
void append_shortest(std::string &out, double value);

// write_shortest - the text of append_shortest, written at `at`, which has
// room for kLongestShortest characters; returns the end of what it wrote.
inline constexpr std::size_t kLongestShortest = 32;  // 24 at most: "-2.2250738585072014e-308"
char *write_shortest(char *at, float value);
char *write_shortest(char *at, double value);

// append_fixed - append value with `decimals` digits after the point (printf %.Nf).
void append_fixed(std::string &out, double value, int decimals);

// shortest_text, fixed_text - the text append_shortest and append_fixed append.
std::string shortest_text(double value);
std::string fixed_text(double value, int decimals);

}  // namespace boussa_cli

#endif
