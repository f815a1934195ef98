#include "model/model_location.h"

#include <boussa.h>
#include <fcntl.h>
#include <stdlib.h>  // getenv, mkdtemp, setenv (POSIX)
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "model/model_check.h"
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

// Makes a fresh directory from `pattern` (ending in XXXXXX); empty on failure,
// with errno set.
std::string make_directory(std::string pattern) {
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  errno = 0;
  if (mkdtemp(name.data()) == nullptr) return {};
  return name.data();
}

// Writes all of `bytes` to a new file; returns 0 or the errno of the failure.
int write_file(const fs::path &path, std::string_view bytes) {
  errno = 0;
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (descriptor < 0) return errno;
  while (!bytes.empty()) {
    errno = 0;
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written <= 0) {
      const int error = errno;
      close(descriptor);
      return error;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  errno = 0;
  return close(descriptor) == 0 ? 0 : errno;
}

// Reads at most `limit` bytes of a file; more are left unread. Sets `more`
// when the file holds more than that.
std::string read_bounded(const fs::path &file, std::size_t limit, bool &more) {
  errno = 0;
  const int descriptor = open(file.c_str(), O_RDONLY);
  if (descriptor < 0) {
    const int error = errno;
    throw ToolError("cannot open model file " + quoted(file) + ": " + system_reason(error));
  }
  std::string bytes(limit + 1, '\0');
  std::size_t size = 0;
  while (size < bytes.size()) {
    errno = 0;
    const ssize_t got = read(descriptor, bytes.data() + size, bytes.size() - size);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(descriptor);
      throw ToolError("cannot read model file " + quoted(file) + ": " + system_reason(error));
    }
    size += static_cast<std::size_t>(got);
  }
  close(descriptor);
  more = size > limit;
  bytes.resize(more ? limit : size);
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

// Loads through BOUSSA_DATA=directory; returns the library's result code.
int load_from_directory(const std::string &directory, float &epoch) {
  errno = 0;
  if (setenv("BOUSSA_DATA", directory.c_str(), 1) != 0) {
    const int error = errno;
    throw ToolError("cannot set BOUSSA_DATA: " + system_reason(error));
  }
  return BoussaInit(&epoch);
}

}  // namespace

TemporaryModelDir::TemporaryModelDir(std::size_t room) {
  // $TMPDIR when it is usable and short enough for the library, else /tmp.
  const char *tmpdir = std::getenv("TMPDIR");
  std::string problem;
  if (tmpdir != nullptr && *tmpdir != '\0') {
    const std::string pattern = std::string(tmpdir) + "/boussa-XXXXXX";
    if (pattern.size() + room > BOUSSA_MAX_DATA_DIR) {
      problem = "TMPDIR " + quoted(tmpdir) + " is longer than the library takes; ";
    } else {
      path_ = make_directory(pattern);
      if (path_.empty()) {
        const int error = errno;
        problem = "TMPDIR " + quoted(tmpdir) + ": " + system_reason(error) + "; ";
      }
    }
  }
  if (path_.empty()) path_ = make_directory("/tmp/boussa-XXXXXX");
  if (path_.empty()) {
    const int error = errno;
    throw ToolError("cannot make a temporary directory for the model (" + problem +
                    "'/tmp': " + system_reason(error) + ")");
  }
}

TemporaryModelDir::~TemporaryModelDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void TemporaryModelDir::copy_from(const fs::path &model_file) const {
  std::error_code error;
  fs::copy_file(model_file, path_ / BOUSSA_FILE_NAME, error);
  if (error) {
    throw ToolError("cannot copy model file " + quoted(model_file) + ": " + error.message());
  }
}

void TemporaryModelDir::write(std::string_view bytes) const {
  const int error = write_file(path_ / BOUSSA_FILE_NAME, bytes);
  if (error != 0) {
    throw ToolError("cannot write the model's copy in " + quoted(path_) + ": " +
                    system_reason(error));
  }
}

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
    fs::path file = (dir / BOUSSA_FILE_NAME).lexically_normal();
    std::error_code error;
    if (fs::exists(file, error)) return file;
  }
  throw ToolError("no bundled model in " + quoted(bundled_dirs[1].lexically_normal()) +
                  "; give one with --model or BOUSSA_DATA");
}

