// boussa._boussa - the extension module behind the Python package: a model
// and the evaluation of arrays of points, with the GIL released; each model
// a value of its own, so that calls on different models run side by side.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "field_loop.h"
#include "field_threads.h"
#include "model/engine_options.h"
#include "model/model_location.h"
#include "python_model.h"
#include "text/quoting.h"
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

// A path as the file system takes it; refused when it holds a NUL byte, since
// the file system would read the name only up to it: another file.
std::filesystem::path checked_path(const std::string &path) {
  if (path.find('\0') != std::string::npos) {
    throw py::value_error("model path " + boussa_cli::quote_path(path) +
                          " has an embedded null byte");
  }
  return path;
}

boussa_cli::ModelFaults faults_for(bool strict) {
  return strict ? boussa_cli::ModelFaults::kRefuse : boussa_cli::ModelFaults::kWarn;
}

// The engine named and the degree asked for (none: the model's own), refused
// in the words of the tool's options, with this package's arguments named.
boussa_cli::EngineOptions engine_options(const std::string &engine,
                                         const std::optional<int> &max_degree) {
  using namespace boussa_cli;
  EngineOptions options;
  if (!parse_engine(engine, options.engine)) {
    throw py::value_error("engine: " + quote_input(engine) + " is not '" +
                          std::string(engine_name(Engine::kFloat)) + "' or '" +
                          std::string(engine_name(Engine::kDouble)) + "'");
  }
  if (!max_degree) return options;
  if (const std::string problem = degree_cut_problem(options.engine, *max_degree);
      !problem.empty()) {
    const bool cut_with_float = options.engine == Engine::kFloat && *max_degree > 0;
    throw py::value_error("max_degree: " + problem +
                          (cut_with_float ? " (use engine=\"double\")" : ""));
  }
  options.max_degree = *max_degree;
  return options;
}

std::unique_ptr<PythonModel> read_model(const std::string &path, bool strict,
                                        const std::string &engine,
                                        const std::optional<int> &max_degree) {
  const std::filesystem::path file = checked_path(path);
  const boussa_cli::EngineOptions options = engine_options(engine, max_degree);
  const py::gil_scoped_release released;
  // A pipe's or a device's name does not name an SHC model.
  const bool stream = boussa_cli::is_stream_file(file);
  return std::make_unique<PythonModel>(file, boussa_cli::read_model_file(file),
                                       faults_for(strict), stream, options);
}

std::unique_ptr<PythonModel> model_of_bytes(const std::string &path, const py::bytes &content,
                                            bool strict, bool stream, const std::string &engine,
                                            const std::optional<int> &max_degree) {
  const std::filesystem::path file = checked_path(path);
  const boussa_cli::EngineOptions options = engine_options(engine, max_degree);
  std::string bytes = content;
  const py::gil_scoped_release released;
  return std::make_unique<PythonModel>(file, std::move(bytes), faults_for(strict), stream,
                                       options);
}

// A text of the model (its name, a warning) as a Python string: the bytes of
// a file name or of a file's header that are not UTF-8 as \xNN escapes, so
// that a model of any file can be named and printed.
py::str model_text(const std::string &text) {
  PyObject *decoded =
      PyUnicode_DecodeUTF8(text.data(), static_cast<py::ssize_t>(text.size()), "backslashreplace");
  if (!decoded) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(decoded);
}

// The degree asked for, None for the model's own.
std::optional<int> asked_degree(const PythonModel &model) {
  const int degree = model.engine().max_degree;
  return degree == boussa_cli::kWholeDegree ? std::nullopt : std::optional<int>(degree);
}

template <typename T>
T *data_of(py::array_t<T> &array) {
  return array.mutable_data();
}

// The warnings' texts, each the first point's with how many more there are.
py::list warning_list(const PointWarnings &warnings) {
  py::list texts;
  const auto add_warning = [&texts](const std::string &first, std::size_t points) {
    if (points == 0) return;
    const std::size_t more = points - 1;
    texts.append(more == 0 ? first
                           : first + " (and " + std::to_string(more) +
                                 (more == 1 ? " more point)" : " more points)"));
  };
  add_warning(warnings.height, warnings.heights);
  add_warning(warnings.time, warnings.times);
  return texts;
}

