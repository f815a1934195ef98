// A model as a Python Model object holds it: the bytes of its file, every
// coefficient set made when the file is read, and a call that finds the
// object's own sets busy served by a copy of its own, so that no call ever
// waits for another.
#ifndef BOUSSA_PYTHON_PYTHON_MODEL_H
#define BOUSSA_PYTHON_PYTHON_MODEL_H

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>

#include "model/engine_options.h"
#include "model/model_set.h"

namespace boussa_python {

class PythonModel {
 public:
  // PythonModel - a model from a file's bytes.
  //
  // Given:   file    the path the bytes were read from, for messages
  //          bytes   the file's content (boussa_cli::read_model_file): a
  //                  coefficient file or an SHC model
  //          faults  what to do with a coefficient file's faults
  //          stream  whether the file was a pipe or a device
  //                  (boussa_cli::is_stream_file)
  //          engine  the engine that evaluates it and the degree summed
  // Notes:   made as boussa_cli::ModelSet makes it from the file, and kept
  //          with the bytes, so that the same five rebuild the same model
  //          elsewhere (a pickled Model). Every coefficient set is made here
  //          (ModelSet::use_every_set), so that a model that cannot serve one
  //          of its intervals is refused at once, and copies need make none.
  //          Throws boussa_cli::ToolError in the tool's words.
  PythonModel(const std::filesystem::path &file, std::string bytes,
              boussa_cli::ModelFaults faults, bool stream,
              const boussa_cli::EngineOptions &engine);
  PythonModel(const PythonModel &) = delete;
  PythonModel &operator=(const PythonModel &) = delete;

  // The model as read, for its span, name and warning, and for copies;
  // never evaluated.
  const boussa_cli::ModelSet &model() const { return pristine_; }

  // What the model was made from (see the constructor).
  const std::filesystem::path &file() const { return file_; }
  const std::string &bytes() const { return bytes_; }
  boussa_cli::ModelFaults faults() const { return faults_; }
  bool stream() const { return stream_; }
  const boussa_cli::EngineOptions &engine() const { return pristine_.engine(); }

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
  const std::filesystem::path file_;
  const std::string bytes_;
  const boussa_cli::ModelFaults faults_;
  const bool stream_;
  const boussa_cli::ModelSet pristine_;
  boussa_cli::ModelSet working_;  // used under in_use_
  std::mutex in_use_;
};

}  // namespace boussa_python

#endif
