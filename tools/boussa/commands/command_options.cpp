/*
 * Declares the options that several commands share on a CLI11 command, then turns the parsed
 * arguments into the inputs, settings and model a run needs. The add_ functions bind options to
 * fields of the caller's argument structs, which must stay in place until the parse is over, and
 * some also save the option pointer there. The other functions read those structs after the parse,
 * using the saved pointers to tell a given option from a default. Many values stay as text until
 * then, so bad ones surface as a ToolError that quotes the input rather than as a parse error.
 */
#include "commands/command_options.h"

#include <boussa.h>

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <vector>

#include "model/model_location.h"
#include "run/worker_pool.h"
#include "text/quoting.h"
#include "text/time_text.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace {

// Whether an argument names an option of the command: --name, --name=value
// or -x (-xvalue is more likely a value, a file -out.csv, than an option).
bool names_an_option(const CLI::App &command, const std::string &argument) {
  // The size test leaves out a bare "--", which names nothing.
  const bool long_name = argument.starts_with("--") && argument.size() > 2;
  // Exactly two characters, so -o qualifies but -75.7 does not; -5 has the right shape, but is
  // refused below unless the command has an option of that name.
  const bool short_name = argument.size() == 2 && argument[0] == '-';
  // Cutting at '=' makes --lat=5 look up --lat; without an '=' find gives npos and substr keeps
  // the whole argument. The no_throw lookup gives null for an unknown name instead of raising an
  // error.
  return (long_name || short_name) &&
         command.get_option_no_throw(argument.substr(0, argument.find('='))) != nullptr;
}

}  // namespace

// Both are bound as strings, so CLI11 attempts no number conversion and a form such as 45°18'S
// arrives as typed.
void add_place_options(CLI::App &command, std::string &lat, std::string &lon) {
  command
      .add_option("--lat", lat,
                  "Latitude, geodetic (geocentric with --geocentric): -45.3, 45°18'S, 45:18:00S or "
                  "45 18 S (-90..90)")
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
  // CLI11 applies excludes in both directions, so stating it once here is enough; --date has to be
  // declared first for its pointer to exist.
  args.year_option =
      command.add_option("--year", args.year, "Time as a decimal year, e.g. 2026.33")
          ->type_name("YEAR")
          ->excludes(args.date_option);
}

QueryInput time_input(const TimeArguments &args) {
  // The test is count(), not an empty string, so a value that was given but is empty still goes on
  // under its own option's name.
  if (args.year_option->count() > 0) return {"--year", args.year};
  if (args.date_option->count() > 0) return {"--date", args.date};
  return {"today's date", "today"};
}

// Looks through the raw texts the parse stored for the tool itself and then for each subcommand it
// met, and stops at the first value that is really an option name. It relies on results(), which
// holds the text before any conversion, so it also works for options bound to numbers.
std::string option_without_value(const CLI::App &app) {
  std::vector<const CLI::App *> commands{&app};
  for (const CLI::App *command : app.get_subcommands()) commands.push_back(command);
  for (const CLI::App *command : commands) {
    for (const CLI::Option *option : command->get_options()) {
      if (!option->nonpositional() || option->get_type_size() == 0) continue;  // flags take none
      for (const std::string &value : option->results()) {
        // The value is looked up in the command that owns the option, so a text that only names an
        // option of another command passes as a value.
        if (!names_an_option(*command, value)) continue;
        // Options of the tool itself get no prefix; those of a subcommand are written as "field
        // --lat".
        const std::string prefix = command == &app ? "" : command->get_name() + " ";
        return prefix + option->get_name() + ": the value is missing; " + quote_input(value) +
               " after it is an option";
      }
    }
  }
  return {};
}

// The saved model_option is what lets open_model tell a --model given by the user from none at
// all.
void add_model_options(CLI::App &command, ModelArguments &args) {
  args.model_option =
      command
          .add_option("--model", args.model,
                      "Coefficient file, a directory holding " BOUSSA_FILE_NAME
                      ", or an SHC model such as IGRF14.shc, whose epoch intervals are used "
                      "directly (default: $BOUSSA_DATA/" BOUSSA_FILE_NAME
                      ", else the bundled IGRF-14, 1900 to 2030)")
          ->type_name("PATH");
  command.add_flag("--no-guards", args.no_guards,
                   "Evaluate even far outside the heights, times and longitudes where the "
                   "model has meaning");
  command.add_flag("--strict", args.strict,
                   "Refuse a coefficient file with a malformed, missing or doubled record, a "
                   "line too long or text after its closing line (default: a warning)");
}

ModelFaults model_faults(const ModelArguments &args) {
  return args.strict ? ModelFaults::kRefuse : ModelFaults::kWarn;
}

