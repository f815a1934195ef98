#include "model/model_check.h"

#include <boussa.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "text/numbers.h"
#include "text/quoting.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace {

constexpr std::size_t kPieceLength = BOUSSA_PIECE_LENGTH;
// A record has n, m, g, h and the rates of g and h.
constexpr std::size_t kRecordNumbers = 6;
constexpr std::string_view kTerminator = "9999";
// The library's white space, skipped before each number.
constexpr std::string_view kSpace = " \t\n\v\f\r";
// What may follow the closing line.
constexpr std::string_view kSpaceOrNine = " \t\n\v\f\r9";
// Far beyond any degree or order, and far from overflow.
constexpr long long kSaturated = 1000000000;

// Which records are checked for doubles and gaps: those of degrees 1 to
// BOUSSA_MAX_DEGREE, the ones the library takes, or those of every degree, for
// the binary64 engine.
enum class Degrees { kLibrary, kEvery };

// For each (n, m) checked, the line of its first record.
using RecordLines = std::map<std::pair<long long, long long>, int>;

// A record read without fault.
struct Record {
  int n, m;
  double g, h, g_rate, h_rate;
};

// What reading a coefficient file finds.
struct Reading {
  std::vector<ModelFault> faults;  // as check_coefficient_text gives them
  std::vector<Record> records;     // those without a fault of their own, in the file's order
  double epoch = 0;                // the header's, when it has no fault
  bool closed = false;             // the closing line was reached
  int highest_degree = 0;          // of the records checked
};

// The words of a piece, between runs of white space.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t start = text.find_first_not_of(kSpace); start != std::string_view::npos;
       start = text.find_first_not_of(kSpace, start)) {
    const std::size_t end = std::min(text.find_first_of(kSpace, start), text.size());
    words.push_back(text.substr(start, end - start));
    start = end;
  }
  return words;
}

// A degree or order as the library reads one, an optional sign and decimal
// digits (saturated at kSaturated); nothing for other text.
std::optional<long long> read_whole_number(std::string_view word) {
  const bool negative = word.starts_with('-');
  if (negative || word.starts_with('+')) word.remove_prefix(1);
  if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  long long value = 0;
  for (const char digit : word) value = std::min(value * 10 + (digit - '0'), kSaturated);
  return negative ? -value : value;
}

// The fault of a word that is to be a decimal number, or "" when it is one
// (and its value is in `value`).
std::string number_fault(std::string_view word, double &value) {
  switch (read_decimal(word, value)) {
    case DecimalProblem::kNone:
      return {};
    case DecimalProblem::kOutOfRange:
      return quote_input(word) + " is out of range (beyond single precision)";
    case DecimalProblem::kNotANumber:
      break;
  }
  return quote_input(word) + " is not a number";
}

// The fault of the header piece, or "" (and its epoch is in `epoch`).
std::string header_fault(std::string_view text, double &epoch) {
  const std::vector<std::string_view> words = words_of(text);
  if (words.empty()) return "no epoch";
  const std::string fault = number_fault(words.front(), epoch);
  return fault.empty() ? fault : "epoch " + fault;
}

// The fault of a record of `count` words, fewer than a record has.
std::string numbers_fault(std::size_t count) {
  return "only " + std::to_string(count) + " of the " + std::to_string(kRecordNumbers) +
         " numbers of a record (n, m, g, h and the yearly rates of g and h)";
}

