// The poles of a model set: the double engine's dip poles of IGRF-13 against
// an independent search (the least H on fine grids of GeographicLib
// SphericalHarmonic evaluations), and the geomagnetic poles against their
// closed form from the degree-1 coefficients read here from the files, at
// times between and beyond the epochs.
#include "model/model_poles.h"

#include <gtest/gtest.h>

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/SphericalHarmonic.hpp>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "model/shc_converter.h"
#include "pole_search.h"
#include "test_support.h"
#include "text/tool_error.h"

namespace boussa_cli {
namespace {

namespace fs = std::filesystem;

using test::kDegToRad;
const fs::path kBundledModel = fs::path(BOUSSA_SOURCE_DIR) / "data" / "wmm.dat";

// H at geodetic places from a model's coefficients at one time, summed by
// GeographicLib's SphericalHarmonic (Clenshaw summation, Schmidt
// normalisation) and turned into the local frame by Geocentric.
class ReferenceHorizontal {
 public:
  ReferenceHorizontal(const HarmonicModel &model, double year)
      : c_(static_cast<std::size_t>(
               GeographicLib::SphericalEngine::coeff::Csize(model.degree, model.degree)),
           0.0),
        s_(static_cast<std::size_t>(
               GeographicLib::SphericalEngine::coeff::Ssize(model.degree, model.degree)),
           0.0) {
    const int degree = model.degree;
    const GeographicLib::SphericalEngine::coeff layout(c_, s_, degree);
    for (int m = 0; m <= degree; ++m) {
      for (int n = std::max(m, 1); n <= degree; ++n) {
        const std::size_t at = coefficient_index(n, m);
        const auto k = static_cast<std::size_t>(layout.index(n, m));
        c_[k] = model.g[at] + model.g_rate[at] * (year - model.epoch);
        if (m > 0) {
          s_[k - static_cast<std::size_t>(degree + 1)] =
              model.h[at] + model.h_rate[at] * (year - model.epoch);
        }
      }
    }
    sum_ = GeographicLib::SphericalHarmonic(c_, s_, degree, kReferenceMetres,
                                            GeographicLib::SphericalHarmonic::SCHMIDT);
  }
  ReferenceHorizontal(const ReferenceHorizontal &) = delete;
  ReferenceHorizontal &operator=(const ReferenceHorizontal &) = delete;

  // H (nT) at a geodetic place; the field is -a times the gradient of the sum.
  double operator()(double lat_deg, double lon_deg, double alt_km) const {
    double x = 0, y = 0, z = 0;
    std::vector<double> rotation(9);  // east, north, up to Earth-fixed, row-major
    GeographicLib::Geocentric::WGS84().Forward(lat_deg, lon_deg, alt_km * 1000, x, y, z, rotation);
    double gx = 0, gy = 0, gz = 0;
    sum_(x, y, z, gx, gy, gz);
    const auto along = [&](int column) {
      return -kReferenceMetres *
             (rotation[column] * gx + rotation[3 + column] * gy + rotation[6 + column] * gz);
    };
    return std::hypot(along(0), along(1));
  }

