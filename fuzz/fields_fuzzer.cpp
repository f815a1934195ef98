// libFuzzer target: every input is one field or line of text as the tool
// reads it from a command line or a CSV file, handed to each of its parsers.
// The promises checked:
//  - parse_decimal accepts exactly the plain decimal forms (optional sign,
//    digits with an optional point, an optional exponent; blanks around),
//    returning what strtod reads from the same text, and refuses infinity,
//    NaN, hexadecimal and anything beyond the range of binary32;
//  - what append_shortest writes reads back as the same bits (a double
//    through parse_decimal, a float through strtof);
//  - parse_iso_date accepts exactly the YYYY-MM-DD dates of the proleptic
//    Gregorian calendar from year 1 (checked against std::chrono), and the
//    decimal year of a date lies in [year, year + 1) and grows day by day;
//  - split_csv_fields cuts a line at the commas that stand outside double
//    quotes and nowhere else, the fields joined by commas give the line back,
//    and it reports an open quote exactly when the line has an odd number of
//    quotes; unquote takes off blanks and one pair of enclosing quotes.
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv_fields.h"
#include "decimal_year.h"
#include "fuzz_support.h"
#include "numbers.h"

namespace {

using boussa_fuzz::fail;
using boussa_fuzz::isoDate;
using boussa_fuzz::isPlainDecimal;
using boussa_fuzz::printable;
using boussa_fuzz::require;
using boussa_fuzz::withoutBlanks;

std::uint64_t bitsOf(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

void checkDecimal(std::string_view text) {
  const std::optional<double> value = boussa_cli::parse_decimal(text);
  const std::string_view bare = withoutBlanks(text);
  const std::string copy(bare);
  errno = 0;
  char *end = nullptr;
  const double expected = std::strtod(copy.c_str(), &end);
  const bool inRange = errno == 0 && std::fabs(expected) <= std::numeric_limits<float>::max();
  const bool plain = isPlainDecimal(bare) && copy.find('\0') == std::string::npos;
  if (value) {
    if (!plain) fail("parse_decimal accepts '" + printable(text) + "'");
    if (bitsOf(*value) != bitsOf(expected)) {
      fail("parse_decimal reads '" + printable(text) + "' as another value than strtod");
    }
    require(std::fabs(*value) <= std::numeric_limits<float>::max(),
            "parse_decimal accepts a value beyond binary32");
  } else if (plain && inRange && (expected == 0.0 || std::fabs(expected) >= 1e-300)) {
    fail("parse_decimal refuses '" + printable(text) + "'");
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
  if (boussa_fuzz::bitsOf(std::strtof(shortest.c_str(), nullptr)) != boussa_fuzz::bitsOf(single)) {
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
  const double year = boussa_cli::decimal_year(*date);
  require(year >= date->year && year < date->year + 1, "decimal year outside its year");
  const std::chrono::year_month_day next{std::chrono::sys_days(*expected) + std::chrono::days(1)};
  if (next.year() <= std::chrono::year(9999)) {
    const boussa_cli::CalendarDate following{static_cast<int>(next.year()),
                                             static_cast<int>(static_cast<unsigned>(next.month())),
                                             static_cast<int>(static_cast<unsigned>(next.day()))};
    require(boussa_cli::decimal_year(following) > year, "decimal year does not grow by the day");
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  checkDecimal(text);
  checkDate(text);
  checkFields(text);
  return 0;
}
