// The times over which a model's coefficients hold, and what messages say
// of them.
#ifndef BOUSSA_FRONTEND_QUERY_MODEL_SPAN_H
#define BOUSSA_FRONTEND_QUERY_MODEL_SPAN_H

#include <string>

namespace boussa_cli {

// The times over which a model's coefficients hold, in decimal years.
struct ModelSpan {
  double first;  // epoch of the model (first epoch of a multi-epoch model)
  double last;   // end of its rates (last epoch of a multi-epoch model)
};

// coefficient_file_span - the span of a coefficient file.
//
// Given:   epoch  the file's epoch, as the library read it
// Returned: epoch to epoch + BOUSSA_SPAN_YEARS
ModelSpan coefficient_file_span(float epoch);

// model_span_text - a span for messages, e.g. "2025.0 to 2030.0".
std::string model_span_text(const ModelSpan &span);

// outside_model_span - whether a time, rounded to binary32 as the library
// takes it, lies outside the span.
bool outside_model_span(double year, const ModelSpan &span);

}  // namespace boussa_cli

#endif
