// The coefficient sets a run evaluates with: one coefficient file, or every
// epoch interval of a time-dependent SHC model, each a model value of its own.
#ifndef BOUSSA_FRONTEND_MODEL_MODEL_SET_H
#define BOUSSA_FRONTEND_MODEL_MODEL_SET_H

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/harmonic_synthesis.h"
#include "model/engine_options.h"
#include "model/model_location.h"
#include "model/shc_converter.h"
#include "query/annual_change.h"
#include "query/magnetic_field.h"
#include "query/query_checks.h"

namespace boussa_cli {

// A model as a front end holds it, with the engine that evaluates it. A
// ModelSet is a value: a copy has models of its own (the SHC coefficients they
// are made from are shared, never changed), so each thread or worker may
// evaluate its own copy; one ModelSet must not be used by two threads at once.
//
// The engines (EngineOptions). The float engine is the library's
// boussa::Model, binary32 to degree BOUSSA_MAX_DEGREE, its bits those of
// Boussa. The double engine is a HarmonicSynthesis per coefficient set, every
// degree of an SHC interval or of a coefficient file's records (or a cut,
// max_degree), in binary64, with caches of its own along a parallel and in
// time; its X, Y, Z, H are binary64 and its D, I, F and grid variation are
// derived from them in binary64 and rounded once to the binary32 of a
// MagneticField (field_from_components), and its annual change is the
// synthesis of the rates, exact.
class ModelSet {
 public:
  // Given:   file    a coefficient file or an SHC model, in a regular file, a
  //                  pipe or a device (told apart by content, not by name: see
  //                  is_shc_text)
  //          faults  what to do with the faults of a coefficient file (see
  //                  load_model_text); an SHC model's intervals, which the
  //                  front end writes itself, are not checked
  // Notes:   the file is read once (read_model_file), and a UTF-8 byte-order
  //          mark at its start dropped before its form is told; a coefficient
  //          file is loaded at once, an SHC model's intervals when `use` asks
  //          for them. Throws ToolError for a file that cannot be read or
  //          loaded, or an SHC model that is malformed, not piecewise linear,
  //          or has a single epoch.
  //          engine  the engine and the degree it sums; throws ToolError for
  //                  a degree max_degree_problem refuses, and, with the double
  //                  engine, for a coefficient file with any fault
  //                  (read_coefficient_model)
  explicit ModelSet(const std::filesystem::path &file, ModelFaults faults = ModelFaults::kWarn,
                    const EngineOptions &engine = {});

  // A model from a file's bytes already read (read_model_file), as the
  // constructor above makes it from the file.
  //
  // Given:   file    the path the bytes came from, for the model's messages
  //          bytes   its content
  //          faults  as above
  //          stream  whether the file was a pipe or a device (is_stream_file),
  //                  whose name does not name an SHC model
  //          engine  as above
  ModelSet(const std::filesystem::path &file, std::string_view bytes, ModelFaults faults,
           bool stream, const EngineOptions &engine = {});

  // The file the model was read from.
  const std::filesystem::path &file() const { return file_; }

  // The engine and the degree asked for.
  const EngineOptions &engine() const { return engine_; }

  // highest_degree - the model's highest degree with a term: an SHC model's
  // over all its epochs, a coefficient file's among its records (those past
  // BOUSSA_MAX_DEGREE included); 0 for a coefficient file whose records the
  // double engine would refuse (read_coefficient_model), which the float
  // engine sums as the library reads them.
  int highest_degree() const { return highest_degree_; }

  // Whether the file is an SHC model with several coefficient sets.
  bool is_shc() const { return shc_ != nullptr; }

  // The times the model is made for: [epoch, epoch + 5] for a coefficient
  // file, its first to its last epoch for an SHC model.
  ModelSpan span() const;

  // name - the model's name: a coefficient file's header word (may be
  // empty), the name an SHC model's intervals are given (header_model_name).
  const std::string &name() const;

  // warning - empty, or what is odd about a coefficient file (see
  // load_model_text); an SHC model's intervals are not looked at until used.
  const std::string &warning() const;

  // set_for - the coefficient set that holds a time: 0 for a coefficient file;
  // for an SHC model the interval [E(k), E(k+1)) that holds it, the last one
  // closed, and outside the epochs the nearest (see find_interval).
  std::size_t set_for(double year) const;

  // use - coefficient set `index`, made unless it is already: an SHC
  // interval is written as a coefficient file's text and loaded the first
  // time it is used, and kept. Its info's span is span(), its file the
  // model's, and its interval and degree the interval's; its engine and
  // summed degree are this set's (ModelInfo). With the double engine the
  // set's synthesis is made as well. Throws ToolError, naming the interval,
  // when it cannot be written.
  LoadedModel &use(std::size_t index);

  // harmonic_model - coefficient set `index` in binary64, every degree: an
  // SHC interval's (interval_harmonic_model), a coefficient file's records
  // (read_coefficient_model). Throws ToolError, with read_coefficient_model's
  // reason, for a coefficient file with a fault, which only the float engine
  // takes.
  HarmonicModel harmonic_model(std::size_t index) const;

  // synthesis - the double engine's synthesis of coefficient set `index`
  // (made by use). Only with the double engine.
  HarmonicSynthesis &synthesis(std::size_t index);

  // use_every_set - make every coefficient set, so that an SHC model that
  // cannot serve some interval says so at once, and copies (forked workers
  // included) have each set without making it again.
  void use_every_set();

 private:
  std::filesystem::path file_;
  std::shared_ptr<const ShcModel> shc_;
  std::string name_;  // an SHC model's: its intervals' header name
  EngineOptions engine_;
  int highest_degree_ = 0;
  std::optional<HarmonicModel> file_model_;  // a coefficient file's, when it reads in binary64
  std::string file_model_problem_;           // else why it does not
  std::vector<std::optional<LoadedModel>> sets_;
  std::vector<std::optional<HarmonicSynthesis>> syntheses_;  // the double engine's, per set
};

// degree_notice - what the float engine leaves out of a model, for a notice.
//
// Given:   models  the model
// Returned: empty with the double engine or where the model has no term past
//           BOUSSA_MAX_DEGREE; else "IGRF14.shc has terms to degree 13: the
//           float engine leaves out degree 13" (degrees 13 to 20 where there
//           are more); the caller adds how to choose the double engine
std::string degree_notice(const ModelSet &models);

// evaluate_field - the field at a place and time with the coefficient set
// of a model that holds the time (ModelSet::set_for), by the model's engine.
//
// Notes:   each set has caches of its own, so points taken in their order
//          reuse a set's work (a parallel of latitude, a place over time)
//          however the times of an SHC model are mixed: they need no
//          ordering by set.
MagneticField evaluate_field(ModelSet &models, const FieldQuery &query);

// evaluate_queries - evaluate queries, each with the coefficient set that
// holds its time (see evaluate_field).
//
// Given:   models   the model
//          queries  places and times, in any order
//          rates    whether to take the annual change as well: with the
//                   float engine from two evaluations, t and t + 1, with the
//                   same coefficient set (evaluate_annual_change); with the
//                   double engine the synthesis's exact rates
//                   (annual_change_from_rates)
// Returned: results  one per query, in the order of the queries
void evaluate_queries(ModelSet &models, std::span<const FieldQuery> queries, bool rates,
                      std::vector<FieldResult> &results);

// model_set_evaluator - evaluate_queries with a model, as a QueryEvaluator;
// the model must outlive it.
QueryEvaluator model_set_evaluator(ModelSet &models);

}  // namespace boussa_cli

#endif
