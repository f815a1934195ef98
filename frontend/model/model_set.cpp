#include "model/model_set.h"

#include <boussa.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>

#include "query/annual_change.h"
#include "query/model_span.h"
#include "text/numbers.h"
#include "text/quoting.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace fs = std::filesystem;

// The coefficient files of the SHC intervals used so far, each in a private
// temporary directory removed at the end of the run.
class ModelSet::ConvertedSets {
 public:
  ConvertedSets(const ShcModel &model, std::string source, std::string name)
      : model_(model),
        source_(std::move(source)),
        name_(std::move(name)),
        directories_(model.epochs.size() - 1) {}

  // The coefficient file of interval k, written on first use.
  fs::path file(std::size_t k) {
    if (!directories_[k]) {
      std::ostringstream text;
      try {
        write_coefficient_file(text, interval_model(model_, k), name_);
      } catch (const ToolError &error) {
        std::string epochs;
        append_shortest(epochs, model_.epochs[k]);
        epochs += " to ";
        append_shortest(epochs, model_.epochs[k + 1]);
        throw ToolError(source_ + ": the interval " + epochs +
                        " cannot be written as a coefficient file: " + error.what());
      }
      auto directory = std::make_unique<TemporaryModelDir>();
      directory->write(text.str());
      directories_[k] = std::move(directory);
    }
    return directories_[k]->path() / BOUSSA_FILE_NAME;
  }

 private:
  const ShcModel &model_;
  const std::string source_;
  const std::string name_;
  std::vector<std::unique_ptr<TemporaryModelDir>> directories_;
};


ModelSet::ModelSet(const fs::path &file, ModelFaults faults) {
  // A pipe or device can be read only once: its bytes are read first and
  // told apart by content, as a regular file's are.
  std::error_code error;
  std::unique_ptr<std::istream> in;
  std::string stream_bytes;
  const bool stream = is_stream_file(file);
  if (stream) {
    stream_bytes = read_model_stream(file);
    in = std::make_unique<std::istringstream>(stream_bytes);
  } else if (fs::is_regular_file(file, error)) {
    errno = 0;
    auto regular = std::make_unique<std::ifstream>(file);
    if (!*regular) {
      throw ToolError("cannot read model file " + quote_path(file.string()) + ": " +
                      system_reason(errno));
    }
    in = std::move(regular);
  }
  if (!in || !is_shc_text(*in)) {
    loaded_ = stream ? load_model_bytes(file, stream_bytes, faults) : load_model(file, faults);
    loaded_any_ = true;
    return;
  }
  in->clear();
  in->seekg(0);
  shc_ = std::make_unique<ShcModel>(read_shc_model(*in, file.string()));
  if (shc_->epochs.size() < 2) {
    throw ToolError(file.string() +
                    ": the model has one epoch; a time-dependent model needs two or more");
  }
  // A pipe's name (/dev/fd/63) says nothing of the model.
  converted_ = std::make_unique<ConvertedSets>(*shc_, file.string(),
                                               header_model_name(stream ? fs::path() : file));
}

ModelSet::~ModelSet() = default;

ModelSpan ModelSet::span() const {
  return shc_ ? ModelSpan{shc_->epochs.front(), shc_->epochs.back()} : loaded_.span;
}

std::size_t ModelSet::set_for(double year) const {
  return shc_ ? find_interval(*shc_, year) : 0;
}

const ModelInfo &ModelSet::use(std::size_t index) {
  if (shc_ && (!loaded_any_ || index != loaded_index_)) {
    loaded_ = load_model(converted_->file(index), ModelFaults::kUnchecked);
    loaded_.span = span();
    loaded_index_ = index;
    loaded_any_ = true;
  }
  return loaded_;
}

void ModelSet::use_every_set() {
  for (std::size_t k = 0; shc_ && k + 1 < shc_->epochs.size(); ++k) use(k);
}

void evaluate_queries(ModelSet &models, std::span<const FieldQuery> queries, bool rates,
                      std::vector<FieldResult> &results) {
  results.resize(queries.size());
  const auto evaluate_one = [&](std::size_t i) {
    results[i].field = evaluate_field(queries[i]);
    if (rates) results[i].change = evaluate_annual_change(queries[i], results[i].field);
  };
  if (!models.is_shc()) {
    for (std::size_t i = 0; i < queries.size(); ++i) evaluate_one(i);
    return;
  }
  // Query indices ordered by set, stable within each set.
  std::vector<std::pair<std::size_t, std::size_t>> order(queries.size());
  for (std::size_t i = 0; i < queries.size(); ++i) order[i] = {models.set_for(queries[i].year), i};
  std::stable_sort(order.begin(), order.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  for (const auto &[set, i] : order) {
    models.use(set);
    evaluate_one(i);
  }
}

}  // namespace boussa_cli