// Checks that the shape and origin fit `count` points.
void check_shape(std::size_t count, const std::vector<std::size_t> &shape,
                 const std::vector<std::size_t> &origin) {
  std::size_t elements = 1;
  for (const std::size_t length : shape) elements *= length;
  if (elements != count || origin.size() != shape.size()) {
    throw std::invalid_argument("the shape or origin does not fit the input arrays");
  }
}

// Evaluates equal-sized flat arrays in `threads` threads; shape is that of
// the caller's broadcast arrays and origin its place in the array the caller
// sees whole, for naming a refused element; with `geocentric` lat is the
// geocentric latitude and alt_km the radius. Returns the outputs in the order
// of the Python Field record, with `rates` the seven annual changes after
// them (in the order of FieldWithRates), with `geocentric_frame` B_r,
// B_theta, B_phi after those and with both their rates last; and the warning
// texts.
py::tuple evaluate(PythonModel &model, const InputArray &lat, const InputArray &lon,
                   const InputArray &alt_km, const InputArray &year,
                   const std::vector<std::size_t> &shape, const std::vector<std::size_t> &origin,
                   bool guards, std::size_t threads, bool rates, bool geocentric,
                   bool geocentric_frame) {
  const auto count = static_cast<std::size_t>(lat.size());
  if (static_cast<std::size_t>(lon.size()) != count ||
      static_cast<std::size_t>(alt_km.size()) != count ||
      static_cast<std::size_t>(year.size()) != count) {
    throw std::invalid_argument("the input arrays differ in size");
  }
  check_shape(count, shape, origin);
  if (threads == 0) throw std::invalid_argument("no threads to evaluate with");
  const auto length = static_cast<py::ssize_t>(count);
  py::array_t<float> declination(length), inclination(length), total(length), grid(length);
  py::array_t<double> horizontal(length), north(length), east(length), down(length);
  py::array_t<bool> out_of_span(length);
  // dD, dI, dF, dH, dX, dY, dZ, with `rates`.
  std::vector<py::array_t<double>> changes;
  for (int k = 0; rates && k < 7; ++k) changes.emplace_back(length);
  // B_r, B_theta, B_phi, with `rates` theirs, with `geocentric_frame`.
  std::vector<py::array_t<double>> spherical;
  for (int k = 0; geocentric_frame && k < (rates ? 6 : 3); ++k) spherical.emplace_back(length);
  const FieldInputs inputs{lat.data(), lon.data(), alt_km.data(), year.data(), count, geocentric};
  FieldOutputs outputs{data_of(declination), data_of(inclination), data_of(total), data_of(grid),
                       data_of(horizontal),  data_of(north),       data_of(east),  data_of(down),
                       data_of(out_of_span), std::nullopt,         std::nullopt};
  if (rates) {
    outputs.change = AnnualChangeOutputs{data_of(changes[0]), data_of(changes[1]),
                                         data_of(changes[2]), data_of(changes[3]),
                                         data_of(changes[4]), data_of(changes[5]),
                                         data_of(changes[6])};
  }
  if (geocentric_frame) {
    const auto rate = [&](std::size_t k) { return rates ? data_of(spherical[k]) : nullptr; };
    outputs.geocentric = GeocentricOutputs{data_of(spherical[0]),
                                           data_of(spherical[1]),
                                           data_of(spherical[2]),
                                           rate(3),
                                           rate(4),
                                           rate(5)};
  }
  const ElementPlaces places{shape, origin};
  PointWarnings warnings;
  try {
    const py::gil_scoped_release released;
    warnings = field_in_threads(inputs, places, guards, threads, model, outputs);
  } catch (const PointError &error) {
    throw py::value_error(python_words(error.what()));
  } catch (const std::system_error &error) {
    // Thrown only where a thread does not start (the system has no more).
    throw std::runtime_error("threads: " + std::to_string(threads) +
                             " threads could not be started (" + error.what() + ")");
  }
  py::list warning_texts = warning_list(warnings);
  py::list results;
  for (const py::handle output : {declination, inclination, total, grid}) results.append(output);
  for (const py::handle output : {horizontal, north, east, down}) results.append(output);
  results.append(out_of_span);
  for (const py::array_t<double> &change : changes) results.append(change);
  for (const py::array_t<double> &component : spherical) results.append(component);
  return py::make_tuple(py::tuple(results), warning_texts);
}

