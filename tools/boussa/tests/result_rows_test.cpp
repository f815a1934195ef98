// The result columns as CSV and JSON.
#include "rows/result_rows.h"

#include <boussa.h>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace boussa_cli {
namespace {

// A field with D = -12.5, F = 50000 and the given inclination, whose D and F
// change by +0.1 degree and +10 nT in a year.
FieldResult sample(float inclination_deg, float grid_variation_deg) {
  FieldResult result{derive_components(-12.5f, inclination_deg, 50000.0f, grid_variation_deg), {}};
  result.change = annual_change(
      result.field, derive_components(-12.4f, inclination_deg, 50010.0f, grid_variation_deg));
  return result;
}

std::vector<std::string> fields_of(const std::string &csv) {
  std::vector<std::string> fields;
  std::istringstream in(csv + ",");
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

TEST(ResultRows, NamesAndValuesLineUpInBothLayouts) {
  std::string names;
  append_result_names(names, false);
  EXPECT_EQ(names,
            "declination_deg,inclination_deg,total_intensity_nt,grid_variation_deg,"
            "horizontal_intensity_nt,north_nt,east_nt,down_nt,compass");
  std::string with_rates;
  append_result_names(with_rates, true);
  EXPECT_EQ(with_rates, names +
                            ",declination_deg_per_year,inclination_deg_per_year,"
                            "total_intensity_nt_per_year,horizontal_intensity_nt_per_year,"
                            "north_nt_per_year,east_nt_per_year,down_nt_per_year");

  const FieldResult result = sample(60.0f, 12.3f);
  std::string csv;
  append_result_csv(csv, result, true);
  const std::vector<std::string> fields = fields_of(csv);
  ASSERT_EQ(fields.size(), fields_of(with_rates).size()) << csv;
  EXPECT_EQ(fields[0], "-12.5");
  EXPECT_EQ(fields[3], "12.3");  // the library's float, in its shortest form
  EXPECT_EQ(fields[8], "ok");                    // H = 25000 nT
  EXPECT_NEAR(std::stod(fields[9]), 0.1, 1e-3);  // a derivative, not the difference
  EXPECT_NEAR(std::stod(fields[11]), 10, 0.1);

  std::string json;
  append_result_json(json, result, false, " ");
  EXPECT_EQ(json.substr(0, 69),
            "\"declination_deg\": -12.5, \"inclination_deg\": 60, \"total_intensity_nt\"");
  EXPECT_NE(json.find(", \"compass\": \"ok\""), std::string::npos) << json;
  EXPECT_EQ(json.find("per_year"), std::string::npos) << json;
}

TEST(ResultRows, UndefinedValuesAreEmptyInCsvAndNullInJson) {
  // A vertical field: no grid variation given, no declination rate, no compass.
  const FieldResult vertical = sample(90.0f, NO_GRID_VARIATION);
  std::string csv;
  append_result_csv(csv, vertical, true);
  const std::vector<std::string> fields = fields_of(csv);
  EXPECT_EQ(fields[3], "");
  EXPECT_EQ(fields[8], "unreliable");
  EXPECT_EQ(fields[9], "");   // dD
  EXPECT_EQ(fields[12], "");  // dH
  EXPECT_NE(fields[10], "");  // dI is defined
  std::string json;
  append_result_json(json, vertical, true, "\n  ");
  for (const char *member :
       {"\"grid_variation_deg\": null,\n", "\"compass\": \"unreliable\",\n",
        "\"declination_deg_per_year\": null,\n", "\"horizontal_intensity_nt_per_year\": null,\n"}) {
    EXPECT_NE(json.find(member), std::string::npos) << member << " in\n" << json;
  }
}

TEST(ResultRows, JsonStringsEscapeQuotesBackslashesAndControls) {
  std::string out;
  append_json_string(out, "a\"b\\c\nd\x01");
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\u000ad\\u0001\"");
}

// A JSON text is UTF-8: each byte that is not part of a UTF-8 character
// becomes U+FFFD, and every character (C1 controls too) stays as it is.
TEST(ResultRows, JsonStringsAreUtf8WhateverTheBytes) {
  const std::string replaced = "\xEF\xBF\xBD";
  struct Case {
    std::string text;
    std::string literal;
  };
  const Case cases[] = {
      {"Z\xC3\xBCrich \xE2\x80\xB2\xF0\x9F\xA7\xAD",
       "\"Z\xC3\xBCrich \xE2\x80\xB2\xF0\x9F\xA7\xAD\""},
      {"caf\xE9", "\"caf" + replaced + "\""},                          // Latin-1
      {"\xE2\x82", "\"" + replaced + replaced + "\""},                 // cut short
      {"\xC0\xAF", "\"" + replaced + replaced + "\""},                 // overlong
      {"\xED\xA0\x80", "\"" + replaced + replaced + replaced + "\""},  // a surrogate
      {"\xF4\x90\x80\x80x", "\"" + replaced + replaced + replaced + replaced + "x\""},
      {"\xBF\"", "\"" + replaced + "\\\"\""},  // a stray continuation byte
      {"\xC2\x85", "\"\xC2\x85\""},            // U+0085, a character JSON takes
  };
  for (const Case &c : cases) {
    std::string out;
    append_json_string(out, c.text);
    EXPECT_EQ(out, c.literal) << c.literal;
  }
}

}  // namespace
}  // namespace boussa_cli
