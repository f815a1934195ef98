// The options that several commands share: a place and a time, declared once
// so that every command offers the same forms with the same help.
#ifndef BOUSSA_CLI_COMMANDS_COMMAND_OPTIONS_H
#define BOUSSA_CLI_COMMANDS_COMMAND_OPTIONS_H

#include <CLI/CLI.hpp>
#include <string>

#include "query/query_checks.h"

namespace boussa_cli {

// --date and --year as given.
struct TimeArguments {
  std::string date, year;
  CLI::Option *date_option = nullptr, *year_option = nullptr;
};

// add_place_options - required --lat and --lon of one place, as angles.
void add_place_options(CLI::App &command, std::string &lat, std::string &lon);

// add_time_options - --date (every time form) or --year (a decimal year).
void add_time_options(CLI::App &command, TimeArguments &args);

// time_input - the time to check: --year, --date, or today's date.
QueryInput time_input(const TimeArguments &args);

}  // namespace boussa_cli

#endif