void add_engine_options(CLI::App &command, EngineArguments &args) {
  command
      .add_option("--engine", args.engine,
                  "float: the library's binary32 arithmetic to degree " +
                      std::to_string(BOUSSA_MAX_DEGREE) +
                      "; double: the whole model (or --max-degree) in binary64, its annual "
                      "change exact")
      ->type_name("ENGINE")
      ->check(CLI::IsMember({std::string(engine_name(Engine::kFloat)),
                             std::string(engine_name(Engine::kDouble))}))
      ->capture_default_str();
  // Defined after --engine, so that its value is set when this is checked.
  command
      .add_option("--max-degree", args.max_degree,
                  "Highest degree summed by --engine double (default: the model's own); the "
                  "float engine sums degree " +
                      std::to_string(BOUSSA_MAX_DEGREE))
      ->type_name("N")
      ->check(CLI::Validator(
          [&args](const std::string &text) {
            // from_chars takes no leading space or plus sign and stops at the first character that
            // does not fit: "12x" parses as 12 but leaves end short of the text's end, so it is
            // refused below.
            int degree = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), degree);
            // Tested before the general error so that a number too big for int gets its own
            // message instead of "not a whole number".
            if (error == std::errc::result_out_of_range) return quote_input(text) + " is too large";
            if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
              return quote_input(text) + " is not a whole number";
            }
            // The validator runs before CLI11 stores the value, so args.max_degree still holds the
            // old one; the degree just parsed is passed instead, with only the engine taken from
            // args.
            std::string problem = max_degree_problem({engine_options(args).engine, degree});
            // The hint is added only for a positive degree: 20 with the float engine gets it,
            // while 0 or -3 gets the bare problem.
            if (!problem.empty() && args.engine == engine_name(Engine::kFloat) && degree > 0) {
              problem += " (use --engine double)";
            }
            // An empty string tells CLI11 that the value is accepted.
            return problem;
          },
          ""));
}

// The engine text has already passed the IsMember check by the end of a parse; kFloat is the
// starting value that parse_engine overwrites. The --max-degree validator also calls this during
// the parse, for the engine alone.
EngineOptions engine_options(const EngineArguments &args) {
  Engine engine = Engine::kFloat;
  parse_engine(args.engine, engine);
  return {engine, args.max_degree};
}

void add_height_options(CLI::App &command, HeightArguments &args) {
  CLI::Option *alt_km =
      command.add_option("--alt-km", args.alt_km, "Height above the WGS 84 ellipsoid, km")
          ->type_name("KM")
          ->capture_default_str();
  // The default "0" of --alt-km does not count as given, so --alt on its own does not trip the
  // exclusion. The pointer is saved for height_input, which has to know whether --alt was used.
  args.alt_option = command
                        .add_option("--alt", args.alt,
                                    "Height above the WGS 84 ellipsoid with its unit: 350m, "
                                    "1200ft (0.3048 m), 0.35km")
                        ->type_name("HEIGHT")
                        ->excludes(alt_km);
}

void add_geocentric_options(CLI::App &command, HeightArguments &args) {
  CLI::Option *radius =
      command
          .add_option("--radius-km", args.radius_km,
                      "With --geocentric, the distance from the Earth's centre, km (e.g. 6771.2)")
          ->type_name("KM");
  // The two exclusions are looked up by name, and CLI11 throws while the options are being set up
  // if either is not yet declared; hence the need to call add_height_options first.
  command
      .add_flag("--geocentric", args.geocentric,
                "Take --lat as geocentric latitude and --radius-km in place of --alt/--alt-km; "
                "turned into geodetic latitude and height in binary64 (within 5e-14 degrees and "
                "3e-11 km of GeographicLib; the float engine then rounds them to binary32)")
      ->needs(radius)
      ->excludes("--alt-km")
      ->excludes("--alt");
  // Unlike excludes, needs works in one direction only, so each of the two options has to name the
  // other.
  radius->needs("--geocentric");
}

// Pairs the text with the name of the option it came from. With no height option given the result
// is --alt-km with its default "0".
QueryInput height_input(const HeightArguments &args) {
  if (args.geocentric) return {"--radius-km", args.radius_km};
  return args.alt_option->count() > 0 ? QueryInput{"--alt", args.alt}
                                      : QueryInput{"--alt-km", args.alt_km};
}

void add_frame_option(CLI::App &command, std::string &frame) {
  command
      .add_option("--frame", frame,
                  "Frame of the components: geodetic, X north, Y east, Z down along the "
                  "ellipsoid normal; or geocentric, B_r outward (up from the centre), B_theta "
                  "southward (towards increasing colatitude), B_phi east, in nT (columns b_r, "
                  "b_theta, b_phi)")
      ->type_name("FRAME")
      ->check(CLI::IsMember({"geodetic", "geocentric"}))
      ->capture_default_str();
}

Frame frame_of(const std::string &frame) {
  return frame == "geocentric" ? Frame::kGeocentric : Frame::kGeodetic;
}

void add_output_file_options(CLI::App &command, std::string &output, std::string &format,
                             const std::string &row) {
  command.add_option("-o,--output", output, "Output file, or - for standard output")
      ->type_name("FILE")
      ->capture_default_str();
  command
      .add_option(
          "--format", format,
          "csv (a header line, then one row per " + row + ") or jsonl (one JSON object per line)")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"csv", "jsonl"}))
      ->capture_default_str();
}

