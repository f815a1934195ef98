#include "model/engine_options.h"

#include <boussa.h>

namespace boussa_cli {

std::string_view engine_name(Engine engine) {
  return engine == Engine::kDouble ? "double" : "float";
}

bool parse_engine(std::string_view name, Engine &engine) {
  for (const Engine each : {Engine::kFloat, Engine::kDouble}) {
    if (name == engine_name(each)) {
      engine = each;
      return true;
    }
  }
  return false;
}

std::string degree_cut_problem(Engine engine, int degree) {
  const std::string text = std::to_string(degree);
  if (degree < 1) return text + " is not a degree of 1 or more";
  if (engine == Engine::kFloat && degree != BOUSSA_MAX_DEGREE) {
    const std::string summed = std::to_string(BOUSSA_MAX_DEGREE);
    return text + " is not " + summed + ": the float engine sums degree " + summed +
           ", no more and no less";
  }
  return {};
}

std::string max_degree_problem(const EngineOptions &options) {
  if (options.max_degree == kWholeDegree) return {};
  return degree_cut_problem(options.engine, options.max_degree);
}

}  // namespace boussa_cli
