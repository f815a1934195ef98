// Runs `boussa poles` as a user would: its rows against the front end's
// model_poles called here, the speeds against the distances between the rows'
// own poles, CSV and JSON Lines alike, and its refusals and warnings.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/model_poles.h"
#include "test_support.h"
#include "text/numbers.h"

namespace boussa_cli {
namespace {

namespace fs = std::filesystem;

const fs::path kBundledModel = fs::path(BOUSSA_CLI_BUNDLED_MODEL_DIR) / "IGRF14.shc";

const char *const kHeader =
    "year,north_dip_lat,north_dip_lon,south_dip_lat,south_dip_lon,north_geomagnetic_lat,"
    "north_geomagnetic_lon,south_geomagnetic_lat,south_geomagnetic_lon,north_dip_km_per_year,"
    "south_dip_km_per_year";

struct PolesRun {
  int status;
  std::vector<std::string> lines;  // standard output, by line
  std::string err;
};

class PolesCommand : public ::testing::Test {
 protected:
  // `boussa poles ARGS` in the test's directory, BOUSSA_DATA unset.
  PolesRun poles(const std::vector<std::string> &args) const {
    std::string command =
        "cd '" + dir_.string() + "' && env -u BOUSSA_DATA '" + BOUSSA_CLI_EXECUTABLE + "' poles";
    for (const std::string &arg : args) command += " '" + arg + "'";
    command += " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    PolesRun run{
        WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}, boussa::test::readFile(dir_ / "err.txt")};
    std::istringstream out(boussa::test::readFile(dir_ / "out.txt"));
    for (std::string line; std::getline(out, line);) run.lines.push_back(line);
    return run;
  }

  const boussa::test::TempDirectory temp_;
  const fs::path &dir_ = temp_.path();
};

std::vector<std::string> fields(const std::string &line) {
  std::vector<std::string> parts;
  std::istringstream in(line);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  if (!line.empty() && line.back() == ',') parts.emplace_back();
  return parts;
}

// A JSON Lines object of numbers and nulls as its keys and values' text.
std::map<std::string, std::string> json_fields(std::string line) {
  EXPECT_TRUE(line.starts_with("{") && line.ends_with("}")) << line;
  std::map<std::string, std::string> values;
  for (const std::string &pair : fields(line.substr(1, line.size() - 2))) {
    const std::size_t colon = pair.find(':');
    EXPECT_TRUE(pair.starts_with("\"") && colon != std::string::npos && pair[colon - 1] == '"')
        << pair;
    values[pair.substr(1, colon - 2)] = pair.substr(colon + 1);
  }
  return values;
}

// The eight position columns of a row as the front end finds them.
std::vector<std::string> expected_positions(ModelSet &models, double year, double alt_km) {
  const ModelPoles poles = model_poles(models, year, alt_km);
  std::vector<std::string> texts;
  for (const PolePosition p : {poles.dip.north.position, poles.dip.south.position,
                               poles.geomagnetic.north, poles.geomagnetic.south}) {
    texts.push_back(fixed_text(p.lat_deg, 4));
    texts.push_back(fixed_text(p.lon_deg, 4));
  }
  return texts;
}

PolePosition position_in(const std::vector<std::string> &row, std::size_t column) {
  return {std::stod(row[column]), std::stod(row[column + 1])};
}

