/*
 * Holds one model, either an SHC file of several epochs or a coefficient file, and evaluates
 * fields from it. The constructor tells the form and parses the text; from then on a non-null shc_
 * marks the SHC form. A query's year gives an index through set_for, and use() fills that index of
 * sets_ on first need, with a synthesis at the same index of syntheses_ for the double engine.
 * What is built is kept for later queries.
 */
#include "model/model_set.h"

#include <boussa.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "model/model_check.h"
#include "query/annual_change.h"
#include "query/query_checks.h"
#include "text/byte_order_mark.h"
#include "text/numbers.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace fs = std::filesystem;

// Read once, so that a pipe or device is told apart by content as a regular
// file is, and the model stays what it was whatever becomes of the file.
ModelSet::ModelSet(const fs::path &file, ModelFaults faults, const EngineOptions &engine)
    : ModelSet(file, read_model_file(file), faults, is_stream_file(file), engine) {}

ModelSet::ModelSet(const fs::path &file, std::string_view bytes, ModelFaults faults, bool stream,
                   const EngineOptions &engine)
    : file_(file), engine_(engine) {
  // A byte-order mark, as an editor may save either form with, is not part of
  // the model: the format is told and the model read without it.
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  if (const std::string problem = max_degree_problem(engine); !problem.empty()) {
    throw ToolError("the degree summed: " + problem);
  }
  std::istringstream in{std::string(bytes)};
  if (!is_shc_text(in)) {
    // A coefficient file is a single set that serves every year, loaded here at once, so use()
    // never has to build it.
    sets_.emplace_back(load_model_text(file, bytes, faults));
    syntheses_.resize(1);
    // The double engine takes only a file it reads without doubt; the float
    // engine reads what the library reads, and counts the degrees past its own
    // (highest_degree) of a file the double engine could read.
    try {
      file_model_ = read_coefficient_model(bytes, file);
      highest_degree_ = file_model_->degree;
    } catch (const ToolError &error) {
      if (engine.engine == Engine::kDouble) throw;
      // The reason is kept, not thrown: the float engine can still evaluate the file, and
      // harmonic_model throws it if the binary64 coefficients are asked for.
      file_model_problem_ = error.what();
    }
    return;
  }
  // The format test has read from this stream and may have left it failed, and seekg does nothing
  // on a failed stream, so the state is cleared before rewinding.
  in.clear();
  in.seekg(0);
  shc_ = std::make_shared<const ShcModel>(read_shc_model(in, file.string()));
  if (shc_->epochs.size() < 2) {
    throw ToolError(file.string() +
                    ": the model has one epoch; a time-dependent model needs two or more");
  }
  // A pipe's name (/dev/fd/63) says nothing of the model.
  name_ = header_model_name(stream ? fs::path() : file);
  // Each set spans two neighbouring epochs: 2020, 2025 and 2030 make two sets. They stay empty
  // until use() builds them.
  sets_.resize(shc_->epochs.size() - 1);
  syntheses_.resize(sets_.size());
  highest_degree_ = *std::max_element(shc_->degrees.begin(), shc_->degrees.end());
}

ModelSpan ModelSet::span() const {
  return shc_ ? ModelSpan{shc_->epochs.front(), shc_->epochs.back()} : sets_.front()->info.span;
}

const std::string &ModelSet::name() const {
  return shc_ ? name_ : sets_.front()->info.name;
}

// The result is a reference, so the empty text of an SHC model needs an object that outlives the
// call.
const std::string &ModelSet::warning() const {
  static const std::string none;
  return shc_ ? none : sets_.front()->info.warning;
}

std::size_t ModelSet::set_for(double year) const {
  return shc_ ? find_interval(*shc_, year) : 0;
}

