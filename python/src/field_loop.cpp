#include "field_loop.h"

#include <boussa.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "magnetic_field.h"
#include "numbers.h"

namespace boussa_python {

namespace {

std::string number_text(double value) {
  std::string text;
  boussa_cli::append_shortest(text, value);
  return text;
}

bool outside_span(double year, const ModelFiles &model) {
  const double time = static_cast<float>(year);  // as the library takes it
  return time < model.first_year() || time > model.last_year();
}

}  // namespace

PointWarnings check_points(const FieldInputs &inputs, const ModelFiles &model, bool guards) {
  PointWarnings warnings;
  for (std::size_t i = 0; i < inputs.count; ++i) {
    const double lat = inputs.lat_deg[i];
    if (lat < -90.0 || lat > 90.0) {
      throw PointError(i, "lat", "'" + number_text(lat) + "' is not between -90 and 90");
    }
    const double alt = inputs.alt_km[i];
    const double lon = inputs.lon_deg[i];
    const double year = inputs.year[i];
    if (guards) {
      if (alt < -100.0 || alt > 100000.0) {
        throw PointError(i, "alt_km", "'" + number_text(alt) + "' is not between -100 and 100000 km");
      }
      if (lon < -360.0 || lon > 360.0) {
        throw PointError(i, "lon", "'" + number_text(lon) + "' is not between -360 and 360");
      }
      if (year < model.first_year() - 50.0 || year > model.last_year() + 50.0) {
        throw PointError(i, "time", "'" + number_text(year) +
                                        "' is more than 50 years outside the model's span");
      }
    }
    if ((alt < -1.0 || alt > 850.0) && warnings.heights++ == 0) {
      warnings.height = "height " + number_text(alt) + " km is outside -1 to 850 km";
    }
    if (outside_span(year, model) && warnings.times++ == 0) {
      warnings.time = "time " + number_text(year) + " is outside the model's span; results are extrapolated";
    }
  }
  return warnings;
}

void evaluate_points(const FieldInputs &inputs, const ModelFiles &model,
                     const FieldOutputs &outputs) {
  const auto evaluate_one = [&](std::size_t i) {
    const double year = inputs.year[i];
    const boussa_cli::MagneticField field =
        boussa_cli::evaluate_field({inputs.lat_deg[i], inputs.lon_deg[i], inputs.alt_km[i], year});
    outputs.declination[i] = field.declination_deg;
    outputs.inclination[i] = field.inclination_deg;
    outputs.total_intensity[i] = field.total_intensity;
    outputs.grid_variation[i] = field.has_grid_variation
                                    ? field.grid_variation_deg
                                    : std::numeric_limits<float>::quiet_NaN();
    outputs.horizontal[i] = field.horizontal;
    outputs.north[i] = field.north;
    outputs.east[i] = field.east;
    outputs.down[i] = field.down;
    outputs.out_of_span[i] = outside_span(year, model);
  };
  const std::vector<CoefficientFile> &files = model.files();
  if (files.size() == 1) {
    load_into_library(files.front());
    for (std::size_t i = 0; i < inputs.count; ++i) evaluate_one(i);
    return;
  }
  // Points taken file by file, each file's in the given order, so that every
  // file is loaded once a call however the times are mixed.
  std::vector<std::pair<std::size_t, std::size_t>> order(inputs.count);
  for (std::size_t i = 0; i < inputs.count; ++i) {
    order[i] = {model.file_index_for(inputs.year[i]), i};
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  for (const auto &[file, i] : order) {
    load_into_library(files[file]);
    evaluate_one(i);
  }
}

}  // namespace boussa_python
