// Runs the built boussa executable with the engine, degree, geocentric and
// frame options as a user would, and checks what it writes against the front
// end's synthesis and frames called directly.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/harmonic_synthesis.h"
#include "model/shc_converter.h"
#include "query/field_frames.h"
#include "query/query_checks.h"
#include "test_support.h"

namespace boussa_cli {
namespace {

namespace fs = std::filesystem;

const fs::path kBundledModel = fs::path(BOUSSA_CLI_BUNDLED_MODEL_DIR) / "IGRF14.shc";

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

class EngineCli : public ::testing::Test {
 protected:
  // Runs the tool in the test's directory with BOUSSA_DATA unset, standard
  // input from `input`, the arguments as given (each quoted).
  ToolRun run(const std::vector<std::string> &args, const std::string &input = "") const {
    temp_.write("in.csv", input);
    std::string command = "cd '" + temp_.path().string() + "' && env -u BOUSSA_DATA '" +
                          BOUSSA_CLI_EXECUTABLE + "'";
    for (const std::string &arg : args) command += " '" + arg + "'";
    command += " < in.csv > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            boussa::test::readFile(temp_.path() / "out.txt"),
            boussa::test::readFile(temp_.path() / "err.txt")};
  }

  // The fields of the second line (the row after the header) of CSV output,
  // and the header's names.
  static std::vector<std::string> fields(const std::string &line) {
    std::vector<std::string> parts;
    std::istringstream in(line);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    return parts;
  }
  static std::vector<std::string> csv_line(const std::string &out, std::size_t index) {
    std::istringstream in(out);
    std::string line;
    for (std::size_t i = 0; i <= index; ++i) std::getline(in, line);
    return fields(line);
  }
  // The value of a column of row `row` (1 for the first after the header).
  static double column(const std::string &out, const std::string &name, std::size_t row = 1) {
    const std::vector<std::string> names = csv_line(out, 0);
    const std::vector<std::string> values = csv_line(out, row);
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
      if (names[i] == name) return std::strtod(values[i].c_str(), nullptr);
    }
    ADD_FAILURE() << "no column " << name << " in " << out;
    return 0;
  }

  // Expects the first row's columns to hold exactly these values.
  static void expect_columns(const std::string &out,
                             const std::vector<std::pair<std::string, double>> &expected) {
    for (const auto &[name, value] : expected) EXPECT_EQ(column(out, name), value) << name;
  }

  const boussa::test::TempDirectory temp_;
};

// The interval of the bundled IGRF-14 that holds a year, as the synthesis takes it.
HarmonicModel bundled_interval(double year) {
  std::ifstream in(kBundledModel);
  const ShcModel shc = read_shc_model(in, kBundledModel.string());
  return interval_harmonic_model(shc, find_interval(shc, year));
}

// The double engine writes the synthesis's X, Y, Z and exact rates, every
// degree or the cut asked for, at the times of several intervals.
TEST_F(EngineCli, TheDoubleEngineWritesTheSynthesis) {
  struct Case {
    double lat, lon, alt_km, year;
    const char *max_degree;  // empty: the model's own
  };
  const Case cases[] = {{45.3, -75.7, 0, 1980.5, ""},   {-77.8, 166.7, 350, 2026.5, ""},
                        {0.5, 30, 0, 2003.25, ""},      {45.3, -75.7, 0, 2026.5, "5"},
                        {89.9, -120, 10, 1901, "13"}};
  for (const Case &c : cases) {
    std::vector<std::string> args = {"field", "--lat", std::to_string(c.lat), "--lon",
                                     std::to_string(c.lon), "--alt-km", std::to_string(c.alt_km),
                                     "--year", std::to_string(c.year), "--engine", "double",
                                     "--csv", "--rates"};
    if (*c.max_degree) args.insert(args.end(), {"--max-degree", c.max_degree});
    const ToolRun result = run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const int degree = *c.max_degree ? std::atoi(c.max_degree) : kMaxSynthesisDegree;
    HarmonicSynthesis synthesis(bundled_interval(c.year), degree);
    const LocalField expected = synthesis.geodetic_field(
        {std::stod(std::to_string(c.lat)), std::stod(std::to_string(c.lon)),
         std::stod(std::to_string(c.alt_km))},
        std::stod(std::to_string(c.year)));
    SCOPED_TRACE(c.year);
    expect_columns(result.out, {{"north_nt", expected.field.north},
                                {"east_nt", expected.field.east},
                                {"down_nt", expected.field.down},
                                {"north_nt_per_year", expected.change.north},
                                {"east_nt_per_year", expected.change.east},
                                {"down_nt_per_year", expected.change.down}});
  }
  // The model line and the JSON name the engine and the degree summed.
  const ToolRun table = run({"field", "--lat", "45", "--lon", "-75", "--year", "1980.5",
                             "--engine", "double"});
  EXPECT_NE(table.out.find("model                   IGRF14, 1980.0 to 1985.0, degree 10, "
                           "double engine\n"),
            std::string::npos)
      << table.out;
  const ToolRun json = run({"field", "--lat", "45", "--lon", "-75", "--year", "2026.5",
                            "--engine", "double", "--max-degree", "11", "--json"});
  EXPECT_NE(json.out.find("\"model_degree\": 13,\n  \"model_degree_summed\": 11,\n"
                          "  \"engine\": \"double\",\n"),
            std::string::npos)
      << json.out;
}

