// libFuzzer target: every input is one value as a user writes it for the
// tool's latitude, longitude, height and time, handed to parse_angle (both
// axes), parse_height and parse_time. The promises checked:
//  - a value read is finite; a refusal says why;
//  - a plain decimal number is read as strtod reads it, as an angle and as a
//    decimal year;
//  - an angle with its own axis's hemisphere letter is the negative of the
//    same text with the other letter (N and S, E and W, either case), and a
//    number without a letter is the negative of itself after a minus sign;
//    a letter of the other axis is refused; D:M:S and D:M (whole degrees and
//    minutes) are D + M / 60 + S / 3600, as with the marks D°M'S";
//  - a height needs a unit, and m, km and ft give the number / 1000, itself,
//    and the number * 0.3048 / 1000 kilometres;
//  - a date YYYY-MM-DD, a month YYYY-MM and a UTC date-time
//    YYYY-MM-DDTHH:MM[:SS[.F]]Z are the share of their year std::chrono gives,
//    with T, t or a blank and Z or z alike, and a date-time lies within its
//    day at its time; a date-time is read only in that form (two digits of
//    seconds, nothing after the Z), and always when its date is a day and its
//    time one of the day; "today" is the start of the current day and "now"
//    within it.
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text/angle_text.h"
#include "text/height_text.h"
#include "text/time_text.h"

