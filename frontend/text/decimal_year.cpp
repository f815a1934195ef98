/*
 * Converts between calendar dates, their ISO text and decimal years, leaving the calendar rules to
 * std::chrono. A date from parse_iso_date has been checked and can go straight to decimal_year,
 * which does no checking of its own.
 */
#include "text/decimal_year.h"

#include <chrono>

namespace boussa_cli {

namespace {

// Reads exactly `count` decimal digits at text[at...]; -1 if any is not a digit.
int read_digits(std::string_view text, std::size_t at, std::size_t count) {
  // There is no bounds check: at + count must lie within text.
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// The date as the standard library's calendar holds it.
std::chrono::year_month_day chrono_date(const CalendarDate &date) {
  return {std::chrono::year(date.year), std::chrono::month(static_cast<unsigned>(date.month)),
          std::chrono::day(static_cast<unsigned>(date.day))};
}

}  // namespace

std::optional<CalendarDate> parse_iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // The length test above keeps these indexes in range. A part of -1 must be rejected before
  // chrono_date, whose casts would make it a large unsigned number.
  const CalendarDate date{read_digits(text, 0, 4), read_digits(text, 5, 2),
                          read_digits(text, 8, 2)};
  // read_digits gives -1 for a part that is not digits.
  if (date.year < 1 || date.month < 0 || date.day < 0 || !chrono_date(date).ok()) {
    return std::nullopt;
  }
  return date;
}

double decimal_year(const CalendarDate &date, double day_fraction) {
  using namespace std::chrono;
  const year_month_day day = chrono_date(date);
  const auto days_before = (sys_days(day) - sys_days(day.year() / January / 1)).count();
  const int days_in_year = day.year().is_leap() ? 366 : 365;
  // Noon on 2026-05-01 has 120 days before its own day, giving 2026 + 120.5 / 365, about
  // 2026.330137.
  return date.year + (static_cast<double>(days_before) + day_fraction) / days_in_year;
}

CalendarDate calendar_date(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

CalendarDate today_utc() {
  return calendar_date(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
}

}  // namespace boussa_cli
