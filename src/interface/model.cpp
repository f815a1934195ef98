// boussa::Model: a model state of its own, loaded and evaluated by the same
// functions as the C entry points.
#include <boussa/model.h>

#include <cstdio>
#include <memory>

#include "interface/model_operations.h"
#include "interface/model_state.h"
#include "load/coefficient_file.h"

namespace boussa {

namespace {

// A fresh state, zero-filled as the static record is at process start, with
// the model from source loaded into it; null when the source ends early.
std::unique_ptr<ModelState> loadedState(ByteSource &source) {
  auto state = std::make_unique<ModelState>();
  CoefficientFile staging;
  if (!loadModel(source, staging, *state)) return nullptr;
  return state;
}

// Closes the file of a load however the load ends (an allocation that throws
// included).
struct FileCloser {
  void operator()(std::FILE *file) const { std::fclose(file); }
};

std::unique_ptr<ModelState> copyOf(const std::unique_ptr<ModelState> &state) {
  return state ? std::make_unique<ModelState>(*state) : nullptr;
}

}  // namespace

std::optional<Model> Model::fromText(std::string_view text) {
  ByteSource source(text);
  std::unique_ptr<ModelState> state = loadedState(source);
  if (!state) return std::nullopt;
  return Model(std::move(state));
}

std::optional<Model> Model::fromFile(const char *path) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "r"));
  if (file == nullptr) return std::nullopt;
  ByteSource source(file.get());
  std::unique_ptr<ModelState> state = loadedState(source);
  if (!state) return std::nullopt;
  return Model(std::move(state));
}

Model::Model(std::unique_ptr<ModelState> loaded) : state(std::move(loaded)) {}

Model::Model(const Model &other) : state(copyOf(other.state)) {}

Model &Model::operator=(const Model &other) {
  if (this != &other) state = copyOf(other.state);
  return *this;
}

Model::Model(Model &&other) noexcept = default;
Model &Model::operator=(Model &&other) noexcept = default;
Model::~Model() = default;

float Model::epoch() const {
  return state->epoch;
}

int Model::evaluate(float altKm, float latDeg, float lonDeg, float timeYears, float *decDeg,
                    float *dipDeg, float *totalIntensity, float *gridVarDeg) {
  return evaluateModel(*state, altKm, latDeg, lonDeg, timeYears, decDeg, dipDeg, totalIntensity,
                       gridVarDeg);
}

}  // namespace boussa