namespace {

using boussa_cli::AngleAxis;
using boussa_fuzz::fail;
using boussa_fuzz::printable;
using boussa_fuzz::withoutBlanks;

// A fixed instant, so that "today" and "now" read alike in every run.
const std::chrono::system_clock::time_point kNow =
    std::chrono::sys_days(std::chrono::year(2026) / 12 / 22) + std::chrono::hours(16);

// strtod's reading of a plain decimal number within binary32, or nothing.
std::optional<double> plainNumber(std::string_view text) {
  const std::string bare(withoutBlanks(text));
  if (!boussa_fuzz::isPlainDecimal(bare)) return std::nullopt;
  // Beyond binary32 is out of range; too small for a double reads as strtod
  // rounds it (a subnormal or zero).
  const double value = std::strtod(bare.c_str(), nullptr);
  if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return std::nullopt;
  return value;
}

// Within a few units in the last place, for values computed in another order.
bool closeTo(double a, double b) {
  return std::fabs(a - b) <= 1e-15 * std::fabs(b);
}

// What a parser gave for text, checked: a value read is finite, a refusal
// says why.
std::optional<double> checked(const std::optional<double> &value, const std::string &problem,
                              const char *what, std::string_view text) {
  if (value ? !std::isfinite(*value) : problem.empty()) {
    fail(std::string(what) + (value ? " not finite: " : " refused without a reason: ") +
         printable(text));
  }
  return value;
}

std::optional<double> angle(std::string_view text, AngleAxis axis) {
  std::string problem;
  return checked(boussa_cli::parse_angle(text, axis, problem), problem, "an angle", text);
}

// D:M:S or D:M with whole degrees and minutes, an optional sign and decimal
// seconds (minutes), read here as plainly as can be: the parts and the angle.
struct Sexagesimal {
  std::string degrees, minutes, seconds;
  double value;
};

std::optional<Sexagesimal> sexagesimal(std::string_view text) {
  const std::string bare(withoutBlanks(text));
  const bool negative = !bare.empty() && bare[0] == '-';
  const std::string body = bare.substr(!bare.empty() && (bare[0] == '-' || bare[0] == '+'));
  const std::size_t first = body.find(':');
  const std::size_t second = body.find(':', first + 1);
  if (first == std::string::npos) return std::nullopt;
  Sexagesimal parts{
      body.substr(0, first),
      body.substr(first + 1, second == std::string::npos ? second : second - first - 1),
      second == std::string::npos ? "" : body.substr(second + 1), 0.0};
  const auto whole = [](const std::string &digits) {
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
  };
  const bool last = second == std::string::npos ? boussa_fuzz::isPlainDecimal(parts.minutes)
                                                : boussa_fuzz::isPlainDecimal(parts.seconds);
  if (!whole(parts.degrees) || !(second == std::string::npos || whole(parts.minutes)) || !last ||
      (second == std::string::npos ? parts.minutes : parts.seconds).find_first_of("eE+-") !=
          std::string::npos) {
    return std::nullopt;
  }
  // A part beyond binary32 is out of range, as a plain number would be.
  const double degrees = std::strtod(parts.degrees.c_str(), nullptr);
  if (degrees > std::numeric_limits<float>::max()) return std::nullopt;
  const double minutes = std::strtod(parts.minutes.c_str(), nullptr);
  const double seconds = parts.seconds.empty() ? 0.0 : std::strtod(parts.seconds.c_str(), nullptr);
  if (minutes >= 60 || seconds >= 60) return std::nullopt;
  const double magnitude = degrees + minutes / 60 + seconds / 3600;
  parts.value = negative ? -magnitude : magnitude;
  return parts;
}

void checkAngle(std::string_view text, AngleAxis axis) {
  const std::optional<double> value = angle(text, axis);
  const std::optional<double> plain = plainNumber(text);
  if (plain && (!value || *value != *plain)) {
    fail("a plain number is not read as strtod reads it: " + printable(text));
  }
  if (const std::optional<Sexagesimal> parts = sexagesimal(text)) {
    if (!value || !closeTo(*value, parts->value)) {
      fail("degrees, minutes and seconds are not read as such: " + printable(text));
    }
    const std::string sign = withoutBlanks(text).front() == '-' ? "-" : "";
    const std::string marked = sign + parts->degrees + "\xc2\xb0" + parts->minutes + "'" +
                               (parts->seconds.empty() ? "" : parts->seconds + "\"");
    const std::optional<double> same = angle(marked, axis);
    if (!same || *same != *value) fail("marks and colons read differently: " + printable(text));
  }
  if (!value) return;
  const std::string_view bare = withoutBlanks(text);
  const std::string_view own = axis == AngleAxis::latitude ? "NSns" : "EWew";
  const std::string_view other = axis == AngleAxis::latitude ? "EWew" : "NSns";
  for (const std::size_t at : {std::size_t{0}, bare.size() - 1}) {
    const std::size_t kind = own.find(bare[at]);
    if (kind == std::string_view::npos) continue;
    std::string flipped(bare);
    flipped[at] = own[kind ^ 1];  // N <-> S, n <-> s
    const std::optional<double> opposite = angle(flipped, axis);
    if (!opposite || *opposite != -*value) {
      fail("the other hemisphere is not the negative: " + printable(text));
    }
    flipped[at] = other[kind];
    if (angle(flipped, axis)) fail("a letter of the other axis is read: " + printable(flipped));
    return;
  }
  if (bare.front() >= '0' && bare.front() <= '9') {
    const std::optional<double> negative = angle("-" + std::string(bare), axis);
    if (!negative || *negative != -*value) {
      fail("a minus sign does not give the negative: " + printable(text));
    }
  }
}

void checkHeight(std::string_view text) {
  std::string problem;
  const std::optional<double> km =
      checked(boussa_cli::parse_height(text, problem), problem, "a height", text);
  if (!km) return;
  const std::string_view bare = withoutBlanks(text);
  const std::size_t unit = bare.find_last_not_of("abcdefghijklmnopqrstuvwxyz");
  if (unit == std::string_view::npos || unit + 1 == bare.size()) {
    fail("a height read without a unit: " + printable(text));
  }
  const std::optional<double> number = plainNumber(bare.substr(0, unit + 1));
  const std::string_view name = bare.substr(unit + 1);
  if (!number) fail("a height read from something other than a number: " + printable(text));
  const double expected = name == "km"   ? *number
                          : name == "m"  ? *number / 1000.0
                          : name == "ft" ? *number * 0.3048 / 1000.0
                                         : std::nan("");
  if (!closeTo(*km, expected)) fail("a height in the wrong unit: " + printable(text));
}

// A time of day HH:MM[:SS[.F...]] and Z or z, nothing else: its parts.
struct Clock {
  int hours, minutes;
  double seconds;
};

std::optional<Clock> utcClock(std::string_view text) {
  const auto digit = [text](std::size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
  };
  if (!digit(0) || !digit(1) || text.size() < 3 || text[2] != ':' || !digit(3) || !digit(4)) {
    return std::nullopt;
  }
  std::size_t zone = 5;
  if (zone < text.size() && text[zone] == ':') {
    if (!digit(6) || !digit(7)) return std::nullopt;
    zone = 8;
    if (zone < text.size() && text[zone] == '.' && digit(zone + 1)) {
      for (++zone; digit(zone);) ++zone;
    }
  }
  if (zone + 1 != text.size() || (text[zone] != 'Z' && text[zone] != 'z')) return std::nullopt;
  const std::string seconds(zone > 5 ? text.substr(6, zone - 6) : "0");
  return Clock{(text[0] - '0') * 10 + (text[1] - '0'), (text[3] - '0') * 10 + (text[4] - '0'),
               std::strtod(seconds.c_str(), nullptr)};
}

std::optional<double> time(std::string_view text) {
  std::string problem;
  return checked(boussa_cli::parse_time(text, kNow, problem), problem, "a time", text);
}

void checkTime(std::string_view text) {
  const std::optional<double> year = time(text);
  const std::string bare(withoutBlanks(text));
  const std::optional<double> plain = plainNumber(bare);
  if (plain && !(bare.size() >= 7 && bare[4] == '-')) {
    if (!year || *year != *plain) fail("a decimal year is not read as strtod reads it");
  }
  const double today = boussa_fuzz::decimalYear(std::chrono::floor<std::chrono::days>(kNow));
  if (bare == "today" && (!year || *year != today)) fail("today is not the start of its day");
  if (bare == "now" && (!year || !(*year > today && *year < today + 1.0 / 365))) {
    fail("now is not within today");
  }
  const auto date = boussa_fuzz::isoDate(bare.substr(0, 10));
  if (bare.size() == 7) {
    const auto month = boussa_fuzz::isoDate(bare + "-01");
    if (month && (!year || *year != boussa_fuzz::decimalYear(*month))) {
      fail("a month is not its first day: " + printable(text));
    }
  }
  if (!date || bare.size() < 10) return;
  const double start = boussa_fuzz::decimalYear(*date);
  if (bare.size() == 10) {
    if (!year || *year != start) fail("a date is not the start of its day: " + printable(text));
    return;
  }
  // The time of day after T, t or a blank, read here as plainly as can be.
  const std::optional<Clock> clock = std::string_view("Tt ").find(bare[10]) != std::string::npos
                                         ? utcClock(std::string_view(bare).substr(11))
                                         : std::nullopt;
  if (!year) {
    if (clock && clock->hours < 24 && clock->minutes < 60 && clock->seconds < 60) {
      fail("a date-time of the form HH:MM[:SS[.F]]Z refused: " + printable(text));
    }
    return;
  }
  if (!clock) fail("a date-time read whose time is not HH:MM[:SS[.F]]Z: " + printable(text));
  const std::chrono::year_month_day next{std::chrono::sys_days(*date) + std::chrono::days(1)};
  const double end = boussa_fuzz::decimalYear(next);
  // A moment a few microseconds before midnight may round to the next day's
  // start, the double nearest its decimal year; beyond that it lies outside its day.
  if (!(*year >= start && *year <= end)) fail("a date-time outside its day: " + printable(text));
  const double seconds = clock->hours * 3600.0 + clock->minutes * 60.0 + clock->seconds;
  if (!closeTo(*year, start + seconds / 86400.0 * (end - start))) {
    fail("a date-time at another time of its day: " + printable(text));
  }
  for (const char separator : {'T', 't', ' '}) {
    std::string other = bare;
    other[10] = separator;
    const std::optional<double> same = time(other);
    if (!same || *same != *year) fail("date-time separators read differently: " + printable(text));
  }
  std::string zone = bare;
  zone.back() = zone.back() == 'Z' ? 'z' : zone.back() == 'z' ? 'Z' : zone.back();
  const std::optional<double> same = time(zone);
  if (!same || *same != *year) fail("Z and z read differently: " + printable(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  checkAngle(text, AngleAxis::latitude);
  checkAngle(text, AngleAxis::longitude);
  checkHeight(text);
  checkTime(text);
  return 0;
}
