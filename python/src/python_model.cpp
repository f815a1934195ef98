#include "python_model.h"

namespace boussa_python {

namespace {

boussa_cli::ModelSet every_set_made(const std::filesystem::path &path) {
  boussa_cli::ModelSet models(path);
  models.use_every_set();
  return models;
}

}  // namespace

PythonModel::PythonModel(const std::filesystem::path &path)
    : pristine_(every_set_made(path)), working_(pristine_) {}

}  // namespace boussa_python
