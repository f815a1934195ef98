/*
 * Converts engines to and from their names and words the refusal of a degree cut, an empty string
 * meaning none.
 */
#include "model/engine_options.h"

#include <boussa.h>

namespace boussa_cli {

std::string_view engine_name(Engine engine) {
  return engine == Engine::kDouble ? "double" : "float";
}

bool parse_engine(std::string_view name, Engine &engine) {
  // Matching against engine_name keeps parsing and printing in step; case counts, so "Double"
  // returns false and leaves engine unchanged.
  for (const Engine each : {Engine::kFloat, Engine::kDouble}) {
    if (name == engine_name(each)) {
      engine = each;
      return true;
    }
  }
  return false;
}

std::string max_degree_problem(const EngineOptions &options) {
  // Must come before the test for degrees below 1, which would refuse kWholeDegree (-1).
  if (options.max_degree == kWholeDegree) return {};
  const std::string degree = std::to_string(options.max_degree);
  if (options.max_degree < 1) return degree + " is not a degree of 1 or more";
  if (options.engine == Engine::kFloat && options.max_degree != BOUSSA_MAX_DEGREE) {
    const std::string summed = std::to_string(BOUSSA_MAX_DEGREE);
    return degree + " is not " + summed + ": the float engine sums degree " + summed +
           ", no more and no less";
  }
  return {};
}

}  // namespace boussa_cli
