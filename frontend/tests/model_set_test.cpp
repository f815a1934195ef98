// An SHC model used directly, against the coefficient files of its epochs
// loaded one by one.
#include "model/model_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "text/tool_error.h"

namespace boussa_cli {
namespace {

namespace fs = std::filesystem;

const fs::path kSmallShc = fs::path(BOUSSA_FRONTEND_FIXTURES) / "small.shc";

// The epoch of small.shc converted as convert-shc writes it.
fs::path converted_epoch(const boussa::test::TempDirectory &dir, double epoch) {
  std::ifstream in(kSmallShc);
  const fs::path file = dir.path() / ("epoch-" + std::to_string(static_cast<int>(epoch)) + ".dat");
  std::ofstream out(file);
  write_coefficient_file(out, read_shc_epoch(in, kSmallShc.string(), epoch), "small");
  return file;
}

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ModelSet, EachTimeUsesTheIntervalThatHoldsIt) {
  const boussa::test::TempDirectory dir;
  const fs::path epoch_2015 = converted_epoch(dir, 2015);
  const fs::path epoch_2020 = converted_epoch(dir, 2020);
  struct Case {
    double year;
    const fs::path &file;  // the interval's coefficients
  };
  // Half-open intervals [2015, 2020) and [2020, 2025], the nearest outside.
  const Case cases[] = {{2010, epoch_2015}, {2015, epoch_2015},   {2019.999, epoch_2015},
                        {2020, epoch_2020}, {2024.5, epoch_2020}, {2025, epoch_2020},
                        {2031, epoch_2020}, {2017.5, epoch_2015}};
  std::vector<FieldQuery> queries;
  for (const Case &c : cases) {
    queries.push_back({60, 30, 0, c.year});
    queries.push_back({-20.5, -170, 12, c.year});
  }
  ModelSet models(kSmallShc);
  EXPECT_TRUE(models.is_shc());
  EXPECT_EQ(models.span().first, 2015);
  EXPECT_EQ(models.span().last, 2025);
  std::vector<FieldResult> results;
  evaluate_queries(models, queries, true, results);
  ASSERT_EQ(results.size(), queries.size());

  for (std::size_t i = 0; i < queries.size(); ++i) {
    const Case &c = cases[i / 2];
    SCOPED_TRACE(std::to_string(c.year) + " " + c.file.filename().string());
    EXPECT_EQ(models.set_for(c.year), &c.file == &epoch_2015 ? 0u : 1u);
    LoadedModel loaded = load_model(c.file);
    const MagneticField expected = evaluate_field(loaded.model, queries[i]);
    const AnnualChange expected_change =
        evaluate_annual_change(loaded.model, queries[i], expected);
    const MagneticField &field = results[i].field;
    EXPECT_TRUE(same_bits(field.declination_deg, expected.declination_deg));
    EXPECT_TRUE(same_bits(field.inclination_deg, expected.inclination_deg));
    EXPECT_TRUE(same_bits(field.total_intensity, expected.total_intensity));
    EXPECT_TRUE(same_bits(field.grid_variation_deg, expected.grid_variation_deg));
    // The rate over [t, t + 1] comes from t's interval even past its end.
    EXPECT_TRUE(same_bits(results[i].change.north, expected_change.north));
    EXPECT_TRUE(same_bits(results[i].change.down, expected_change.down));
    EXPECT_TRUE(same_bits(results[i].change.declination_deg, expected_change.declination_deg));
  }
}

// The model is continuous at an epoch: the interval before it, carried to its
// end, meets the one that begins there.
TEST(ModelSet, NeighbouringIntervalsMeetAtTheirCommonEpoch) {
  ModelSet models(kSmallShc);
  for (const double lat : {-80.0, -30.0, 0.0, 45.0, 89.0}) {
    const FieldQuery query{lat, 100, 0, 2020};
    const MagneticField carried = evaluate_field(models.use(0).model, query);
    const MagneticField begins = evaluate_field(models.use(1).model, query);
    EXPECT_EQ(models.use(1).info.span.first, 2015);  // the model's span, not the interval's
    EXPECT_EQ(models.use(1).info.interval.first, 2020);  // which is its own
    EXPECT_EQ(models.use(1).info.interval.last, 2025);
    EXPECT_EQ(models.use(1).info.degree, 2);
    EXPECT_NEAR(begins.total_intensity, carried.total_intensity, 0.01) << lat;
    EXPECT_NEAR(begins.declination_deg, carried.declination_deg, 1e-5) << lat;
    EXPECT_NEAR(begins.inclination_deg, carried.inclination_deg, 1e-5) << lat;
  }
}

TEST(ModelSet, ACoefficientFileIsOneSetWithItsFiveYearSpan) {
  ModelSet models(fs::path(BOUSSA_FRONTEND_FIXTURES) / "small-2020.dat");
  EXPECT_FALSE(models.is_shc());
  EXPECT_EQ(models.span().first, 2020);
  EXPECT_EQ(models.span().last, 2025);
  EXPECT_EQ(models.set_for(1900), 0u);
  EXPECT_EQ(models.set_for(2100), 0u);
  EXPECT_EQ(models.use(0).info.epoch, 2020.0f);
  EXPECT_EQ(models.use(0).info.interval.last, 2025);
  EXPECT_EQ(models.use(0).info.degree, 0);  // not counted
}

// Copies share nothing that an evaluation writes: copies made before and
// after the intervals were made, evaluated in threads at once, give the bits
// of one thread evaluating the original.
TEST(ModelSet, CopiesEvaluateInThreadsAtOnce) {
  std::vector<FieldQuery> queries;
  for (int i = 0; i < 20000; ++i) {
    queries.push_back({-89.5 + (i * 37 % 180), -180.0 + (i * 53 % 360), (i % 7) * 50.0,
                       2012.0 + (i * 13 % 150) / 10.0});
  }
  ModelSet original(kSmallShc);
  const ModelSet unmade = original;
  std::vector<FieldResult> expected;
  evaluate_queries(original, queries, true, expected);
  std::vector<ModelSet> copies{unmade, original, unmade, original};
  std::vector<std::vector<FieldResult>> results(copies.size());
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < copies.size(); ++k) {
    threads.emplace_back([&, k] { evaluate_queries(copies[k], queries, true, results[k]); });
  }
  for (std::thread &thread : threads) thread.join();
  for (std::size_t k = 0; k < copies.size(); ++k) {
    ASSERT_EQ(results[k].size(), queries.size());
    for (std::size_t i = 0; i < queries.size(); ++i) {
      ASSERT_TRUE(same_bits(results[k][i].field.total_intensity, expected[i].field.total_intensity) &&
                  same_bits(results[k][i].field.declination_deg, expected[i].field.declination_deg) &&
                  same_bits(results[k][i].change.down, expected[i].change.down))
          << "copy " << k << ", query " << i;
    }
  }
}

