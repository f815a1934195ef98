// The coefficient sets a run evaluates with: one coefficient file, or every
// epoch interval of a time-dependent SHC model.
#ifndef BOUSSA_FRONTEND_MODEL_MODEL_SET_H
#define BOUSSA_FRONTEND_MODEL_MODEL_SET_H

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/model_location.h"
#include "model/shc_converter.h"
#include "query/annual_change.h"
#include "query/magnetic_field.h"
#include "query/model_span.h"

namespace boussa_cli {

class ModelSet {
 public:
  // Given:   file    a coefficient file or an SHC model, in a regular file, a
  //                  pipe or a device (told apart by content, not by name: see
  //                  is_shc_text)
  //          faults  what to do with the faults of a coefficient file (see
  //                  load_model); an SHC model's intervals, which the tool
  //                  writes, are not checked
  // Notes:   a coefficient file is loaded at once, an SHC model's intervals
  //          when `use` asks for them. Throws ToolError for a file that cannot
  //          be read or loaded, or an SHC model that is malformed, not
  //          piecewise linear, or has a single epoch.
  explicit ModelSet(const std::filesystem::path &file, ModelFaults faults = ModelFaults::kWarn);
  ~ModelSet();
  ModelSet(const ModelSet &) = delete;
  ModelSet &operator=(const ModelSet &) = delete;

  // Whether the file is an SHC model with several coefficient sets.
  bool is_shc() const { return shc_ != nullptr; }

  // The times the model is made for: [epoch, epoch + 5] for a coefficient
  // file, its first to its last epoch for an SHC model.
  ModelSpan span() const;

  // set_for - the coefficient set that holds a time: 0 for a coefficient file;
  // for an SHC model the interval [E(k), E(k+1)) that holds it, the last one
  // closed, and outside the epochs the nearest (see find_interval).
  std::size_t set_for(double year) const;

  // use - have the library hold coefficient set `index`, loading it unless it
  // is already loaded; returns the loaded model, whose span is span(). An SHC
  // interval is written as a coefficient file the first time it is used and
  // kept for the run.
  const ModelInfo &use(std::size_t index);

  // use_every_set - use each coefficient set once, so that every SHC interval
  // has its file before worker processes are forked (they then write none).
  void use_every_set();

 private:
  class ConvertedSets;
  std::unique_ptr<ShcModel> shc_;
  std::unique_ptr<ConvertedSets> converted_;
  std::size_t loaded_index_ = 0;
  bool loaded_any_ = false;
  ModelInfo loaded_;
};

// evaluate_queries - evaluate queries, each with the coefficient set that
// holds its time.
//
// Given:   models   the model
//          queries  places and times, in any order
//          rates    whether to take the annual change as well (two
//                   evaluations, t and t + 1, with the same coefficient set)
// Returned: results  one per query, in the order of the queries
// Notes:   the queries are taken set by set (in their order within each set),
//          so an SHC model is loaded once per set that occurs, however the
//          times are mixed; the results do not depend on the order.
void evaluate_queries(ModelSet &models, std::span<const FieldQuery> queries, bool rates,
                      std::vector<FieldResult> &results);

}  // namespace boussa_cli

#endif
