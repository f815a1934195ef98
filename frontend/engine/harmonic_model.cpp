/*
 * Makes a model whose four tables are separate copies of one zeroed vector.
 */
#include "engine/harmonic_model.h"

namespace boussa_cli {

HarmonicModel harmonic_model(double epoch, int degree) {
  const std::vector<double> zeros(coefficient_count(degree), 0.0);
  return {epoch, degree, zeros, zeros, zeros, zeros};
}

}  // namespace boussa_cli
