/*
 * Makes every coefficient set once, in the model kept as read, and then copies that model for
 * calls to evaluate.
 */
#include "python_model.h"

namespace boussa_python {

namespace {

boussa_cli::ModelSet every_set_made(const std::filesystem::path &file, const std::string &bytes,
                                    boussa_cli::ModelFaults faults, bool stream,
                                    const boussa_cli::EngineOptions &engine) {
  boussa_cli::ModelSet models(file, bytes, faults, stream, engine);
  models.use_every_set();
  return models;
}

}  // namespace

// Members initialise in declaration order: pristine_ takes bytes_ because bytes is already moved
// from, and working_ must follow pristine_ to copy its sets.
PythonModel::PythonModel(const std::filesystem::path &file, std::string bytes,
                         boussa_cli::ModelFaults faults, bool stream,
                         const boussa_cli::EngineOptions &engine)
    : file_(file),
      bytes_(std::move(bytes)),
      faults_(faults),
      stream_(stream),
      pristine_(every_set_made(file_, bytes_, faults_, stream_, engine)),
      working_(pristine_) {}

}  // namespace boussa_python
