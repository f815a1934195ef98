// Finding the coefficient file, reading it and loading it as a model value.
#ifndef BOUSSA_FRONTEND_MODEL_MODEL_LOCATION_H
#define BOUSSA_FRONTEND_MODEL_MODEL_LOCATION_H

#include <boussa/model.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/engine_options.h"
#include "query/query_checks.h"

namespace boussa_cli {

// The most a front end reads of a model that is not a regular file (a pipe or
// a device): a complete degree-12 file is about 5 KiB.
inline constexpr std::size_t kMaxModelBytes = 4u << 20;

// The tool's and the Python package's own model, bundled with them (data/ in
// the source tree, beside the built tool, share/boussa when installed): IGRF-14
// in SHC form, 1900 to 2030. The library's bundled BOUSSA_FILE_NAME is its
// interval from 2025.
inline constexpr const char *kBundledModelFileName = "IGRF14.shc";

// The model in use, for messages and output.
struct ModelInfo {
  std::filesystem::path file;  // the file it was read from (for an SHC interval, the SHC model)
  float epoch;                 // as the library read it
  ModelSpan span;              // the times the model holds for (an SHC model's epochs)
  std::string name;            // second word of the header line (may be empty)
  std::string warning;         // empty, or what is odd about the model
  ModelSpan interval;          // the times these coefficients are made for: the span of
                               // a coefficient file, the two epochs of an SHC interval
  int degree;                  // an SHC interval's highest degree with a term, past
                               // BOUSSA_MAX_DEGREE included (EpochModel::model_degree);
                               // 0 for a coefficient file, whose degree is not counted
  Engine engine;               // the engine that evaluates it
  int summed_degree;           // the highest degree summed: for the float engine an SHC
                               // interval's degree up to BOUSSA_MAX_DEGREE, 0 for a
                               // coefficient file; for the double engine its synthesis's
};

// What a load does with the faults of a coefficient file
// (check_coefficient_text).
enum class ModelFaults {
  kUnchecked,  // none are looked for: a file the tool made itself
  kWarn,       // the first, and how many more, is the model's warning
  kRefuse,     // the first, and how many more, is an error
};

// A model loaded from a coefficient file, and what is said of it.
struct LoadedModel {
  boussa::Model model;
  ModelInfo info;
};

// executable_directory - the directory of the running executable.
//
// Given:   argv0  the program's argv[0], used where /proc/self/exe is not there
// Returned: its directory (absolute, symbolic links resolved)
std::filesystem::path executable_directory(const char *argv0);

// bundled_data_directories - where the tool's bundled files (the model, the
// charts' coastline) are looked for, in this order: beside the executable
// (build tree), then the data directory of the install tree.
std::array<std::filesystem::path, 2> bundled_data_directories(
    const std::filesystem::path &executable_dir);

// find_model_file - choose the model file.
//
// Given:   model_option    value of --model: a file, or a directory holding
//                          BOUSSA_FILE_NAME; nothing when not given
//          boussa_data     value of BOUSSA_DATA, a directory holding
//                          BOUSSA_FILE_NAME, or null when unset (an empty value
//                          counts as unset)
//          executable_dir  where the bundled model (kBundledModelFileName) is
//                          looked for (bundled_data_directories)
// Returned: the file; --model wins over BOUSSA_DATA, which wins over the
//           bundled model
// Notes:   throws ToolError when the chosen file does not exist, or when
//          --model is given an empty value.
std::filesystem::path find_model_file(const std::optional<std::string> &model_option,
                                      const char *boussa_data,
                                      const std::filesystem::path &executable_dir);

// is_stream_file - whether a path names a pipe or a device: something that
// exists, is neither a regular file nor a directory, and can be read only once.
bool is_stream_file(const std::filesystem::path &file);

// read_model_file - read a model file, once.
//
// Given:   file  any path: a regular file, a pipe or a device
// Returned: all its bytes
// Notes:   throws ToolError, naming the file and the reason, when it does not
//          exist, is a directory or cannot be read, and for a pipe or device
//          (which can be read only once, and may never end) when it is empty
//          or holds more than kMaxModelBytes.
std::string read_model_file(const std::filesystem::path &file);

// load_model_text - load a coefficient file already read into memory.
//
// Given:   file    the path the bytes came from, for the result and messages
//          bytes   the file's content
//          faults  what to do with the file's faults (check_coefficient_text)
// Returned: the model (boussa::Model::fromText) with its epoch, span
//           (coefficient_file_span) and name, and a warning: with kWarn the
//           file's first fault and how many more (model_faults_text), and that
//           its field is zero everywhere when it is (a file with no
//           coefficients)
// Notes:   1. The header is read as the library reads it, one piece of at most
//             BOUSSA_PIECE_LENGTH characters. A header that does not begin with
//             a number is refused (the library would take the epoch as 0);
//             an epoch of 0 written as such is accepted.
//          2. Throws ToolError, naming the file and the reason, when the
//             library does not accept the text, and with kRefuse when it has
//             a fault.
LoadedModel load_model_text(const std::filesystem::path &file, std::string_view bytes,
                            ModelFaults faults = ModelFaults::kWarn);

// load_model - read a coefficient file (read_model_file) and load it
// (load_model_text).
LoadedModel load_model(const std::filesystem::path &file, ModelFaults faults = ModelFaults::kWarn);

}  // namespace boussa_cli

#endif