// A series, up and down, with either engine and at a height: the header, one
// row a time with the front end's poles, the first row's speeds empty and
// each other's the distance between the rows' own dip poles over the step.
TEST_F(PolesCommand, ASeriesGivesTheFrontEndsPolesAndTheirSpeeds) {
  struct Case {
    std::vector<std::string> args;
    Engine engine;
    std::vector<double> years;
    double alt_km;
  };
  const Case cases[] = {
      {{"--from", "1900", "--to", "1985", "--step", "5", "--engine", "double"},
       Engine::kDouble,
       {1900, 1905, 1910, 1915, 1920, 1925, 1930, 1935, 1940, 1945, 1950, 1955, 1960, 1965, 1970,
        1975, 1980, 1985},
       0},
      {{"--from", "2024", "--to", "2022.9", "--step", "-0.5", "--alt-km", "400"},
       Engine::kFloat,
       {2024, 2023.5, 2023},
       400},
      {{"--from", "2026-01-01", "--to", "2026-01-01", "--step", "1", "--alt", "350m"},
       Engine::kFloat,
       {2026},
       0.35},
  };
  for (const Case &c : cases) {
    std::string trace;
    for (const std::string &arg : c.args) trace += arg + " ";
    SCOPED_TRACE(trace);
    const PolesRun run = poles(c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.lines.size(), c.years.size() + 1);
    EXPECT_EQ(run.lines[0], kHeader);
    ModelSet models(kBundledModel, ModelFaults::kWarn, {c.engine, kWholeDegree});
    for (std::size_t i = 0; i < c.years.size(); ++i) {
      const std::vector<std::string> row = fields(run.lines[i + 1]);
      ASSERT_EQ(row.size(), 11u) << run.lines[i + 1];
      EXPECT_EQ(std::stod(row[0]), c.years[i]);
      const std::vector<std::string> expected = expected_positions(models, c.years[i], c.alt_km);
      EXPECT_EQ(std::vector<std::string>(row.begin() + 1, row.begin() + 9), expected);
      for (std::size_t k = 2; k <= 8; k += 2) {
        EXPECT_GE(std::stod(row[k]), -180);
        EXPECT_LE(std::stod(row[k]), 180);
      }
      if (i == 0) {
        EXPECT_EQ(row[9], "");
        EXPECT_EQ(row[10], "");
        continue;
      }
      const std::vector<std::string> before = fields(run.lines[i]);
      const double years = std::fabs(c.years[i] - c.years[i - 1]);
      for (const std::size_t column : {1u, 3u}) {
        // 0.0001 degree of rounding in each position, 0.005 in the speed.
        const double speed =
            great_circle_km(position_in(before, column), position_in(row, column)) / years;
        const std::string &given = row[column == 1 ? 9 : 10];
        EXPECT_EQ(given.size() - given.find('.'), 3u) << given;
        EXPECT_NEAR(std::stod(given), speed, 0.005 + 2 * 0.0111 / years) << column;
      }
    }
  }
}

// JSON Lines: the CSV's keys in its order, the same texts, null where the CSV
// is empty; and -o writes the file.
TEST_F(PolesCommand, JsonLinesHaveTheCsvsKeysAndNullForTheFirstSpeeds) {
  const std::vector<std::string> args{
      "--model", kBundledModel.string(), "--from", "1990", "--to", "2000", "--step", "5"};
  const PolesRun csv = poles(args);
  std::vector<std::string> jsonl_args = args;
  for (const char *arg : {"--format", "jsonl", "-o", "poles.jsonl"}) jsonl_args.emplace_back(arg);
  const PolesRun to_file = poles(jsonl_args);
  ASSERT_EQ(csv.status, 0) << csv.err;
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_TRUE(to_file.lines.empty());
  std::istringstream file(boussa::test::readFile(dir_ / "poles.jsonl"));
  std::vector<std::string> jsonl;
  for (std::string line; std::getline(file, line);) jsonl.push_back(line);
  ASSERT_EQ(jsonl.size(), 3u);
  ASSERT_EQ(csv.lines.size(), 4u);
  const std::vector<std::string> keys = fields(kHeader);
  for (std::size_t i = 0; i < jsonl.size(); ++i) {
    SCOPED_TRACE(jsonl[i]);
    const std::map<std::string, std::string> object = json_fields(jsonl[i]);
    EXPECT_EQ(jsonl[i].substr(0, 8), "{\"year\":");
    EXPECT_EQ(object.size(), keys.size());
    const std::vector<std::string> row = fields(csv.lines[i + 1]);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      ASSERT_TRUE(object.contains(keys[k])) << keys[k];
      EXPECT_EQ(object.at(keys[k]), row[k].empty() ? "null" : row[k]) << keys[k];
    }
  }
}

