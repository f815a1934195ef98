// Finding and reading the coefficient file.
#ifndef BOUSSA_LOAD_COEFFICIENT_FILE_H
#define BOUSSA_LOAD_COEFFICIENT_FILE_H

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "interface/model_state.h"

namespace boussa {

// Where a coefficient file's bytes come from: an open stream, read through
// getc, or text held in memory. Both give the same bytes one at a time with
// one byte of look-ahead, so one reader serves a file and text alike.
class ByteSource {
 public:
  explicit ByteSource(std::FILE *file) : stream(file) {}
  explicit ByteSource(std::string_view bytes) : text(bytes) {}

  // The next byte as an unsigned char, or EOF at the end (or on a read error).
  int get();
  // Puts back c, the byte the last get returned (not EOF), to be read again.
  void putBack(int c);
  // Whether reading the stream has failed (never, for text in memory).
  bool failed() const;

 private:
  std::FILE *stream = nullptr;  // null for text in memory
  std::string_view text;
  std::size_t position = 0;  // in text
};

// What one complete coefficient file holds, before load-time preparation.
struct CoefficientFile {
  bool hasEpoch;            // the header line began with a number
  float epoch;              // that number
  DegreeOrderTable coef;    // g at [m][n], h at [n][m - 1]; zero where no record supplies one
  DegreeOrderTable svCoef;  // their yearly rates, same layout
};

// Opens $BOUSSA_DATA/wmm.dat, or ./wmm.dat when BOUSSA_DATA is not set, for
// reading in text mode. Returns nullptr when the file does not open or when
// BOUSSA_DATA is longer than 119 bytes (the path is never truncated).
std::FILE *openCoefficientFile();

// Reads the header line and every coefficient record up to the terminator line
// (first four characters "9999") from source into contents, which it clears
// first.
//
// Lines are taken in pieces of at most 79 characters, a line feed included,
// each piece read as a line of its own; a carriage return directly before a
// line feed is dropped first. A piece's text ends at its first NUL byte, as a
// C string does: the bytes after it still count toward the 79 and a line feed
// among them still ends the piece, but they are not read as text. A record
// needs n, m and four numbers; a record with fewer, with m > n, or with n or
// m outside 0..12 is skipped. Records may come in any order and a later one
// overwrites an earlier one.
//
// Returns false when the source ends (or fails to read) before the terminator.
bool readCoefficientFile(ByteSource &source, CoefficientFile &contents);

}  // namespace boussa

#endif