 private:
  static constexpr double kReferenceMetres = kReferenceRadiusKm * 1000;
  std::vector<double> c_, s_;
  GeographicLib::SphericalHarmonic sum_;
};

// The node of least H on a grid of a hemisphere from 50 to 89 degrees, every
// degree of latitude and 2 of longitude.
PolePosition least_horizontal_in_hemisphere(const test::HorizontalAt &horizontal, bool north) {
  PolePosition best{};
  double least = INFINITY;
  for (int lat = 50; lat <= 89; ++lat) {
    for (int lon = -180; lon < 180; lon += 2) {
      const PolePosition at{static_cast<double>(north ? lat : -lat), static_cast<double>(lon)};
      const double h = horizontal(at);
      if (h < least) {
        least = h;
        best = at;
      }
    }
  }
  return best;
}

// The double engine's dip poles of IGRF-13 (degree 13) are where a search
// that knows nothing of them finds the least H of GeographicLib's
// evaluations: a grid of the hemisphere, then grids in turn around the last
// one's least H, 120 km across every 3 km, 4 km every 0.2 km, 0.4 km every
// 0.01 km and 0.02 km every 0.0005 km. Within 0.001 km, at epochs, between
// them, at 400 km, and for the poles of a century apart.
TEST(ModelPoles, TheDoubleEnginesDipPolesAreWhereAnIndependentSearchFindsTheLeastH) {
  const auto shc = boussa::test::referenceDataFile("IGRF13.shc");
  if (!shc) GTEST_SKIP() << "reference data not found beside the checkout";
  std::ifstream in(*shc);
  const ShcModel model = read_shc_model(in, shc->string());
  ModelSet models(*shc, ModelFaults::kWarn, {Engine::kDouble, kWholeDegree});
  struct Case {
    double year, alt_km;
  };
  for (const Case c : {Case{1900, 0}, Case{1942.5, 0}, Case{1985, 0}, Case{2017.3, 400}}) {
    const ReferenceHorizontal horizontal(
        interval_harmonic_model(model, find_interval(model, c.year)), c.year);
    const DipPoles poles = model_dip_poles(models, c.year, c.alt_km);
    for (const bool north : {true, false}) {
      const DipPole &pole = north ? poles.north : poles.south;
      SCOPED_TRACE(testing::Message()
                   << c.year << " " << c.alt_km << " km " << (north ? "north" : "south") << " at "
                   << pole.position.lat_deg << ", " << pole.position.lon_deg << ", last step "
                   << pole.last_step_km << " km");
      EXPECT_TRUE(pole.converged);
      EXPECT_LT(pole.last_step_km, kBinary64DipPoleToleranceKm);
      EXPECT_LT(horizontal(pole.position.lat_deg, pole.position.lon_deg, c.alt_km), 1e-3);
      const test::HorizontalAt h = [&](PolePosition at) {
        return horizontal(at.lat_deg, at.lon_deg, c.alt_km);
      };
      PolePosition found = least_horizontal_in_hemisphere(h, north);
      found = test::least_horizontal_near(h, found, 20, 3);
      found = test::least_horizontal_near(h, found, 10, 0.2);
      found = test::least_horizontal_near(h, found, 20, 0.01);
      found = test::least_horizontal_near(h, found, 20, 0.0005);
      EXPECT_LT(test::distance_km(found, pole.position), 0.001);
    }
  }
}

// The degree-1 coefficients of an SHC model's file at a time, read here: the
// two epochs' columns around it (the first two, or the last two, beyond the
// epochs), interpolated or carried on linearly.
Dipole shc_dipole(const fs::path &file, double year) {
  std::ifstream in(file);
  std::vector<double> epochs;
  Dipole at{};
  bool header_seen = false;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    if (!header_seen) {
      header_seen = true;
      continue;
    }
    if (epochs.empty()) {
      for (double epoch; words >> epoch;) epochs.push_back(epoch);
      continue;
    }
    int n = 0, m = 0;
    words >> n >> m;
    if (n != 1) continue;
    std::vector<double> column;
    for (double value; words >> value;) column.push_back(value);
    std::size_t k = 0;
    while (k + 2 < epochs.size() && year >= epochs[k + 1]) ++k;
    const double value =
        column[k] + (column[k + 1] - column[k]) * (year - epochs[k]) / (epochs[k + 1] - epochs[k]);
    (m == 0 ? at.g10 : m == 1 ? at.g11 : at.h11) = value;
  }
  return at;
}

// Those of a coefficient file, read here: the epoch's values plus the
// secular variation times the years from the epoch.
Dipole coefficient_file_dipole(const fs::path &file, double year) {
  std::ifstream in(file);
  std::string header;
  std::getline(in, header);
  const double epoch = std::stod(header);
  Dipole at{};
  for (int n = 0, m = 0; in >> n >> m;) {
    double g = 0, h = 0, g_rate = 0, h_rate = 0;
    in >> g >> h >> g_rate >> h_rate;
    if (n != 1) break;
    if (m == 0) {
      at.g10 = g + g_rate * (year - epoch);
    } else {
      at.g11 = g + g_rate * (year - epoch);
      at.h11 = h + h_rate * (year - epoch);
    }
  }
  return at;
}

// The closed form: the north pole at colatitude acos(-g10 / B0), longitude
// atan2(-h11, -g11), B0 = |(g10, g11, h11)|; the south pole its antipode.
PolePosition closed_form_north(const Dipole &d) {
  const double b0 = std::sqrt(d.g10 * d.g10 + d.g11 * d.g11 + d.h11 * d.h11);
  return {90 - std::acos(-d.g10 / b0) / kDegToRad, std::atan2(-d.h11, -d.g11) / kDegToRad};
}

TEST(ModelPoles, TheGeomagneticPolesAreTheClosedFormOfTheDipoleAtTheTime) {
  struct Case {
    fs::path file;
    Dipole (*read)(const fs::path &, double);
    double year;
  };
  std::vector<Case> cases;
  for (const double year : {2025.0, 2027.5, 2030.0, 2034.0}) {
    cases.push_back({kBundledModel, coefficient_file_dipole, year});
  }
  if (const auto shc = boussa::test::referenceDataFile("IGRF13.shc")) {
    // The first epoch, within intervals, an epoch, the last, and beyond both.
    for (const double year : {1900.0, 1902.5, 1955.0, 1987.3, 2020.0, 2025.0, 1890.0, 2028.0}) {
      cases.push_back({*shc, shc_dipole, year});
    }
  }
  for (const Engine engine : {Engine::kFloat, Engine::kDouble}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.file.filename().string() << " " << c.year << " " << engine_name(engine));
      ModelSet models(c.file, ModelFaults::kWarn, {engine, kWholeDegree});
      const GeomagneticPoles poles = model_geomagnetic_poles(models, c.year);
      const PolePosition expected = closed_form_north(c.read(c.file, c.year));
      EXPECT_NEAR(poles.north.lat_deg, expected.lat_deg, 1e-11);
      EXPECT_NEAR(poles.north.lon_deg, expected.lon_deg, 1e-11);
      EXPECT_NEAR(poles.south.lat_deg, -expected.lat_deg, 1e-11);
      EXPECT_NEAR(std::remainder(poles.south.lon_deg - expected.lon_deg - 180, 360.0), 0, 1e-11);
      EXPECT_GE(poles.south.lon_deg, -180);
      EXPECT_LE(poles.south.lon_deg, 180);
    }
  }
}