// One time: --year, a --date as its decimal year, and today by default.
TEST_F(PolesCommand, OneTimeIsARowOfItsDecimalYear) {
  const PolesRun by_year = poles({"--year", "2025.5"});
  const PolesRun by_date = poles({"--date", "2025-07-02T12:00Z"});
  const PolesRun today = poles({});
  for (const PolesRun *run : {&by_year, &by_date, &today}) {
    ASSERT_EQ(run->status, 0) << run->err;
    ASSERT_EQ(run->lines.size(), 2u);
    EXPECT_EQ(run->lines[0], kHeader);
    EXPECT_TRUE(run->lines[1].ends_with(",,")) << run->lines[1];
  }
  EXPECT_EQ(by_date.lines[1], by_year.lines[1]);  // noon on 2 July is 2025.5
  EXPECT_EQ(fields(by_year.lines[1])[0], "2025.5");
}

// Refusals, each one line on standard error naming the input at fault, with
// status 2 for a usage error and 1 for a value; nothing on standard output.
TEST_F(PolesCommand, RefusalsNameTheInputAtFault) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char *message;
  };
  const Case cases[] = {
      {{"--from", "1990", "--to", "2000", "--step", "0"},
       1,
       "--from '1990' --to '2000' --step '0': the series has a step of zero"},
      {{"--from", "1990", "--to", "1980", "--step", "5"},
       1,
       "the series has a step that leads away from its end"},
      {{"--from", "1990", "--to", "2000", "--step", "five"}, 1, "--step: 'five' is not a number"},
      {{"--from", "1990-13-01", "--to", "2000", "--step", "1"}, 1, "--from: '1990-13-01'"},
      {{"--from", "1800", "--to", "1900", "--step", "10"},
       1,
       "--from: '1800' is more than 50 years outside the model's span 1900.0 to 2030.0"},
      {{"--from", "2000", "--to", "2090", "--step", "10"}, 1, "--to: '2090' is more than 50 years"},
      {{"--year", "2000", "--alt-km", "-200"}, 1, "--alt-km: '-200' is below -100 km"},
      {{"--from", "1990"}, 2, "--from requires --to"},
      {{"--year", "2000", "--from", "1990", "--to", "2000", "--step", "1"},
       2,
       "--year excludes --from"},
      {{"--date", "2000-01-01", "--step", "1"}, 2, "excludes"},
      {{"--year", "2000", "--max-degree", "13"}, 2, "--max-degree: 13 is not 12"},
      {{"--year", "2000", "--format", "xml"}, 2, "--format: xml not in {csv,jsonl}"},
  };
  for (const Case &c : cases) {
    const PolesRun run = poles(c.args);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_TRUE(run.err.starts_with("boussa: ")) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_TRUE(run.lines.empty()) << c.message;
  }
}

// A series that leaves the model's span warns once, naming the end outside
// it, and gives every row; so does a height outside the model's heights.
TEST_F(PolesCommand, TimesAndHeightsOutsideTheModelWarnOnce) {
  const PolesRun beyond = poles({"--from", "2028", "--to", "2034", "--step", "2"});
  ASSERT_EQ(beyond.status, 0) << beyond.err;
  EXPECT_EQ(beyond.lines.size(), 5u);
  EXPECT_EQ(beyond.err,
            "boussa: warning: time 2034.0000 is outside the model's span 1900.0 to 2030.0; results "
            "are extrapolated\n");
  const PolesRun high = poles({"--year", "2000", "--alt-km", "900"});
  ASSERT_EQ(high.status, 0) << high.err;
  EXPECT_EQ(high.lines.size(), 2u);
  EXPECT_NE(high.err.find("warning: altitude 900 km is outside"), std::string::npos) << high.err;
  EXPECT_EQ(high.err.find('\n'), high.err.size() - 1) << high.err;
}

}  // namespace
}  // namespace boussa_cli
