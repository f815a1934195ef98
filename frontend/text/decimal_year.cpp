#include "text/decimal_year.h"

#include <chrono>

namespace boussa_cli {

namespace {

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Reads exactly `count` decimal digits at text[at...]; -1 if any is not a digit.
int read_digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::optional<CalendarDate> parse_iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const CalendarDate date{read_digits(text, 0, 4), read_digits(text, 5, 2),
                          read_digits(text, 8, 2)};
  if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > days_in_month(date.year, date.month)) {
    return std::nullopt;
  }
  return date;
}

double decimal_year(const CalendarDate &date, double day_fraction) {
  int day_of_year = date.day;
  for (int month = 1; month < date.month; ++month) day_of_year += days_in_month(date.year, month);
  const int days_in_year = is_leap_year(date.year) ? 366 : 365;
  return date.year + (day_of_year - 1 + day_fraction) / days_in_year;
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