// The fault of a record piece, or "" (a blank piece has none). Its (n, m) is
// noted in reading.highest_degree and `lines`, on `line`, when its degree is
// checked; a record without fault is added to reading.records.
std::string record_fault(std::string_view text, int line, Degrees degrees, RecordLines &lines,
                         Reading &reading) {
  const std::vector<std::string_view> words = words_of(text);
  if (words.empty()) return {};
  const std::optional<long long> n = read_whole_number(words[0]);
  if (!n) return "degree " + quote_input(words[0]) + " is not a whole number";
  if (*n < 0) return "degree " + quote_input(words[0]) + " is negative";
  if (words.size() == 1) return numbers_fault(words.size());
  const std::optional<long long> m = read_whole_number(words[1]);
  if (!m) return "order " + quote_input(words[1]) + " is not a whole number";
  if (*m < 0) return "order " + quote_input(words[1]) + " is negative";
  if (*m > *n) {
    return "order " + quote_input(words[1]) + " is greater than degree " + quote_input(words[0]);
  }

  std::string fault;
  double values[kRecordNumbers - 2] = {};
  for (std::size_t i = 2; i < std::min(words.size(), kRecordNumbers) && fault.empty(); ++i) {
    fault = number_fault(words[i], values[i - 2]);
  }
  if (fault.empty() && words.size() < kRecordNumbers) fault = numbers_fault(words.size());
  if (fault.empty() && words.size() > kRecordNumbers) {
    fault = quote_input(words[kRecordNumbers]) + " after the " + std::to_string(kRecordNumbers) +
            " numbers of the record";
  }
  const bool library_degree = *n <= BOUSSA_MAX_DEGREE;
  if (*n >= 1 && (library_degree || degrees == Degrees::kEvery)) {
    reading.highest_degree = std::max(reading.highest_degree, static_cast<int>(*n));
    const auto [first, added] = lines.try_emplace({*n, *m}, line);
    if (!added && fault.empty()) {
      fault = "a second record for degree " + std::to_string(*n) + ", order " + std::to_string(*m) +
              " (the first is on line " + std::to_string(first->second) + ")" +
              (library_degree ? "; the library takes this one" : "");
    }
  }
  if (fault.empty()) {
    reading.records.push_back({static_cast<int>(*n), static_cast<int>(*m), values[0], values[1],
                               values[2], values[3]});
  }
  return fault;
}

// Characters of the line at the start of text, without its line feed and a
// carriage return before it.
std::size_t line_length(std::string_view text) {
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return text.size();
  return end > 0 && text[end - 1] == '\r' ? end - 1 : end;
}

// Appends a fault for each line of `rest`, the lines after the closing line
// (`line` is the first of them), that is neither blank nor nines.
void check_after_close(std::string_view rest, int line, std::vector<ModelFault> &faults) {
  const int closing_line = line - 1;
  for (; !rest.empty(); ++line) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view content = rest.substr(0, end);
    if (content.find_first_not_of(kSpaceOrNine) != std::string_view::npos) {
      const std::size_t first = content.find_first_not_of(kSpace);
      const std::size_t last = content.find_last_not_of(kSpace);
      faults.push_back({line, quote_input(content.substr(first, last + 1 - first)) +
                                  " after the closing line (line " + std::to_string(closing_line) +
                                  "), which the library does not read"});
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
}

// The fault of the file as a whole for records of degrees 1 to `degree` that
// are missing, or "".
std::string missing_records_fault(const RecordLines &lines, int degree) {
  // The first missing one: in the map's order, degree by degree and order by
  // order, each record noted must be the next one expected (records of degree
  // 0 are not noted), so this ends after as many steps as there are records.
  auto present = lines.begin();
  long long first_n = 0, first_m = 0;
  for (long long n = 1; n <= degree && first_n == 0; ++n) {
    for (long long m = 0; m <= n; ++m, ++present) {
      if (present == lines.end() || present->first != std::pair{n, m}) {
        first_n = n;
        first_m = m;
        break;
      }
    }
  }
  if (first_n == 0) return {};
  const long long count = static_cast<long long>(degree) * (degree + 3) / 2;
  const long long missing =
      count - std::count_if(lines.begin(), lines.end(),
                            [degree](const auto &record) { return record.first.first <= degree; });
  return "no record for degree " + std::to_string(first_n) + ", order " + std::to_string(first_m) +
         " (" + std::to_string(missing) + " of the " + std::to_string(count) +
         " records of degrees 1 to " + std::to_string(degree) + (missing == 1 ? " is" : " are") +
         " missing)";
}

// read_text - the faults and records of a coefficient file, taken as the
// library takes it, its records of `degrees` checked for doubles and gaps
// (see check_coefficient_text).
Reading read_text(std::string_view text, Degrees degrees) {
  Reading reading;
  RecordLines record_lines;
  int line = 1;
  bool line_starts = true;
  bool line_has_fault = false;
  const auto report = [&](std::string what) {
    if (what.empty() || line_has_fault) return;
    reading.faults.push_back({line, std::move(what)});
    line_has_fault = true;
  };
  for (bool header = true; !text.empty(); header = false) {
    const LibraryPiece piece = library_piece(text);
    const bool closing = !header && piece.text.starts_with(kTerminator);
    if (line_starts) {
      line_has_fault = false;
      const std::size_t length = line_length(text);
      if (!closing && length > kPieceLength) {
        report(std::to_string(length) + " characters long; the library reads " +
               std::to_string(kPieceLength) + " at a time, the rest as a line of its own");
      }
    }
    if (closing) {
      // The rest of the closing line is never read, nor what follows it.
      const std::size_t end = text.find('\n');
      check_after_close(end == std::string_view::npos ? std::string_view() : text.substr(end + 1),
                        line + 1, reading.faults);
      reading.closed = true;
      break;
    }
    if (piece.text.size() < piece.characters.size()) {
      report("a NUL byte, after which the library reads nothing of the line");
    }
    report(header ? header_fault(piece.text, reading.epoch)
                  : record_fault(piece.text, line, degrees, record_lines, reading));
    text.remove_prefix(piece.length);
    line_starts = piece.ends_line;
    if (piece.ends_line) ++line;
  }
  const int required = degrees == Degrees::kEvery
                           ? std::max(reading.highest_degree, BOUSSA_MAX_DEGREE)
                           : BOUSSA_MAX_DEGREE;
  const std::string missing = missing_records_fault(record_lines, required);
  if (!missing.empty()) reading.faults.push_back({0, missing});
  return reading;
}

}  // namespace

