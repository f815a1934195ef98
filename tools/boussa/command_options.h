// The options that several commands share: a place and a time, declared once
// so that every command offers the same forms with the same help.
#ifndef BOUSSA_CLI_COMMAND_OPTIONS_H
#define BOUSSA_CLI_COMMAND_OPTIONS_H

#include <CLI/CLI.hpp>
#include <string>

#include "query_checks.h"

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

// option_without_value - an option given no value, as a sentence naming it.
//
// Given:   app  after a parse, whether it succeeded or not
// Returned: for the first option of the chosen command (or of the tool) that
//           takes a value and was given the name of one of that command's
//           options instead ("--lat --lon 5": CLI11 takes "--lon" as the
//           latitude), "field --lat: the value is missing; ..."; empty when
//           there is none
// Notes:   a value that starts with a minus sign but names no option (-75.7,
//          -) is a value. Read it before any other parse error: the missing
//          value is what leaves the rest unplaced or missing.
std::string option_without_value(const CLI::App &app);

}  // namespace boussa_cli

#endif
