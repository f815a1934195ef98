// The two engines a front end evaluates a model with, and the degree summed.
#ifndef BOUSSA_FRONTEND_MODEL_ENGINE_OPTIONS_H
#define BOUSSA_FRONTEND_MODEL_ENGINE_OPTIONS_H

#include <string>
#include <string_view>

namespace boussa_cli {

// The arithmetic a model is summed with.
enum class Engine {
  kFloat,   // the library (boussa::Model): binary32 arithmetic to degree BOUSSA_MAX_DEGREE,
            // its bits as Boussa gives them
  kDouble,  // HarmonicSynthesis: binary64, to the model's whole degree or a cut
};

// The whole model: no cut of the degree.
inline constexpr int kWholeDegree = -1;

// How a ModelSet evaluates.
struct EngineOptions {
  Engine engine = Engine::kFloat;
  int max_degree = kWholeDegree;  // highest degree summed, 1 or more; kWholeDegree for the
                                  // model's own (with the float engine, BOUSSA_MAX_DEGREE)
};

// engine_name - the engine as written in options and output: "float" or "double".
std::string_view engine_name(Engine engine);

// parse_engine - the engine a name names.
//
// Given:   name  "float" or "double"
// Returned: true and `engine` set, or false for any other name
bool parse_engine(std::string_view name, Engine &engine);

// max_degree_problem - why a cut of the degree cannot be used, as a phrase.
//
// Given:   options  the engine and the degree asked for
// Returned: empty when they can be used; else, for a degree below 1, "0 is
//           not a degree of 1 or more", and with the float engine, which sums
//           every degree to BOUSSA_MAX_DEGREE and no other, "13 is not 12: the
//           float engine sums degree 12, no more and no less" (the caller
//           names its option and the double engine)
std::string max_degree_problem(const EngineOptions &options);

}  // namespace boussa_cli

#endif
