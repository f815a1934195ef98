#include "text/time_text.h"

#include <cctype>

#include "text/decimal_year.h"
#include "text/numbers.h"

namespace boussa_cli {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr const char *kForms =
    "is not a time (write a decimal year such as 2026.33, a date 2026-05-01, a month 2026-05, "
    "a UTC date-time 2026-05-01T12:30Z, today or now)";

bool digits_at(std::string_view text, std::size_t at, std::size_t count) {
  if (text.size() < at + count) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

int number_at(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// Seconds since the start of the day in "HH:MM[:SS[.fff]]Z"; nothing, with a
// problem, when it is not that.
std::optional<double> parse_utc_time_of_day(std::string_view text, std::string &problem) {
  const std::size_t zone = text.find_first_of("Zz+-");
  const std::string_view clock = text.substr(0, zone);
  if (zone == std::string_view::npos) {
    problem = "has no time zone; give the time in UTC, ending in Z (e.g. 2026-05-01T12:30Z)";
    return std::nullopt;
  }
  if (text[zone] == '+' || text[zone] == '-') {
    problem = "has a UTC offset; give the time in UTC, ending in Z (e.g. 2026-05-01T10:30Z)";
    return std::nullopt;
  }
  if (zone + 1 != text.size() || !digits_at(clock, 0, 2) || clock.size() < 5 || clock[2] != ':' ||
      !digits_at(clock, 3, 2) || (clock.size() > 5 && clock[5] != ':')) {
    problem = kForms;
    return std::nullopt;
  }
  double seconds = 0;
  if (clock.size() > 5) {
    const std::string_view second_text = clock.substr(6);
    const std::optional<double> value = parse_decimal(second_text);
    if (!digits_at(second_text, 0, 2) || (second_text.size() > 2 && second_text[2] != '.') ||
        !value) {
      problem = kForms;
      return std::nullopt;
    }
    seconds = *value;
  }
  const int hours = number_at(clock, 0, 2);
  const int minutes = number_at(clock, 3, 2);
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
    const auto day = std::chrono::floor<std::chrono::days>(now);
    const std::chrono::duration<double> since_midnight = now - day;
    return decimal_year(calendar_date(day),
                        text == "now" ? since_midnight.count() / kSecondsPerDay : 0.0);
  }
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
    const std::optional<double> seconds = parse_utc_time_of_day(text.substr(11), problem);
    if (!seconds) return std::nullopt;
    day_fraction = *seconds / kSecondsPerDay;
  }
  return decimal_year(*date, day_fraction);
}

}  // namespace boussa_cli
