// Models for the binary64 engine from what the front end reads: a coefficient
// file's records of every degree, and an SHC model's intervals. Checked
// against the text, the library's own evaluation of the same file, the
// continuity of an SHC model at its epochs and an independent calculator's
// IGRF-13 grid.
#include <boussa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/harmonic_synthesis.h"
#include "model/model_check.h"
#include "model/shc_converter.h"
#include "test_support.h"
#include "text/tool_error.h"

namespace boussa_cli {
namespace {

namespace fs = std::filesystem;

const fs::path kBundledModel = fs::path(BOUSSA_SOURCE_DIR) / "data" / "wmm.dat";

// The bundled model (IGRF-14, 2025) with records of degrees 13 and 14 before
// its closing lines, each coefficient of (n, m) n + m / 100 and the rates a
// tenth of that: line 92 is that of degree 13, order 0.
std::string bundled_with_degree_14() {
  std::string text = boussa::test::readFile(kBundledModel);
  std::string records;
  for (int n = 13; n <= 14; ++n) {
    for (int m = 0; m <= n; ++m) {
      const double value = n + m / 100.0;
      char line[80];
      std::snprintf(line, sizeof line, "%3d %3d %8.2f %8.2f %8.3f %8.3f\n", n, m, value,
                    m == 0 ? 0.0 : -value, value / 10, m == 0 ? 0.0 : -value / 10);
      records += line;
    }
  }
  text.insert(text.find("\n9999") + 1, records);
  return text;
}

TEST(ReadCoefficientModel, TakesEveryRecordInBinary64) {
  const HarmonicModel model = read_coefficient_model(bundled_with_degree_14(), "x.dat");
  EXPECT_EQ(model.epoch, 2025.0);
  ASSERT_EQ(model.degree, 14);
  ASSERT_EQ(model.g.size(), coefficient_count(14));
  // "  1   1    -1410.3     4545.5       10.0      -21.5", as doubles.
  EXPECT_EQ(model.g[coefficient_index(1, 1)], -1410.3);
  EXPECT_EQ(model.h[coefficient_index(1, 1)], 4545.5);
  EXPECT_EQ(model.g_rate[coefficient_index(1, 1)], 10.0);
  EXPECT_EQ(model.h_rate[coefficient_index(1, 1)], -21.5);
  for (int n = 13; n <= 14; ++n) {
    for (int m = 0; m <= n; ++m) {
      const std::size_t at = coefficient_index(n, m);
      const double value = n + m / 100.0;
      EXPECT_DOUBLE_EQ(model.g[at], value) << n << ' ' << m;
      EXPECT_DOUBLE_EQ(model.h[at], m == 0 ? 0.0 : -value) << n << ' ' << m;
      EXPECT_NEAR(model.g_rate[at], value / 10, 5e-4) << n << ' ' << m;
    }
  }
  // The whole file as the library reads it otherwise: its epoch and degrees
  // 1 to 12, the same numbers rounded to binary32 by the library's reader.
  const HarmonicModel bundled =
      read_coefficient_model(boussa::test::readFile(kBundledModel), kBundledModel);
  EXPECT_EQ(bundled.degree, 12);
  for (std::size_t i = 0; i < bundled.g.size(); ++i) {
    EXPECT_EQ(bundled.g[i], model.g[i]) << i;
    EXPECT_EQ(bundled.h_rate[i], model.h_rate[i]) << i;
  }
}

TEST(ReadCoefficientModel, RefusesAFaultOrAFileTheLibraryDoesNotLoad) {
  struct Case {
    const char *what;
    std::function<void(std::string &)> edit;
    const char *message;
  };
  const auto replace = [](std::string &text, const std::string &from, const std::string &to) {
    text.replace(text.find(from), from.size(), to);
  };
  const Case cases[] = {
      {"a decimal comma", [&](std::string &t) { replace(t, "-1410.3", "-1410,3"); },
       "model file 'x.dat' line 3: '-1410,3' is not a number"},
      {"a record of degree 12 missing",
       [&](std::string &t) { replace(t, " 12  12", " 12  11"); },
       "model file 'x.dat' line 91: a second record for degree 12, order 11 (the first is on "
       "line 90); the library takes this one (and 1 more fault)"},
      {"a second record of degree 13",
       [&](std::string &t) { replace(t, " 13   1", " 13   0"); },
       "model file 'x.dat' line 93: a second record for degree 13, order 0 (the first is on "
       "line 92) (and 1 more fault)"},
      {"a record of degree 14 missing",
       [&](std::string &t) { t.erase(t.find(" 14   3"), t.find('\n', t.find(" 14   3")) + 1 - t.find(" 14   3")); },
       "model file 'x.dat': no record for degree 14, order 3 (1 of the 119 records of degrees 1 "
       "to 14 is missing)"},
      {"no closing line", [](std::string &t) { t.erase(t.find("\n9999") + 1); },
       "model file 'x.dat' is not a complete coefficient file (no closing line of 9999)"},
      {"no epoch", [&](std::string &t) { replace(t, "2025.0", "IGRF"); },
       "model file 'x.dat' line 1: epoch 'IGRF' is not a number"},
  };
  for (const Case &c : cases) {
    std::string text = bundled_with_degree_14();
    c.edit(text);
    try {
      read_coefficient_model(text, "x.dat");
      ADD_FAILURE() << "accepted: " << c.what;
    } catch (const ToolError &error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.what;
    }
  }
}

// The engine on the bundled model against the library on the same file: the
// difference is the library's binary32 arithmetic, below 0.1 nT in total
// intensity away from the poles (and the annual change likewise).
TEST(EngineModels, TheBundledModelAgreesWithTheLibraryToItsRoundingCost) {
  const std::string text = boussa::test::readFile(kBundledModel);
  ASSERT_EQ(boussa::test::loadModelText(text), LOAD_OK);
  HarmonicSynthesis synthesis(read_coefficient_model(text, kBundledModel), 12);
  std::mt19937_64 random(59);
  std::uniform_real_distribution<double> latitudes(-89, 89), longitudes(-180, 180),
      heights(0, 400), years(2025, 2030);
  constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
  for (int i = 0; i < 2000; ++i) {
    const auto lat = static_cast<float>(latitudes(random));
    const auto lon = static_cast<float>(longitudes(random));
    const auto alt = static_cast<float>(heights(random));
    const auto year = static_cast<float>(years(random));
    const boussa::test::Evaluation e = boussa::test::evaluate(alt, lat, lon, year);
    const LocalField f = synthesis.geodetic_field({lat, lon, alt}, year);
    const double x = f.field.north, y = f.field.east, z = f.field.down;
    const double horizontal = std::hypot(x, y);
    EXPECT_NEAR(e.totalIntensity, std::hypot(horizontal, z), 0.1) << lat << ' ' << lon;
    EXPECT_NEAR(e.dipDeg, std::atan2(z, horizontal) / kRadiansPerDegree, 1e-4)
        << lat << ' ' << lon;
    if (horizontal > 2000) {
      EXPECT_NEAR(std::remainder(e.decDeg - std::atan2(y, x) / kRadiansPerDegree, 360), 0.0,
                  2e-3)
          << lat << ' ' << lon;
    }
  }
}

// Each interval of IGRF-14, carried to its end, meets the next one at its
// epoch: both are the coefficients of that epoch.
TEST(EngineModels, ShcIntervalsMeetAtTheirEpochs) {
  const auto igrf14 = boussa::test::referenceDataFile("IGRF14.shc");
  if (!igrf14) GTEST_SKIP() << "no IGRF14.shc";
  std::ifstream in(*igrf14);
  const ShcModel model = read_shc_model(in, igrf14->string());
  EXPECT_EQ(model.max_degree, 13);
  for (std::size_t k = 0; k + 2 < model.epochs.size(); ++k) {
    HarmonicSynthesis ending(interval_harmonic_model(model, k), 13);
    HarmonicSynthesis starting(interval_harmonic_model(model, k + 1), 13);
    for (const GeodeticPoint point : {GeodeticPoint{45.3, -75.7, 0}, {-70, 100, 300},
                                      {89.9, 10, 0}, {0, 0, 10}}) {
      const LocalField a = ending.geodetic_field(point, model.epochs[k + 1]);
      const LocalField b = starting.geodetic_field(point, model.epochs[k + 1]);
      EXPECT_NEAR(a.field.north, b.field.north, 1e-8) << model.epochs[k + 1];
      EXPECT_NEAR(a.field.east, b.field.east, 1e-8) << model.epochs[k + 1];
      EXPECT_NEAR(a.field.down, b.field.down, 1e-8) << model.epochs[k + 1];
    }
  }
}

// One point of the IGRF-13 grid of an independent calculator.
struct GridPoint {
  GeodeticPoint point;
  double year;
  double xyz[3];  // nT, rounded to 0.1
};

std::vector<GridPoint> read_grid(const fs::path &file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);  // year,lat_deg,lon_deg,alt_km,x_nt,y_nt,z_nt
  std::vector<GridPoint> grid;
  while (std::getline(in, line)) {
    GridPoint p{};
    if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf", &p.year, &p.point.latitude_deg,
                    &p.point.longitude_deg, &p.point.altitude_km, &p.xyz[0], &p.xyz[1],
                    &p.xyz[2]) != 7) {
      ADD_FAILURE() << "grid line: " << line;
      return {};
    }
    grid.push_back(p);
  }
  return grid;
}

