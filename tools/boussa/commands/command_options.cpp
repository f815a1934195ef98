#include "commands/command_options.h"

namespace boussa_cli {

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
  args.year_option =
      command.add_option("--year", args.year, "Time as a decimal year, e.g. 2026.33")
          ->type_name("YEAR")
          ->excludes(args.date_option);
}

QueryInput time_input(const TimeArguments &args) {
  if (args.year_option->count() > 0) return {"--year", args.year};
  if (args.date_option->count() > 0) return {"--date", args.date};
  return {"today's date", "today"};
}

}  // namespace boussa_cli
