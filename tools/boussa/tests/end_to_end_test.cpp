// Runs the built boussa executable as a user would and checks what it prints
// against the library called directly.
#include <boussa.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// One run as the tests see it. The status is the exit code the shell passes on, or -1 when the
// shell did not end by exiting; out and err hold the text of the two redirected streams, so a test
// can check that results and messages go to different places.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

using boussa::test::readFile;

// Splits at the bare separator and knows nothing of CSV quotes: "\"Ottawa, ON\",1" gives three
// pieces, not two, so callers with such a name must count one field more. An empty text gives no
// pieces at all.
std::vector<std::string> split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // getline reports no last piece after a trailing separator. Adding it keeps an empty last field,
  // "a," giving "a" and "", and makes a header and one row, each ended by a line feed, come out as
  // three pieces, the size many tests check for.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// The library's four results, in the tool's names.
struct LibraryField {
  // Kept as float because the tests read the tool's text back with strtof and compare for
  // equality; a wider type would bring in digits the library did not give.
  float declination_deg;
  float inclination_deg;
  float total_intensity;
  // May hold the NO_GRID_VARIATION sentinel instead of an angle, so compare it with that before
  // using it as degrees.
  float grid_variation_deg;
};

// The field as the library gives it, loaded from a directory holding wmm.dat
// (the shared test helpers keep the library's own names).
LibraryField library_field(const fs::path &model_dir, double lat, double lon, double alt_km,
                           double year) {
  // BoussaInit is given no path, so the directory has to be set before it. Doing both on each call
  // lets one test switch between models without an earlier load showing through.
  boussa::test::setDataDirectory(model_dir.string());
  float epoch = 0;
  // An EXPECT and not an ASSERT, since ASSERT macros return without a value and this function has
  // to give one. After a failed load the test is marked as failed but still goes on to the
  // evaluation below.
  EXPECT_EQ(BoussaInit(&epoch), LOAD_OK) << model_dir;
  // The double arguments are rounded to binary32 here. As the results are compared exactly, the
  // tool has to arrive at the same rounded inputs from its command line or CSV text; 45.3 as a
  // float is not 45.3 as a double.
  const boussa::test::Evaluation result =
      boussa::test::evaluate(static_cast<float>(alt_km), static_cast<float>(lat),
                             static_cast<float>(lon), static_cast<float>(year));
  // Reorders nothing: the aggregate is filled in the order of its fields, so a change to that
  // order in LibraryField has to be made here as well, or two floats change places without a
  // compile error.
  return {result.decDeg, result.dipDeg, result.totalIntensity, result.gridVarDeg};
}

// Checks the nine result fields of a CSV row (from `first` on) against the library.
void expect_results_match(const std::vector<std::string> &row, std::size_t first,
                          const LibraryField &expected) {
  // The nine results must be the last fields of the row: with first = 4 it needs 13 fields. A row
  // with rate columns has to be cut before it is passed in. A failed ASSERT leaves just this
  // helper, so the calling test goes on with its next step.
  ASSERT_EQ(row.size(), first + 9);
  // Exact equality on purpose: the tool must print enough digits for strtof to give back the very
  // float the library returned. A shorter format would fail here even if it looked right to a
  // reader.
  EXPECT_EQ(std::strtof(row[first].c_str(), nullptr), expected.declination_deg);
  EXPECT_EQ(std::strtof(row[first + 1].c_str(), nullptr), expected.inclination_deg);
  EXPECT_EQ(std::strtof(row[first + 2].c_str(), nullptr), expected.total_intensity);
  // Where the library has no grid variation the CSV field is empty. Without this branch strtof
  // would turn the empty text into 0 and compare that with the sentinel.
  if (expected.grid_variation_deg == NO_GRID_VARIATION) {
    EXPECT_EQ(row[first + 3], "");
  } else {
    EXPECT_EQ(std::strtof(row[first + 3].c_str(), nullptr), expected.grid_variation_deg);
  }
  // The other components are derived again from the library's three floats: H = F cos I, north = H
  // cos D, east = H sin D, down = F sin I. The arithmetic is in double, so the order of operations
  // may differ in the last bits; the tolerance scales with F and is 0.00005 nT at 50000 nT.
  const double to_rad = std::numbers::pi / 180.0;
  const double f = expected.total_intensity;
  const double h = f * std::cos(expected.inclination_deg * to_rad);
  const double tolerance = 1e-9 * f;
  EXPECT_NEAR(std::strtod(row[first + 4].c_str(), nullptr), h, tolerance);
  EXPECT_NEAR(std::strtod(row[first + 5].c_str(), nullptr),
              h * std::cos(expected.declination_deg * to_rad), tolerance);
  EXPECT_NEAR(std::strtod(row[first + 6].c_str(), nullptr),
              h * std::sin(expected.declination_deg * to_rad), tolerance);
  EXPECT_NEAR(std::strtod(row[first + 7].c_str(), nullptr),
              f * std::sin(expected.inclination_deg * to_rad), tolerance);
  // The bounds belong to the better class: exactly 2000 nT is already "caution" and exactly 6000
  // nT is "ok". With H = 1999.9 the row must say "unreliable".
  EXPECT_EQ(row[first + 8], h < 2000 ? "unreliable" : h < 6000 ? "caution" : "ok");
}

// Holds both wmm.dat and IGRF14.shc. The tests read these in place, and a test that names a model
// file as its own output works on a copy in its temporary directory.
const fs::path kBundledDir = BOUSSA_CLI_BUNDLED_MODEL_DIR;
const fs::path kFixtures = BOUSSA_CLI_FIXTURES;

// GoogleTest builds a new fixture object for each test, so each has a directory of its own and may
// use names such as in.csv freely. Within one test the runs share out.txt and err.txt: the next
// run writes over them, which is why their text is read into a ToolRun at once.
class Cli : public ::testing::Test {
 protected:
  // Runs the tool in the test's directory with BOUSSA_DATA unset, plus the
  // given VAR=value settings, standard input from `input` (a file).
  ToolRun run(const std::vector<std::string> &args, const std::string &settings = "",
              const fs::path &input = "/dev/null", const fs::path &output = "out.txt") const {
    // The input path is put in quotes here, while the settings go into the command unquoted. They
    // stand directly after "env -u BOUSSA_DATA", so they can be VAR=value pairs and also a command
    // that starts the tool, such as "timeout 5".
    return run_after("", args, settings, " < '" + input.string() + "'", output);
  }

  // The same with standard input from a shell command's output (a pipe).
  ToolRun run_piped(const std::string &producer, const std::vector<std::string> &args) const {
    // The producer is pasted in as shell text before the pipe, so it may be a whole list. In
    // "umask 027 && cat in.csv" the umask is set in the shell that then starts the pipeline, and
    // the tool inherits it; just the last command of the list feeds the pipe.
    return run_after(producer + " | ", args, "", "", "out.txt");
  }

  // Has to stay declared before dir_: members are initialised in the order of their declaration,
  // and dir_ is bound to what this object returns.
  const boussa::test::TempDirectory temp_;
  const fs::path &dir_ = temp_.path();

 private:
  ToolRun run_after(const std::string &before, const std::vector<std::string> &args,
                    const std::string &settings, const std::string &input_redirect,
                    const fs::path &output) const {
    // The directory change comes first, so relative names in the arguments, in the producer and in
    // the redirections all mean files of the test's directory. BOUSSA_DATA is removed from the
    // environment before the settings are applied; otherwise a value set on the developer's
    // machine would choose the model.
    std::string command = "cd '" + dir_.string() + "' && " + before + "env -u BOUSSA_DATA " +
                          settings + " '" + BOUSSA_CLI_EXECUTABLE + "'";
    // Single quotes keep spaces and empty arguments whole: an empty string reaches the tool as ''
    // and counts as a value, which the tests of empty values rely on. An argument that itself
    // holds a single quote would end the quoting, so none may be passed.
    for (const std::string &arg : args) command += " '" + arg + "'";
    command += input_redirect + " > '" + output.string() + "' 2> err.txt";
    // The shell reports the status of the last command of a pipeline, which is the tool. A
    // producer that fails does not show here, except through what the tool makes of its input.
    const int status = std::system(command.c_str());
    // The text is read from out.txt by name, whatever the output parameter was. A test that sends
    // standard output elsewhere, as the one on /dev/full does, must judge by the status and err.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(dir_ / "out.txt"),
            readFile(dir_ / "err.txt")};
  }

 protected:
  // The result row of `boussa field ... --csv`.
  std::vector<std::string> field_row(std::vector<std::string> args,
                                     const std::string &settings = "") const {
    // The arguments are taken by value so that the command can go in front and --csv at the end.
    // Callers therefore pass neither, and every option they give must be complete, since a
    // trailing option without its value would meet --csv.
    args.insert(args.begin(), "field");
    args.emplace_back("--csv");
    const ToolRun result = run(args, settings);
    EXPECT_EQ(result.status, 0) << result.err;
    // Anything but one header and one row gives an empty vector in place of a wrong row. Callers
    // check the size before they index, so a broken run is a failed test and not an access out of
    // range.
    const std::vector<std::string> lines = split(result.out, '\n');
    // Header, row, and the empty piece after the last line feed.
    return lines.size() == 3 ? split(lines[1], ',') : std::vector<std::string>{};
  }
};

// The places take in both hemispheres, the pole itself, the equator and a longitude of 360, at
// altitudes from 0 to 100 km. Each is passed as text and compared with a direct call of the
// library on the same numbers.
TEST_F(Cli, FieldMatchesTheLibraryAcrossTheGlobe) {
  struct Place {
    double lat, lon, alt_km, year;
  };
  const Place places[] = {
      {45.3, -75.7, 0.2, 2026.33}, {80, 10, 0, 2025.0}, {-70.5, 100.25, 3.5, 2029.9},
      {0, 0, 100, 2027.5},         {90, 0, 0, 2026},    {-55, 360, 0, 2028.1}};
  for (const Place &p : places) {
    // std::to_string writes six decimals, which loses nothing here: 45.3 becomes "45.300000" and
    // reads back as the same double. A place with more than six decimals would have to be written
    // in another way, or the echo check below would fail.
    const std::vector<std::string> row =
        field_row({"--lat", std::to_string(p.lat), "--lon", std::to_string(p.lon), "--alt-km",
                   std::to_string(p.alt_km), "--year", std::to_string(p.year)});
    SCOPED_TRACE(std::to_string(p.lat) + " " + std::to_string(p.lon));
    // Four input columns, with latitude first and the year at index 3, and then nine results from
    // index 4.
    ASSERT_EQ(row.size(), 13u);
    EXPECT_EQ(std::strtod(row[0].c_str(), nullptr), p.lat);
    EXPECT_EQ(std::strtod(row[3].c_str(), nullptr), p.year);
    expect_results_match(row, 4, library_field(kBundledDir, p.lat, p.lon, p.alt_km, p.year));
  }
}