double component(const LocalVector &v, int i) {
  return i == 0 ? v.north : i == 1 ? v.east : v.down;
}

// Solves the symmetric positive definite system a x = b (n x n, row-major) by
// Cholesky's method; b becomes x.
void solve(std::vector<double> &a, std::vector<double> &b, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t k = 0; k < j; ++k) a[j * n + j] -= a[j * n + k] * a[j * n + k];
    a[j * n + j] = std::sqrt(a[j * n + j]);
    for (std::size_t i = j + 1; i < n; ++i) {
      for (std::size_t k = 0; k < j; ++k) a[i * n + j] -= a[i * n + k] * a[j * n + k];
      a[i * n + j] /= a[j * n + j];
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < i; ++k) b[i] -= a[i * n + k] * b[k];
    b[i] /= a[i * n + i];
  }
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t k = i + 1; k < n; ++k) b[i] -= a[k * n + i] * b[k];
    b[i] /= a[i * n + i];
  }
}

// The IGRF-13 grid of an independent calculator (2022.75890, 5 km, every
// degree of latitude and longitude to 80 N and S; X, Y, Z rounded to 0.1 nT)
// against the engine on IGRF13.shc's interval 2020-2025, all 13 degrees.
//
// They differ by up to 3.2, 3.2 and 4.7 nT in X, Y and Z (RMS 1.0, 1.1 and
// 1.6 nT), far less than the 21, 17 and 31 nT of the degree 13 the library
// leaves out, but more than the grid's rounding: the calculator's coefficients
// are not quite IGRF13.shc's. Its g(1, 0) at 2022.7589 is 0.055 nT below the
// file's, 2.7589 years of a secular variation of 5.70 nT/year (one decimal)
// where the file's columns give (-29376.2 + 29404.8) / 5 = 5.72; like offsets,
// multiples of 0.02 nT/year, stand on most coefficients of degrees 1 to 8,
// and of 0.1 nT on some of degrees 9 to 13 (which have no secular variation).
// Fitted as offsets of the 195 coefficients, least squares, on every fourth
// degree of the grid, the differences all go: what is left is within the
// grid's rounding at every point, and no offset is above 0.2 nT.
TEST(EngineModels, Igrf13IsTheReferenceGridBarTheRoundingOfItsCoefficients) {
  const auto shc = boussa::test::referenceDataFile("IGRF13.shc");
  const auto grid_file = boussa::test::referenceDataFile("igrf13-2022-10-05-grid.csv");
  if (!shc || !grid_file) GTEST_SKIP() << "reference data not found beside the checkout";
  std::ifstream release(*shc);
  const ShcModel model = read_shc_model(release, shc->string());
  ASSERT_EQ(model.max_degree, 13);
  const std::vector<GridPoint> grid = read_grid(*grid_file);
  ASSERT_GT(grid.size(), 50000u);
  const std::size_t interval = find_interval(model, grid.front().year);
  const HarmonicModel harmonic = interval_harmonic_model(model, interval);
  HarmonicSynthesis synthesis(harmonic, 13);

  // Every point.
  double worst[3] = {0, 0, 0}, sum_sq[3] = {0, 0, 0};
  for (const GridPoint &p : grid) {
    ASSERT_EQ(find_interval(model, p.year), interval);
    const LocalVector f = synthesis.geodetic_field(p.point, p.year).field;
    for (int i = 0; i < 3; ++i) {
      const double difference = component(f, i) - p.xyz[i];
      worst[i] = std::fmax(worst[i], std::fabs(difference));
      sum_sq[i] += difference * difference;
    }
  }
  const double worst_bound[3] = {4.0, 4.0, 5.5};
  const double rms_bound[3] = {1.5, 1.5, 2.0};
  for (int i = 0; i < 3; ++i) {
    const double rms = std::sqrt(sum_sq[i] / static_cast<double>(grid.size()));
    std::printf("%c: largest difference %.2f nT, RMS %.2f nT over %zu points\n", "XYZ"[i],
                worst[i], rms, grid.size());
    EXPECT_LE(worst[i], worst_bound[i]) << "XYZ"[i];
    EXPECT_LE(rms, rms_bound[i]) << "XYZ"[i];
  }

  // The offsets of the coefficients, from the field of each coefficient
  // alone (g, then h, of each degree and order).
  std::vector<HarmonicSynthesis> unit;
  for (int n = 1; n <= 13; ++n) {
    for (int m = 0; m <= n; ++m) {
      for (const bool h : {false, true}) {
        if (h && m == 0) continue;
        HarmonicModel one = harmonic_model(harmonic.epoch, 13);
        (h ? one.h : one.g)[coefficient_index(n, m)] = 1;
        unit.emplace_back(one, 13);
      }
    }
  }
  const std::size_t count = unit.size();
  ASSERT_EQ(count, 195u);
  std::vector<const GridPoint *> sample;
  for (const GridPoint &p : grid) {
    if (std::fmod(p.point.latitude_deg, 4) == 0 && std::fmod(p.point.longitude_deg, 4) == 0) {
      sample.push_back(&p);
    }
  }
  ASSERT_GT(sample.size(), 3000u);
  std::vector<double> normal(count * count, 0.0), right(count, 0.0);
  std::vector<double> residuals;                  // per sample point and component
  std::vector<std::vector<double>> regressors;    // the unit fields there
  std::vector<LocalVector> units(count);
  for (const GridPoint *p : sample) {
    const LocalVector f = synthesis.geodetic_field(p->point, p->year).field;
    for (std::size_t j = 0; j < count; ++j) units[j] = unit[j].geodetic_field(p->point, p->year).field;
    for (int i = 0; i < 3; ++i) {
      std::vector<double> row(count);
      for (std::size_t j = 0; j < count; ++j) row[j] = component(units[j], i);
      const double residual = p->xyz[i] - component(f, i);
      for (std::size_t j = 0; j < count; ++j) {
        right[j] += row[j] * residual;
        for (std::size_t k = 0; k < count; ++k) normal[j * count + k] += row[j] * row[k];
      }
      residuals.push_back(residual);
      regressors.push_back(std::move(row));
    }
  }
  solve(normal, right, count);
  double largest_offset = 0;
  for (const double offset : right) largest_offset = std::fmax(largest_offset, std::fabs(offset));
  double largest_left = 0;
  for (std::size_t r = 0; r < residuals.size(); ++r) {
    double fitted = 0;
    for (std::size_t j = 0; j < count; ++j) fitted += regressors[r][j] * right[j];
    largest_left = std::fmax(largest_left, std::fabs(residuals[r] - fitted));
  }
  std::printf("coefficient offsets up to %.3f nT leave at most %.3f nT at %zu points\n",
              largest_offset, largest_left, sample.size());
  EXPECT_LE(largest_offset, 0.2);
  EXPECT_LE(largest_left, 0.07);  // the rounding to 0.1 nT, and a little
}

}  // namespace
}  // namespace boussa_cli