// The poles at equal-sized flat arrays of decimal years and heights, checked
// as the tool checks a time and a height (at a place every check passes; a
// height not finite or beyond binary32 refused with the guards off too,
// rather than left to a search that fails naming the time);
// shape is that of the caller's broadcast arrays, for naming a refused
// element. Returns the eight positions in the order of the Python Poles
// record, and the warning texts.
py::tuple poles(PythonModel &model, const InputArray &year, const InputArray &alt_km,
                const std::vector<std::size_t> &shape, bool guards) {
  const auto count = static_cast<std::size_t>(year.size());
  if (static_cast<std::size_t>(alt_km.size()) != count) {
    throw std::invalid_argument("the input arrays differ in size");
  }
  const std::vector<std::size_t> origin(shape.size(), 0);
  check_shape(count, shape, origin);
  std::vector<py::array_t<double>> positions;
  PolesOutputs outputs{};
  for (double *&output : outputs) {
    output = data_of(positions.emplace_back(static_cast<py::ssize_t>(count)));
  }
  PointWarnings warnings;
  try {
    const py::gil_scoped_release released;
    const std::vector<double> anywhere(count, 0.0);
    const FieldInputs inputs{anywhere.data(), anywhere.data(), alt_km.data(), year.data(), count};
    warnings = check_points(inputs, 0, {shape, origin}, model.model().span(), guards, true);
    model.with_models([&](boussa_cli::ModelSet &models) {
      evaluate_poles(year.data(), alt_km.data(), count, models, outputs);
    });
  } catch (const PointError &error) {
    throw py::value_error(python_words(error.what()));
  }
  return py::make_tuple(py::tuple(py::cast(positions)), warning_list(warnings));
}

}  // namespace

}  // namespace boussa_python

PYBIND11_MODULE(_boussa, module) {
  using namespace boussa_python;
  module.doc() = "The Boussa library compiled into the package, and its evaluation loop.";
  py::register_exception<boussa_cli::ToolError>(module, "ModelError", PyExc_OSError).doc() =
      "A model file that cannot be read, or is not a model (or, with strict=True, has a fault).";

  py::class_<PythonModel>(module, "Model")
      .def(py::init(&read_model), py::arg("path"), py::arg("strict"), py::arg("engine"),
           py::arg("max_degree"))
      .def(py::init(&model_of_bytes), py::arg("path"), py::arg("content"), py::arg("strict"),
           py::arg("stream"), py::arg("engine"), py::arg("max_degree"))
      // A coefficient file's epoch, an SHC model's first: the start of the span.
      .def_property_readonly(
          "epoch",
          [](const PythonModel &model) { return static_cast<float>(model.model().span().first); })
      .def_property_readonly("first_year",
                             [](const PythonModel &model) { return model.model().span().first; })
      .def_property_readonly("last_year",
                             [](const PythonModel &model) { return model.model().span().last; })
      .def_property_readonly(
          "name", [](const PythonModel &model) { return model_text(model.model().name()); })
      .def_property_readonly(
          "warning", [](const PythonModel &model) { return model_text(model.model().warning()); })
      .def_property_readonly("content",
                             [](const PythonModel &model) { return py::bytes(model.bytes()); })
      .def_property_readonly("strict",
                             [](const PythonModel &model) {
                               return model.faults() == boussa_cli::ModelFaults::kRefuse;
                             })
      .def_property_readonly("stream", &PythonModel::stream)
      .def_property_readonly("engine",
                             [](const PythonModel &model) {
                               return std::string(boussa_cli::engine_name(model.engine().engine));
                             })
      .def_property_readonly("max_degree", &asked_degree)
      // What the float engine leaves out of the model, or empty.
      .def_property_readonly(
          "degree_notice",
          [](const PythonModel &model) {
            return model_text(boussa_cli::degree_notice(model.model()));
          })
      .def("field", &evaluate, py::arg("lat"), py::arg("lon"), py::arg("alt_km"), py::arg("year"),
           py::arg("shape"), py::arg("origin"), py::arg("guards"), py::arg("threads"),
           py::arg("rates"), py::arg("geocentric"), py::arg("geocentric_frame"))
      .def("poles", &poles, py::arg("year"), py::arg("alt_km"), py::arg("shape"),
           py::arg("guards"));
}
