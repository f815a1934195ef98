#include "load/coefficient_file.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "boussa.h"

namespace boussa {

namespace {

constexpr char kFileName[] = BOUSSA_FILE_NAME;
constexpr std::size_t kPathBufferSize = 128;  // path and its terminating zero
constexpr std::size_t kMaxDirectoryLength = kPathBufferSize - 1 - sizeof(kFileName);
static_assert(kMaxDirectoryLength == BOUSSA_MAX_DATA_DIR);
constexpr int kPieceLength = BOUSSA_PIECE_LENGTH;
constexpr char kTerminator[] = "9999";

using Piece = char[kPieceLength + 1];

// The next character of a text, a carriage return before a line feed dropped
// (so a file reads the same whatever its line ends and platform).
int readTextChar(ByteSource &source) {
  const int c = source.get();
  if (c != '\r') return c;
  const int next = source.get();
  if (next == '\n') return next;
  if (next != EOF) source.putBack(next);
  return c;
}

// Reads up to 79 characters, stopping after a line feed. The text ends at its
// first NUL byte, as any C string does. Returns false when nothing was read
// before the end of the source or a read error.
bool readPiece(ByteSource &source, Piece &piece) {
  int length = 0;
  while (length < kPieceLength) {
    const int c = readTextChar(source);
    if (c == EOF) break;
    piece[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  piece[length] = '\0';
  return length > 0 && !source.failed();
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

const char *skipSpace(const char *p) {
  while (isSpace(*p)) ++p;
  return p;
}

const char *skipDigits(const char *p) {
  while (isDigit(*p)) ++p;
  return p;
}

// The two number scanners are written out by hand rather than left to sscanf
// ("%d%f") or strtof. Those also accept "inf", "infinity", "nan(...)" and
// hexadecimal floats such as "0x1p4", and they read the decimal separator of
// the C locale the host has set, so in a locale with a decimal comma "-2.5"
// would stop at the point and "-2,5" would be taken. A coefficient file must
// read the same in every process, and a record that is not decimal must not
// become a field of infinities or NaNs. Only the conversion of the digits is
// left to std::from_chars, which is exact and locale-free, on text already
// checked to be decimal. from_chars reports overflow and underflow alike as
// out of range without a value, so leadingDigitExponent tells them apart: a
// value too large for binary32 is read as infinity, one too small as zero, as
// the nearest binary32 would be.

// Scans white space, an optional sign and decimal digits. Values beyond the
// int32 range come back as one past it, which no table index accepts.
// Returns the end of the number, or nullptr when there is none.
const char *scanInt(const char *p, long long &value) {
  constexpr long long kOutOfRange = std::numeric_limits<int32_t>::max() + 1LL;
  p = skipSpace(p);
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (!isDigit(*p)) return nullptr;
  long long magnitude = 0;
  for (; isDigit(*p); ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > kOutOfRange) magnitude = kOutOfRange;
  }
  value = negative ? -magnitude : magnitude;
  return p;
}

// Decimal exponent of the leading non-zero digit of a number that has one
// (digits, optional point and digits, optional exponent), saturated far beyond
// any binary32 range.
long long leadingDigitExponent(const char *first, const char *last) {
  constexpr long long kSaturated = 100000;
  long long position = -1;  // of the leading digit, relative to the units
  const char *p = first;
  for (; p < last && isDigit(*p); ++p) {
    if (*p != '0' || position >= 0) ++position;
  }
  if (position < 0 && p < last && *p == '.') {
    for (++p; p < last && *p == '0'; ++p) --position;
  }
  while (p < last && *p != 'e' && *p != 'E') ++p;
  long long exponent = 0;
  if (p < last) {
    ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    for (; p < last; ++p) {
      exponent = exponent * 10 + (*p - '0');
      if (exponent > kSaturated) exponent = kSaturated;
    }
    if (negative) exponent = -exponent;
  }
  return position + exponent;
}

// Scans white space and a decimal float: an optional sign, digits with an
// optional point and further digits (at least one digit in all), then, only
// after a digit, an optional exponent. No infinity, NaN or hexadecimal forms.
// The value is the nearest binary32 (overflow gives infinity, underflow zero).
// Returns the end of the number, or nullptr when there is none.
const char *scanFloat(const char *p, float &value) {
  p = skipSpace(p);
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char *first = p;
  const char *end = skipDigits(p);
  bool hasDigit = end != p;
  if (*end == '.') {
    const char *fraction = end + 1;
    end = skipDigits(fraction);
    hasDigit = hasDigit || end != fraction;
  }
  if (!hasDigit) return nullptr;
  if (*end == 'e' || *end == 'E') {
    const char *exponent = end + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    if (isDigit(*exponent)) end = skipDigits(exponent);
  }
  float magnitude = 0.0f;
  if (std::from_chars(first, end, magnitude, std::chars_format::general).ec ==
      std::errc::result_out_of_range) {
    magnitude =
        leadingDigitExponent(first, end) >= 0 ? std::numeric_limits<float>::infinity() : 0.0f;
  }
  value = negative ? -magnitude : magnitude;
  return end;
}

bool inTable(long long index) {
  return index >= 0 && index < kTableSize;
}

// Stores one record line into contents, unless it is incomplete or out of range.
void storeRecord(const char *line, CoefficientFile &contents) {
  long long n = 0;
  long long m = 0;
  float g = 0.0f;
  float h = 0.0f;
  float gRate = 0.0f;
  float hRate = 0.0f;
  const char *p = line;
  if (!(p = scanInt(p, n)) || !(p = scanInt(p, m)) || !(p = scanFloat(p, g)) ||
      !(p = scanFloat(p, h)) || !(p = scanFloat(p, gRate)) || !scanFloat(p, hRate)) {
    return;
  }
  if (!inTable(n) || !inTable(m) || m > n) return;
  const auto row = static_cast<std::size_t>(m);
  const auto column = static_cast<std::size_t>(n);
  contents.coef[row][column] = g;
  contents.svCoef[row][column] = gRate;
  if (m != 0) {
    contents.coef[column][row - 1] = h;
    contents.svCoef[column][row - 1] = hRate;
  }
}

}  // namespace

int ByteSource::get() {
  if (stream != nullptr) return std::getc(stream);
  if (position == text.size()) return EOF;
  return static_cast<unsigned char>(text[position++]);
}

void ByteSource::putBack(int c) {
  if (stream != nullptr) {
    std::ungetc(c, stream);
  } else {
    --position;
  }
}

bool ByteSource::failed() const {
  return stream != nullptr && std::ferror(stream) != 0;
}

std::FILE *openCoefficientFile() {
  char path[kPathBufferSize];
  const char *directory = std::getenv("BOUSSA_DATA");
  if (directory == nullptr) directory = ".";
  if (std::strlen(directory) > kMaxDirectoryLength) return nullptr;
  std::snprintf(path, sizeof path, "%s/%s", directory, kFileName);  // fits: length checked
  return std::fopen(path, "r");
}

bool readCoefficientFile(ByteSource &source, CoefficientFile &contents) {
  contents = CoefficientFile{};
  Piece piece;
  if (!readPiece(source, piece)) return false;
  contents.hasEpoch = scanFloat(piece, contents.epoch) != nullptr;
  while (readPiece(source, piece)) {
    if (std::strncmp(piece, kTerminator, sizeof(kTerminator) - 1) == 0) return true;
    storeRecord(piece, contents);
  }
  return false;
}

}  // namespace boussa
