// Finding and reading the coefficient file.
#ifndef BOUSSA_LOAD_COEFFICIENT_FILE_H
#define BOUSSA_LOAD_COEFFICIENT_FILE_H

#include <cstdio>

#include "interface/model_state.h"

namespace boussa {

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
// (first four characters "9999") into contents, which it clears first.
//
// Lines are taken in pieces of at most 79 characters, a line feed included,
// each piece read as a line of its own; a carriage return directly before a
// line feed is dropped first. A record needs n, m and four numbers; a record
// with fewer, with m > n, or with n or m outside 0..12 is skipped. Records may
// come in any order and a later one overwrites an earlier one.
//
// Returns false when the file ends (or fails to read) before the terminator.
bool readCoefficientFile(std::FILE *file, CoefficientFile &contents);

}  // namespace boussa

#endif