TEST(ModelSet, RefusesWhatCannotServeAsATimeDependentModel) {
  const boussa::test::TempDirectory dir;
  const std::string body = "1 0 1 2\n1 1 3 4\n1 -1 5 6\n";
  dir.write("one-epoch", "1 1 1\n2020\n1 0 1\n1 1 3\n1 -1 5\n");
  dir.write("cubic.txt", "# a spline\n1 1 2 4 3\n2020 2025\n" + body);
  dir.write("short.shc", "1 1 2\n2020 2025\n1 0 1 2\n");
  dir.write("huge.shc", "1 1 2\n2020 2025\n1 0 1e30 2e30\n1 1 3 4\n1 -1 5 6\n");
  struct Case {
    const char *file;
    const char *message;
  };
  const Case cases[] = {{"one-epoch", "the model has one epoch"},
                        {"cubic.txt", "cubic.txt:2: spline order (the header's fourth number)"},
                        {"short.shc", "no line for degree 1, order -1"},
                        {"huge.shc",
                         "huge.shc: the interval 2020 to 2025 cannot be written as a "
                         "coefficient file: line '  1   0 1000"},
                        {"missing.shc", "cannot read model file"}};
  for (const Case &c : cases) {
    try {
      ModelSet models(dir.path() / c.file);
      models.use(0);
      ADD_FAILURE() << "accepted " << c.file;
    } catch (const ToolError &error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// A model made from a file's bytes read before is the model made from the
// file; the path given names it in messages, and a pipe's name gives an SHC
// model no name.
TEST(ModelSet, FromTheFileSBytesAsFromTheFile) {
  const std::vector<FieldQuery> queries = {{60, 30, 0, 2016}, {-20.5, -170, 12, 2023.5}};
  for (const fs::path &file : {kSmallShc, fs::path(BOUSSA_FRONTEND_FIXTURES) / "small-2020.dat"}) {
    SCOPED_TRACE(file.string());
    ModelSet from_file(file);
    std::vector<FieldResult> expected, results;
    evaluate_queries(from_file, queries, true, expected);
    // A byte-order mark, as an editor may save the file with, is not part of
    // the model: an SHC model so saved was taken for a coefficient file.
    const std::string bytes = read_model_file(file);
    for (const std::string &given : {bytes, "\xEF\xBB\xBF" + bytes}) {
      SCOPED_TRACE(given.size() - bytes.size());
      ModelSet from_bytes(file, given, ModelFaults::kWarn, false);
      EXPECT_EQ(from_bytes.name(), from_file.name());
      EXPECT_EQ(from_bytes.span().first, from_file.span().first);
      EXPECT_EQ(from_bytes.warning(), from_file.warning());
      evaluate_queries(from_bytes, queries, true, results);
      for (std::size_t i = 0; i < queries.size(); ++i) {
        EXPECT_TRUE(same_bits(results[i].field.total_intensity, expected[i].field.total_intensity));
        EXPECT_TRUE(same_bits(results[i].change.down, expected[i].change.down));
      }
    }
  }
  EXPECT_EQ(ModelSet("/dev/fd/63", read_model_file(kSmallShc), ModelFaults::kWarn, true).name(),
            "SHC");
  try {
    ModelSet("elsewhere/one.shc", "1 1 1\n2020\n1 0 1\n1 1 3\n1 -1 5\n", ModelFaults::kWarn,
             false);
    ADD_FAILURE() << "accepted a model of one epoch";
  } catch (const ToolError &error) {
    EXPECT_STREQ(error.what(),
                 "elsewhere/one.shc: the model has one epoch; a time-dependent model needs two "
                 "or more");
  }
}

}  // namespace
}  // namespace boussa_cli