// "point" completes the --format help as "one row per point"; the other row options are added on
// top of the file options.
void add_output_options(CLI::App &command, OutputArguments &args) {
  add_output_file_options(command, args.output, args.format, "point");
  command.add_flag("--rates", args.rates, std::string("Add ") + kRatesHelp);
  add_frame_option(command, args.frame);
}

RowFormat row_format(const OutputArguments &output) {
  return output.format == "jsonl" ? RowFormat::jsonl : RowFormat::csv;
}

RunOptions run_options(const OutputArguments &output, bool skip_bad, const ModelSpan &span) {
  // The values are given by position, so their order has to follow the members of RunOptions.
  return {skip_bad, span, row_format(output), output.rates, "line", frame_of(output.frame)};
}

void add_jobs_option(CLI::App &command, std::string &jobs, const std::string &items) {
  command
      .add_option("-j,--jobs", jobs,
                  "Worker processes sharing the " + items +
                      ", 0 for one per core; the output is the same for any number")
      ->type_name("N")
      ->capture_default_str();
}

// Parsing into an unsigned makes from_chars refuse a minus sign, so "-1" fails like "4x" or an
// empty text, and a number too big for the type fails through error. Only then is 0 replaced by
// the core count.
unsigned worker_count(const std::string &jobs) {
  unsigned count = 0;
  const auto [end, error] = std::from_chars(jobs.data(), jobs.data() + jobs.size(), count);
  if (jobs.empty() || error != std::errc{} || end != jobs.data() + jobs.size() ||
      count > kMaxJobs) {
    throw ToolError("--jobs: " + quote_input(jobs) + " is not a whole number from 0 to " +
                    std::to_string(kMaxJobs));
  }
  return count == 0 ? available_cores() : count;
}

ModelSet open_model(const ModelArguments &args, const char *argv0, const EngineOptions &engine) {
  // Stays empty when --model was not given, so that find_model_file can tell "not given" from any
  // text.
  const std::optional<std::string> given =
      args.model_option->count() > 0 ? std::optional<std::string>(args.model) : std::nullopt;
  const char *boussa_data = std::getenv("BOUSSA_DATA");
  ModelSet models(find_model_file(given, boussa_data, executable_directory(argv0)),
                  model_faults(args), engine);
  print_warning(models.warning());
  // True only when neither source was chosen by the user; a BOUSSA_DATA that is set but empty
  // counts as not set. Naming a file with --model makes this false whichever file it is.
  const bool bundled = !given && (boussa_data == nullptr || *boussa_data == '\0');
  // The notice is computed once for the test and the message, and is dropped when it is empty or
  // the model is the default one.
  if (const std::string notice = degree_notice(models); !bundled && !notice.empty()) {
    print_warning(notice + " (use --engine double)");
  }
  return models;
}

void print_warning(const std::string &warning) {
  // Goes to stderr so that a warning does not mix with rows written to standard output.
  if (!warning.empty()) std::cerr << "boussa: warning: " << warning << '\n';
}

void add_series_time_options(CLI::App &command, SeriesTimeArguments &args, bool required) {
  args.from_option =
      command.add_option("--from", args.from, "First time (a decimal year or as --date)")
          ->type_name("TIME");
  args.to_option =
      command.add_option("--to", args.to, "Last time; kept when within 1e-9 of a step of a point")
          ->type_name("TIME");
  args.step_option =
      command.add_option("--step", args.step, "Years between times, e.g. 0.5")->type_name("YEARS");
  // When the options are not required, each is tied to the other two, because needs is
  // one-directional: --from alone is an error, as is --from with --to, while giving none of them
  // is accepted.
  for (CLI::Option *option : {args.from_option, args.to_option, args.step_option}) {
    if (required) {
      option->required();
      continue;
    }
    for (CLI::Option *other : {args.from_option, args.to_option, args.step_option}) {
      if (other != option) option->needs(other);
    }
  }
}

Steps series_times(const SeriesTimeArguments &args, std::chrono::system_clock::time_point now) {
  // Both ends are read against the same now, so "today" or "now" means one instant for --from and
  // --to even if the clock moves between the two calls.
  const auto time_of = [now](const char *option, const std::string &text) {
    std::string problem;
    const std::optional<double> year = parse_time(text, now, problem);
    if (!year) throw ToolError(std::string(option) + ": " + quote_input(text) + " " + problem);
    return *year;
  };
  const double from = time_of("--from", args.from);
  const double to = time_of("--to", args.to);
  std::string problem;
  const std::optional<double> step = read_input_number({"--step", args.step}, problem);
  // Thrown without the prefix time_of adds, since the option's name was already handed to
  // read_input_number with the text.
  if (!step) throw ToolError(problem);
  const std::optional<Steps> times = make_steps(from, to, *step, problem);
  if (!times) {
    // Each value is sound by itself at this point and the fault lies in their combination, so all
    // three are quoted.
    throw ToolError("--from " + quote_input(args.from) + " --to " + quote_input(args.to) +
                    " --step " + quote_input(args.step) + ": the series " + problem);
  }
  return *times;
}

}  // namespace boussa_cli
