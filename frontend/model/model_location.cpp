#include "model/model_location.h"

#include <boussa.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "model/model_check.h"
#include "query/limits.h"
#include "query/magnetic_field.h"
#include "query/model_span.h"
#include "text/quoting.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path &path) {
  return quote_path(path.string());
}

// Opens a model file for reading; throws ToolError "cannot <verb> model file
// ...: <reason>" when it does not open.
int open_model_file(const fs::path &file, const char *verb) {
  errno = 0;
  const int descriptor = open(file.c_str(), O_RDONLY);
  if (descriptor < 0) {
    const int error = errno;
    throw ToolError(std::string("cannot ") + verb + " model file " + quoted(file) + ": " +
                    system_reason(error));
  }
  return descriptor;
}

// Appends what an open file holds to `bytes`, until its end or until `bytes`
// holds `limit` bytes; closes it. Throws ToolError naming the file when a read
// fails.
void read_until(int descriptor, const fs::path &file, std::size_t limit, std::string &bytes) {
  constexpr std::size_t kChunkBytes = 64u << 10;
  while (bytes.size() < limit) {
    const std::size_t size = bytes.size();
    bytes.resize(size + std::min(kChunkBytes, limit - size));
    errno = 0;
    const ssize_t got = read(descriptor, bytes.data() + size, bytes.size() - size);
    bytes.resize(size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got == 0) break;
    if (got < 0 && errno != EINTR) {
      const int error = errno;
      close(descriptor);
      throw ToolError("cannot read model file " + quoted(file) + ": " + system_reason(error));
    }
  }
  close(descriptor);
}

// A pipe or a device can be read only once, and may never end: at most
// kMaxModelBytes of it are taken.
std::string read_model_stream(const fs::path &file) {
  std::string bytes;
  read_until(open_model_file(file, "open"), file, kMaxModelBytes + 1, bytes);
  if (bytes.size() > kMaxModelBytes) {
    throw ToolError("model file " + quoted(file) + " is not a regular file and holds more than " +
                    std::to_string(kMaxModelBytes >> 20) + " MiB, far more than any model file");
  }
  if (bytes.empty()) throw ToolError("model file " + quoted(file) + " is empty");
  return bytes;
}


// Whether the header begins with a number in the library's float syntax: an
// optional sign, then a digit, or a point and a digit.
bool header_has_number(std::string_view header) {
  const std::size_t first = header.find_first_not_of(" \t\v\f\r");
  if (first == std::string_view::npos) return false;
  std::string_view text = header.substr(first);
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!text.empty() && text.front() == '.') text.remove_prefix(1);
  return !text.empty() && is_digit(text.front());
}

}  // namespace

fs::path executable_directory(const char *argv0) {
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) executable = fs::weakly_canonical(fs::absolute(argv0));
  return executable.parent_path();
}

std::array<fs::path, 2> bundled_data_directories(const fs::path &executable_dir) {
  return {executable_dir, (executable_dir / BOUSSA_MODEL_DIR_FROM_BIN).lexically_normal()};
}

fs::path find_model_file(const std::optional<std::string> &model_option, const char *boussa_data,
                         const fs::path &executable_dir) {
  if (model_option) {
    if (model_option->empty()) throw ToolError("--model: the value is empty");
    const fs::path given = *model_option;
    std::error_code error;
    if (!fs::exists(given, error)) {
      throw ToolError("--model " + quoted(given) + ": " +
                      (error ? error.message() : std::string("no such file")));
    }
    return fs::is_directory(given, error) ? given / BOUSSA_FILE_NAME : given;
  }
  if (boussa_data != nullptr && *boussa_data != '\0') {
    // The library's own rule: the value, a slash, the file name.
    fs::path file = std::string(boussa_data) + "/" + BOUSSA_FILE_NAME;
    std::error_code error;
    if (!fs::exists(file, error)) {
      throw ToolError("no model file " + quoted(file) + " (from BOUSSA_DATA)" +
                      (error ? ": " + error.message() : std::string()));
    }
    return file;
  }
  const std::array<fs::path, 2> bundled_dirs = bundled_data_directories(executable_dir);
  for (const fs::path &dir : bundled_dirs) {
    fs::path file = (dir / kBundledModelFileName).lexically_normal();
    std::error_code error;
    if (fs::exists(file, error)) return file;
  }
  throw ToolError("no bundled model " + quoted(kBundledModelFileName) + " in " +
                  quoted(bundled_dirs[1].lexically_normal()) +
                  "; give one with --model or BOUSSA_DATA");
}

bool is_stream_file(const fs::path &file) {
  struct stat status {};
  return stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

std::string read_model_file(const fs::path &file) {
  struct stat status {};
  errno = 0;
  if (stat(file.c_str(), &status) != 0) {
    const int error = errno;
    throw ToolError("cannot read model file " + quoted(file) + ": " + system_reason(error));
  }
  if (S_ISDIR(status.st_mode)) throw ToolError("model file " + quoted(file) + " is a directory");
  if (!S_ISREG(status.st_mode)) return read_model_stream(file);
  // A regular file ends: it is read whole.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(status.st_size));
  read_until(open_model_file(file, "read"), file, std::numeric_limits<std::size_t>::max(), bytes);
  return bytes;
}

LoadedModel load_model_text(const fs::path &file, std::string_view bytes, ModelFaults faults) {
  std::optional<boussa::Model> model = boussa::Model::fromText(bytes);
  if (!model) {
    throw ToolError(incomplete_file_text(file));
  }
  const std::string header(library_piece(bytes).text);
  if (!header_has_number(header)) {
    throw ToolError("model file " + quoted(file) + " has no epoch at the start of its first line");
  }
  std::istringstream header_words(header);
  std::string epoch_word;
  std::string name;
  header_words >> epoch_word >> name;

  std::string warning;
  if (faults != ModelFaults::kUnchecked) {
    const std::vector<ModelFault> found = check_coefficient_text(bytes);
    if (!found.empty()) warning = model_faults_text(file, found);
  }
  if (faults == ModelFaults::kRefuse && !warning.empty()) throw ToolError(warning);
  // A field that vanishes at 0 N 0 E at the epoch comes in practice only from
  // a file without coefficients (or with zeros alone).
  const float epoch = model->epoch();
  if (evaluate_field(*model, {0, 0, 0, epoch}).total_intensity == 0) {
    warning = warning.empty() ? "model file " + quoted(file) +
                                    " has no coefficients: its field is zero everywhere"
                              : warning + "; its field is zero everywhere";
  }
  const ModelSpan span = coefficient_file_span(epoch);
  return {std::move(*model), {file, epoch, span, name, warning, span, 0, Engine::kFloat, 0}};
}

LoadedModel load_model(const fs::path &file, ModelFaults faults) {
  const std::string bytes = read_model_file(file);
  return load_model_text(file, bytes, faults);
}

}  // namespace boussa_cli
