#include "model_files.h"

#include <boussa.h>
#include <stdlib.h>  // mkdtemp (POSIX)

#include <cerrno>
#include <cstring>
#include <system_error>

#include "model_location.h"
#include "tool_error.h"

namespace boussa_python {

namespace fs = std::filesystem;

namespace {

// A new directory of our own, short enough for BOUSSA_DATA.
fs::path make_private_directory() {
  std::string pattern = (fs::temp_directory_path() / "boussa-python-XXXXXX").string();
  if (pattern.size() + 4 > BOUSSA_MAX_DATA_DIR) pattern = "/tmp/boussa-python-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw boussa_cli::ToolError("cannot make a temporary directory for the model: " +
                                std::string(std::strerror(errno)));
  }
  return pattern;
}

}  // namespace

ModelFiles::ModelFiles(const fs::path &path) {
  boussa_cli::ModelInfo info;
  {
    const DataDirectoryRestorer restorer;
    forget_loaded_model();
    info = boussa_cli::load_model(path);
  }
  // The object keeps a copy, so it reads a file it can read again.
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    throw boussa_cli::ToolError("model file '" + path.string() +
                                "' is not a regular file; a Model copies the file it reads");
  }
  epoch_ = info.epoch;
  span_ = info.span;
  name_ = info.name;
  private_directory_ = make_private_directory();
  fs::copy_file(path, private_directory_ / BOUSSA_FILE_NAME, error);
  if (error) {
    fs::remove_all(private_directory_, error);
    throw boussa_cli::ToolError("cannot copy model file '" + path.string() + "': " +
                                error.message());
  }
  files_.push_back({private_directory_.string(), new_file_id()});
}

ModelFiles::~ModelFiles() {
  std::error_code ignored;
  fs::remove_all(private_directory_, ignored);
}

std::size_t ModelFiles::file_index_for(double) const {
  return 0;
}

}  // namespace boussa_python
