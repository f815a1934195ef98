/*
 * Reads a time given as text into a decimal year. parse_time trims the text, then tries the words
 * now and today, a plain number, and last a date. What follows a date goes to
 * parse_utc_time_of_day, whose seconds become the fraction of a day handed to decimal_year. A
 * refusal anywhere returns nothing and leaves its reason in the caller's problem string.
 */
#include "text/time_text.h"

#include <algorithm>
#include <cctype>

#include "text/decimal_year.h"
#include "text/numbers.h"

namespace boussa_cli {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr const char *kForms =
    "is not a time (write a decimal year such as 2026.33, a date 2026-05-01, a month 2026-05, "
    "a UTC date-time 2026-05-01T12:30Z, today or now)";

// False also when the text ends too early, so true means these positions can be indexed.
bool digits_at(std::string_view text, std::size_t at, std::size_t count) {
  if (text.size() < at + count) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// Checks nothing itself: digits_at must have accepted the same range first.
int number_at(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// Seconds since the start of the day in "HH:MM[:SS[.fff]]Z"; nothing, with a
// problem saying which rule the text breaks, when it is not that.
std::optional<double> parse_utc_time_of_day(std::string_view text, std::string &problem) {
  const auto refuse = [&problem](const char *why) {
    problem = why;
    return std::optional<double>();
  };
  if (!digits_at(text, 0, 2) || text.size() < 5 || text[2] != ':' || !digits_at(text, 3, 2)) {
    return refuse(kForms);
  }
  const std::string_view clock = text.substr(0, 5);
  // Index just past the run of digits at `from`; min turns npos, when digits reach the end, into
  // the text's size.
  const auto digits_end = [text](std::size_t from) {
    return std::min(text.find_first_not_of("0123456789", from), text.size());
  };
  std::size_t at = clock.size();  // where the seconds or the zone start
  double seconds = 0;
  if (at < text.size() && text[at] == ':') {
    // Two digits, with a fraction as a point and digits; then the zone.
    const std::size_t first = at + 1;
    at = digits_end(first);
    const bool two_digits = at - first == 2;
    // A point with no digit after it is not consumed, so "12:30:05.Z" stops at the point and is
    // refused below.
    if (at < text.size() && text[at] == '.' && digits_end(at + 1) > at + 1) at = digits_end(at + 1);
    // The end of the text and an offset sign pass here, to get their own messages further down.
    if (!two_digits ||
        (at < text.size() && std::string_view("Zz+-").find(text[at]) == std::string_view::npos)) {
      return refuse(
          "has seconds that are not two digits, with a fraction after a point if any (e.g. "
          "12:30:05Z, 12:30:05.25Z)");
    }
    seconds = *parse_decimal(text.substr(first, at - first));
  }
  if (at == text.size()) {
    return refuse("has no time zone; give the time in UTC, ending in Z (e.g. 2026-05-01T12:30Z)");
  }
  if (text[at] == '+' || text[at] == '-') {
    return refuse("has a UTC offset; give the time in UTC, ending in Z (e.g. 2026-05-01T10:30Z)");
  }
  if (text[at] != 'Z' && text[at] != 'z') return refuse(kForms);
  if (at + 1 != text.size()) {
    return refuse("has text after the zone letter Z, which ends the time (e.g. 2026-05-01T12:30Z)");
  }
  const int hours = number_at(clock, 0, 2);
  const int minutes = number_at(clock, 3, 2);
  // Seconds keep their fraction, so 59.9 passes; 60, and so a leap second, is refused, as is
  // 24:00.
  if (hours > 23 || minutes > 59 || seconds >= 60) {
    problem = "is not a time of day (hours 00-23, minutes and seconds 00-59)";
    return std::nullopt;
  }
  return hours * 3600.0 + minutes * 60.0 + seconds;
}

}  // namespace

std::optional<double> parse_time(std::string_view text, std::chrono::system_clock::time_point now,
                                 std::string &problem) {
  text = trim_blanks(text);
  if (text == "now" || text == "today") {
    // floor, unlike a cast, rounds towards the earlier day before 1970 too, so since_midnight is
    // never negative.
    const auto day = std::chrono::floor<std::chrono::days>(now);
    const std::chrono::duration<double> since_midnight = now - day;
    return decimal_year(calendar_date(day),
                        text == "now" ? since_midnight.count() / kSecondsPerDay : 0.0);
  }
  // "2026.33" is also seven characters long, but has a point at index 4 and so is read as a
  // number.
  const bool dated = digits_at(text, 0, 4) && text.size() >= 7 && text[4] == '-';
  if (!dated) {
    if (const std::optional<double> year = parse_decimal(text)) return year;
    problem = kForms;
    return std::nullopt;
  }
  // YYYY-MM is the first of the month; anything after a date is its time.
  const bool month_only = text.size() == 7;
  const std::string date_text =
      month_only ? std::string(text) + "-01" : std::string(text.substr(0, 10));
  const std::optional<CalendarDate> date = parse_iso_date(date_text);
  if (!date) {
    // Tells 2026-02-30, well formed but no date, from 2026-5-01, which gets the list of forms.
    const bool shaped = digits_at(date_text, 0, 4) && digits_at(date_text, 5, 2) &&
                        date_text.size() == 10 && date_text[7] == '-' && digits_at(date_text, 8, 2);
    problem = shaped ? "is not a date of the calendar (no such month or day)" : kForms;
    return std::nullopt;
  }
  double day_fraction = 0;
  if (!month_only && text.size() > 10) {
    if (text[10] != 'T' && text[10] != 't' && text[10] != ' ') {
      problem = kForms;
      return std::nullopt;
    }
    // With nothing after the separator, substr(11) is empty and is refused as no time.
    const std::optional<double> seconds = parse_utc_time_of_day(text.substr(11), problem);
    if (!seconds) return std::nullopt;
    day_fraction = *seconds / kSecondsPerDay;
  }
  // For 12:30Z the fraction is 45000 / 86400, about 0.521.
  return decimal_year(*date, day_fraction);
}

}  // namespace boussa_cli
