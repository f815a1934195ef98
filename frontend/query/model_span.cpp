/*
 * Turns a file's epoch into a span, words it for messages and tests times against it, both ends
 * counting as inside.
 */
#include "query/model_span.h"

#include <boussa.h>

#include "text/numbers.h"

namespace boussa_cli {

ModelSpan coefficient_file_span(float epoch) {
  return {epoch, static_cast<double>(epoch) + static_cast<double>(BOUSSA_SPAN_YEARS)};
}

std::string model_span_text(const ModelSpan &span) {
  return fixed_text(span.first, 1) + " to " + fixed_text(span.last, 1);
}

bool outside_model_span(double year, const ModelSpan &span) {
  // A year of 2030.00001 becomes 2030 here.
  const double time = static_cast<float>(year);
  return time < span.first || time > span.last;
}

}  // namespace boussa_cli
