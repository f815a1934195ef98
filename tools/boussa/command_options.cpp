/*
 * Declares the place and time options on a command, picks the time that was given, and finds
 * options that were swallowed as another option's value. The add functions bind the caller's
 * strings by reference, so these must live until parsing is done.
 */
#include "command_options.h"

namespace boussa_cli {

namespace {

// Whether an argument names an option of the command: --name, --name=value
// or -x (-xvalue is more likely a value, a file -out.csv, than an option).
bool names_an_option(const CLI::App &command, const std::string &argument) {
  // A bare "--" names nothing, hence the size test.
  const bool long_name = argument.starts_with("--") && argument.size() > 2;
  const bool short_name = argument.size() == 2 && argument[0] == '-';
  // The part from '=' on is cut before the lookup: --lat=5 is looked up as --lat. Without '=',
  // find gives npos and the whole argument is kept. The lookup gives null for an unknown name.
  return (long_name || short_name) &&
         command.get_option_no_throw(argument.substr(0, argument.find('='))) != nullptr;
}

}  // namespace

void add_place_options(CLI::App &command, std::string &lat, std::string &lon) {
  command
      .add_option("--lat", lat, "Geodetic latitude: -45.3, 45°18'S, 45:18:00S or 45 18 S (-90..90)")
      ->type_name("ANGLE")
      ->required();
  command.add_option("--lon", lon, "Longitude, east positive: -75.7, 75°42'W, 75 42 W")
      ->type_name("ANGLE")
      ->required();
}

void add_time_options(CLI::App &command, TimeArguments &args) {
  args.date_option = command
                         .add_option("--date", args.date,
                                     "Date 2026-05-01, month 2026-05 (its first day), UTC "
                                     "date-time 2026-05-01T12:30Z, today or now (default: today)")
                         ->type_name("TIME");
  // Declared after --date because excludes needs that option's pointer.
  args.year_option =
      command.add_option("--year", args.year, "Time as a decimal year, e.g. 2026.33")
          ->type_name("YEAR")
          ->excludes(args.date_option);
}

QueryInput time_input(const TimeArguments &args) {
  // Goes by whether the option was given, not by its text, so an empty --year reaches the check as
  // an empty value and does not turn into today.
  if (args.year_option->count() > 0) return {"--year", args.year};
  if (args.date_option->count() > 0) return {"--date", args.date};
  return {"today's date", "today"};
}

std::string option_without_value(const CLI::App &app) {
  // The tool's own options come first, then those of the subcommands that were parsed.
  std::vector<const CLI::App *> commands{&app};
  for (const CLI::App *command : app.get_subcommands()) commands.push_back(command);
  for (const CLI::App *command : commands) {
    for (const CLI::Option *option : command->get_options()) {
      if (!option->nonpositional() || option->get_type_size() == 0) continue;  // flags take none
      for (const std::string &value : option->results()) {
        if (!names_an_option(*command, value)) continue;
        // Gives "field --lat: ..." for a subcommand's option and plain "--lat: ..." for one of the
        // tool itself.
        const std::string prefix = command == &app ? "" : command->get_name() + " ";
        return prefix + option->get_name() + ": the value is missing; " + quote_input(value) +
               " after it is an option";
      }
    }
  }
  return {};
}

}  // namespace boussa_cli
