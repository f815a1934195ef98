// Finding the coefficient file and loading it into the library.
#ifndef BOUSSA_FRONTEND_MODEL_MODEL_LOCATION_H
#define BOUSSA_FRONTEND_MODEL_MODEL_LOCATION_H

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "query/model_span.h"

namespace boussa_cli {

// The most the tool reads of a model that is not a regular file (a pipe or a
// device): a complete degree-12 file is about 5 KiB.
inline constexpr std::size_t kMaxModelBytes = 4u << 20;

// The model in use, for messages and output.
struct ModelInfo {
  std::filesystem::path file;  // the coefficient file that was loaded
  float epoch;                 // as the library read it
  ModelSpan span;              // the times its coefficients hold for
  std::string name;            // second word of the header line (may be empty)
  std::string warning;         // empty, or what is odd about the model
};

// What a load does with the faults of a coefficient file
// (check_coefficient_text).
enum class ModelFaults {
  kUnchecked,  // none are looked for: a file the tool wrote itself
  kWarn,       // the first, and how many more, is the model's warning
  kRefuse,     // the first, and how many more, is an error
};

// A directory of our own, removed with its contents when the object goes, for
// a model the library is to load as BOUSSA_FILE_NAME: under $TMPDIR when that
// is usable and short enough for the library (BOUSSA_MAX_DATA_DIR, less
// `room` bytes kept for subdirectories), else /tmp.
class TemporaryModelDir {
 public:
  // Throws ToolError when no directory can be made.
  explicit TemporaryModelDir(std::size_t room = 0);
  ~TemporaryModelDir();
  TemporaryModelDir(const TemporaryModelDir &) = delete;
  TemporaryModelDir &operator=(const TemporaryModelDir &) = delete;

  // copy_from, write - put the model in it: a copy of a regular file, or bytes
  // already read. Throw ToolError naming the file when that fails.
  void copy_from(const std::filesystem::path &model_file) const;
  void write(std::string_view bytes) const;

  const std::filesystem::path &path() const { return path_; }

 private:
  std::filesystem::path path_;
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

// find_model_file - choose the coefficient file.
//
// Given:   model_option    value of --model: a file, or a directory holding
//                          BOUSSA_FILE_NAME; nothing when not given
//          boussa_data     value of BOUSSA_DATA, or null when unset (an empty
//                          value counts as unset)
//          executable_dir  where the bundled model is looked for: beside the
//                          executable (build tree), then in the data directory
//                          of the install tree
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

// read_model_stream - read a pipe or device holding a model, once.
//
// Given:   file  a pipe or device
// Returned: all its bytes
// Notes:   throws ToolError, naming the file, when it cannot be read, is
//          empty, or holds more than kMaxModelBytes (it may never end).
std::string read_model_stream(const std::filesystem::path &file);

// load_model_bytes - load a coefficient file already read into memory.
//
// Given:   file    the path the bytes came from, for the result and messages
//          bytes   the file's content
//          faults  as for load_model
// Returned: as load_model
// Notes:   the bytes are written to a private temporary directory for the
//          load, which is removed afterwards.
ModelInfo load_model_bytes(const std::filesystem::path &file, std::string_view bytes,
                           ModelFaults faults = ModelFaults::kWarn);

// load_model - load a coefficient file into the library.
//
// Given:   file    any path to a coefficient file, a pipe or a device
//          faults  what to do with the file's faults (check_coefficient_text)
// Returned: the model's epoch, span (coefficient_file_span) and name, and a
//           warning: with kWarn the file's first fault and how many more
//           (model_faults_text), and that its field is zero everywhere when
//           it is (a file with no coefficients)
// Notes:   1. The library reads only $BOUSSA_DATA/BOUSSA_FILE_NAME with a
//             directory of at most BOUSSA_MAX_DATA_DIR bytes; this sets
//             BOUSSA_DATA to the file's directory, or, when the file has
//             another name or that directory is longer, copies the file into a
//             private temporary directory (under $TMPDIR, else /tmp) for the
//             load and removes it afterwards.
//          2. A pipe or device is read once (read_model_stream) into that
//             copy.
//          3. The header is read as the library reads it, one piece of at most
//             BOUSSA_PIECE_LENGTH characters. A header that does not begin with
//             a number is refused (the library would keep an earlier epoch);
//             an epoch of 0 written as such is accepted.
//          4. Throws ToolError, naming the file and the reason, when the file
//             cannot be read or the library does not accept it, and with
//             kRefuse when it has a fault.
//          5. A regular file of more than kMaxModelBytes is not checked; that
//             is its fault.
ModelInfo load_model(const std::filesystem::path &file, ModelFaults faults = ModelFaults::kWarn);

}  // namespace boussa_cli

#endif
