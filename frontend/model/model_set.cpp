#include "model/model_set.h"

#include <sstream>
#include <utility>

#include "model/model_check.h"
#include "query/annual_change.h"
#include "query/query_checks.h"
#include "text/numbers.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace fs = std::filesystem;

// Read once, so that a pipe or device is told apart by content as a regular
// file is, and the model stays what it was whatever becomes of the file.
ModelSet::ModelSet(const fs::path &file, ModelFaults faults)
    : ModelSet(file, read_model_file(file), faults, is_stream_file(file)) {}

ModelSet::ModelSet(const fs::path &file, std::string_view bytes, ModelFaults faults, bool stream)
    : file_(file) {
  std::istringstream in{std::string(bytes)};
  if (!is_shc_text(in)) {
    sets_.emplace_back(load_model_text(file, bytes, faults));
    bytes_ = bytes;
    return;
  }
  in.clear();
  in.seekg(0);
  shc_ = std::make_shared<const ShcModel>(read_shc_model(in, file.string()));
  if (shc_->epochs.size() < 2) {
    throw ToolError(file.string() +
                    ": the model has one epoch; a time-dependent model needs two or more");
  }
  // A pipe's name (/dev/fd/63) says nothing of the model.
  name_ = header_model_name(stream ? fs::path() : file);
  sets_.resize(shc_->epochs.size() - 1);
}

ModelSpan ModelSet::span() const {
  return shc_ ? ModelSpan{shc_->epochs.front(), shc_->epochs.back()} : sets_.front()->info.span;
}

const std::string &ModelSet::name() const {
  return shc_ ? name_ : sets_.front()->info.name;
}

const std::string &ModelSet::warning() const {
  static const std::string none;
  return shc_ ? none : sets_.front()->info.warning;
}

std::size_t ModelSet::set_for(double year) const {
  return shc_ ? find_interval(*shc_, year) : 0;
}

LoadedModel &ModelSet::use(std::size_t index) {
  std::optional<LoadedModel> &set = sets_[index];
  if (!set) {
    const EpochModel interval = interval_model(*shc_, index);
    std::ostringstream text;
    try {
      write_coefficient_file(text, interval, name_);
    } catch (const ToolError &error) {
      std::string epochs;
      append_shortest(epochs, interval.epoch);
      epochs += " to ";
      append_shortest(epochs, interval.next_epoch);
      throw ToolError(file_.string() + ": the interval " + epochs +
                      " cannot be written as a coefficient file: " + error.what());
    }
    set = load_model_text(file_, text.str(), ModelFaults::kUnchecked);
    set->info.span = span();
    set->info.interval = {interval.epoch, interval.next_epoch};
    set->info.degree = interval.model_degree;
  }
  return *set;
}

HarmonicModel ModelSet::harmonic_model(std::size_t index) const {
  return shc_ ? interval_harmonic_model(*shc_, index) : read_coefficient_model(bytes_, file_);
}

void ModelSet::use_every_set() {
  for (std::size_t k = 0; k < sets_.size(); ++k) use(k);
}

MagneticField evaluate_field(ModelSet &models, const FieldQuery &query) {
  return evaluate_field(models.use(models.set_for(query.year)).model, query);
}

void evaluate_queries(ModelSet &models, std::span<const FieldQuery> queries, bool rates,
                      std::vector<FieldResult> &results) {
  results.resize(queries.size());
  for (std::size_t i = 0; i < queries.size(); ++i) {
    boussa::Model &model = models.use(models.set_for(queries[i].year)).model;
    results[i].field = evaluate_field(model, queries[i]);
    if (rates) results[i].change = evaluate_annual_change(model, queries[i], results[i].field);
  }
}

QueryEvaluator model_set_evaluator(ModelSet &models) {
  return [&models](std::span<const FieldQuery> queries, bool rates,
                   std::vector<FieldResult> &results) {
    evaluate_queries(models, queries, rates, results);
  };
}

}  // namespace boussa_cli