LoadedModel &ModelSet::use(std::size_t index) {
  std::optional<LoadedModel> &set = sets_[index];
  // For the double engine a loaded set is not enough: the first call for a coefficient file, or
  // one after a failed synthesis, still has that part to build.
  if (set && (engine_.engine == Engine::kFloat || syntheses_[index])) return *set;
  if (!set) {
    // Only an SHC interval gets here, so shc_ is not null.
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
    // The interval goes through coefficient-file text because that is the form load_model_text
    // takes. The loader derives the span from the epoch alone and leaves the degrees 0, so the
    // lines below replace them.
    set = load_model_text(file_, text.str(), ModelFaults::kUnchecked);
    set->info.span = span();
    set->info.interval = {interval.epoch, interval.next_epoch};
    set->info.degree = interval.model_degree;
    set->info.summed_degree = std::min(interval.model_degree, BOUSSA_MAX_DEGREE);
  }
  if (engine_.engine == Engine::kDouble) {
    // file_model_ is present here: with the double engine the constructor rethrows when the file
    // cannot be read for it.
    const HarmonicModel harmonic = shc_ ? interval_harmonic_model(*shc_, index) : *file_model_;
    const int max_degree =
        engine_.max_degree == kWholeDegree ? harmonic.degree : engine_.max_degree;
    try {
      syntheses_[index].emplace(harmonic, max_degree);
    } catch (const std::invalid_argument &error) {
      throw ToolError(file_.string() + ": " + error.what());
    }
    set->info.engine = Engine::kDouble;
    set->info.summed_degree = syntheses_[index]->degree();
  }
  return *set;
}

HarmonicModel ModelSet::harmonic_model(std::size_t index) const {
  if (shc_) return interval_harmonic_model(*shc_, index);
  if (!file_model_) throw ToolError(file_model_problem_);
  return *file_model_;
}

// For the double engine only: use() leaves the entry empty with the float engine.
HarmonicSynthesis &ModelSet::synthesis(std::size_t index) {
  use(index);
  return *syntheses_[index];
}

std::string degree_notice(const ModelSet &models) {
  const int degree = models.highest_degree();
  if (models.engine().engine != Engine::kFloat || degree <= BOUSSA_MAX_DEGREE) return {};
  const std::string first = std::to_string(BOUSSA_MAX_DEGREE + 1);
  // If BOUSSA_MAX_DEGREE is 12, a model of degree 13 gives "degree 13" and one of degree 15
  // "degrees 13 to 15".
  const std::string left_out =
      degree == BOUSSA_MAX_DEGREE + 1 ? "degree " + first
                                      : "degrees " + first + " to " + std::to_string(degree);
  return models.file().filename().string() + " has terms to degree " + std::to_string(degree) +
         ": the float engine leaves out " + left_out;
}

// Brings any error in building a set forward to this call; later calls of use() return at their
// first test.
void ModelSet::use_every_set() {
  for (std::size_t k = 0; k < sets_.size(); ++k) use(k);
}

namespace {

// The double engine's field and, with `rates`, its exact annual change.
FieldResult synthesis_result(HarmonicSynthesis &synthesis, const FieldQuery &query, bool rates) {
  const LocalField local =
      synthesis.geodetic_field({query.lat_deg, query.lon_deg, query.alt_km}, query.year);
  FieldResult result{};
  result.field = field_from_components(local.field.north, local.field.east, local.field.down, query);
  if (rates) {
    result.change = annual_change_from_rates(result.field, local.change.north, local.change.east,
                                             local.change.down);
  }
  return result;
}

}  // namespace

MagneticField evaluate_field(ModelSet &models, const FieldQuery &query) {
  const std::size_t index = models.set_for(query.year);
  if (models.engine().engine == Engine::kDouble) {
    return synthesis_result(models.synthesis(index), query, false).field;
  }
  return evaluate_field(models.use(index).model, query);
}

// Results keep the order of the queries, whose years may fall in different sets. The change of a
// result is to be read only when rates were asked for: without them the float path does not write
// it.
void evaluate_queries(ModelSet &models, std::span<const FieldQuery> queries, bool rates,
                      std::vector<FieldResult> &results) {
  results.resize(queries.size());
  if (models.engine().engine == Engine::kDouble) {
    for (std::size_t i = 0; i < queries.size(); ++i) {
      results[i] =
          synthesis_result(models.synthesis(models.set_for(queries[i].year)), queries[i], rates);
    }
    return;
  }
  for (std::size_t i = 0; i < queries.size(); ++i) {
    boussa::Model &model = models.use(models.set_for(queries[i].year)).model;
    results[i].field = evaluate_field(model, queries[i]);
    // The change is worked out from the field just stored, so the field comes first.
    if (rates) results[i].change = evaluate_annual_change(model, queries[i], results[i].field);
  }
}

// The evaluator holds a reference, so the model set must outlive it; sets built through it stay in
// that model set.
QueryEvaluator model_set_evaluator(ModelSet &models) {
  return [&models](std::span<const FieldQuery> queries, bool rates,
                   std::vector<FieldResult> &results) {
    evaluate_queries(models, queries, rates, results);
  };
}

}  // namespace boussa_cli
