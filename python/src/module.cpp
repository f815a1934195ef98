// boussa._boussa - the extension module behind the Python package: a model
// and the evaluation of arrays of points, with the GIL released; each model
// a value of its own, so that calls on different models run side by side.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

#include "field_loop.h"
#include "python_model.h"
#include "text/tool_error.h"

namespace py = pybind11;

namespace boussa_python {

namespace {

using InputArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// A message of the tool with its option for turning the guards off given as
// this package's argument.
std::string python_words(std::string message) {
  static const std::string option = "--no-guards";
  const std::size_t at = message.find(option);
  if (at != std::string::npos) message.replace(at, option.size(), "guards=False");
  return message;
}

std::unique_ptr<PythonModel> open_model(const std::string &path) {
  const py::gil_scoped_release released;
  return std::make_unique<PythonModel>(path);
}

template <typename T>
T *data_of(py::array_t<T> &array) {
  return array.mutable_data();
}

// Evaluates equal-sized flat arrays; shape is that of the caller's broadcast
// arrays, for naming a refused element. Returns the outputs in the order of
// the Python Field record, then the warning texts.
py::tuple evaluate(PythonModel &model, const InputArray &lat, const InputArray &lon,
                   const InputArray &alt_km, const InputArray &year,
                   const std::vector<std::size_t> &shape, bool guards) {
  const auto count = static_cast<std::size_t>(lat.size());
  if (static_cast<std::size_t>(lon.size()) != count ||
      static_cast<std::size_t>(alt_km.size()) != count ||
      static_cast<std::size_t>(year.size()) != count) {
    throw std::invalid_argument("the input arrays differ in size");
  }
  const auto length = static_cast<py::ssize_t>(count);
  py::array_t<float> declination(length), inclination(length), total(length), grid(length);
  py::array_t<double> horizontal(length), north(length), east(length), down(length);
  py::array_t<bool> out_of_span(length);
  const FieldInputs inputs{lat.data(), lon.data(), alt_km.data(), year.data(), count};
  const FieldOutputs outputs{data_of(declination), data_of(inclination), data_of(total),
                             data_of(grid),        data_of(horizontal),  data_of(north),
                             data_of(east),        data_of(down),        data_of(out_of_span)};
  PointWarnings warnings;
  try {
    const py::gil_scoped_release released;
    warnings = check_points(inputs, shape, model.model().span(), guards);
    model.with_models(
        [&](boussa_cli::ModelSet &models) { evaluate_points(inputs, models, outputs); });
  } catch (const PointError &error) {
    throw py::value_error(python_words(error.what()));
  }
  py::list warning_texts;
  const auto add_warning = [&warning_texts](const std::string &first, std::size_t points) {
    if (points == 0) return;
    const std::size_t more = points - 1;
    warning_texts.append(more == 0 ? first
                                   : first + " (and " + std::to_string(more) +
                                         (more == 1 ? " more point)" : " more points)"));
  };
  add_warning(warnings.height, warnings.heights);
  add_warning(warnings.time, warnings.times);
  return py::make_tuple(declination, inclination, total, grid, horizontal, north, east, down,
                        out_of_span, warning_texts);
}

}  // namespace

}  // namespace boussa_python

PYBIND11_MODULE(_boussa, module) {
  using namespace boussa_python;
  module.doc() = "The Boussa library compiled into the package, and its evaluation loop.";
  py::register_exception<boussa_cli::ToolError>(module, "ModelError", PyExc_OSError).doc() =
      "A model file that cannot be read, or is not a model.";

  py::class_<PythonModel>(module, "Model")
      .def(py::init(&open_model), py::arg("path"))
      // A coefficient file's epoch, an SHC model's first: the start of the span.
      .def_property_readonly(
          "epoch",
          [](const PythonModel &model) { return static_cast<float>(model.model().span().first); })
      .def_property_readonly("first_year",
                             [](const PythonModel &model) { return model.model().span().first; })
      .def_property_readonly("last_year",
                             [](const PythonModel &model) { return model.model().span().last; })
      .def_property_readonly("name", [](const PythonModel &model) { return model.model().name(); })
      .def_property_readonly("warning",
                             [](const PythonModel &model) { return model.model().warning(); })
      .def("field", &evaluate, py::arg("lat"), py::arg("lon"), py::arg("alt_km"), py::arg("year"),
           py::arg("shape"), py::arg("guards"));
}
