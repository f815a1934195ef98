// The two engines of a ModelSet: the double engine against its synthesis used
// directly, its rates against a central difference, the cut of the degree and
// its refusals, and the notice of what the float engine leaves out.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/model_check.h"
#include "model/model_set.h"
#include "test_support.h"
#include "text/tool_error.h"

namespace boussa_cli {
namespace {

namespace fs = std::filesystem;

const fs::path kSmallShc = fs::path(BOUSSA_FRONTEND_FIXTURES) / "small.shc";
const fs::path kSmallFile = fs::path(BOUSSA_FRONTEND_FIXTURES) / "small-2020.dat";

std::string file_text(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::vector<FieldQuery> kQueries = {
    {45.3, -75.7, 0, 2017.25}, {-89.5, 10, 350, 2021},  {90, 0, 0, 2024.9},
    {-33.9, 151.2, 12.5, 2015}, {71, -40, 1000, 2020}, {45.3, -75.2, 0, 2017.25}};

// The field and rates of the double engine are the synthesis's, turned into a
// MagneticField once, for an SHC model (each interval its own synthesis) and a
// coefficient file.
TEST(ModelEngines, TheDoubleEngineGivesItsSynthesisField) {
  struct Case {
    const fs::path &file;
    HarmonicModel (*model)(const fs::path &file, double year);
  };
  const Case cases[] = {
      {kSmallShc,
       [](const fs::path &file, double year) {
         std::ifstream in(file);
         const ShcModel shc = read_shc_model(in, file.string());
         return interval_harmonic_model(shc, find_interval(shc, year));
       }},
      {kSmallFile,
       [](const fs::path &file, double) { return read_coefficient_model(file_text(file), file); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file.string());
    ModelSet models(c.file, ModelFaults::kWarn, {Engine::kDouble, kWholeDegree});
    std::vector<FieldResult> results;
    evaluate_queries(models, kQueries, true, results);
    for (std::size_t i = 0; i < kQueries.size(); ++i) {
      const FieldQuery &q = kQueries[i];
      HarmonicSynthesis synthesis(c.model(c.file, q.year), kMaxSynthesisDegree);
      const LocalField expected = synthesis.geodetic_field({q.lat_deg, q.lon_deg, q.alt_km}, q.year);
      const FieldResult &got = results[i];
      EXPECT_EQ(got.field.north, expected.field.north);
      EXPECT_EQ(got.field.east, expected.field.east);
      EXPECT_EQ(got.field.down, expected.field.down);
      EXPECT_EQ(got.change.north, expected.change.north);
      EXPECT_EQ(got.change.east, expected.change.east);
      EXPECT_EQ(got.change.down, expected.change.down);
      const MagneticField once = field_from_components(expected.field.north, expected.field.east,
                                                       expected.field.down, q);
      EXPECT_EQ(got.field.declination_deg, once.declination_deg);
      EXPECT_EQ(got.field.inclination_deg, once.inclination_deg);
      EXPECT_EQ(got.field.total_intensity, once.total_intensity);
      EXPECT_EQ(evaluate_field(models, q).total_intensity, once.total_intensity);
      EXPECT_EQ(models.use(models.set_for(q.year)).info.engine, Engine::kDouble);
    }
  }
}

// The elements' rates are the derivatives at t: a central difference over a
// short time gives them to its truncation error, far under the digits shown.
TEST(ModelEngines, TheDoubleEngineRatesAgreeWithACentralDifference) {
  const auto igrf14 = boussa::test::referenceDataFile("IGRF14.shc");
  if (!igrf14) GTEST_SKIP() << "no IGRF14.shc";
  ModelSet models(*igrf14, ModelFaults::kWarn, {Engine::kDouble, kWholeDegree});
  constexpr double kStep = 1e-3;  // years, within each interval
  for (const FieldQuery &q : kQueries) {
    SCOPED_TRACE(q.lat_deg);
    const FieldQuery before{q.lat_deg, q.lon_deg, q.alt_km, q.year + 0.5 - kStep};
    const FieldQuery now{q.lat_deg, q.lon_deg, q.alt_km, q.year + 0.5};
    const FieldQuery after{q.lat_deg, q.lon_deg, q.alt_km, q.year + 0.5 + kStep};
    std::vector<FieldResult> results;
    evaluate_queries(models, std::vector<FieldQuery>{before, now, after}, true, results);
    const MagneticField &b = results[0].field;
    const MagneticField &a = results[2].field;
    const AnnualChange &change = results[1].change;
    const auto central = [&](double low, double high) { return (high - low) / (2 * kStep); };
    EXPECT_NEAR(change.north, central(b.north, a.north), 1e-6);
    EXPECT_NEAR(change.east, central(b.east, a.east), 1e-6);
    EXPECT_NEAR(change.down, central(b.down, a.down), 1e-6);
    EXPECT_NEAR(change.horizontal, central(b.horizontal, a.horizontal), 1e-4);
    // D and I are binary32 in a MagneticField: their difference over 2e-3
    // years is resolved to about 1e-5 degrees / 2e-3 = 5e-3 degrees a year.
    EXPECT_NEAR(change.declination_deg, central(b.declination_deg, a.declination_deg), 1e-2);
    EXPECT_NEAR(change.inclination_deg, central(b.inclination_deg, a.inclination_deg), 1e-2);
  }
}

// A cut sums the model to that degree; the float engine sums degree 12 only.
TEST(ModelEngines, TheDegreeSummedIsTheCutAskedFor) {
  const auto igrf14 = boussa::test::referenceDataFile("IGRF14.shc");
  if (!igrf14) GTEST_SKIP() << "no IGRF14.shc";
  ModelSet whole(*igrf14, ModelFaults::kWarn, {Engine::kDouble, kWholeDegree});
  ModelSet cut(*igrf14, ModelFaults::kWarn, {Engine::kDouble, 5});
  const FieldQuery q{45.3, -75.7, 0, 2026.5};
  EXPECT_EQ(whole.use(whole.set_for(q.year)).info.summed_degree, 13);
  EXPECT_EQ(cut.use(cut.set_for(q.year)).info.summed_degree, 5);
  EXPECT_EQ(cut.use(cut.set_for(q.year)).info.degree, 13);
  std::ifstream in(*igrf14);
  const ShcModel shc = read_shc_model(in, igrf14->string());
  HarmonicSynthesis five(interval_harmonic_model(shc, find_interval(shc, q.year)), 5);
  EXPECT_EQ(evaluate_field(cut, q).north, five.geodetic_field({45.3, -75.7, 0}, q.year).field.north);
  EXPECT_NE(evaluate_field(cut, q).north, evaluate_field(whole, q).north);

  ModelSet float_12(*igrf14, ModelFaults::kWarn, {Engine::kFloat, 12});
  ModelSet float_default(*igrf14);
  EXPECT_EQ(evaluate_field(float_12, q).total_intensity,
            evaluate_field(float_default, q).total_intensity);
  EXPECT_EQ(float_default.use(float_default.set_for(q.year)).info.summed_degree, 12);
  EXPECT_EQ(float_default.use(float_default.set_for(q.year)).info.engine, Engine::kFloat);

  struct Refused {
    EngineOptions options;
    const char *problem;
  };
  const Refused refused[] = {
      {{Engine::kFloat, 13}, "13 is not 12: the float engine sums degree 12, no more and no less"},
      {{Engine::kFloat, 11}, "11 is not 12: the float engine sums degree 12, no more and no less"},
      {{Engine::kDouble, 0}, "0 is not a degree of 1 or more"},
  };
  for (const Refused &r : refused) {
    EXPECT_EQ(max_degree_problem(r.options), r.problem);
    EXPECT_THROW(ModelSet(kSmallShc, ModelFaults::kWarn, r.options), ToolError);
  }
  EXPECT_EQ(max_degree_problem({Engine::kDouble, 200}), "");
}

// One notice for a model with terms past degree 12 under the float engine,
// none under the double engine or for a model within degree 12.
TEST(ModelEngines, TheDegreeNoticeNamesWhatTheFloatEngineLeavesOut) {
  const auto igrf14 = boussa::test::referenceDataFile("IGRF14.shc");
  if (!igrf14) GTEST_SKIP() << "no IGRF14.shc";
  EXPECT_EQ(degree_notice(ModelSet(*igrf14)),
            "IGRF14.shc has terms to degree 13: the float engine leaves out degree 13");
  EXPECT_EQ(degree_notice(ModelSet(*igrf14, ModelFaults::kWarn, {Engine::kDouble, kWholeDegree})),
            "");
  EXPECT_EQ(degree_notice(ModelSet(kSmallShc)), "");
  EXPECT_EQ(degree_notice(ModelSet(kSmallFile)), "");

  // A coefficient file with records to degree 14, which the library skips.
  const boussa::test::TempDirectory dir;
  std::string text = file_text(kSmallFile);
  std::string records;
  for (int n = 13; n <= 14; ++n) {
    for (int m = 0; m <= n; ++m) {
      records += std::to_string(n) + " " + std::to_string(m) + " 0.5 0.25 0.0 0.0\n";
    }
  }
  text.insert(text.find("9999"), records);
  dir.write("deep.dat", text);
  ModelSet deep(dir.path() / "deep.dat");
  EXPECT_EQ(deep.highest_degree(), 14);
  EXPECT_EQ(degree_notice(deep),
            "deep.dat has terms to degree 14: the float engine leaves out degrees 13 to 14");
  ModelSet deep_double(dir.path() / "deep.dat", ModelFaults::kWarn, {Engine::kDouble, kWholeDegree});
  EXPECT_EQ(deep_double.use(0).info.summed_degree, 14);
}

}  // namespace
}  // namespace boussa_cli
