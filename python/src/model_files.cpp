/*
 * Turns a model into private coefficient files, each with an id that load_into_library can
 * compare. The constructor chooses by content: a plain coefficient file is checked and copied
 * whole, an SHC model becomes one file for each pair of neighbouring epochs, and file_index_for
 * picks the entry of files_ for a year.
 */
#include "model_files.h"

#include <boussa.h>

#include <fstream>
#include <system_error>

#include "model/shc_converter.h"
#include "text/tool_error.h"

namespace boussa_python {

namespace fs = std::filesystem;


ModelFiles::ModelFiles(const fs::path &path, boussa_cli::ModelFaults faults) {
  std::error_code error;
  if (!fs::exists(path, error) || fs::is_directory(path, error)) {
    boussa_cli::load_model(path);  // throws, in the tool's words
  }
  // The object keeps a copy, so it reads a file it can read again.
  if (!fs::is_regular_file(path, error)) {
    throw boussa_cli::ToolError("model file '" + path.string() +
                                "' is not a regular file; a Model copies the file it reads");
  }
  std::ifstream in(path);
  if (in && boussa_cli::is_shc_text(in)) {
    // The test has read from the stream and may have left it failed at its end, where seekg would
    // do nothing.
    in.clear();
    in.seekg(0);
    read_shc(in, path);
  } else {
    read_coefficient_file(path, faults);
  }
}

void ModelFiles::read_coefficient_file(const fs::path &path, boussa_cli::ModelFaults faults) {
  boussa_cli::ModelInfo info;
  {
    const DataDirectoryRestorer restorer;
    // Forgotten before the load, so the record stays right even when load_model throws.
    forget_loaded_model();
    info = boussa_cli::load_model(path, faults);
  }
  epoch_ = info.epoch;
  span_ = info.span;
  name_ = info.name;
  warning_ = info.warning;
  private_directory_ = std::make_unique<boussa_cli::TemporaryModelDir>();
  private_directory_->copy_from(path);
  files_.push_back({private_directory_->path().string(), new_file_id()});
}

void ModelFiles::read_shc(std::istream &in, const fs::path &path) {
  shc_ = std::make_unique<boussa_cli::ShcModel>(boussa_cli::read_shc_model(in, path.string()));
  const std::vector<double> &epochs = shc_->epochs;
  // Also keeps size() - 2 below, the last interval's index, from wrapping round.
  if (epochs.size() < 2) {
    throw boussa_cli::ToolError(path.string() +
                                ": the model has one epoch; a Model needs two or more");
  }
  epoch_ = static_cast<float>(epochs.front());
  span_ = {epochs.front(), epochs.back()};
  name_ = boussa_cli::header_model_name(path);
  // Interval k is k/wmm.dat.
  private_directory_ = std::make_unique<boussa_cli::TemporaryModelDir>(
      1 + std::to_string(epochs.size() - 2).size());
  // 12 epochs give intervals 0 to 10; the 1 + 2 = 3 passed above is the length of "/10".
  for (std::size_t k = 0; k + 1 < epochs.size(); ++k) {
    const fs::path directory = private_directory_->path() / std::to_string(k);
    std::error_code error;
    fs::create_directory(directory, error);
    std::ofstream out(directory / BOUSSA_FILE_NAME);
    boussa_cli::write_coefficient_file(out, boussa_cli::interval_model(*shc_, k), name_);
    // Closed before the test, so a failure to flush the last bytes is caught too.
    out.close();
    if (error || !out) {
      throw boussa_cli::ToolError("cannot write the converted model in '" +
                                  private_directory_->path().string() + "'");
    }
    files_.push_back({directory.string(), new_file_id()});
  }
}

std::size_t ModelFiles::file_index_for(double year) const {
  return shc_ ? boussa_cli::find_interval(*shc_, year) : 0;
}

}  // namespace boussa_python
