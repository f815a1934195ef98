// Calendar dates and decimal years.
#ifndef BOUSSA_FRONTEND_TEXT_DECIMAL_YEAR_H
#define BOUSSA_FRONTEND_TEXT_DECIMAL_YEAR_H

#include <chrono>
#include <optional>
#include <string_view>

namespace boussa_cli {

// A day of the proleptic Gregorian calendar.
struct CalendarDate {
  int year;
  int month;  // 1..12
  int day;    // 1..days in that month
};

// parse_iso_date - read a date written YYYY-MM-DD.
//
// Given:   text  four-digit year 0001..9999, two-digit month and day
// Returned: the date, or nothing when the text has another form or names a day
//           that does not exist (2023-02-29, 2026-04-31).
std::optional<CalendarDate> parse_iso_date(std::string_view text);

// decimal_year - a time of a day as a decimal year.
//
// Given:   date          a valid date (see parse_iso_date)
//          day_fraction  time since the start of that day (UTC), in days, 0..1
// Returned: year + (day of year - 1 + day_fraction) / (days in that year), so
//           the start of 1 January is the whole year and the start of 31
//           December of a leap year is year + 365/366.
double decimal_year(const CalendarDate &date, double day_fraction = 0.0);

// calendar_date - the date of a day of the system clock (UTC).
CalendarDate calendar_date(std::chrono::sys_days day);

// today_utc - the current date in UTC, from the system clock.
CalendarDate today_utc();

}  // namespace boussa_cli

#endif