LibraryPiece library_piece(std::string_view text) {
  std::size_t at = 0;
  for (; at < kPieceLength && at < text.size(); ++at) {
    // A carriage return before a line feed is dropped before counting.
    const bool dropped_return = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
    if (text[at] == '\n' || dropped_return) {
      const std::string_view characters = text.substr(0, at);
      return {characters, characters.substr(0, characters.find('\0')),
              at + (dropped_return ? 2 : 1), true};
    }
  }
  const std::string_view characters = text.substr(0, at);
  return {characters, characters.substr(0, characters.find('\0')), at, false};
}

std::vector<ModelFault> check_coefficient_text(std::string_view text) {
  return read_text(text, Degrees::kLibrary).faults;
}

std::string incomplete_file_text(const std::filesystem::path &file) {
  return "model file " + quote_path(file.string()) +
         " is not a complete coefficient file (no closing line of 9999)";
}

HarmonicModel read_coefficient_model(std::string_view text, const std::filesystem::path &file) {
  const Reading reading = read_text(text, Degrees::kEvery);
  if (!reading.closed) throw ToolError(incomplete_file_text(file));
  if (!reading.faults.empty()) throw ToolError(model_faults_text(file, reading.faults));
  HarmonicModel model = harmonic_model(reading.epoch, reading.highest_degree);
  for (const Record &record : reading.records) {
    if (record.n == 0) continue;  // a monopole, which no field has
    const std::size_t at = coefficient_index(record.n, record.m);
    model.g[at] = record.g;
    model.g_rate[at] = record.g_rate;
    if (record.m == 0) continue;
    model.h[at] = record.h;
    model.h_rate[at] = record.h_rate;
  }
  return model;
}

std::string model_faults_text(const std::filesystem::path &file,
                              const std::vector<ModelFault> &faults) {
  const ModelFault &first = faults.front();
  std::string text = "model file " + quote_path(file.string());
  if (first.line > 0) text += " line " + std::to_string(first.line);
  text += ": " + first.what;
  const std::size_t more = faults.size() - 1;
  if (more > 0) {
    text += " (and " + std::to_string(more) + (more == 1 ? " more fault)" : " more faults)");
  }
  return text;
}

}  // namespace boussa_cli
