// A model as a Python Model object holds it: private copies of its coefficient
// files, which stay the same for the object's life whatever happens to the
// file it was read from.
#ifndef BOUSSA_PYTHON_MODEL_FILES_H
#define BOUSSA_PYTHON_MODEL_FILES_H

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "library_access.h"
#include "model/model_location.h"
#include "model/shc_converter.h"
#include "query/model_span.h"

namespace boussa_python {

class ModelFiles {
 public:
  // ModelFiles - read a model.
  //
  // Given:   path    a regular file (it is copied): a coefficient file, or an
  //                  SHC model (told by its content, see is_shc_text)
  //          faults  what to do with the faults of a coefficient file (see
  //                  boussa_cli::load_model)
  // Returned: the model; a coefficient file is loaded once to check it, an SHC
  //           model is converted into one coefficient file an interval
  // Notes:   throws boussa_cli::ToolError, worded as the tool words it, when
  //          the file cannot be read or is not a model, or has a fault that
  //          `faults` refuses. The caller holds library_lock().
  ModelFiles(const std::filesystem::path &path, boussa_cli::ModelFaults faults);
  ModelFiles(const ModelFiles &) = delete;
  ModelFiles &operator=(const ModelFiles &) = delete;

  // The coefficient files, and the index of the one that serves a time
  // (decimal years): for an SHC model the interval that holds it, as the tool
  // chooses it (find_interval).
  const std::vector<CoefficientFile> &files() const { return files_; }
  std::size_t file_index_for(double year) const;

  // The years the model holds for without extrapolation: the epoch and the
  // end of its rates (a coefficient file), its first and last epochs (SHC).
  const boussa_cli::ModelSpan &span() const { return span_; }
  float epoch() const { return epoch_; }
  const std::string &name() const { return name_; }
  // Empty, or what is odd about the model (a coefficient file's first fault,
  // or its lack of coefficients), in the tool's words.
  const std::string &warning() const { return warning_; }

 private:
  void read_coefficient_file(const std::filesystem::path &path, boussa_cli::ModelFaults faults);
  void read_shc(std::istream &in, const std::filesystem::path &path);

  std::unique_ptr<boussa_cli::ShcModel> shc_;
  std::unique_ptr<boussa_cli::TemporaryModelDir> private_directory_;
  std::vector<CoefficientFile> files_;
  float epoch_ = 0;
  boussa_cli::ModelSpan span_{};
  std::string name_;
  std::string warning_;
};

}  // namespace boussa_python

#endif
