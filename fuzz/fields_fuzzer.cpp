// libFuzzer target: every input is one field or line of text as the tool
// reads it from a command line or a CSV file, handed to each of its parsers.
// The promises checked:
//  - read_decimal (and parse_decimal) accepts exactly the plain decimal forms
//    (optional sign, digits with an optional point, an optional exponent;
//    blanks around) within the range of binary32, returning what strtod reads
//    from the same text; it calls any other text not a number, and a plain
//    decimal beyond that range out of range;
//  - what append_shortest writes reads back as the same bits (a double
//    through parse_decimal, a float through strtof);
//  - parse_iso_date accepts exactly the YYYY-MM-DD dates of the proleptic
//    Gregorian calendar from year 1, and decimal_year gives year + (day of
//    year - 1) / (days in that year), both checked against std::chrono;
//  - split_csv_fields cuts a line at the commas that stand outside double
//    quotes and nowhere else, the fields joined by commas give the line back,
//    and it reports an open quote exactly when the line has an odd number of
//    quotes; unquote takes off blanks and one pair of enclosing quotes;
//  - next_csv_record, reading the input as a file, gives back every line (its
//    last carriage return dropped) and every byte, ends a record only where
//    its quotes are closed or the record has reached its bound, and finds
//    the same record before the end of the input is known, or none when the
//    record runs to the end;
//  - quote_input shows at most its bound of characters, holds no control
//    character, and what it shows reads back (\r \n \t \\ \xNN) as the
//    start of the text.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "rows/csv_fields.h"
#include "text/decimal_year.h"
#include "text/numbers.h"
#include "text/quoting.h"

namespace {

using boussa_fuzz::fail;
using boussa_fuzz::isoDate;
using boussa_fuzz::isPlainDecimal;
using boussa_fuzz::printable;
using boussa_fuzz::require;
using boussa_fuzz::withoutBlanks;

using boussa_fuzz::bitsOf;

void checkDecimal(std::string_view text) {
  double read = 0;
  const boussa_cli::DecimalProblem problem = boussa_cli::read_decimal(text, read);
  const std::optional<double> value = boussa_cli::parse_decimal(text);
  require(value.has_value() == (problem == boussa_cli::DecimalProblem::kNone) &&
              (!value || bitsOf(*value) == bitsOf(read)),
          "parse_decimal and read_decimal disagree");
  const std::string_view bare = withoutBlanks(text);
  const std::string copy(bare);
  errno = 0;
  const double expected = std::strtod(copy.c_str(), nullptr);
  const bool overflows = errno == ERANGE && std::fabs(expected) == HUGE_VAL;
  const bool underflows = errno == ERANGE && !overflows;
  const bool inRange = !overflows && std::fabs(expected) <= std::numeric_limits<float>::max();
  const bool plain = isPlainDecimal(bare) && copy.find('\0') == std::string::npos;
  switch (problem) {
    case boussa_cli::DecimalProblem::kNone:
      if (!plain) fail("read_decimal accepts '" + printable(text) + "'");
      if (bitsOf(read) != bitsOf(expected)) {
        fail("read_decimal reads '" + printable(text) + "' as another value than strtod");
      }
      require(inRange, "read_decimal accepts a value beyond binary32");
      break;
    case boussa_cli::DecimalProblem::kOutOfRange:
      if (!plain || (inRange && !underflows)) {
        fail("read_decimal calls '" + printable(text) + "' out of range");
      }
      break;
    case boussa_cli::DecimalProblem::kNotANumber:
      if (plain) fail("read_decimal calls '" + printable(text) + "' not a number");
      break;
  }
  if (!value) return;

  std::string shortest;
  boussa_cli::append_shortest(shortest, *value);
  const std::optional<double> again = boussa_cli::parse_decimal(shortest);
  if (!again || bitsOf(*again) != bitsOf(*value)) {
    fail("the shortest form '" + shortest + "' of a double does not read back");
  }
  const auto single = static_cast<float>(*value);
  shortest.clear();
  boussa_cli::append_shortest(shortest, single);
  if (bitsOf(std::strtof(shortest.c_str(), nullptr)) != bitsOf(single)) {
    fail("the shortest form '" + shortest + "' of a float does not read back");
  }
}

void checkDate(std::string_view text) {
  const std::optional<boussa_cli::CalendarDate> date = boussa_cli::parse_iso_date(text);
  const std::optional<std::chrono::year_month_day> expected = isoDate(text);
  if (date.has_value() != expected.has_value()) {
    fail("parse_iso_date " + std::string(date ? "accepts '" : "refuses '") + printable(text) + "'");
  }
  if (!date) return;
  require(date->year == static_cast<int>(expected->year()) &&
              date->month == static_cast<int>(static_cast<unsigned>(expected->month())) &&
              date->day == static_cast<int>(static_cast<unsigned>(expected->day())),
          "parse_iso_date reads another date");
  if (boussa_cli::decimal_year(*date) != boussa_fuzz::decimalYear(*expected)) {
    fail("decimal_year of '" + printable(text) + "' is not the day's share of its year");
  }
}

void checkFields(std::string_view line) {
  std::vector<std::string_view> fields{"left over from an earlier line"};
  const bool closed = boussa_cli::split_csv_fields(line, fields);
  require(!fields.empty(), "split_csv_fields gives no field");
  std::string joined;
  std::size_t quotes = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) {
      joined += ',';
      require(quotes % 2 == 0, "split_csv_fields cuts at a comma inside quotes");
    }
    for (const char c : fields[i]) {
      if (c == '"') ++quotes;
      if (c == ',') require(quotes % 2 == 1, "split_csv_fields leaves a comma outside quotes");
    }
    require(fields[i].data() == line.data() + joined.size(),
            "a field is not a view of its place in the line");
    joined += fields[i];
  }
  require(joined == line, "the fields do not join back into the line");
  require(closed == (quotes % 2 == 0), "an open quote is reported wrongly");

  for (const std::string_view field : fields) {
    const std::string_view bare = withoutBlanks(field);
    const std::string_view inner = boussa_cli::unquote(field);
    const bool quoted = bare.size() >= 2 && bare.front() == '"' && bare.back() == '"';
    require(inner == (quoted ? bare.substr(1, bare.size() - 2) : bare),
            "unquote takes off something else than blanks and one pair of quotes");
  }
}