namespace {

// The fault a load reports for the text of a model file, or "": the first
// that check_coefficient_text finds and how many more; for a file read only in
// part (not `whole`), that it is not checked.
std::string text_fault(const fs::path &file, std::string_view text, bool whole) {
  if (!whole) {
    return "model file " + quoted(file) + " holds more than " +
           std::to_string(kMaxModelBytes >> 20) +
           " MiB, far more than any model file, and is not checked";
  }
  const std::vector<ModelFault> faults = check_coefficient_text(text);
  return faults.empty() ? std::string() : model_faults_text(file, faults);
}

// The rest of a load once the library has been given the file: the result
// checked, the header's epoch and name taken from the file's text (all of it
// when `whole`, else its start), its faults handled as `faults` asks.
ModelInfo finish_load(const fs::path &file, int result, float epoch, std::string_view text,
                      bool whole, ModelFaults faults) {
  if (result != LOAD_OK) {
    throw ToolError("model file " + quoted(file) +
                    " is not a complete coefficient file (no closing line of 9999)");
  }
  const std::string header(library_piece(text).text);
  if (!header_has_number(header)) {
    throw ToolError("model file " + quoted(file) + " has no epoch at the start of its first line");
  }
  std::istringstream header_words(header);
  std::string epoch_word;
  std::string name;
  header_words >> epoch_word >> name;

  std::string warning =
      faults == ModelFaults::kUnchecked ? std::string() : text_fault(file, text, whole);
  if (faults == ModelFaults::kRefuse && !warning.empty()) throw ToolError(warning);
  // A field that vanishes at 0 N 0 E at the epoch comes in practice only from
  // a file without coefficients (or with zeros alone).
  if (evaluate_field({0, 0, 0, epoch}).total_intensity == 0) {
    warning = warning.empty() ? "model file " + quoted(file) +
                                    " has no coefficients: its field is zero everywhere"
                              : warning + "; its field is zero everywhere";
  }
  return {file, epoch, coefficient_file_span(epoch), name, warning};
}

}  // namespace

bool is_stream_file(const fs::path &file) {
  struct stat status {};
  return stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

std::string read_model_stream(const fs::path &file) {
  // A pipe or a device can be read only once, and may never end.
  bool more = false;
  std::string bytes = read_bounded(file, kMaxModelBytes, more);
  if (more) {
    throw ToolError("model file " + quoted(file) + " is not a regular file and holds more than " +
                    std::to_string(kMaxModelBytes >> 20) + " MiB, far more than any model file");
  }
  if (bytes.empty()) throw ToolError("model file " + quoted(file) + " is empty");
  return bytes;
}

ModelInfo load_model_bytes(const fs::path &file, std::string_view bytes, ModelFaults faults) {
  const TemporaryModelDir copy;
  copy.write(bytes);
  float epoch = 0;
  const int result = load_from_directory(copy.path().string(), epoch);
  return finish_load(file, result, epoch, bytes, true, faults);
}

ModelInfo load_model(const fs::path &file, ModelFaults faults) {
  struct stat status {};
  errno = 0;
  if (stat(file.c_str(), &status) != 0) {
    const int error = errno;
    throw ToolError("cannot read model file " + quoted(file) + ": " + system_reason(error));
  }
  if (S_ISDIR(status.st_mode)) throw ToolError("model file " + quoted(file) + " is a directory");
  if (!S_ISREG(status.st_mode)) return load_model_bytes(file, read_model_stream(file), faults);

  // Unchecked, only the header is wanted.
  bool more = false;
  const std::string text = read_bounded(
      file, faults == ModelFaults::kUnchecked ? BOUSSA_PIECE_LENGTH + 1 : kMaxModelBytes, more);
  const std::string directory = file.has_parent_path() ? file.parent_path().string() : ".";
  float epoch = 0;
  int result = LOAD_NO_FILE;
  if (file.filename() == BOUSSA_FILE_NAME && directory.size() <= BOUSSA_MAX_DATA_DIR) {
    result = load_from_directory(directory, epoch);
  } else {
    const TemporaryModelDir copy;
    copy.copy_from(file);
    result = load_from_directory(copy.path().string(), epoch);
  }
  return finish_load(file, result, epoch, text, !more, faults);
}

}  // namespace boussa_cli
