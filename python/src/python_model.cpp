#include "python_model.h"

namespace boussa_python {

namespace {

boussa_cli::ModelSet every_set_made(const std::filesystem::path &path,
                                    boussa_cli::ModelFaults faults) {
  boussa_cli::ModelSet models(path, faults);
  models.use_every_set();
  return models;
}

}  // namespace

PythonModel::PythonModel(const std::filesystem::path &path, boussa_cli::ModelFaults faults)
    : pristine_(every_set_made(path, faults)), working_(pristine_) {}

}  // namespace boussa_python
