/*
 * Chooses a coefficient file and gets the library to load it through the BOUSSA_DATA environment
 * variable. find_model_file picks the path, with executable_directory supplying the place to look
 * for a bundled model. load_model reads the name from the header line itself, then has BoussaInit
 * read the coefficients and epoch, either in place or from a short-lived copy in a
 * TemporaryModelDir. Failures are thrown as ToolError.
 */
#include "model_location.h"

#include <boussa.h>
#include <stdlib.h>  // mkdtemp, setenv (POSIX)

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "tool_error.h"

namespace boussa_cli {

namespace fs = std::filesystem;

namespace {

constexpr const char *kModelFileName = "wmm.dat";

// The library builds "$BOUSSA_DATA/wmm.dat" in 128 bytes with its terminating zero.
constexpr std::size_t kMaxDataDirBytes = 119;

std::string quoted(const fs::path &path) {
  return "'" + path.string() + "'";
}

// A directory of our own holding a copy of the model as wmm.dat, removed when
// the object goes.
class TemporaryModelDir {
 public:
  explicit TemporaryModelDir(const fs::path &model_file) {
    std::string pattern = (fs::temp_directory_path() / "boussa-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the length tested here is also that of the
    // finished path.
    if (pattern.size() > kMaxDataDirBytes) pattern = "/tmp/boussa-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
      throw ToolError("cannot make a temporary directory for the model: " +
                      std::string(std::strerror(errno)));
    }
    path_ = name.data();
    std::error_code error;
    fs::copy_file(model_file, path_ / kModelFileName, error);
    if (error) {
      fs::remove_all(path_, error);
      throw ToolError("cannot copy model file " + quoted(model_file) + ": " + error.message());
    }
  }
  // Not copyable, since two owners would both remove the same directory.
  TemporaryModelDir(const TemporaryModelDir &) = delete;
  TemporaryModelDir &operator=(const TemporaryModelDir &) = delete;
  ~TemporaryModelDir() {
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path &path() const { return path_; }

 private:
  fs::path path_;
};

// Loads through BOUSSA_DATA=directory; returns the library's result code.
int load_from_directory(const std::string &directory, float &epoch) {
  // Replaces any value the user set, and the new one stays for the rest of the process. The user's
  // value therefore has to reach find_model_file before a model is loaded.
  if (setenv("BOUSSA_DATA", directory.c_str(), 1) != 0) {
    throw ToolError("cannot set BOUSSA_DATA: " + std::string(std::strerror(errno)));
  }
  return BoussaInit(&epoch);
}

}  // namespace

fs::path executable_directory(const char *argv0) {
  std::error_code error;
  // The link leads to the running binary however it was started; without it, argv[0] is resolved
  // against the current directory.
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) executable = fs::weakly_canonical(fs::absolute(argv0));
  return executable.parent_path();
}

fs::path find_model_file(const std::string &model_option, const char *boussa_data,
                         const fs::path &executable_dir) {
  if (!model_option.empty()) {
    const fs::path given = model_option;
    std::error_code error;
    if (!fs::exists(given, error)) throw ToolError("--model " + quoted(given) + ": no such file");
    return fs::is_directory(given, error) ? given / kModelFileName : given;
  }
  // A directory named here but lacking the file is an error, not a reason to go on to the bundled
  // model, so a mistyped path cannot quietly select other coefficients.
  if (boussa_data != nullptr && *boussa_data != '\0') {
    // The library's own rule: the value, a slash, the file name.
    fs::path file = std::string(boussa_data) + "/" + kModelFileName;
    std::error_code error;
    if (!fs::exists(file, error)) {
      throw ToolError("no model file " + quoted(file) + " (from BOUSSA_DATA)");
    }
    return file;
  }
  const fs::path bundled_dirs[] = {executable_dir, executable_dir / BOUSSA_CLI_MODEL_DIR_FROM_BIN};
  for (const fs::path &dir : bundled_dirs) {
    fs::path file = (dir / kModelFileName).lexically_normal();
    std::error_code error;
    if (fs::exists(file, error)) return file;
  }
  throw ToolError("no bundled model in " + quoted(bundled_dirs[1].lexically_normal()) +
                  "; give one with --model or BOUSSA_DATA");
}

ModelInfo load_model(const fs::path &file) {
  std::error_code error;
  // Tested apart because opening a directory for reading can succeed on Linux and fail only at the
  // first read.
  if (fs::is_directory(file, error)) throw ToolError("model file " + quoted(file) + " is a directory");
  std::ifstream in(file);
  if (!in) throw ToolError("cannot open model file " + quoted(file) + ": " + std::strerror(errno));
  std::string header;
  std::getline(in, header);
  std::istringstream header_words(header);
  std::string epoch_word;
  std::string name;
  header_words >> epoch_word >> name;

  float epoch = 0;
  int result = LOAD_NO_FILE;
  // A bare "wmm.dat" has an empty parent path, so the current directory is written out as ".".
  const std::string directory = file.has_parent_path() ? file.parent_path().string() : ".";
  // A directory of 119 bytes, the 8 of "/wmm.dat" and the terminating zero come to exactly 128.
  if (file.filename() == kModelFileName && directory.size() <= kMaxDataDirBytes) {
    result = load_from_directory(directory, epoch);
  } else {
    // Has to live until BoussaInit has returned; the directory goes at the end of this block.
    const TemporaryModelDir copy(file);
    result = load_from_directory(copy.path().string(), epoch);
  }
  if (result != LOAD_OK) {
    throw ToolError("model file " + quoted(file) +
                    " is not a complete coefficient file (no closing line of 9999)");
  }
  // The variable started at 0, so 0 here is taken to mean that no epoch was read.
  if (epoch == 0) {
    throw ToolError("model file " + quoted(file) + " has no epoch at the start of its first line");
  }
  return {file, epoch, name};
}

}  // namespace boussa_cli