// --engine float is the default, byte for byte, in every command it is given to.
TEST_F(EngineCli, TheFloatEngineIsTheDefault) {
  const std::vector<std::vector<std::string>> commands = {
      {"field", "--lat", "45", "--lon", "-75", "--year", "2026.5"},
      {"field", "--lat", "45", "--lon", "-75", "--year", "1980.5", "--json"},
      {"grid", "--lat", "-80:80:40", "--lon", "-180:180:90", "--year", "1990", "--rates"},
      {"series", "--lat", "70", "--lon", "10", "--from", "1900", "--to", "2030", "--step", "13",
       "--format", "jsonl"},
  };
  for (std::vector<std::string> args : commands) {
    const ToolRun plain = run(args);
    ASSERT_EQ(plain.status, 0) << plain.err;
    args.insert(args.end(), {"--engine", "float", "--max-degree", "12"});
    const ToolRun chosen = run(args);
    EXPECT_EQ(chosen.out, plain.out) << args.front();
    EXPECT_EQ(chosen.err, plain.err) << args.front();
  }
  const ToolRun batch_plain = run({"batch"}, "lat,lon,alt_km,year\n45,-75,0,2001\n");
  const ToolRun batch_float =
      run({"batch", "--engine", "float"}, "lat,lon,alt_km,year\n45,-75,0,2001\n");
  EXPECT_EQ(batch_float.out, batch_plain.out);
}

