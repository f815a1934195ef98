// A model as a Python Model object holds it: private copies of its coefficient
// files, which stay the same for the object's life whatever happens to the
// file it was read from.
#ifndef BOUSSA_PYTHON_MODEL_FILES_H
#define BOUSSA_PYTHON_MODEL_FILES_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "library_access.h"
#include "query_checks.h"

namespace boussa_python {

class ModelFiles {
 public:
  // ModelFiles - read a model.
  //
  // Given:   path  a coefficient file (a regular file: it is copied)
  // Returned: the model, loaded once to check it
  // Notes:   throws boussa_cli::ToolError, worded as the tool words it, when
  //          the file cannot be read or is not a model. The caller holds
  //          library_lock().
  explicit ModelFiles(const std::filesystem::path &path);
  ~ModelFiles();
  ModelFiles(const ModelFiles &) = delete;
  ModelFiles &operator=(const ModelFiles &) = delete;

  // The coefficient files, and the index of the one that serves a time
  // (decimal years).
  const std::vector<CoefficientFile> &files() const { return files_; }
  std::size_t file_index_for(double year) const;

  // The years the model holds for without extrapolation: the epoch and the
  // end of its rates (a coefficient file).
  const boussa_cli::ModelSpan &span() const { return span_; }
  float epoch() const { return epoch_; }
  const std::string &name() const { return name_; }

 private:
  std::filesystem::path private_directory_;
  std::vector<CoefficientFile> files_;
  float epoch_ = 0;
  boussa_cli::ModelSpan span_{};
  std::string name_;
};

}  // namespace boussa_python

#endif
