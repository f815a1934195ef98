// Checking a coefficient file for what the library would skip or ignore
// without a word: malformed, missing and doubled records, long lines, text
// after the closing line; and reading one, every degree, for the binary64
// engine.
#ifndef BOUSSA_FRONTEND_MODEL_MODEL_CHECK_H
#define BOUSSA_FRONTEND_MODEL_MODEL_CHECK_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/harmonic_model.h"

namespace boussa_cli {

// A piece of a coefficient file as the library reads it, each piece a line of
// its own: at most BOUSSA_PIECE_LENGTH characters, ending after a line feed, a
// carriage return directly before a line feed dropped first.
struct LibraryPiece {
  std::string_view characters;  // the piece without its line feed, NUL bytes included
  std::string_view text;        // what the library sees of it: up to its first NUL
  std::size_t length;           // the bytes of the file it takes, line feed included
  bool ends_line;               // it ends with the file's line feed
};

// library_piece - the piece the library reads from the start of a text.
//
// Given:   text  the rest of a coefficient file, not empty
// Returned: the piece; text.substr(length) is what the library reads next
LibraryPiece library_piece(std::string_view text);

// One fault of a coefficient file: the line it is on, counted from 1 (0 for
// the file as a whole), and what is wrong, as a phrase for a message.
struct ModelFault {
  int line;
  std::string what;
};

// check_coefficient_text - the faults of a coefficient file.
//
// Given:   text  the file's bytes, as they are
// Returned: the faults, those of lines in the order of the lines (one a line at
//           most, the first found), then those of the file as a whole; none for
//           a well-formed file
// Notes:   1. The text is taken as the library takes it (library_piece). A line
//             of more than BOUSSA_PIECE_LENGTH characters (its line feed not
//             counted) is a fault, since its rest is read as another line; so
//             is a NUL byte, after which the library reads nothing of its
//             piece. Pieces are then checked as the library reads them.
//          2. The header must begin with its epoch, a decimal number; the model
//             name after it is not checked.
//          3. A record is n, m, then four decimal numbers (g, h and their
//             yearly rates), separated by white space, nothing after them. The
//             numbers are those of read_decimal, which are the library's: no
//             infinity, NaN or hexadecimal form, no decimal comma, and within
//             binary32 (a coefficient beyond it is read as infinity). A degree
//             or order is an optional sign and digits; a negative one, or an
//             order above its degree, is a fault. Records of degree 0 or above
//             BOUSSA_MAX_DEGREE are no fault: nothing reads the one, the
//             library skips the other. Blank lines are no fault either.
//          4. Each (n, m) of degrees 1 to BOUSSA_MAX_DEGREE needs exactly one
//             record: a second is a fault on its line (the library takes it);
//             missing ones are one fault of the file, naming the first and
//             counting them. A record with a fault counts as present, since its
//             fault is reported, unless its degree or order cannot be read.
//          5. After the closing line (first four characters "9999"), which the
//             library does not read past, only blank lines and lines of nines
//             may follow.
//          6. A file the load refuses is refused before it is checked: one
//             without a closing line, or whose header does not begin with a
//             number. This does not report those as such.
std::vector<ModelFault> check_coefficient_text(std::string_view text);

// model_faults_text - the faults of a model file for a message: the first,
// with the file and line, and how many more there are.
//
// Given:   file    the model file
//          faults  from check_coefficient_text, not empty
// Returned: "model file 'x.dat' line 3: '-1410,3' is not a number (and 2 more
//           faults)"; a fault of the file as a whole has no line
std::string model_faults_text(const std::filesystem::path &file,
                              const std::vector<ModelFault> &faults);

// incomplete_file_text - the message for a coefficient file that ends before
// its closing line, which the library does not load: "model file 'x.dat' is
// not a complete coefficient file (no closing line of 9999)".
std::string incomplete_file_text(const std::filesystem::path &file);

// read_coefficient_model - a coefficient file's model for the binary64
// engine, every degree of its records.
//
// Given:   text  the file's bytes, as they are
//          file  the file, for messages
// Returned: the header's epoch and g, h and their yearly rates of every
//           record, to the highest degree among the records (BOUSSA_MAX_DEGREE
//           or more: records above it, which the library skips, are taken)
// Notes:   1. The text is read as check_coefficient_text reads it, as the
//             library does, its numbers in the library's syntax (read_decimal)
//             but to binary64, not rounded to binary32.
//          2. Throws ToolError for a file the library does not load (no
//             closing line: incomplete_file_text) and for any fault: those of
//             check_coefficient_text, and for records above BOUSSA_MAX_DEGREE
//             likewise a second record of a degree and order, or a record
//             missing below the highest degree (model_faults_text). Where the
//             library would go on, skipping one faulty record and reading
//             another, the engine takes only a file it reads without doubt.
//          3. Records of degree 0 are read and left out, as the library does.
HarmonicModel read_coefficient_model(std::string_view text, const std::filesystem::path &file);

}  // namespace boussa_cli

#endif
