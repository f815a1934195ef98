/*
 * Registers a subcommand that turns one epoch of an SHC model into a coefficient file. Option
 * parsing fills a shared ConvertArguments, which the returned callback passes to run_convert. That
 * checks the epoch and name, sets up the output, opens the input, and builds the complete text in
 * memory before writing and committing it.
 */
#include "commands/convert_command.h"

#include <boussa.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "model/model_location.h"
#include "model/shc_converter.h"
#include "output/output_target.h"
#include "output/whole_writes.h"
#include "text/quoting.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace {

struct ConvertArguments {
  std::string input, epoch, output = BOUSSA_FILE_NAME;
  std::optional<std::string> name;  // unset: from the input's file name
};

int run_convert(const ConvertArguments &args) {
  std::string problem;
  const std::optional<double> epoch = read_input_number({"--epoch", args.epoch}, problem);
  if (!epoch) throw ToolError(problem);
  if (args.name && args.name->empty()) throw ToolError("--name: the value is empty");
  OutputTarget output("--output", args.output, {args.input});
  std::error_code error;
  // A directory can open without error on some platforms, so it is ruled out first. With an error
  // code passed, a missing path gives false here and the open below reports it.
  if (std::filesystem::is_directory(args.input, error)) {
    throw ToolError("cannot read " + quote_path(args.input) + ": it is a directory");
  }
  // Cleared so that a failed open does not report a value left by an earlier call.
  errno = 0;
  std::ifstream in(args.input);
  if (!in) {
    // Saved before the message is built, since those calls may change errno.
    const int open_error = errno;
    throw ToolError("cannot open " + quote_path(args.input) + ": " + system_reason(open_error));
  }
  const std::string name =
      args.name ? *args.name
                : header_model_name(is_stream_file(args.input) ? std::filesystem::path()
                                                               : std::filesystem::path(args.input));
  // Reading or formatting may throw; with the text held here, nothing partial has gone to the
  // output stream by then.
  std::ostringstream text;
  const EpochModel model = read_shc_epoch(in, args.input, *epoch);
  write_coefficient_file(text, model, name);
  write_whole(output.stream(), text.str());
  output.commit();
  if (args.output == "-") return EXIT_SUCCESS;
  std::cerr << "boussa: wrote " << args.output << " (" << name << ", degrees 1-" << model.max_degree
            << ")\n";
  return EXIT_SUCCESS;
}

}  // namespace

Command add_convert_command(CLI::App &app) {
  const auto args = std::make_shared<ConvertArguments>();
  CLI::App *convert =
      app.add_subcommand("convert-shc", "Write one epoch of an SHC model as a coefficient file");
  convert->add_option("model", args->input, "SHC model file")
      ->type_name("MODEL.shc")
      ->required();
  convert->add_option("--epoch", args->epoch, "Epoch to write; rates towards the next one")
      ->type_name("YEAR")
      ->required();
  convert->add_option("-o,--output", args->output, "Output file, or - for standard output")
      ->type_name("FILE")
      ->capture_default_str();
  convert
      ->add_option("--name", args->name,
                   "Model name for the header line (default: the input's file name)")
      ->type_name("WORD");
  // The capture shares ownership, so the struct the options write into still exists when the
  // command runs.
  return {convert, [args] { return run_convert(*args); }};
}

}  // namespace boussa_cli