TEST_F(Cli, TableAndJsonShowTheSameField) {
  const ToolRun table = run({"field", "--lat", "45.3", "--lon", "-75.7", "--year", "2026.5"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.err, "");
  const LibraryField expected = library_field(kBundledDir, 45.3, -75.7, 0, 2026.5);
  // The table shows two decimals, so the expected text is made by the same rounding from the
  // library's float. The search is for the text anywhere in the table, since the wording around it
  // is not what is tested here.
  char declination[32];
  std::snprintf(declination, sizeof declination, "%.2f deg", expected.declination_deg);
  EXPECT_NE(table.out.find(declination), std::string::npos) << table.out;
  // The bundled IGRF-14's interval, and that the library sums it to degree 12 of 13.
  EXPECT_NE(table.out.find("model                   IGRF14, 2025.0 to 2030.0, summed to degree "
                           "12 of 13\n"),
            std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("grid variation          undefined"), std::string::npos) << table.out;

  // A second latitude is needed: at 45.3 the grid variation is undefined, while at 75 it has a
  // value, so the JSON must show a number there and not null.
  const ToolRun json =
      run({"field", "--lat", "75", "--lon", "-75.7", "--year", "2026.5", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"model_name\": \"IGRF14\",\n  \"model_epoch\": 2025,\n"
                          "  \"model_interval_first_year\": 2025,\n"
                          "  \"model_interval_last_year\": 2030,\n  \"model_degree\": 13,\n"
                          "  \"model_degree_summed\": 12,\n  \"outside_model_span\": false,"),
            std::string::npos)
      << json.out;
  EXPECT_EQ(json.out.find("\"grid_variation_deg\": null"), std::string::npos) << json.out;
  EXPECT_EQ(json.out.front(), '{');
  // The last three characters show that the closing brace stands alone on its line and that
  // nothing follows the object but one line feed.
  EXPECT_EQ(json.out.substr(json.out.size() - 3), "\n}\n");
}

// The fraction is the number of days gone by since 1 January over the length of that same year. In
// 2028, a leap year, 29 February comes after 31 + 28 = 59 days, so 59/366, and 1 March after 60.
// The last day of a year stays below the next whole year: 364/365 in 2025.
TEST_F(Cli, DatesBecomeDecimalYearsOfTheirOwnYear) {
  struct Case {
    const char *date;
    double year;
  };
  const Case cases[] = {{"2024-12-31", 2024.0 + 365.0 / 366.0},
                        {"2025-12-31", 2025.0 + 364.0 / 365.0},
                        {"2028-02-29", 2028.0 + 59.0 / 366.0},
                        {"2028-03-01", 2028.0 + 60.0 / 366.0}};
  const std::string model = (kBundledDir / "wmm.dat").string();
  for (const Case &c : cases) {
    // The run for 2024-12-31 lies before the 2025 start of wmm.dat and so warns on standard error;
    // field_row looks at the status alone and accepts it. A stricter check in that helper would
    // break this case.
    const std::vector<std::string> by_date =
        field_row({"--lat", "50", "--lon", "5", "--date", c.date, "--model", model});
    ASSERT_EQ(by_date.size(), 13u) << c.date;
    // Compared with ==, so the printed year must carry enough digits to read back as the same
    // double as the quotient in the table above.
    EXPECT_EQ(std::strtod(by_date[3].c_str(), nullptr), c.year) << c.date;
    expect_results_match(by_date, 4, library_field(kBundledDir, 50, 5, 0, c.year));
  }
  // Without a date the time is today's.
  const std::vector<std::string> today = field_row({"--lat", "50", "--lon", "5"});
  ASSERT_EQ(today.size(), 13u);
  // tm_year counts from 1900, and gmtime gives the year in UTC. The clock is read after the tool
  // has run, so the check expects both readings to fall in the same year.
  const std::time_t now = std::time(nullptr);
  const int this_year = std::gmtime(&now)->tm_year + 1900;
  EXPECT_EQ(std::floor(std::strtod(today[3].c_str(), nullptr)), this_year);
}

TEST_F(Cli, TimesOutsideTheSpanWarnAndStillGiveTheField) {
  struct Case {
    const char *time_option, *time;
    bool bundled_file;  // data/wmm.dat, else the default model
    const char *span;   // in the warning
  };
  // The spans differ by model: wmm.dat holds five years, the default model runs from 1900. 1975 is
  // exactly 50 years before 2025 and is still answered, as the guard refuses a time more than 50
  // years away; 1974 would be an error and not a warning.
  const Case cases[] = {{"--year", "2024.99", true, "2025.0 to 2030.0"},
                        {"--year", "2030.01", true, "2025.0 to 2030.0"},
                        {"--year", "1975", true, "2025.0 to 2030.0"},
                        {"--date", "1899-06-01", false, "1900.0 to 2030.0"},
                        {"--year", "2030.01", false, "1900.0 to 2030.0"}};
  for (const Case &c : cases) {
    std::vector<std::string> args = {"field", "--lat", "10", "--lon", "20", c.time_option, c.time,
                                     "--csv"};
    if (c.bundled_file) args.insert(args.end(), {"--model", (kBundledDir / "wmm.dat").string()});
    const ToolRun result = run(args);
    EXPECT_EQ(result.status, 0) << c.time;
    EXPECT_NE(result.err.find("warning: time"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(std::string("outside the model's span ") + c.span),
              std::string::npos)
        << result.err;
    // Warnings go to standard error alone, so the CSV is still a header and one row that a script
    // can read.
    EXPECT_EQ(split(result.out, '\n').size(), 3u) << result.out;
  }
}

// The default model is the bundled IGRF14.shc, read directly: from 1900 to 2030
// each time takes its own five years, with no warning, and 2025 to 2030 is the
// library's bundled wmm.dat to the bit.
TEST_F(Cli, TheDefaultModelIsIgrf14From1900To2030) {
  const std::string shc = (kBundledDir / "IGRF14.shc").string();
  const std::vector<std::string> at_1980 = {"field", "--lat",  "45",         "--lon",
                                            "-75",   "--date", "1980-06-01"};
  const ToolRun table = run(at_1980);
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.err, "");
  // rfind with position 0 is a test for the start of the text: it can match nowhere else, so the
  // model line must be the first of the table. Degree 10 lies within what the library sums, and
  // the line has no "summed to" part as it has for 2025.
  EXPECT_EQ(table.out.rfind("model                   IGRF14, 1980.0 to 1985.0, degree 10\n", 0),
            0u)
      << table.out;
  std::vector<std::string> json_args = at_1980;
  json_args.emplace_back("--json");
  const ToolRun json = run(json_args);
  EXPECT_NE(json.out.find("\"model_epoch\": 1980,\n  \"model_interval_first_year\": 1980,\n"
                          "  \"model_interval_last_year\": 1985,\n  \"model_degree\": 10,\n"
                          "  \"model_degree_summed\": 10,\n  \"outside_model_span\": false,"),
            std::string::npos)
      << json.out;
  // The same bits as the file named, and as the library with that interval.
  std::vector<std::string> csv_args(at_1980.begin() + 1, at_1980.end());
  csv_args.emplace_back("--rates");
  const std::vector<std::string> by_default = field_row(csv_args);
  csv_args.insert(csv_args.end(), {"--model", shc});
  EXPECT_EQ(by_default, field_row(csv_args));
  // library_field loads a directory holding a file called wmm.dat, so the converted interval gets
  // a directory of its own with that name inside it.
  fs::create_directory(dir_ / "1980");
  const ToolRun convert = run({"convert-shc", shc, "--epoch", "1980", "-o", "1980/wmm.dat"});
  ASSERT_EQ(convert.status, 0) << convert.err;
  // Four inputs, nine results and seven rates make 20 columns. Just the first 13 are handed on, as
  // the helper insists that the results end the row. In 1980, a leap year, 1 June comes after 31 +
  // 29 + 31 + 30 + 31 = 152 days.
  ASSERT_EQ(by_default.size(), 20u);
  expect_results_match({by_default.begin(), by_default.begin() + 13}, 4,
                       library_field(dir_ / "1980", 45, -75, 0, 1980.0 + 152.0 / 366.0));

  // 2025 to 2030 on a table of places and times, rates included: the bytes
  // of the library's bundled file.
  std::string places = "lat,lon,alt_km,year\n";
  // Six times by seven places give the 42 rows of the summary checked below. The times include
  // both ends of the interval and values just inside them, where a wrong choice of interval would
  // show; the places include a pole, the date line and heights from -0.5 to 850 km.
  for (const char *time : {"2025", "2025.0001", "2026.5", "2027.31", "2029.999", "2030"}) {
    for (const char *place : {"45.3,-75.7,0.2", "-90,0,0", "89.99,100,2", "0,180,400",
                              "-33.9,151.2,-0.5", "78.2,15.6,850", "-55,-70,10"}) {
      places += std::string(place) + "," + time + "\n";
    }
  }
  temp_.write("places.csv", places);
  const ToolRun bundled = run({"batch", "places.csv", "--rates"});
  ASSERT_EQ(bundled.status, 0) << bundled.err;
  EXPECT_EQ(bundled.err, "boussa: 42 rows written, 0 skipped\n");
  const ToolRun library_file =
      run({"batch", "places.csv", "--rates", "--model", (kBundledDir / "wmm.dat").string()});
  ASSERT_EQ(library_file.status, 0) << library_file.err;
  // The outputs are compared inside EXPECT_TRUE, so a failure does not print both whole tables.
  EXPECT_TRUE(bundled.out == library_file.out);
}

// A header the batch cannot read for the way its file is written says so, for
// a file and for standard input, whatever the jobs.
TEST_F(Cli, BatchNamesTheEncodingOrLineEndsOfAnUnreadableHeader) {
  const std::string text = "lat,lon,alt_km,year\r\n1,2,0,2026\r\n";
  // The text is plain ASCII, so UTF-16 is each character with a NUL byte after it (little endian)
  // or before it (big endian). The strings are built from braces because a literal with '\0' in it
  // would end at that byte when taken as a C string.
  const auto utf16 = [&text](bool little_endian) {
    std::string bytes;
    for (const char c : text) {
      bytes += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return bytes;
  };
  struct Case {
    std::string bytes;
    const char *problem;  // after the input's name
  };
  // The messages are beginnings, not whole lines, so a case may stop before the advice at the end.
  // In the last case the header is 20 bytes of column names and 1048576 of padding, 20 more than
  // the longest record read, while the row after it is fine.
  const Case cases[] = {
      {"\xFF\xFE" + utf16(true),
       " is UTF-16 (it starts with a UTF-16 byte-order mark); save it "
       "as UTF-8"},
      {"\xFE\xFF" + utf16(false), " is UTF-16 (it starts with a UTF-16 byte-order mark)"},
      {utf16(true),
       " is UTF-16 (its first line has a NUL byte beside each character); save it "
       "as UTF-8"},
      {utf16(false), " is UTF-16 (its first line has a NUL byte beside each character)"},
      {"\n" + text, ": the first line is blank; the column names must come first"},
      {" \t\r\n" + text, ": the first line is blank"},
      {"lat,lon,alt_km,year\r1,2,0,2026\r",
       " has carriage returns alone for line ends (as old "
       "Mac files have); save it with line feeds"},
      // An empty input and a file of zeros were not named, or named UTF-16.
      {"", " is empty; it needs a header line such as lat,lon,alt_km,year"},
      {std::string(64, '\0') + "\n" + text, " is not text (its first line is NUL bytes)"},
      // A header past the longest record was cut there, its last columns lost.
      {"lat,lon,alt_km,year," + std::string(1u << 20, 'x') + "\n1,2,0,2026,a\n",
       ": the header line is longer than 1048576 bytes, the longest record read"},
  };
  for (const Case &c : cases) {
    temp_.write("in.csv", c.bytes);
    // Three ways into the same reader: a named file, "-" for standard input, and no input name at
    // all with two jobs. For the last, args[1] is "-j", so it is rightly expected to be called
    // standard input. The file is put on standard input in all three runs, and the first one
    // ignores it.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"batch", "in.csv"}, {"batch", "-"}, {"batch", "-j", "2"}}) {
      const ToolRun result = run(args, "", dir_ / "in.csv");
      const std::string name = args[1] == "in.csv" ? "'in.csv'" : "standard input";
      EXPECT_EQ(result.status, 1) << name << c.problem;
      EXPECT_EQ(result.err.rfind("boussa: " + name + c.problem, 0), 0u) << result.err;
      // The header fails before a row is read, so not even the output's own header may have been
      // written.
      EXPECT_EQ(result.out, "");
    }
  }
  temp_.write("in.csv", text);  // CR LF line ends are line ends
  EXPECT_EQ(run({"batch", "in.csv"}).status, 0);
}

const char *const kBatchWithBadRow =
    "name,date,lat,lon,alt_km\n"
    "\"Ottawa, ON\",2026-05-01,45.3,-75.7,0.1\n"
    "nowhere,2026-05-01,91,0,0\n"
    "Alert,2027-06-30,82.5,-62.3,0\n";

TEST_F(Cli, BatchStopsAtABadRowUnlessToldToSkip) {
  temp_.write("in.csv", kBatchWithBadRow);
  const ToolRun stopped = run({"batch", "in.csv"});
  EXPECT_EQ(stopped.status, 1);
  EXPECT_NE(stopped.err.find("boussa: line 3: lat: '91' is not between -90 and 90\n"),
            std::string::npos)
      << stopped.err;
  const std::vector<std::string> stopped_lines = split(stopped.out, '\n');
  // The good row before the bad one is already out when the run stops, and the good row after it
  // must not be. So a failed batch to standard output leaves a usable beginning, and the status
  // tells that it is not the whole.
  ASSERT_EQ(stopped_lines.size(), 3u) << stopped.out;  // header, one row, end
  EXPECT_EQ(stopped_lines[0],
            "name,date,lat,lon,alt_km,declination_deg,inclination_deg,total_intensity_nt,"
            "grid_variation_deg,horizontal_intensity_nt,north_nt,east_nt,down_nt,compass");

  const ToolRun skipped = run({"batch", "--skip-bad", "-"}, "", dir_ / "in.csv");
  EXPECT_EQ(skipped.status, 0) << skipped.err;
  EXPECT_NE(skipped.err.find("line 3: lat: '91' is not between -90 and 90 (skipped)"),
            std::string::npos)
      << skipped.err;
  EXPECT_NE(skipped.err.find("boussa: 2 rows written, 1 skipped\n"), std::string::npos)
      << skipped.err;
  const std::vector<std::string> lines = split(skipped.out, '\n');
  ASSERT_EQ(lines.size(), 4u) << skipped.out;
  // The 39 characters are the input record with the comma after it. The input fields have to come
  // through as they were written, quotes included, before the results are added.
  EXPECT_EQ(lines[1].substr(0, 39), "\"Ottawa, ON\",2026-05-01,45.3,-75.7,0.1,");
  EXPECT_EQ(stopped_lines[1], lines[1]);
  // The quoted name holds a comma: the results start at field 6 of 15 pieces.
  expect_results_match(split(lines[1], ','), 6,
                       library_field(kBundledDir, 45.3, -75.7, 0.1, 2026.0 + 120.0 / 365.0));
  expect_results_match(split(lines[2], ','), 5,
                       library_field(kBundledDir, 82.5, -62.3, 0, 2027.0 + 180.0 / 365.0));
}

TEST_F(Cli, ConvertsTheSmallFixtureIntoAFileTheLibraryReads) {
  const ToolRun convert = run({"convert-shc", (kFixtures / "small.shc").string(), "--epoch", "2020",
                               "-o", "small-2020.dat"});
  ASSERT_EQ(convert.status, 0) << convert.err;
  // Byte for byte against a stored file, so a change in number format, spacing or line order of
  // the converter shows here even when the field stays the same.
  EXPECT_EQ(readFile(dir_ / "small-2020.dat"), readFile(kFixtures / "small-2020.dat"));

  // A file not called wmm.dat, read through a copy, against the library reading it directly.
  fs::create_directory(dir_ / "direct");
  // The library looks for wmm.dat, the tool takes a file of any name. The copy gives both the same
  // bytes, so that a difference could come from the tool's loading alone.
  fs::copy_file(dir_ / "small-2020.dat", dir_ / "direct" / "wmm.dat");
  const std::vector<std::string> row =
      field_row({"--lat", "60", "--lon", "30", "--year", "2021", "--model", "small-2020.dat"});
  expect_results_match(row, 4, library_field(dir_ / "direct", 60, 30, 0, 2021));
}

// Without --name the header takes one word from the file's name, whatever the
// name holds; a pipe's name (/dev/fd/N) says nothing, so it is "SHC".
TEST_F(Cli, ConvertedHeadersNameTheModelInOneShortWord) {
  const std::string small = readFile(kFixtures / "small.shc");
  const std::string long_name(60, 'x');
  temp_.write("my model.shc", small);
  temp_.write(long_name + ".shc", small);
  // A space in the name becomes an underscore, since a space would split the header into one word
  // more, and a name of 60 letters is cut to 24. The trailing space in each expected header shows
  // that the word ends there.
  const std::pair<std::string, std::string> cases[] = {
      {"my model.shc", "2015.0 my_model "},
      {long_name + ".shc", "2015.0 " + long_name.substr(0, 24) + " "},
  };
  for (const auto &[file, header] : cases) {
    const ToolRun convert = run({"convert-shc", file, "--epoch", "2015", "-o", "-"});
    EXPECT_EQ(convert.status, 0) << convert.err;
    EXPECT_EQ(convert.out.rfind(header, 0), 0u) << convert.out.substr(0, 80);
  }
  // The same file, but through /dev/stdin: its name cannot reach the tool, so the header must fall
  // back to the general word.
  const ToolRun piped =
      run_piped("cat 'my model.shc'", {"convert-shc", "/dev/stdin", "--epoch", "2015", "-o", "-"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out.rfind("2015.0 SHC ", 0), 0u) << piped.out.substr(0, 80);
}

// The library's bundled model is the 2025 interval of the tool's, byte for
// byte: the text the tool loads for it.
TEST_F(Cli, ConvertsIgrf14IntoTheBundledModel) {
  const ToolRun convert = run(
      {"convert-shc", (kBundledDir / "IGRF14.shc").string(), "--epoch", "2025.0", "-o", "-"});
  ASSERT_EQ(convert.status, 0) << convert.err;
  // This ties the two bundled files together: if one of them is replaced, the other has to be made
  // again from it, or the default model and the library would no longer agree from 2025 on.
  EXPECT_EQ(convert.out, readFile(kBundledDir / "wmm.dat"));
  // The bundled IGRF14.shc is the reference release, unchanged.
  const auto igrf14 = boussa::test::referenceDataFile("IGRF14.shc");
  // The skip comes after the comparison above, so that one still counts on a machine without the
  // reference data.
  if (!igrf14) GTEST_SKIP() << "no reference IGRF14.shc";
  EXPECT_EQ(readFile(kBundledDir / "IGRF14.shc"), readFile(*igrf14));
}

// An independent calculator's IGRF-13 on a 1-degree grid: the converter (or
// the SHC model read directly), the batch and the derived X, Y, Z together. The differences come
// from the degree-13 terms that a degree-12 model leaves out.
TEST_F(Cli, BatchReproducesTheIgrf13Grid) {
  const auto igrf13 = boussa::test::referenceDataFile("IGRF13.shc");
  const auto grid_file = boussa::test::referenceDataFile("igrf13-2022-10-05-grid.csv");
  if (!igrf13 || !grid_file) GTEST_SKIP() << "no IGRF13.shc or its grid";
  const ToolRun convert =
      run({"convert-shc", igrf13->string(), "--epoch", "2020", "-o", "igrf13.dat"});
  ASSERT_EQ(convert.status, 0) << convert.err;
  std::ifstream grid(*grid_file);
  std::string line;
  std::getline(grid, line);
  // The columns are taken by position further down, so a reference file with another layout has to
  // stop the test here.
  ASSERT_EQ(line, "year,lat_deg,lon_deg,alt_km,x_nt,y_nt,z_nt");
  std::ofstream input(dir_ / "grid.csv");
  // The batch needs the names lat and lon, so just the header is written anew. The first getline
  // has consumed the old one, and rdbuf copies the rest of the file from that point.
  input << "year,lat,lon,alt_km,x_ref,y_ref,z_ref\n" << grid.rdbuf();
  // Closed before the run, as the tool is another process and would not see text still held in
  // this stream's buffer.
  input.close();

  const ToolRun batch = run({"batch", "grid.csv", "--model", "igrf13.dat"});
  ASSERT_EQ(batch.status, 0) << batch.err;
  // The SHC model read directly takes the same interval, 2020 to 2025.
  const ToolRun direct =
      run({"batch", "grid.csv", "--model", igrf13->string()});
  ASSERT_EQ(direct.status, 0) << direct.err;
  EXPECT_TRUE(direct.out == batch.out);
  std::istringstream rows(batch.out);
  std::getline(rows, line);
  double max_difference[3] = {0, 0, 0};
  long count = 0;
  while (std::getline(rows, line)) {
    const std::vector<std::string> row = split(line, ',');
    ASSERT_EQ(row.size(), 16u) << line;
    // Seven input columns come first, so the results start at 7: declination, inclination, total,
    // grid variation, horizontal, and then north, east and down at 12, 13 and 14. Their references
    // x, y and z stand at 4, 5 and 6, which pairs 12 + i with 4 + i.
    for (std::size_t i = 0; i < 3; ++i) {
      const double difference =
          std::strtod(row[12 + i].c_str(), nullptr) - std::strtod(row[4 + i].c_str(), nullptr);
      max_difference[i] = std::fmax(max_difference[i], std::fabs(difference));
    }
    ++count;
  }
  // Without this, an output with few or no rows would pass the limits below, as the largest
  // differences would stay at their starting value of 0.
  EXPECT_GT(count, 50000);
  EXPECT_LE(max_difference[0], 25.0);  // X
  EXPECT_LE(max_difference[1], 25.0);  // Y
  EXPECT_LE(max_difference[2], 35.0);  // Z
}

TEST_F(Cli, ModelComesFromTheOptionThenTheEnvironmentThenTheBundle) {
  // The small model has epoch 2020, a third copy 2015; the bundled IGRF-14
  // takes the interval from 2000.
  fs::create_directory(dir_ / "env");
  // For a directory, given by the environment or by --model, the tool reads the file wmm.dat in
  // it, so the copy takes that name.
  fs::copy_file(kFixtures / "small-2020.dat", dir_ / "env" / "wmm.dat");
  const ToolRun convert = run({"convert-shc", (kFixtures / "small.shc").string(), "--epoch", "2015",
                               "-o", "option.dat", "--name", "OPT"});
  ASSERT_EQ(convert.status, 0) << convert.err;
  // Runs field for 2001 and returns the epoch that the JSON reports, which is different for each
  // source and so tells which one was used. The 15 skips the searched key itself, from its opening
  // quote to the space after the colon. If the key is absent the result is 0, which no case
  // expects.
  const auto epoch_of = [this](const std::vector<std::string> &args, const std::string &settings) {
    std::vector<std::string> all = {"field", "--lat",  "1",    "--lon",
                                    "2",     "--year", "2001", "--json"};
    all.insert(all.end(), args.begin(), args.end());
    const ToolRun result = run(all, settings);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::size_t at = result.out.find("\"model_epoch\": ");
    return at == std::string::npos ? 0.0 : std::strtod(result.out.c_str() + at + 15, nullptr);
  };
  EXPECT_EQ(epoch_of({}, ""), 2000.0);
  EXPECT_EQ(epoch_of({}, "BOUSSA_DATA=env"), 2020.0);
  EXPECT_EQ(epoch_of({}, "BOUSSA_DATA="), 2000.0);  // empty counts as unset
  // The option wins even though the environment names a model that would load well by itself. The
  // next line shows that --model takes a directory as the variable does.
  EXPECT_EQ(epoch_of({"--model", "option.dat"}, "BOUSSA_DATA=env"), 2015.0);
  EXPECT_EQ(epoch_of({"--model", "env"}, ""), 2020.0);
}

TEST_F(Cli, ModelPathsLongerThanTheLibraryTakesStillLoad) {
  // Starts from the temporary directory, whose length depends on the machine, and adds 29
  // characters at a time until the directory alone is over 130; the file name comes on top. A
  // fixed number of levels could fall short of that on a machine with a short temporary path.
  fs::path deep = dir_;
  while (deep.string().size() <= 130) deep /= "a-rather-long-directory-name";
  fs::create_directories(deep);
  fs::copy_file(kBundledDir / "wmm.dat", deep / "wmm.dat");
  const std::vector<std::string> bundled =
      field_row({"--lat", "70", "--lon", "-20", "--model", (kBundledDir / "wmm.dat").string()});
  // The same place is asked through a short path, the long path as an option and the long path in
  // the environment. Whole rows are compared, so the path must have no effect on a single digit.
  EXPECT_EQ(field_row({"--lat", "70", "--lon", "-20", "--model", deep.string()}), bundled);
  EXPECT_EQ(field_row({"--lat", "70", "--lon", "-20"}, "BOUSSA_DATA=" + deep.string()), bundled);
}

TEST_F(Cli, ProblemsGiveOneLineOnStderrAndAFailingStatus) {
  temp_.write("broken.shc", "1 1 2\n2020 2025\n1 0 -29000\n");
  temp_.write("no-epoch.dat", "IGRF14\n  1  0 -29350.0 0.0 12.6 0.0\n9999\n");
  temp_.write("bad-header.csv", "lat,lon,year\n1,2,2026\n");
  temp_.write("same.shc", readFile(kFixtures / "small.shc"));
  temp_.write("unclosed.dat", "2020.0 T\n  1  0 -29000.0 0.0 0.0 0.0\n");
  temp_.write("cubic.shc", "1 1 2 4 3\n2020 2025\n1 0 1 2\n1 1 3 4\n1 -1 5 6\n");
  temp_.write("m.dat", readFile(kBundledDir / "wmm.dat"));
  // Two names for one file: comparing paths could not tell that writing linked.svg would destroy
  // m.dat. The chart case below expects it to be refused, and the message to name the file as it
  // was given to --model.
  fs::create_hard_link(dir_ / "m.dat", dir_ / "linked.svg");
  // Status 1 stands for a value, a file or a model that cannot be used, status 2 for a command
  // line that cannot be understood: an unknown word, a missing option, two that exclude each
  // other. An empty value belongs to the first kind. The message is a part of the line, not the
  // whole.
  struct Case {
    std::vector<std::string> args;
    std::string settings;
    int status;
    const char *message;
  };
  const std::string small = (kFixtures / "small.shc").string();
  // Some numbers are picked by the limit they pass: 1e40 is beyond binary32, whose largest value
  // is about 3.4e38, while -3e38 fits in it and gets as far as the model once --no-guards is
  // given. "timeout 5" in front of the /dev/zero case ends a run that would go on reading an
  // endless file.
  const Case cases[] = {
      {{"field", "--lat", "91", "--lon", "0"}, "", 1, "--lat: '91' is not between -90 and 90"},
      {{"field", "--lat=-90.5", "--lon", "0"}, "", 1, "--lat: '-90.5' is not between"},
      {{"field", "--lat", "north", "--lon", "0"}, "", 1, "--lat: 'north' is not a number"},
      {{"field", "--lat", "1", "--lon", "inf"}, "", 1, "--lon: 'inf' is not a number"},
      {{"field", "--lat", "1", "--lon", "0", "--alt-km", "1e40"}, "", 1, "--alt-km: '1e40'"},
      {{"field", "--lat", "1", "--lon", "0", "--date", "2026-02-30"}, "", 1, "is not a date"},
      {{"field", "--lat", "1", "--lon", "0", "--alt-km", "-3e38", "--no-guards"},
       "",
       1,
       "--alt-km: '-3e38': the model gives no field at that altitude"},
      {{"batch", "."}, "", 1, "cannot read '.': it is a directory"},
      {{"field", "--lat", "1", "--lon", "0", "--model", "missing.dat"},
       "",
       1,
       "--model 'missing.dat': no such file"},
      {{"field", "--lat", "1", "--lon", "0"},
       "BOUSSA_DATA=nowhere",
       1,
       "no model file 'nowhere/wmm.dat' (from BOUSSA_DATA)"},
      {{"field", "--lat", "1", "--lon", "0", "--model", "unclosed.dat"},
       "",
       1,
       "is not a complete coefficient file"},
      {{"field", "--lat", "1", "--lon", "0", "--model", "cubic.shc"},
       "",
       1,
       "cubic.shc:1: spline order (the header's fourth number) is '4'"},
      {{"field", "--lat", "1", "--lon", "0", "--model", "no-epoch.dat"}, "", 1, "has no epoch"},
      {{"convert-shc", "broken.shc", "--epoch", "2020"},
       "",
       1,
       "broken.shc:3: expected 4 numbers, found 3"},
      {{"convert-shc", small, "--epoch", "2021"}, "", 1, "epoch 2021.0 is not in the file"},
      {{"convert-shc", small, "--epoch", "2025"}, "", 1, "is the last in the file"},
      {{"convert-shc", "missing.shc", "--epoch", "2020"}, "", 1, "cannot open 'missing.shc'"},
      {{"convert-shc", small, "--epoch", "2020", "-o", "no/such/dir/wmm.dat"},
       "",
       1,
       "cannot write 'no/such/dir/wmm.dat'"},
      {{"batch", "missing.csv"}, "", 1, "cannot open 'missing.csv'"},
      {{"batch", "bad-header.csv"}, "", 1, "header line: no 'alt_km' column"},
      {{"batch", "bad-header.csv", "-o", "./bad-header.csv"},
       "",
       1,
       "--output './bad-header.csv' would overwrite 'bad-header.csv', which the run reads"},
      {{"grid", "--lat", "0", "--lon", "0", "--model", "same.shc", "-o", "same.shc"},
       "",
       1,
       "--output 'same.shc' would overwrite 'same.shc', which the run reads"},
      // The pictures refuse it too, under any name of the file.
      {{"diagram", "--lat", "45", "--lon", "-75", "--year", "2026", "--model", "m.dat", "-o",
        "m.dat"},
       "",
       1,
       "--output 'm.dat' would overwrite 'm.dat', which the run reads"},
      {{"chart", "declination", "--model", "m.dat", "-o", "linked.svg"},
       "",
       1,
       "--output 'linked.svg' would overwrite 'm.dat', which the run reads"},
      {{"field", "--lat", "1", "--lon", "0", "--date", "2026-01-01", "--year", "2026"},
       "",
       2,
       "excludes"},
      {{"field", "--lon", "0"}, "", 2, "--lat is required"},
      {{"compass"}, "", 2, "unknown command 'compass' (commands: field, batch, grid, series"},
      {{"field", "--bogus"}, "", 2, "field: unknown option '--bogus'"},
      {{"batch", "a.csv", "b.csv"}, "", 2, "batch: unknown argument 'b.csv'"},
      {{"field", "--lat", "--lon", "5", "--year", "2026"},
       "",
       2,
       "boussa: field --lat: the value is missing; '--lon' after it is an option (see --help)\n"},
      {{"field", "--lat", "5", "--lon", "--json"},  // a flag: the parse alone passes
       "",
       2,
       "boussa: field --lon: the value is missing; '--json' after it is an option"},
      {{}, "", 2, "subcommand"},
      // An empty value is a mistake, never today's date or the bundled model.
      {{"field", "--lat", "1", "--lon", "0", "--date", ""}, "", 1, "--date: the value is empty"},
      {{"field", "--lat", "1", "--lon", "0", "--year", ""}, "", 1, "--year: the value is empty"},
      {{"field", "--lat", "1", "--lon", "0", "--model", ""}, "", 1, "--model: the value is empty"},
      {{"field", "--lat", "", "--lon", "0"}, "", 1, "--lat: the value is empty"},
      {{"series", "--lat", "1", "--lon", "0", "--from", "2025", "--to", "2026", "--step", ""},
       "",
       1,
       "--step: the value is empty"},
      // These took their defaults: the world, the usual grid and interval, the file's name.
      {{"chart", "declination", "--region", "", "-o", "c.svg"},
       "",
       1,
       "--region: the value is empty"},
      {{"chart", "declination", "--step", "", "-o", "c.svg"}, "", 1, "--step: the value is empty"},
      {{"chart", "declination", "--interval", "", "-o", "c.svg"},
       "",
       1,
       "--interval: the value is empty"},
      {{"convert-shc", small, "--epoch", "2020", "--name", ""},
       "",
       1,
       "--name: the value is empty"},
      // Numbers beyond binary32 are out of range, not "not a number".
      {{"field", "--lat", "1e40", "--lon", "0"}, "", 1, "--lat: '1e40' is not between -90 and 90"},
      {{"field", "--lat", "1", "--lon", "0", "--year", "1e40"}, "", 1, "'1e40' is out of range"},
      // The validity guards, and the input at fault when there is no field.
      {{"field", "--lat", "1", "--lon", "0", "--alt-km", "-6370"}, "", 1, "is below -100 km"},
      {{"field", "--lat", "1", "--lon", "0", "--alt-km", "1e30"}, "", 1, "is above 100000 km"},
      {{"field", "--lat", "1", "--lon", "0", "--year", "1e10"}, "", 1, "more than 50 years"},
      {{"field", "--lat", "1", "--lon", "1e30"}, "", 1, "'1e30' is not between -360 and 360"},
      {{"field", "--lat", "1", "--lon", "0", "--year", "-1e38", "--no-guards"},
       "",
       1,
       "--year: '-1e38': the model gives no field at a time so far from its span"},
      // Models that are not files of their own: bounded, and a true reason.
      {{"field", "--lat", "1", "--lon", "0", "--model", "/dev/zero"},
       "timeout 5",
       1,
       "model file '/dev/zero' is not a regular file and holds more than 4 MiB"},
      {{"field", "--lat", "1", "--lon", "0", "--model", "/dev/null"},
       "",
       1,
       "model file '/dev/null' is empty"},
      {{"convert-shc", "same.shc", "--epoch", "2020", "-o", "same.shc"},
       "",
       1,
       "--output 'same.shc' would overwrite 'same.shc', which the run reads"},
  };
  // Each case must give exactly one line, beginning with the tool's name, and nothing on standard
  // output. Counting the line feeds also catches a second message, a warning before the error or a
  // usage text after it.
  for (const Case &c : cases) {
    const ToolRun result = run(c.args, c.settings);
    std::string call;
    for (const std::string &arg : c.args) call += arg + " ";
    EXPECT_EQ(result.status, c.status) << call << "\n" << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << call << "\n" << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << call << result.err;
    EXPECT_EQ(result.err.rfind("boussa: ", 0), 0u) << call << result.err;
    EXPECT_EQ(result.out, "") << call;
  }
  EXPECT_FALSE(fs::exists(dir_ / "wmm.dat"));  // the failed conversions wrote nothing
  // The cases with an empty value of a chart option name this file as their output, so it must not
  // have been created on the way to the error.
  EXPECT_FALSE(fs::exists(dir_ / "c.svg"));
  // Nothing the runs read was overwritten.
  EXPECT_EQ(readFile(dir_ / "bad-header.csv"), "lat,lon,year\n1,2,2026\n");
  EXPECT_EQ(readFile(dir_ / "same.shc"), readFile(kFixtures / "small.shc"));
  EXPECT_EQ(readFile(dir_ / "m.dat"), readFile(kBundledDir / "wmm.dat"));
}

// A pipe cannot be rewound, so one reading has to serve both for telling the kind of model and for
// loading it. A second opening would find it empty or wait for a writer that is gone.
TEST_F(Cli, ModelsFromPipesAndDevicesAreReadOnce) {
  const std::string model = (kBundledDir / "wmm.dat").string();
  const std::vector<std::string> bundled =
      field_row({"--lat", "70", "--lon", "-20", "--model", model});
  ASSERT_EQ(bundled.size(), 13u);
  const std::vector<std::string> args = {"field", "--lat", "70",      "--lon",
                                         "-20",   "--csv", "--model", "/dev/stdin"};
  const ToolRun piped = run_piped("cat '" + model + "'", args);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  // at() throws when there is no second line, which GoogleTest reports as a failure of this test;
  // plain indexing would be undefined there.
  EXPECT_EQ(split(split(piped.out, '\n').at(1), ','), bundled);

  ASSERT_EQ(std::system(("mkfifo '" + (dir_ / "fifo").string() + "'").c_str()), 0);
  std::vector<std::string> from_fifo = args;
  from_fifo.back() = "fifo";
  // The writer has to run in the background, because opening a fifo for writing waits until
  // someone opens it for reading, and that is the tool. The list then goes on with true, whose
  // empty output is the tool's standard input.
  const ToolRun fifo = run_piped("(cat '" + model + "' > fifo &) && true", from_fifo);
  EXPECT_EQ(fifo.status, 0) << fifo.err;
  EXPECT_EQ(split(split(fifo.out, '\n').at(1), ','), bundled);

  // An SHC model is told by its content through a pipe too, and gives what it
  // gives as a regular file.
  const std::string shc = (kFixtures / "small.shc").string();
  // Ends with --model, so that the path of the regular file or of the pipe can be put behind it.
  // The two runs then differ in that one argument.
  const std::vector<std::string> shc_args = {"field", "--lat", "60",   "--lon", "30", "--year",
                                             "2021",  "--csv", "--model"};
  std::vector<std::string> shc_regular = shc_args;
  shc_regular.push_back(shc);
  std::vector<std::string> shc_piped = shc_args;
  shc_piped.emplace_back("/dev/stdin");
  const ToolRun shc_from_pipe = run_piped("cat '" + shc + "'", shc_piped);
  EXPECT_EQ(shc_from_pipe.status, 0) << shc_from_pipe.err;
  EXPECT_EQ(shc_from_pipe.err, "");
  EXPECT_EQ(shc_from_pipe.out, run(shc_regular).out);

  // A file of another name is read as it is; an unusable TMPDIR plays no part.
  fs::copy_file(model, dir_ / "igrf14.dat");
  // TMPDIR points to a directory that does not exist. A run that went through a temporary copy
  // named wmm.dat would fail here.
  EXPECT_EQ(
      field_row({"--lat", "70", "--lon", "-20", "--model", "igrf14.dat"}, "TMPDIR=/nonexistent"),
      bundled);
}

// A model file saved with a UTF-8 byte-order mark, as some editors save text,
// is the same model: an SHC model so saved was taken for a coefficient file
// and refused ("no closing line of 9999"). The copy has the file's name, which
// names an SHC model.
TEST_F(Cli, AModelFileWithAByteOrderMarkIsTheSameModel) {
  fs::create_directory(dir_ / "marked");
  for (const fs::path &model : {kBundledDir / "wmm.dat", kFixtures / "small.shc"}) {
    const fs::path marked = fs::path("marked") / model.filename();
    // The three bytes EF BB BF are the byte-order mark in UTF-8. They stand directly before the
    // first header character, so a reader that did not drop them would see them as part of the
    // first word.
    temp_.write(marked.string(), "\xEF\xBB\xBF" + readFile(model));
    for (const char *engine : {"float", "double"}) {
      SCOPED_TRACE(model.filename().string() + " " + engine);
      const std::vector<std::string> args = {"field", "--lat",    "60",     "--lon",  "30",
                                             "--year", "2021",    "--json", "--engine", engine,
                                             "--model"};
      // Both lists end with --model and differ in the path alone. The expected text is taken from
      // the run on the plain file and not written out: 2021 is before the 2025 start of wmm.dat, a
      // time that warns, and the warning has to be the same for both copies.
      std::vector<std::string> plain = args, with_mark = args;
      plain.push_back(model.string());
      with_mark.push_back(marked.string());
      const ToolRun expected = run(plain);
      ASSERT_EQ(expected.status, 0) << expected.err;
      const ToolRun given = run(with_mark);
      EXPECT_EQ(given.status, 0) << given.err;
      EXPECT_EQ(given.err, expected.err);
      EXPECT_EQ(given.out, expected.out);
    }
  }
}

TEST_F(Cli, ModelHeadersAndEmptyModelsAreReadForWhatTheySay) {
  // An epoch written as 0 is an epoch; no coefficients at all is worth a warning.
  std::string zero_epoch = readFile(kBundledDir / "wmm.dat");
  // Replaces the first word of the header, up to the first space, and leaves the rest of the file
  // alone. The year asked for below is 1, so it lies within the five years from epoch 0 and gives
  // no warning about the span.
  zero_epoch.replace(0, zero_epoch.find(' '), "0.0");
  temp_.write("zero.dat", zero_epoch);
  temp_.write("empty.dat", "2025.0 EMPTY\n9999\n");
  // Writes a record for each order 0 to n of the degrees 1 to 12, which makes 2 + 3 + ... + 13 =
  // 90, the number in the messages below. This file is complete but zero, while empty.dat has no
  // records; the field is zero for both, but the warning must tell the two apart.
  std::string zero_records = "2025.0 ZEROS\n";
  for (int n = 1; n <= 12; ++n) {
    for (int m = 0; m <= n; ++m) {
      zero_records += std::to_string(n) + " " + std::to_string(m) + " 0 0 0 0\n";
    }
  }
  temp_.write("zeros.dat", zero_records + "9999\n");
  const ToolRun zero =
      run({"field", "--lat", "1", "--lon", "2", "--year", "1", "--json", "--model", "zero.dat"});
  EXPECT_EQ(zero.status, 0) << zero.err;
  EXPECT_EQ(zero.err, "");
  EXPECT_NE(zero.out.find("\"model_epoch\": 0,"), std::string::npos) << zero.out;

  const ToolRun empty =
      run({"field", "--lat", "1", "--lon", "2", "--year", "2026", "--model", "empty.dat"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.err,
            "boussa: warning: model file 'empty.dat': no record for degree 1, order 0 (90 of the "
            "90 records of degrees 1 to 12 are missing); its field is zero everywhere\n");
  const ToolRun zeros =
      run({"field", "--lat", "1", "--lon", "2", "--year", "2026", "--model", "zeros.dat"});
  EXPECT_EQ(zeros.status, 0) << zeros.err;
  EXPECT_EQ(zeros.err,
            "boussa: warning: model file 'zeros.dat' has no coefficients: its field is zero "
            "everywhere\n");

  // A name in Latin-1 becomes valid UTF-8 (U+FFFD for the byte that is not) in
  // JSON and in the pictures' titles.
  std::string latin1 = readFile(kBundledDir / "wmm.dat");
  // E9 is a letter in Latin-1 but not valid UTF-8 by itself. The three bytes EF BF BD expected
  // below are U+FFFD in UTF-8. The diagram is also searched for the raw byte, which would make the
  // SVG unreadable as XML.
  latin1.replace(latin1.find("IGRF14"), 6, "Caf\xE9");
  temp_.write("latin1.dat", latin1);
  const std::string replaced = "Caf\xEF\xBF\xBD";
  const ToolRun json = run(
      {"field", "--lat", "1", "--lon", "2", "--year", "2026", "--json", "--model", "latin1.dat"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"model_name\": \"" + replaced + "\","), std::string::npos) << json.out;
  const ToolRun diagram = run({"diagram", "--lat", "45", "--lon", "-75", "--year", "2026",
                               "--model", "latin1.dat", "-o", "-"});
  EXPECT_EQ(diagram.status, 0) << diagram.err;
  EXPECT_NE(diagram.out.find(replaced), std::string::npos);
  EXPECT_EQ(diagram.out.find("Caf\xE9"), std::string::npos);
}

// What the library would skip or ignore without a word is a warning, naming
// the file, the line and the fault, and with --strict an error; the bundled
// model, a model the tool converts and an SHC model's intervals have none.
TEST_F(Cli, AModelFileWithAFaultWarnsAndStrictRefusesIt) {
  const std::string bundled = readFile(kBundledDir / "wmm.dat");
  std::string comma = bundled;
  comma.replace(comma.find("-1410.3"), 7, "-1410,3");
  temp_.write("comma.dat", comma);
  temp_.write("in.csv", "lat,lon,alt_km,year\n45.3,-75.7,0,2026.5\n");
  const std::string fault = "model file 'comma.dat' line 3: '-1410,3' is not a number\n";
  const std::vector<std::string> field = {"field",  "--lat",  "45.3",  "--lon",  "-75.7",
                                          "--year", "2026.5", "--csv", "--model"};
  const std::vector<std::string> batch = {"batch", "in.csv", "--model"};
  // Both lists end with --model, and the same arguments are then extended step by step: first with
  // the faulty file, then with --strict.
  for (const std::vector<std::string> &command : {field, batch}) {
    std::vector<std::string> args = command;
    args.emplace_back("comma.dat");
    const ToolRun warned = run(args);
    EXPECT_EQ(warned.status, 0) << warned.err;
    EXPECT_EQ(warned.err.rfind("boussa: warning: " + fault, 0), 0u) << warned.err;
    EXPECT_EQ(split(warned.out, '\n').size(), 3u) << warned.out;  // header, row, end

    args.emplace_back("--strict");
    // The text is that of the warning without the word "warning", and no row is written: under
    // --strict the fault must be found before the output begins.
    const ToolRun refused = run(args);
    EXPECT_EQ(refused.status, 1) << args[0];
    EXPECT_EQ(refused.err, "boussa: " + fault) << args[0];
    EXPECT_EQ(refused.out, "") << args[0];

    // After the two additions the path is the last but one argument, with --strict behind it.
    // Standard error is searched for "warning" and not compared with empty text, as a batch also
    // writes its summary there.
    args[args.size() - 2] = (kBundledDir / "wmm.dat").string();
    const ToolRun bundled_run = run(args);
    EXPECT_EQ(bundled_run.status, 0) << bundled_run.err;
    EXPECT_EQ(bundled_run.err.find("warning"), std::string::npos) << bundled_run.err;
  }
  // Every command that takes --model takes --strict.
  const std::vector<std::vector<std::string>> others = {
      {"grid", "--lat", "0", "--lon", "0", "--year", "2026"},
      {"series", "--lat", "0", "--lon", "0", "--from", "2026", "--to", "2027", "--step", "1"},
      {"chart", "declination", "-o", "chart.svg"},
      {"diagram", "--lat", "0", "--lon", "0", "-o", "diagram.svg"}};
  // A copy of each list, not a reference, since the options are added to it.
  for (std::vector<std::string> args : others) {
    args.insert(args.end(), {"--model", "comma.dat", "--strict"});
    const ToolRun refused = run(args);
    EXPECT_EQ(refused.status, 1) << args[0];
    EXPECT_EQ(refused.err, "boussa: " + fault) << args[0];
  }

  // Read from a pipe, a deleted line.
  const ToolRun piped = run_piped("sed 5d '" + (kBundledDir / "wmm.dat").string() + "'",
                                  {"field", "--lat", "1", "--lon", "2", "--year", "2026", "--csv",
                                   "--model", "/dev/stdin", "--strict"});
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err,
            "boussa: model file '/dev/stdin': no record for degree 2, order 1 (1 of the 90 "
            "records of degrees 1 to 12 is missing)\n");

  // The intervals of an SHC model (here of degree 2) are the tool's own.
  const ToolRun shc = run({"field", "--lat", "60", "--lon", "30", "--year", "2021", "--model",
                           (kFixtures / "small.shc").string(), "--strict"});
  EXPECT_EQ(shc.status, 0) << shc.err;
  EXPECT_EQ(shc.err, "");
  const auto igrf14 = boussa::test::referenceDataFile("IGRF14.shc");
  if (!igrf14) GTEST_SKIP() << "no IGRF14.shc";
  // The coefficients for 1900 end at degree 10, yet a converted file must not be reported as
  // lacking records up to degree 12, or the tool would refuse its own output under --strict.
  for (const char *epoch : {"1900", "2020"}) {
    const ToolRun convert = run({"convert-shc", igrf14->string(), "--epoch", epoch, "-o", "c.dat"});
    ASSERT_EQ(convert.status, 0) << convert.err;
    const ToolRun converted =
        run({"field", "--lat", "1", "--lon", "2", "--year", epoch, "--model", "c.dat", "--strict"});
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(converted.err, "") << epoch;
  }
}

// The rows of a CSV output after its header, split into fields.
std::vector<std::vector<std::string>> csv_rows(const std::string &out) {
  // Begins at 1 to leave out the header, and drops the empty piece after the last line feed. The
  // rows go through split, so a quoted comma still makes two fields.
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> lines = split(out, '\n');
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (!lines[i].empty()) rows.push_back(split(lines[i], ','));
  }
  return rows;
}

TEST_F(Cli, GridsWalkAParallelAtATimeAndSeriesOnePlace) {
  // The ranges are start, end and step, with letters for the hemisphere: 10W:10E:10 is -10, 0 and
  // 10. 1200 feet of 0.3048 m are 365.76 m, so the altitude column must read 0.36576 in every row.
  const ToolRun grid =
      run({"grid", "--lat", "50:60:5", "--lon", "10W:10E:10", "--alt", "1200ft", "--year", "2026"});
  ASSERT_EQ(grid.status, 0) << grid.err;
  EXPECT_EQ(grid.err, "");
  EXPECT_EQ(grid.out.substr(0, grid.out.find('\n')),
            "lat,lon,alt_km,year,declination_deg,inclination_deg,total_intensity_nt,"
            "grid_variation_deg,horizontal_intensity_nt,north_nt,east_nt,down_nt,compass");
  const auto grid_rows = csv_rows(grid.out);
  ASSERT_EQ(grid_rows.size(), 9u) << grid.out;
  // Longitude runs fastest: the row number divided by 3 picks the parallel and the remainder the
  // meridian. Row 4 is latitude 55, longitude 0.
  for (std::size_t i = 0; i < 9; ++i) {
    const double lat = 50 + 5.0 * static_cast<double>(i / 3);
    const double lon = -10 + 10.0 * static_cast<double>(i % 3);
    EXPECT_EQ(std::strtod(grid_rows[i][0].c_str(), nullptr), lat);
    EXPECT_EQ(std::strtod(grid_rows[i][1].c_str(), nullptr), lon);
    EXPECT_EQ(grid_rows[i][2], "0.36576");
    expect_results_match(grid_rows[i], 4, library_field(kBundledDir, lat, lon, 0.36576, 2026));
  }

  // A point the checks refuse stops the run there, named by its number.
  const ToolRun beyond = run({"grid", "--lat", "85:95:5", "--lon", "0", "--year", "2026"});
  EXPECT_EQ(beyond.status, 1);
  EXPECT_EQ(beyond.err, "boussa: point 3: --lat: '95' is not between -90 and 90\n");
  EXPECT_EQ(csv_rows(beyond.out).size(), 2u) << beyond.out;

  // 2025, 2025.1, ... 2026: the end kept though ten steps of 0.1 fall short of it.
  const ToolRun series = run({"series", "--lat", "45:18:00N", "--lon", "75 42 W", "--from", "2025",
                              "--to", "2026-01", "--step", "0.1"});
  ASSERT_EQ(series.status, 0) << series.err;
  const auto series_rows = csv_rows(series.out);
  ASSERT_EQ(series_rows.size(), 11u) << series.out;
  for (std::size_t i = 0; i < series_rows.size(); ++i) {
    // The year is the start plus the row number times the step, and it is compared exactly, so the
    // tool has to arrive at the same double. A change to how it steps through the times shows here
    // even when the difference is in the last bit.
    const double year = 2025 + static_cast<double>(i) * 0.1;
    EXPECT_EQ(std::strtod(series_rows[i][3].c_str(), nullptr), year);
    expect_results_match(series_rows[i], 4, library_field(kBundledDir, 45.3, -75.7, 0, year));
  }
}

// An SHC model used directly: each time takes the interval that holds it, as
// convert-shc would write it, up to and from the epoch between two intervals;
// the rates come from that same interval.
TEST_F(Cli, SeriesOverAnShcModelTakesEachTimesInterval) {
  for (const char *epoch : {"2015", "2020"}) {
    const ToolRun convert = run({"convert-shc", (kFixtures / "small.shc").string(), "--epoch",
                                 epoch, "-o", std::string("small-") + epoch + ".dat"});
    ASSERT_EQ(convert.status, 0) << convert.err;
  }
  // The times are 2019, 2019.5, 2020, 2020.5 and 2021: two of them in the first interval, and from
  // 2020 on in the second.
  const ToolRun series =
      run({"series", "--lat", "60", "--lon", "30", "--from", "2019", "--to", "2021", "--step",
           "0.5", "--rates", "--model", (kFixtures / "small.shc").string()});
  ASSERT_EQ(series.status, 0) << series.err;
  EXPECT_EQ(series.err, "");
  const auto rows = csv_rows(series.out);
  ASSERT_EQ(rows.size(), 5u) << series.out;
  for (const auto &row : rows) {
    const double year = std::strtod(row[3].c_str(), nullptr);
    const std::string converted = year < 2020 ? "small-2015.dat" : "small-2020.dat";
    // The year is passed on as the text the series printed, so both runs start from the same
    // decimal number. Whole rows are compared, rates included; an interval chosen for the field
    // alone would show in the rate columns.
    const std::vector<std::string> expected = field_row(
        {"--lat", "60", "--lon", "30", "--year", row[3], "--rates", "--model", converted});
    EXPECT_EQ(row, expected) << year;
  }
  // Outside its epochs the nearest interval serves, with a warning.
  const ToolRun late = run({"field", "--lat", "60", "--lon", "30", "--year", "2026", "--csv",
                            "--model", (kFixtures / "small.shc").string()});
  EXPECT_EQ(late.status, 0);
  EXPECT_NE(late.err.find("time 2026.0000 is outside the model's span 2015.0 to 2025.0"),
            std::string::npos)
      << late.err;
  EXPECT_EQ(split(late.out, '\n')[1], split(run({"field", "--lat", "60", "--lon", "30", "--year",
                                                 "2026", "--csv", "--model", "small-2020.dat"})
                                                .out,
                                            '\n')[1]);
}

TEST_F(Cli, BatchWritesJsonLinesToAFileWithTheRates) {
  // This first file has an altitude with its unit and a date with a time, but no longitude column.
  // The message must name lon, which shows that the other column names were accepted.
  temp_.write("in.csv", "name,lat,alt,date\n\"Ottawa, ON\",45.3,350m,2026-05-01T12:00Z\n");
  const ToolRun missing = run({"batch", "in.csv"});
  EXPECT_NE(missing.err.find("header line: no 'lon' column"), std::string::npos) << missing.err;
  temp_.write("in.csv",
              "name,lat,lon,alt,date\n\"Ottawa, ON\",45.3,-75.7,350m,2026-05-01T12:00Z\n"
              "pole,90,0,0km,2026\n");
  // The same input is run once for each format, and the CSV run serves as the reference for the
  // numbers in the JSON lines.
  const ToolRun csv = run({"batch", "in.csv", "--rates"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const ToolRun json = run({"batch", "in.csv", "--rates", "--format", "jsonl", "-o", "out.jsonl"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, "");
  EXPECT_NE(json.err.find("2 rows written"), std::string::npos) << json.err;
  const std::vector<std::string> lines = split(readFile(dir_ / "out.jsonl"), '\n');
  ASSERT_EQ(lines.size(), 3u);
  // The input columns come back as JSON strings with their text unchanged, even those that look
  // like numbers, and the results follow them. The quotes that CSV needed around the name are
  // gone, and those seen here belong to JSON.
  EXPECT_EQ(lines[0].rfind("{\"name\": \"Ottawa, ON\", \"lat\": \"45.3\", \"lon\": \"-75.7\", "
                           "\"alt\": \"350m\", \"date\": \"2026-05-01T12:00Z\", "
                           "\"declination_deg\": ",
                           0),
            0u)
      << lines[0];
  EXPECT_NE(lines[1].find("\"compass\": \"unreliable\""), std::string::npos) << lines[1];
  // The same numbers as the CSV, in the same order.
  const auto csv_values = csv_rows(csv.out);
  ASSERT_EQ(csv_values.size(), 2u);
  // Five input columns count as six pieces because of the comma in the name; nine results and
  // seven rates follow.
  ASSERT_EQ(csv_values[0].size(), 6u + 9 + 7);  // the quoted name holds a comma
  for (std::size_t i = 6; i < csv_values[0].size(); ++i) {
    const std::string &value = csv_values[0][i];
    // Numbers stand bare in JSON, but the compass word is a string, so it has to be searched with
    // its quotes.
    EXPECT_NE(lines[0].find(": " + (value == "ok" ? "\"ok\"" : value)), std::string::npos) << value;
  }
  // Noon on 1 May is 120 whole days and a half after the start of the year, and 350 m are 0.35 km.
  // The 15 pieces kept leave out the rate columns.
  expect_results_match({csv_values[0].begin(), csv_values[0].begin() + 15}, 6,
                       library_field(kBundledDir, 45.3, -75.7, 0.35, 2026 + 120.5 / 365));
}

TEST_F(Cli, FieldTellsTheCompassAndTheDeclinationInDegreesAndMinutes) {
  struct Case {
    const char *lat, *lon;
    const char *compass;
  };
  // One place for each class of the compass: well above 6000 nT, between 2000 and 6000, and below
  // 2000 at the geographic pole. The wording of the table differs from the single words in the
  // CSV.
  const Case cases[] = {{"45.3", "-75.7", "compass                 reliable\n"},
                        {"85", "0", "compass                 use with caution: H is below 6000 nT"},
                        {"90", "0", "compass                 unreliable: H is below 2000 nT"}};
  for (const Case &c : cases) {
    const ToolRun table = run({"field", "--lat", c.lat, "--lon", c.lon, "--year", "2026"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find(c.compass), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("annual change of D"), std::string::npos) << table.out;
  }
  const ToolRun ottawa = run({"field", "--lat", "45.3", "--lon", "-75.7", "--year", "2026.33"});
  const LibraryField expected = library_field(kBundledDir, 45.3, -75.7, 0, 2026.33);
  // Rounded to whole minutes first and split afterwards, so that the minutes cannot reach 60:
  // 12.995 degrees are 779.7, rounded 780, which gives 13° 00′ and not 12° 60′.
  const long minutes = std::lround(std::fabs(expected.declination_deg) * 60);
  char dm[48];
  std::snprintf(dm, sizeof dm, "deg (%ld° %02ld′ W)\n", minutes / 60, minutes % 60);
  // The expected text has a fixed W, which holds just for a negative declination. This makes a
  // model with another sign at this place show up as such.
  EXPECT_LT(expected.declination_deg, 0);
  EXPECT_NE(ottawa.out.find(dm), std::string::npos) << dm << "\n" << ottawa.out;
}

TEST_F(Cli, AChartMarksOnlyTheDipPolesItFound) {
  // A pole whose iteration did not settle was marked where it stopped: for
  // the axial dipole, whose dip poles are the geographic ones (beyond the
  // search's reach), at 88 N and 88 S on the 180th meridian.
  // A warning is only of a pole the chart would show: a polar chart shows
  // one hemisphere.
  const fs::path dipole = fs::path(BOUSSA_SOURCE_DIR) / "tests" / "fixtures" / "dipole";
  const std::string north_missed =
      "boussa: warning: the north dip pole was not found (the iteration did not settle); "
      "the chart does not mark it\n";
  const std::string south_missed =
      "boussa: warning: the south dip pole was not found (the iteration did not settle); "
      "the chart does not mark it\n";
  struct Case {
    const char *projection;
    std::string warnings;
  };
  const Case cases[] = {{"equirectangular", north_missed + south_missed},
                        {"north-polar", north_missed},
                        {"south-polar", south_missed}};
  for (const Case &c : cases) {
    const ToolRun axial = run({"chart", "declination", "--year", "2021", "--model",
                               dipole.string(), "--projection", c.projection, "-o", "dipole.svg"});
    ASSERT_EQ(axial.status, 0) << c.projection << ": " << axial.err;
    // Compared as a whole, so a polar chart that also warned of the pole it does not show would
    // fail.
    EXPECT_EQ(axial.err, c.warnings) << c.projection;
    EXPECT_EQ(readFile(dir_ / "dipole.svg").find("class=\"dip-pole\""), std::string::npos)
        << c.projection;
  }

  const ToolRun bundled = run({"chart", "declination", "--year", "2026", "-o", "igrf.svg"});
  ASSERT_EQ(bundled.status, 0) << bundled.err;
  EXPECT_EQ(bundled.err, "");
  const std::string svg = readFile(dir_ / "igrf.svg");
  std::size_t marks = 0;
  // Counts the marks by searching on from one character after the last find. Two are expected, one
  // for each dip pole, as the bundled model lets both be found.
  for (std::size_t at = svg.find("class=\"dip-pole\""); at != std::string::npos;
       at = svg.find("class=\"dip-pole\"", at + 1)) {
    ++marks;
  }
  EXPECT_EQ(marks, 2u);
}

TEST_F(Cli, AFullDiskIsAFailure) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  temp_.write("in.csv", "lat,lon,alt_km,year\n1,2,0,2026\n");
  // Rows, a short text, help and files: each failure is told with its reason,
  // which the stream itself does not keep.
  const std::string to_output = "boussa: cannot write to standard output: " +
                                std::string(std::strerror(ENOSPC)) + "\n";
  const std::string to_file =
      "boussa: cannot write '/dev/full': " + std::string(std::strerror(ENOSPC)) + "\n";
  // In every run standard output is /dev/full, where writing fails with ENOSPC. The calls with -o
  // /dev/full must name that file, the others standard output. Since err is compared as a whole, a
  // batch may not add its "rows written" summary after a failed write.
  const std::vector<std::pair<std::vector<std::string>, std::string>> calls = {
      {{"field", "--lat", "1", "--lon", "2"}, to_output},
      {{"batch", "in.csv"}, to_output},
      {{"batch", "in.csv", "-j", "2"}, to_output},
      {{"grid", "--lat", "0:1:1", "--lon", "0:1:1", "-o", "/dev/full"}, to_file},
      {{"series", "--lat", "1", "--lon", "2", "--from", "2025", "--to", "2026", "--step", "1"},
       to_output},
      {{"convert-shc", (kFixtures / "small.shc").string(), "--epoch", "2020", "-o", "-"},
       to_output},
      {{"chart", "declination", "-o", "/dev/full"}, to_file},
      {{"chart", "declination", "-o", "-"}, to_output},
      {{"diagram", "--lat", "1", "--lon", "2", "-o", "-"}, to_output},
      {{"--help"}, to_output},
      {{"--version"}, to_output}};
  for (const auto &[call, message] : calls) {
    const ToolRun result = run(call, "", "/dev/null", "/dev/full");
    EXPECT_EQ(result.status, 1) << call[0];
    EXPECT_EQ(result.err, message) << call[0];
  }
}

TEST_F(Cli, EveryCommandHasHelpAndTheToolAVersion) {
  for (const char *command : {"field", "batch", "grid", "series", "convert-shc"}) {
    const ToolRun help = run({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_NE(help.out.find("Usage: boussa " + std::string(command)), std::string::npos)
        << help.out;
  }
  const ToolRun version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  // Just the major version is fixed, so a new minor version does not need a change here.
  EXPECT_EQ(version.out.rfind("boussa 1.", 0), 0u) << version.out;
}

// The files in the test's directory whose names start with `prefix`.
std::vector<std::string> files_starting(const fs::path &dir, const std::string &prefix) {
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared. The iterator leaves out "." and "..", so searching for names with a leading dot
  // finds hidden files alone, and an empty result means that no temporary output was left behind.
  std::vector<std::string> names;
  for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void write_text(const fs::path &file, const std::string &text) {
  // The stream is a temporary that ends with the statement, so the file is written and closed
  // before the next run starts. An existing file is emptied first.
  std::ofstream(file, std::ios::binary) << text;
}

TEST_F(Cli, AnOutputThatIsAnInputIsRefusedBeforeItIsOpened) {
  // Opening the output first emptied the input, which then read as empty.
  const std::string rows = "lat,lon,alt_km,year\n45,-75,0,2026\n";
  fs::copy_file(kFixtures / "small.shc", dir_ / "model.shc");
  // A relative link, so it names in.csv in its own directory. Writing to link.csv would destroy
  // the same file that standard input reads.
  fs::create_symlink("in.csv", dir_ / "link.csv");
  struct Case {
    std::vector<std::string> args;
    const char *message;
  };
  // Standard input is in.csv in all cases, so the output is the input under its own name, under
  // /dev/stdin or through the link. The names differ while the file is one, so comparing names
  // would not be enough.
  const Case cases[] = {
      {{"batch", "-", "-o", "in.csv"}, "--output 'in.csv' would overwrite standard input"},
      {{"batch", "-o", "in.csv"}, "--output 'in.csv' would overwrite standard input"},
      {{"batch", "-", "-o", "/dev/stdin"}, "--output '/dev/stdin' would overwrite standard input"},
      {{"batch", "in.csv", "-o", "in.csv"}, "--output 'in.csv' would overwrite 'in.csv'"},
      {{"batch", "-", "-o", "link.csv"}, "--output 'link.csv' would overwrite standard input"},
      {{"convert-shc", "model.shc", "--epoch", "2020", "-o", "model.shc"},
       "--output 'model.shc' would overwrite 'model.shc'"},
  };
  for (const Case &c : cases) {
    // Written again for each case, so that a run which did destroy the input fails once and does
    // not make the later cases fail with it.
    write_text(dir_ / "in.csv", rows);
    const std::string model_before = readFile(dir_ / "model.shc");
    const ToolRun result = run(c.args, "", dir_ / "in.csv");
    EXPECT_EQ(result.status, 1) << c.args[0] << ' ' << c.args.back();
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(readFile(dir_ / "in.csv"), rows) << c.args.back();
    EXPECT_EQ(readFile(dir_ / "model.shc"), model_before);
  }
  // Standard input from a pipe is no file: an output of any name is fine.
  write_text(dir_ / "in.csv", rows);
  const ToolRun piped = run_piped("cat in.csv", {"batch", "-", "-o", "in.csv"});
  EXPECT_EQ(piped.status, 0) << piped.err;
}

TEST_F(Cli, AnOutputFileIsReplacedWholeKeepingItsModeAndItsLink) {
  const std::string rows = "lat,lon,alt_km,year\n45,-75,0,2026\n";
  write_text(dir_ / "in.csv", rows);
  // The output to a file has to be the same bytes as this output to a pipe or a redirection.
  const ToolRun expected = run({"batch", "in.csv"});
  ASSERT_EQ(expected.status, 0) << expected.err;

  // A file that is there keeps its mode; a symbolic link stays a link to the
  // file it names, which is the one replaced.
  write_text(dir_ / "kept.csv", "old\n");
  // Mode 0640, which differs from the 0644 that a new file gets under the common umask of 022. An
  // output put in place with a fresh mode would therefore be noticed.
  fs::permissions(dir_ / "kept.csv", fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read);
  write_text(dir_ / "target.csv", "old\n");
  fs::create_symlink("target.csv", dir_ / "link.csv");
  // A file that is there, a link to one and a name not yet used. readFile goes through the link,
  // so the two checks after the loop are needed to see that the link is still a link and that its
  // target holds the rows.
  for (const char *name : {"kept.csv", "link.csv", "new.csv"}) {
    const ToolRun result = run({"batch", "in.csv", "-o", name});
    ASSERT_EQ(result.status, 0) << name << ": " << result.err;
    EXPECT_EQ(readFile(dir_ / name), expected.out) << name;
  }
  EXPECT_EQ(fs::status(dir_ / "kept.csv").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.csv"));
  EXPECT_EQ(readFile(dir_ / "target.csv"), expected.out);
  // A new file gets the usual mode under the umask.
  const ToolRun umasked = run_piped("umask 027 && cat in.csv", {"batch", "-o", "masked.csv"});
  ASSERT_EQ(umasked.status, 0) << umasked.err;
  EXPECT_EQ(fs::status(dir_ / "masked.csv").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Something that is not a regular file is written as it is.
  const ToolRun device = run({"batch", "in.csv", "-o", "/dev/null"});
  EXPECT_EQ(device.status, 0) << device.err;
  // A run that put a finished file in the place of the name, as it does for regular files, would
  // have turned the device into a plain file if its rights allowed that.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // No temporary file is left beside any of them.
  EXPECT_EQ(files_starting(dir_, "."), std::vector<std::string>{});
}

TEST_F(Cli, AnOutputLinkWhoseFileIsMissingOrThatLoopsStaysALink) {
  // The output was written over the link itself: a link to a file not yet
  // made, or a loop of links, became a plain file, reported as success.
  const std::string rows = "lat,lon,alt_km,year\n45,-75,0,2026\n";
  write_text(dir_ / "in.csv", rows);
  const ToolRun expected = run({"batch", "in.csv"});
  ASSERT_EQ(expected.status, 0) << expected.err;

  // A link whose file is not there yet makes that file, as opening it would.
  fs::create_directory(dir_ / "sub");
  // A relative link counts from the directory it lies in, not from where the tool runs:
  // "../made.csv" in sub means made.csv one level up. With chain.csv in front the tool has two
  // links to follow, each from its own place.
  fs::create_symlink("../made.csv", dir_ / "sub" / "link.csv");
  fs::create_symlink("sub/link.csv", dir_ / "chain.csv");
  const ToolRun dangling = run({"batch", "in.csv", "-o", "chain.csv"});
  ASSERT_EQ(dangling.status, 0) << dangling.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "chain.csv"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "sub" / "link.csv"));
  EXPECT_EQ(readFile(dir_ / "made.csv"), expected.out);

  // A loop names no file: refused with the reason, the links left as they are.
  fs::create_symlink("loop-b.csv", dir_ / "loop-a.csv");
  fs::create_symlink("loop-a.csv", dir_ / "loop-b.csv");
  const ToolRun loop = run({"batch", "in.csv", "-o", "loop-a.csv"});
  EXPECT_EQ(loop.status, 1);
  EXPECT_EQ(loop.err,
            "boussa: cannot write 'loop-a.csv': " + std::string(std::strerror(ELOOP)) + "\n");
  EXPECT_TRUE(fs::is_symlink(dir_ / "loop-a.csv"));
  EXPECT_EQ(files_starting(dir_, "."), std::vector<std::string>{});
  // Also looked for in sub: the temporary file lies beside some name on the chain, and neither
  // directory may keep one.
  EXPECT_EQ(files_starting(dir_ / "sub", "."), std::vector<std::string>{});
}

TEST_F(Cli, AFailedRunKeepsTheOutputFileAsItWas) {
  write_text(dir_ / "bad.csv", "lat,lon,alt_km,year\n45,-75,0,2026\n95,0,0,2026\n1,2,0,2026\n");
  write_text(dir_ / "empty.csv", "");
  // Three moments of failure: after a row has already been written, at the header, and at the
  // first point, where -1e6 km is far below the lowest altitude of -100 km. In all of them the
  // earlier file must still be there, whole.
  const std::vector<std::string> runs[] = {
      {"batch", "bad.csv", "-o", "out.csv"},    // stops at the bad row
      {"batch", "empty.csv", "-o", "out.csv"},  // no header
      {"grid", "--lat", "0:10:5", "--lon", "0:10:5", "--alt-km", "-1e6", "-o", "out.csv"},
  };
  for (const std::vector<std::string> &args : runs) {
    write_text(dir_ / "out.csv", "the previous results\n");
    const ToolRun result = run(args);
    EXPECT_EQ(result.status, 1) << args[1] << ": " << result.err;
    EXPECT_EQ(readFile(dir_ / "out.csv"), "the previous results\n") << args[1];
    EXPECT_EQ(files_starting(dir_, "."), std::vector<std::string>{}) << args[1];
  }
}

TEST_F(Cli, RunsAtOnceOntoOneOutputLeaveOneWholeOutput) {
  // Two runs writing one file at once left rows of both in it.
  std::string a = "lat,lon,alt_km,year\n", b = a;
  // The two inputs differ in every row, so a mixture can be told from either whole output, and
  // they are long enough for the two runs to overlap.
  for (int i = 0; i < 20000; ++i) {
    a += std::to_string(i % 80) + ",10,0,2026\n";
    b += std::to_string(-(i % 80)) + ",-20,1,2027\n";
  }
  write_text(dir_ / "a.csv", a);
  write_text(dir_ / "b.csv", b);
  const ToolRun whole_a = run({"batch", "a.csv"});
  const ToolRun whole_b = run({"batch", "b.csv"});
  // If both outputs were the same, the comparison in the loop could not fail and would prove
  // nothing.
  ASSERT_NE(whole_a.out, whole_b.out);
  for (int trial = 0; trial < 4; ++trial) {
    // The first run is put in the background inside a subshell, which returns at once, so the
    // second one starts while it is still working. The empty pipe is there just because run_piped
    // needs a producer, as the tool gets its input by name.
    const ToolRun both = run_piped("( '" + std::string(BOUSSA_CLI_EXECUTABLE) +
                                       "' batch a.csv -o same.csv 2>/dev/null & ) ; cat /dev/null",
                                   {"batch", "b.csv", "-o", "same.csv"});
    ASSERT_EQ(both.status, 0) << both.err;
    // Let the other run finish: its temporary file goes when it does.
    for (int wait = 0; wait < 500 && !files_starting(dir_, ".same.csv").empty(); ++wait) {
      // At most 500 waits of 0.01 s, about five seconds, so a temporary file that stays for good
      // ends in the check after the loop and not in a test that hangs.
      std::system("sleep 0.01");
    }
    const std::string written = readFile(dir_ / "same.csv");
    // Which of the two comes last is left open; either whole output is right, and a mixture or a
    // cut one is not.
    EXPECT_TRUE(written == whole_a.out || written == whole_b.out) << trial;
  }
  EXPECT_EQ(files_starting(dir_, "."), std::vector<std::string>{});
}

TEST_F(Cli, AnInputThatCannotBeReadIsNamedWithTheReason) {
  struct Case {
    std::string command;  // after the tool's path
    const char *message;
  };
  // "<&-" starts the tool with standard input closed, so the read fails with a bad descriptor.
  // /proc/self/mem can be opened, but reading it from address 0 gives an input/output error, so
  // this is a failure in reading and not in opening.
  const Case cases[] = {
      {"batch <&-", "boussa: cannot read standard input: Bad file descriptor"},
      {"batch /proc/self/mem", "boussa: cannot read '/proc/self/mem': Input/output error"},
      {"convert-shc /proc/self/mem --epoch 2020 -o -",
       "boussa: cannot read '/proc/self/mem': Input/output error"},
  };
  for (const Case &c : cases) {
    // Put together here and not by run(), which quotes each argument and adds a redirection of
    // standard input of its own; "<&-" has to reach the shell as syntax.
    const std::string command = "cd '" + dir_.string() + "' && env -u BOUSSA_DATA '" +
                                BOUSSA_CLI_EXECUTABLE + "' " + c.command + " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << c.command;
    EXPECT_EQ(readFile(dir_ / "err.txt"), std::string(c.message) + "\n") << c.command;
  }
  // A closed standard output is not taken by the output file opened next.
  write_text(dir_ / "in.csv", "lat,lon,alt_km,year\n45,-75,0,2026\n");
  // ">&-" closes standard output. A newly opened file gets the lowest free descriptor, which would
  // then be the one of standard output, and anything written there would land among the rows.
  const std::string command = "cd '" + dir_.string() + "' && env -u BOUSSA_DATA '" +
                              BOUSSA_CLI_EXECUTABLE + "' batch in.csv -o out.csv >&- 2> err.txt";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(readFile(dir_ / "err.txt"), "boussa: 1 row written, 0 skipped\n");
  const std::string written = readFile(dir_ / "out.csv");
  // Two line feeds are the header and the one row, with no other text mixed in.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2) << written;
}

}  // namespace
