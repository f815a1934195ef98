// A model as a Python Model object holds it: every coefficient set made when
// the file is read, and a call that finds the object's own sets busy served
// by a copy of its own, so that no call ever waits for another.
#ifndef BOUSSA_PYTHON_PYTHON_MODEL_H
#define BOUSSA_PYTHON_PYTHON_MODEL_H

#include <filesystem>
#include <mutex>
#include <utility>

#include "model/model_set.h"

namespace boussa_python {

class PythonModel {
 public:
  // PythonModel - read a model.
  //
  // Given:   path    as for boussa_cli::ModelSet: a coefficient file or an SHC
  //                  model, in a regular file, a pipe or a device
  //          faults  what to do with a coefficient file's faults
  // Notes:   every coefficient set is made here (ModelSet::use_every_set), so
  //          that a model that cannot serve one of its intervals is refused
  //          at once, and copies need make none. Throws boussa_cli::ToolError
  //          in the tool's words.
  PythonModel(const std::filesystem::path &path, boussa_cli::ModelFaults faults);
  PythonModel(const PythonModel &) = delete;
  PythonModel &operator=(const PythonModel &) = delete;

  // The model as read, for its span, name and warning; never evaluated.
  const boussa_cli::ModelSet &model() const { return pristine_; }

  // with_models - call evaluate(models) with a ModelSet of this model that
  // no other call is using.
  //
  // Notes:   the object's own sets when they are free, else a copy of the
  //          model made for this call: calls from several threads at once
  //          proceed side by side, and so does a child forked while a thread
  //          of its parent was inside a call (its own sets stay taken there).
  //          The results are the same bits either way.
  template <typename Evaluate>
  void with_models(Evaluate &&evaluate) {
    const std::unique_lock<std::mutex> free(in_use_, std::try_to_lock);
    if (free.owns_lock()) {
      std::forward<Evaluate>(evaluate)(working_);
      return;
    }
    boussa_cli::ModelSet copy = pristine_;
    std::forward<Evaluate>(evaluate)(copy);
  }

 private:
  const boussa_cli::ModelSet pristine_;
  boussa_cli::ModelSet working_;  // used under in_use_
  std::mutex in_use_;
};

}  // namespace boussa_python

#endif