// What the options refuse, as usage errors naming the option and the reason.
TEST_F(EngineCli, OptionsThatCannotGoTogetherAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char *said;
  };
  const std::vector<std::string> place = {"field", "--lat", "45", "--lon", "-75"};
  const Case cases[] = {
      {{"--max-degree", "13"},
       "--max-degree: 13 is not 12: the float engine sums degree 12, no more and no less (use "
       "--engine double)"},
      {{"--max-degree", "13", "--engine", "float"}, "--max-degree: 13 is not 12"},
      {{"--max-degree", "0", "--engine", "double"}, "--max-degree: 0 is not a degree of 1 or more"},
      {{"--max-degree", "-1", "--engine", "double"}, "--max-degree: -1 is not a degree of 1 or more"},
      {{"--max-degree", "x", "--engine", "double"}, "--max-degree: 'x' is not a whole number"},
      {{"--engine", "quad"}, "--engine"},
      {{"--geocentric", "--radius-km", "6771", "--alt-km", "3"}, "--alt-km excludes --geocentric"},
      {{"--geocentric", "--radius-km", "6771", "--alt", "3m"}, "--alt excludes --geocentric"},
      {{"--geocentric"}, "--geocentric requires --radius-km"},
      {{"--radius-km", "6771"}, "--radius-km requires --geocentric"},
      {{"--frame", "enu"}, "--frame"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = place;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun result = run(args);
    EXPECT_EQ(result.status, 2) << c.said;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
  // Other commands take the same options and refuse alike.
  const ToolRun grid = run({"grid", "--lat", "0:10:10", "--lon", "0:10:10", "--max-degree", "20"});
  EXPECT_EQ(grid.status, 2);
  const ToolRun series = run({"series", "--lat", "0", "--lon", "0", "--from", "2000", "--to",
                              "2001", "--step", "1", "--geocentric"});
  EXPECT_EQ(series.status, 2);
  // So do the picture commands, before any picture is written.
  for (const std::vector<std::string> &picture :
       {std::vector<std::string>{"chart", "declination"},
        std::vector<std::string>{"diagram", "--lat", "45", "--lon", "-75"}}) {
    std::vector<std::string> args = picture;
    args.insert(args.end(), {"--year", "2026.5", "--max-degree", "13", "-o", "picture.svg"});
    const ToolRun refused = run(args);
    EXPECT_EQ(refused.status, 2) << picture[0];
    EXPECT_NE(refused.err.find(cases[0].said), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(temp_.path() / "picture.svg")) << picture[0];
  }
}

// The pictures name the double engine and the degree it sums where they name
// the model; the float engine's name the model alone, as they always have.
TEST_F(EngineCli, PicturesNameTheDoubleEngine) {
  const std::vector<std::string> pictures[] = {{"chart", "declination", "--step", "10"},
                                               {"diagram", "--lat", "45", "--lon", "-75"}};
  for (const std::vector<std::string> &picture : pictures) {
    for (const bool double_engine : {false, true}) {
      std::vector<std::string> args = picture;
      args.insert(args.end(), {"--year", "2026.5", "-o", "-"});
      if (double_engine) args.insert(args.end(), {"--engine", "double"});
      const ToolRun drawn = run(args);
      ASSERT_EQ(drawn.status, 0) << drawn.err;
      const std::string named = double_engine ? "IGRF14, degree 13, double engine, 2026.50"
                                              : "IGRF14, 2026.50";
      EXPECT_NE(drawn.out.find(named), std::string::npos) << picture[0] << double_engine;
      EXPECT_EQ(drawn.out.find("engine") == std::string::npos, !double_engine) << picture[0];
    }
  }
}

// A model with terms past degree 12 gets one warning with the float engine,
// however many rows; the bundled model, whose cut the model line states, none.
TEST_F(EngineCli, TheDegreeNoticeComesOnceAndNotForTheBundledModel) {
  const auto igrf13 = boussa::test::referenceDataFile("IGRF13.shc");
  if (!igrf13) GTEST_SKIP() << "no IGRF13.shc";
  const std::string rows = "lat,lon,alt_km,year\n45,-75,0,2001\n-45,75,0,2011\n0,0,0,2019\n";
  const std::string notice =
      "boussa: warning: IGRF13.shc has terms to degree 13: the float engine leaves out degree 13 "
      "(use --engine double)\n";
  const ToolRun float_engine = run({"batch", "--model", igrf13->string()}, rows);
  ASSERT_EQ(float_engine.status, 0) << float_engine.err;
  EXPECT_EQ(float_engine.err.find(notice), 0u) << float_engine.err;
  EXPECT_EQ(float_engine.err.find(notice, 1), std::string::npos) << float_engine.err;
  const ToolRun double_engine =
      run({"batch", "--model", igrf13->string(), "--engine", "double"}, rows);
  EXPECT_EQ(double_engine.err.find("leaves out"), std::string::npos) << double_engine.err;
  const ToolRun bundled = run({"batch"}, rows);
  EXPECT_EQ(bundled.err.find("leaves out"), std::string::npos) << bundled.err;
  const ToolRun field = run({"field", "--lat", "45", "--lon", "-75", "--year", "2026.5"});
  EXPECT_EQ(field.err, "");
  EXPECT_NE(field.out.find("summed to degree 12 of 13"), std::string::npos) << field.out;
}

// Geocentric places give the field of their geodetic place, in field, grid,
// series and batch (columns lat_gc, r_km) alike, and --frame geocentric writes
// the place's B_r, B_theta, B_phi of the geodetic components.
TEST_F(EngineCli, GeocentricPlacesAndFramesAgreeAcrossTheCommands) {
  for (const char *engine : {"float", "double"}) {
    SCOPED_TRACE(engine);
    const ToolRun field = run({"field", "--lat", "-60", "--lon", "120", "--geocentric",
                               "--radius-km", "6771.2", "--year", "2010.5", "--csv", "--rates",
                               "--engine", engine});
    ASSERT_EQ(field.status, 0) << field.err;
    EXPECT_EQ(field.out.substr(0, 21), "lat_gc,lon,r_km,year,");
    const ToolRun field_frame = run({"field", "--lat", "-60", "--lon", "120", "--geocentric",
                                     "--radius-km", "6771.2", "--year", "2010.5", "--csv",
                                     "--rates", "--frame", "geocentric", "--engine", engine});
    const ToolRun batch = run({"batch", "--frame", "geocentric", "--rates", "--engine", engine},
                              "id,lat_gc,lon,r_km,year\np,-60,120,6771.2,2010.5\n");
    ASSERT_EQ(batch.status, 0) << batch.err;
    const ToolRun grid =
        run({"grid", "--lat", "-60:-60:1", "--lon", "120:120:1", "--geocentric", "--radius-km",
             "6771.2", "--year", "2010.5", "--rates", "--frame", "geocentric", "--engine", engine});
    const ToolRun series =
        run({"series", "--lat", "-60", "--lon", "120", "--geocentric", "--radius-km", "6771.2",
             "--from", "2010.5", "--to", "2010.5", "--step", "1", "--rates", "--frame",
             "geocentric", "--engine", engine});
    // The same row of results from every command.
    const auto results = [](const std::string &out, std::size_t skip) {
      std::vector<std::string> row = csv_line(out, 1);
      return std::vector<std::string>(row.begin() + static_cast<std::ptrdiff_t>(skip), row.end());
    };
    EXPECT_EQ(results(batch.out, 5), results(field_frame.out, 4));
    EXPECT_EQ(results(grid.out, 4), results(field_frame.out, 4));
    EXPECT_EQ(results(series.out, 4), results(field_frame.out, 4));

    // The frame's components are those of the geodetic ones at the place.
    const FieldQuery place = to_geodetic(-60, 120, 6771.2, 2010.5);
    FieldResult geodetic{};
    geodetic.field.north = column(field.out, "north_nt");
    geodetic.field.east = column(field.out, "east_nt");
    geodetic.field.down = column(field.out, "down_nt");
    geodetic.change.north = column(field.out, "north_nt_per_year");
    geodetic.change.east = column(field.out, "east_nt_per_year");
    geodetic.change.down = column(field.out, "down_nt_per_year");
    const GeocentricComponents expected = geocentric_components(place, geodetic, true);
    expect_columns(field_frame.out, {{"b_r", expected.field.radial},
                                     {"b_theta", expected.field.theta},
                                     {"b_phi", expected.field.phi},
                                     {"b_r_per_year", expected.change.radial},
                                     {"b_theta_per_year", expected.change.theta},
                                     {"b_phi_per_year", expected.change.phi}});
  }
  // With the double engine the place is the synthesis's at the geocentric point.
  const ToolRun frame = run({"field", "--lat", "-60", "--lon", "120", "--geocentric",
                             "--radius-km", "6771.2", "--year", "2010.5", "--csv", "--frame",
                             "geocentric", "--engine", "double"});
  HarmonicSynthesis synthesis(bundled_interval(2010.5), kMaxSynthesisDegree);
  const SphericalField direct = synthesis.geocentric_field({6771.2, 150, 120}, 2010.5);
  const double tolerance = 1e-9;  // nT: the round trip through the geodetic place
  EXPECT_NEAR(column(frame.out, "b_r"), direct.field.radial, tolerance);
  EXPECT_NEAR(column(frame.out, "b_theta"), direct.field.theta, tolerance);
  EXPECT_NEAR(column(frame.out, "b_phi"), direct.field.phi, tolerance);
}

}  // namespace
}  // namespace boussa_cli