// The lines of a file as getline gives them, each without its last carriage return.
std::vector<std::string> fileLines(std::string_view text) {
  std::vector<std::string> lines;
  for (const std::string_view line : boussa_fuzz::split(text, '\n')) {
    lines.emplace_back(boussa_fuzz::withoutCarriageReturn(line));
  }
  return lines;
}

void checkRecords(std::string_view text) {
  // A small bound, so that short inputs reach it.
  constexpr std::size_t kMaxBytes = 64;
  const std::vector<std::string> lines = fileLines(text);
  std::string joined, joined_early;
  boussa_cli::CsvRecord record{}, early{};
  std::size_t line = 0, at = 0;
  while (boussa_cli::next_csv_record(text.substr(at), true, kMaxBytes, joined, record)) {
    const std::uint64_t lineCount = record.lines;
    require(lineCount >= 1 && line + lineCount <= lines.size(), "a record of no line or too many");
    std::string whole = lines[line];
    for (std::size_t k = 1; k < lineCount; ++k) whole += "\n" + lines[line + k];
    if (record.text != whole) fail("a record is not its lines: " + printable(record.text));
    const bool open = std::count(record.text.begin(), record.text.end(), '"') % 2 != 0;
    if (open && line + lineCount < lines.size() && record.text.size() < kMaxBytes) {
      fail("a record ends inside quotes: " + printable(record.text));
    }
    if (lineCount > 1) {
      const std::size_t before = record.text.size() - lines[line + lineCount - 1].size() - 1;
      const std::string_view start(record.text.data(), before);
      require(std::count(start.begin(), start.end(), '"') % 2 != 0 && before < kMaxBytes,
              "a record goes on past closed quotes or its bound");
    }
    if (boussa_cli::next_csv_record(text.substr(at), false, kMaxBytes, joined_early, early)) {
      require(early.text == record.text && early.length == record.length &&
                  early.lines == record.lines,
              "a record read before the end of the input is known differs");
    } else {
      require(at + record.length == text.size(),
              "a whole record is not found before the end of the input is known");
    }
    line += lineCount;
    at += record.length;
  }
  require(line == lines.size(), "lines are lost between records");
  require(at == text.size(), "the bytes of the records are not the input's");
}

// Undoes quote_input's escapes.
std::string unescaped(std::string_view shown) {
  std::string text;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != '\\') {
      text += shown[i];
      continue;
    }
    require(i + 1 < shown.size(), "quote_input ends in a lone backslash");
    const char kind = shown[++i];
    if (kind == 'r' || kind == 'n' || kind == 't' || kind == '\\') {
      text += kind == 'r' ? '\r' : kind == 'n' ? '\n' : kind == 't' ? '\t' : '\\';
    } else if (kind == 'x' && i + 2 < shown.size()) {
      text += static_cast<char>(std::stoi(std::string(shown.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      fail("quote_input writes an unknown escape: " + printable(shown));
    }
  }
  return text;
}

void checkQuoted(std::string_view text) {
  constexpr std::size_t kShown = 12;
  const std::string quoted = boussa_cli::quote_input(text, kShown);
  require(quoted.starts_with("'"), "quote_input does not open a quote");
  const std::size_t close = quoted.rfind('\'');
  require(close > 0, "quote_input does not close its quote");
  const std::string_view shown = std::string_view(quoted).substr(1, close - 1);
  for (const char c : quoted) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f)
      fail("quote_input shows a control character: " + printable(quoted));
  }
  const std::string start = unescaped(shown);
  if (!std::string_view(text).starts_with(start)) {
    fail("quote_input shows other text: " + printable(quoted));
  }
  const bool cut = start.size() < text.size();
  require(cut == (close + 1 < quoted.size()), "quote_input cuts without saying so");
  if (cut) require(start.size() >= kShown, "quote_input cuts short of its bound");
  // Each character shown takes at most one UTF-8 sequence of four bytes.
  require(start.size() <= 4 * kShown, "quote_input shows more than its bound");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  checkDecimal(text);
  checkDate(text);
  checkFields(text);
  checkRecords(text);
  checkQuoted(text);
  return 0;
}
