// What the fuzz targets share: failing with a reason, a private directory for
// the files the library reads, and loading a model from one.
#ifndef BOUSSA_FUZZ_SUPPORT_H
#define BOUSSA_FUZZ_SUPPORT_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace boussa_fuzz {

// fail - report a broken invariant on stderr and abort, so that libFuzzer
// keeps the input that broke it.
[[noreturn]] void fail(const std::string &what);

inline void require(bool holds, const char *what) {
  if (!holds) fail(what);
}

// makeTemporaryDirectory - a new directory under $TMPDIR (or /tmp), removed
// with everything in it when the process exits. This and the file functions
// below stop the process with status 2 and the reason when they cannot work.
std::string makeTemporaryDirectory();

// writeFile - write size bytes to directory/name.
void writeFile(const std::string &directory, const char *name, const void *data, std::size_t size);

// readFile - the whole content of a file.
std::string readFile(const std::string &path);

// loadModel - point BOUSSA_DATA at directory and load the wmm.dat there.
//
// Returned: BoussaInit's result, which must be LOAD_OK or LOAD_NO_FILE;
//           epoch as BoussaInit wrote it
int loadModel(const std::string &directory, float &epoch);

// bitsOf - the bit pattern of a float or a double, to compare results exactly.
std::uint32_t bitsOf(float value);
std::uint64_t bitsOf(double value);

// printable - text as it stands when it is all printable ASCII, otherwise
// with every other byte as \xHH, for messages about an input.
std::string printable(std::string_view text);

// Independent readings of the tool's input forms, to check its parsers by.

// withoutBlanks - text without the spaces and tabs around it.
std::string_view withoutBlanks(std::string_view text);

// split - the pieces of text between separators; a trailing separator gives no
// empty last piece.
std::vector<std::string_view> split(std::string_view text, char separator);

// withoutCarriageReturn - a line without the carriage return at its end.
std::string_view withoutCarriageReturn(std::string_view line);

// isPlainDecimal - whether text is [+-] digits [. digits] [(e|E) [+-] digits]
// with at least one digit before the exponent, and nothing else.
bool isPlainDecimal(std::string_view text);

// isoDate - the day that text written YYYY-MM-DD names, from year 1 of the
// proleptic Gregorian calendar (std::chrono's), or nothing.
std::optional<std::chrono::year_month_day> isoDate(std::string_view text);

// decimalYear - the start of a day as a decimal year: year + (day of year - 1)
// / (days in that year), counted with std::chrono.
double decimalYear(const std::chrono::year_month_day &date);

// csvValues - the values of a record's fields as RFC 4180 gives them: a field
// is either in double quotes (commas, line breaks and doubled quotes inside;
// the quotes removed and each doubled one made one) or holds no quote at
// all. Nothing for a record that breaks those rules (a quote inside a field
// without them, text after a closing quote, a quote left open).
std::optional<std::vector<std::string>> csvValues(std::string_view record);

// withReplacedBytes - text with each byte that does not belong to a
// well-formed UTF-8 sequence (the Unicode standard's table of them) replaced
// by U+FFFD.
std::string withReplacedBytes(std::string_view text);

// A JSON value as parseJson reads it.
struct JsonValue {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  std::string text;                 // a number's token as written, a string decoded
  std::vector<std::string> names;   // an object's member names, in order
  std::vector<JsonValue> elements;  // an array's elements, or an object's values
};

// parseJson - read one JSON text strictly (RFC 8259): valid UTF-8 throughout,
// no control character in a string, escapes and numbers exactly as the grammar
// has them (a surrogate escape only in its pair), blanks only between tokens,
// nothing after the value.
//
// Returned: the value, or nothing, with `problem` saying where it broke
std::optional<JsonValue> parseJson(std::string_view text, std::string &problem);

}  // namespace boussa_fuzz

#endif
