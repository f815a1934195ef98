// The IGRF-13 field on a 1-degree grid from an independent calculator (the
// full model, to degree 13), against this library fed the same release cut at
// degree 12: the difference is the degree-13 terms, at most 25 nT in X and Y
// and 35 nT in Z, under 10 nT RMS.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "boussa.h"
#include "model/shc_converter.h"
#include "test_support.h"

namespace {

struct ComponentError {
  const char *name;
  double max = 0.0;
  double sumSq = 0.0;
  void add(double difference) {
    max = std::fmax(max, std::fabs(difference));
    sumSq += difference * difference;
  }
};

TEST(ReferenceGrid, Igrf13CutAtDegree12IsWithin35NanoteslaOfTheFullModelGrid) {
  const auto shc = boussa::test::referenceDataFile("IGRF13.shc");
  const auto grid = boussa::test::referenceDataFile("igrf13-2022-10-05-grid.csv");
  if (!shc || !grid) GTEST_SKIP() << "reference data not found beside the checkout";
  std::ifstream release(*shc);
  std::ostringstream model;
  boussa_cli::write_coefficient_file(
      model, boussa_cli::read_shc_epoch(release, shc->string(), 2020.0), "IGRF13");
  ASSERT_EQ(boussa::test::loadModelText(model.str()), LOAD_OK);

  std::ifstream in(*grid);
  std::string line;
  std::getline(in, line);  // year,lat_deg,lon_deg,alt_km,x_nt,y_nt,z_nt
  ComponentError errors[] = {{"X"}, {"Y"}, {"Z"}};
  long rows = 0;
  constexpr double kDeg = std::numbers::pi / 180.0;
  while (std::getline(in, line)) {
    double year = 0, lat = 0, lon = 0, alt = 0, x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf", &year, &lat, &lon, &alt, &x,
                          &y, &z),
              7)
        << line;
    float dec = 0, dip = 0, total = 0, gridVar = 0;
    Boussa(static_cast<float>(alt), static_cast<float>(lat), static_cast<float>(lon),
           static_cast<float>(year), &dec, &dip, &total, &gridVar);
    const double horizontal = total * std::cos(dip * kDeg);
    errors[0].add(horizontal * std::cos(dec * kDeg) - x);
    errors[1].add(horizontal * std::sin(dec * kDeg) - y);
    errors[2].add(total * std::sin(dip * kDeg) - z);
    ++rows;
  }
  ASSERT_GT(rows, 50000);
  const double maxBound[] = {25.0, 25.0, 35.0};
  for (int i = 0; i < 3; ++i) {
    const double rms = std::sqrt(errors[i].sumSq / static_cast<double>(rows));
    std::printf("%s: max |difference| %.2f nT, RMS %.2f nT over %ld points\n", errors[i].name,
                errors[i].max, rms, rows);
    EXPECT_LE(errors[i].max, maxBound[i]) << errors[i].name;
    EXPECT_LT(rms, 10.0) << errors[i].name;
  }
}

}  // namespace