// The poles of the float engine and of the double engine, for a model the
// library sums whole (degree 12): the same places, to the float engine's
// tolerance; and model_poles gives both kinds.
TEST(ModelPoles, BothEnginesFindTheSamePolesOfADegree12Model) {
  ModelSet float_models(kBundledModel, ModelFaults::kWarn, {Engine::kFloat, kWholeDegree});
  ModelSet double_models(kBundledModel, ModelFaults::kWarn, {Engine::kDouble, kWholeDegree});
  for (const double year : {2025.0, 2029.5}) {
    SCOPED_TRACE(year);
    const ModelPoles a = model_poles(float_models, year, 0);
    const ModelPoles b = model_poles(double_models, year, 0);
    EXPECT_LT(test::distance_km(a.dip.north.position, b.dip.north.position), 0.01);
    EXPECT_LT(test::distance_km(a.dip.south.position, b.dip.south.position), 0.01);
    EXPECT_NEAR(a.geomagnetic.north.lat_deg, b.geomagnetic.north.lat_deg, 1e-12);
    EXPECT_NEAR(a.geomagnetic.north.lon_deg, b.geomagnetic.north.lon_deg, 1e-12);
  }
}

// A coefficient file with a fault, which the float engine takes with a
// warning, has no binary64 coefficients: its geomagnetic poles are refused
// with the reason, and its dip poles are still found.
TEST(ModelPoles, AFileOnlyTheFloatEngineTakesHasNoGeomagneticPoles) {
  std::string text = boussa::test::readFile(kBundledModel);
  const std::string record = "  2   0";
  text.replace(text.find(record), record.size(), "  1   0");
  ModelSet models(kBundledModel, text, ModelFaults::kWarn, false);
  EXPECT_TRUE(model_dip_poles(models, 2025, 0).north.converged);
  try {
    model_geomagnetic_poles(models, 2025);
    ADD_FAILURE() << "no refusal";
  } catch (const ToolError &error) {
    EXPECT_NE(std::string(error.what()).find("a second record for degree 1, order 0"),
              std::string::npos)
        << error.what();
  }
}

// The distance the pole speeds are measured by: a quarter of the sphere's
// circumference between a pole and the equator, and along a parallel.
TEST(ModelPoles, GreatCircleDistancesOnTheMeanSphere) {
  const double quarter = kMeanEarthRadiusKm * std::numbers::pi / 2;
  EXPECT_NEAR(great_circle_km({90, 0}, {0, 17}), quarter, 1e-9);
  EXPECT_NEAR(great_circle_km({0, 170}, {0, -100}), quarter, 1e-9);
  EXPECT_NEAR(great_circle_km({-30, 10}, {30, -170}), 2 * quarter, 1e-6);
  // Near places: 0.001 degree of latitude.
  EXPECT_NEAR(great_circle_km({85, 130}, {85.001, 130}), kMeanEarthRadiusKm * 0.001 * kDegToRad,
              1e-12);
  EXPECT_EQ(great_circle_km({70.5, -96.2}, {70.5, -96.2}), 0);
}

}  // namespace
}  // namespace boussa_cli
