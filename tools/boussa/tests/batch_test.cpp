/*
 * Checks how a batch of CSV rows is read and run, from a single line up to a whole input. The
 * early tests call the steps on their own: a line is split into fields, a header is mapped to
 * column numbers, and the two together give the inputs that check_query turns into a query or a
 * problem text. The RunBatch tests send a whole input through run(), whose evaluator echoes each
 * query back, so the expected rows can be written by hand. They compare the output, the messages
 * and the summary, because a row can be written, warned about, skipped or the end of the run.
 */
#include "rows/batch.h"
#include "run/batch_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>

#include "rows/csv_fields.h"
#include "text/tool_error.h"

namespace boussa_cli {
namespace {

// Splitting keeps the quotes of a field, since the output repeats fields as they were written;
// taking them off is left to unquote and append_csv_value. An empty line still has one field, an
// empty one, and "a,," has three.
TEST(SplitCsvFields, SplitsAtCommasOutsideQuotes) {
  struct Case {
    const char *line;
    std::vector<std::string_view> fields;
  };
  const Case cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"\"Ottawa, ON\",45.3", {"\"Ottawa, ON\"", "45.3"}},
      {"\"say \"\"hi, there\"\"\",1", {"\"say \"\"hi, there\"\"\"", "1"}},
      {"a,,", {"a", "", ""}},
      {"", {""}},
  };
  // One vector serves all the cases, so each split must replace the fields of the line before; if
  // it added to them, the second case would already fail.
  std::vector<std::string_view> fields;
  for (const Case &c : cases) {
    EXPECT_TRUE(split_csv_fields(c.line, fields)) << c.line;
    EXPECT_EQ(fields, c.fields) << c.line;
  }
  // For a quote left open only the return value counts; what is left in `fields` is not looked at.
  EXPECT_FALSE(split_csv_fields("\"open,1", fields));
  EXPECT_EQ(unquote(" \"45.3\" "), "45.3");
  EXPECT_EQ(unquote("lat"), "lat");
}

// What a field stands for, as RFC 4180 reads it: quotes around it removed and
// doubled quotes inside made one; a field without quotes as it stands.
TEST(SplitCsvFields, GivesTheValueOfEachField) {
  const std::pair<const char *, const char *> cases[] = {
      {"\"say \"\"hi\"\", ok\"", "say \"hi\", ok"},
      {"\"Say \"\"hi\"\"\"", "Say \"hi\""},
      {"\"\"\"\"", "\""},
      {"\"\"", ""},
      {" \"Ottawa, ON\"\t", "Ottawa, ON"},  // blanks around the quotes passed over
      {" two words ", " two words "},       // blanks of a field without quotes kept
      {"a\"\"b", "a\"\"b"},                 // quotes inside a field without them
      {"\"two\nlines\"", "two\nlines"},
      {"", ""},
  };
  for (const auto &[field, value] : cases) {
    // The text put in first shows that the value is appended and nothing before it is lost, even
    // when the value is empty.
    std::string out = "kept:";
    append_csv_value(out, field);
    EXPECT_EQ(out, std::string("kept:") + value) << field;
  }
}

// Columns are numbered from 0, and `count` takes in columns that are no input, such as id and
// name, because a row must have as many fields as the header.
TEST(MapBatchHeader, FindsTheInputColumnsInAnyOrder) {
  const BatchColumns plain = map_batch_header("lat,lon,alt_km,year");
  EXPECT_EQ(plain.count, 4u);
  EXPECT_EQ(plain.lat, 0u);
  EXPECT_EQ(plain.time, 3u);
  EXPECT_FALSE(plain.time_is_date);

  const BatchColumns upper = map_batch_header("LAT,Lon,Alt_Km,YEAR");
  EXPECT_EQ(upper.alt_km, 2u);
  EXPECT_EQ(upper.time, 3u);

  // The names are found in spite of the byte-order mark, quotes, and blanks on either side. The
  // mark stands before id, so here it must only leave the numbering alone: id is 0, date 1, alt_km
  // 2, name 3, lon 4 and lat 5.
  const BatchColumns mixed = map_batch_header("\xEF\xBB\xBFid,date,\"alt_km\",name,lon , lat");
  EXPECT_EQ(mixed.count, 6u);
  EXPECT_EQ(mixed.lat, 5u);
  EXPECT_EQ(mixed.lon, 4u);
  EXPECT_EQ(mixed.alt_km, 2u);
  EXPECT_EQ(mixed.time, 1u);
  EXPECT_TRUE(mixed.time_is_date);
  EXPECT_FALSE(mixed.alt_has_unit);

  // A height with its unit in an alt column instead of alt_km.
  const BatchColumns with_unit = map_batch_header("lat,lon,Alt,date");
  // `alt_km` holds the position of whichever height column the header has; only alt_has_unit tells
  // the two kinds apart.
  EXPECT_EQ(with_unit.alt_km, 2u);
  EXPECT_TRUE(with_unit.alt_has_unit);
  std::vector<std::string_view> fields;
  // Worked out by hand: 45°18'N is 45 + 18/60 = 45.3, and 75 42 W is -(75 + 42/60) = -75.7. 1200
  // ft is 1200 * 0.3048 = 365.76 m, or 0.36576 km. A date without a day means the first of the
  // month, and 31 + 28 + 31 + 30 = 120 days of 2026 come before 1 May.
  split_csv_fields("\"45°18'N\",75 42 W,1200ft,2026-05", fields);
  const CheckedQuery checked =
      check_query(batch_query_inputs(fields, with_unit), {2025.0, 2030.0}, true);
  EXPECT_EQ(checked.problem, "");
  EXPECT_DOUBLE_EQ(checked.query.lat_deg, 45.3);
  EXPECT_DOUBLE_EQ(checked.query.lon_deg, -75.7);
  EXPECT_DOUBLE_EQ(checked.query.alt_km, 0.36576);
  EXPECT_DOUBLE_EQ(checked.query.year, 2026 + 120 / 365.0);
  // A bare number in an alt column is refused rather than taken as kilometres, and the message
  // names the column as the header does, alt and not alt_km.
  split_csv_fields("1,2,350,2026", fields);
  EXPECT_EQ(check_query(batch_query_inputs(fields, with_unit), {2025.0, 2030.0}, true).problem,
            "alt: '350' has no unit; write it with m, km or ft (350m, 1200ft, 0.35km)");
}

TEST(MapBatchHeader, SaysWhatIsWrongWithAHeader) {
  struct Case {
    const char *header;
    const char *message;
  };
  // The texts are parts of the messages, looked for anywhere in them. A header with semicolons or
  // tabs holds no comma and so is a single field; it fails as one without a lat column, and the
  // hint about the separator is added to that.
  const Case cases[] = {
      {"lat,lon,year", "no 'alt_km' column"},
      {"latitude,lon,alt_km,year", "no 'lat' column"},
      {"lat,lon,alt_km", "needs a 'year' or a 'date'"},
      {"lat,lon,alt_km,year,date", "both 'year' and 'date'"},
      {"lat,lon,alt_km,alt,year", "both 'alt_km' and 'alt'"},
      {"lat,lon,lat,alt_km,year", "'lat' appears twice"},
      {"lat_gc,lon,alt_km,year",
       "header line: has 'alt_km' beside the geocentric column 'lat_gc'; keep one kind"},
      {"lat,lon,r_km,year", "header line: has 'lat' beside the geocentric column 'r_km'; keep one kind"},
      {"lat,lat_gc,lon,r_km,year",
       "header line: has 'lat' beside the geocentric columns 'lat_gc' and 'r_km'; keep one kind"},
      {"lat,lon,alt_km,\"year", "quote is left open"},
      {"lat;lon;alt_km;year",
       "no 'lat' column (needs lat, lon, alt_km or alt, and year or date); "
       "columns are separated by commas, and this header has semicolons"},
      {"lat\tlon\talt_km\tyear", "columns are separated by commas, and this header has tabs"},
  };
  for (const Case &c : cases) {
    try {
      map_batch_header(c.header);
      // Reached only when the header was accepted, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << "accepted " << c.header;
    } catch (const ToolError &error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// A row's fields reach check_query unquoted and named by their columns.
TEST(BatchQueryInputs, ReadsGoodRowsAndNamesTheFaultInBadOnes) {
  // The two headers differ only in the last column, so the same kind of row can be read with its
  // time as a year or as a date.
  const BatchColumns by_year = map_batch_header("lat,lon,alt_km,year");
  const BatchColumns by_date = map_batch_header("lat,lon,alt_km,date");
  const ModelSpan span{2025.0, 2030.0};
  // The fields are views, not copies, so the text of a row must outlive their use; string literals
  // do.
  std::vector<std::string_view> fields;

  // A latitude of exactly -90 is still in range. These values can be held exactly in binary, which
  // is why EXPECT_EQ will do here.
  split_csv_fields("-90,-300.5,12,2026.5", fields);
  CheckedQuery checked = check_query(batch_query_inputs(fields, by_year), span, true);
  EXPECT_EQ(checked.problem, "");
  EXPECT_EQ(checked.query.lat_deg, -90.0);
  EXPECT_EQ(checked.query.lon_deg, -300.5);  // longitude taken as given
  EXPECT_EQ(checked.query.alt_km, 12.0);
  EXPECT_EQ(checked.query.year, 2026.5);

  // 2024 is a leap year, so 365 of its 366 days come before 31 December. The time lies before the
  // span starts in 2025, yet there is no problem text: leaving the span does not make a row bad.
  split_csv_fields("\"45.3\",-75.7,0,2024-12-31", fields);
  checked = check_query(batch_query_inputs(fields, by_date), span, true);
  EXPECT_EQ(checked.problem, "");
  EXPECT_DOUBLE_EQ(checked.query.year, 2024.0 + 365.0 / 366.0);

  struct Case {
    const char *row;
    const BatchColumns *columns;
    const char *problem;
  };
  // 90.0001 lies just past the limit. "nan" is refused although common number parsers accept it,
  // and 29 February is missing from 2026, which is no leap year. A quoted empty field counts as
  // empty, like one with nothing between its commas.
  const Case cases[] = {
      {"90.0001,0,0,2026", &by_year, "lat: '90.0001' is not between -90 and 90"},
      {"x,0,0,2026", &by_year, "lat: 'x' is not a number or an angle (e.g. -75.7, 75°42'W)"},
      {"0,,0,2026", &by_year, "lon: the value is empty"},
      {"0,0,nan,2026", &by_year, "alt_km: 'nan' is not a number"},
      {"0,0,0,2026-05-01", &by_year, "year: '2026-05-01' is not a number"},
      {"0,0,0,2026-02-29", &by_date,
       "date: '2026-02-29' is not a date of the calendar (no such month or day)"},
      {"0,0,0,\"\"", &by_date, "date: the value is empty"},
  };
  for (const Case &c : cases) {
    split_csv_fields(c.row, fields);
    EXPECT_EQ(check_query(batch_query_inputs(fields, *c.columns), span, true).problem, c.problem)
        << c.row;
  }
}

// Stands in for the library: the field encodes the query, so the output shows
// which inputs reached the evaluation; below 10000 km depth it has no field.
MagneticField echo_field(const FieldQuery &query) {
  // A total of NaN is how the evaluator says that the model gives no field; the run turns it into
  // a bad row.
  const float total = query.alt_km < -1e4 ? std::nanf("") : static_cast<float>(query.year);
  // Filled by position: latitude comes out as declination, longitude as inclination and the year
  // as total intensity. The -999 appears as an empty grid variation, the false as "unreliable" in
  // the compass column, and 1 to 4 as the horizontal, north, east and down parts.
  return {static_cast<float>(query.lat_deg),
          static_cast<float>(query.lon_deg),
          total,
          -999.0f,
          false,
          1.0,
          2.0,
          3.0,
          4.0};
}

// The model's span for the whole-run tests; rows with a time outside it are still evaluated, but
// warned about and counted.
const ModelSpan kSpan{2025.0, 2030.0};

// What one run leaves behind: its counts, the rows it wrote and the messages it gave.
struct BatchRun {
  RunSummary summary;
  std::string out;
  std::string messages;
};

// Runs the input through run_batch in memory. The defaults are a guarded run with CSV output, so a
// test names only what it changes. A ToolError passes through to the caller, as
// RejectsAnEmptyInput needs.
BatchRun run(const std::string &input, bool skip_bad, bool guards = true,
             RowFormat format = RowFormat::csv) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream messages;
  ProgressBar no_progress(nullptr, 0);
  BatchRun result;
  // The evaluator gets many queries at once and must give one result for each, in the same order,
  // since a result is matched to its row by position.
  const QueryEvaluator evaluate = [](std::span<const FieldQuery> queries, bool,
                                     std::vector<FieldResult> &results) {
    // The vector belongs to the caller and may hold earlier results, which would shift the new
    // ones against their rows.
    results.clear();
    for (const FieldQuery &query : queries) results.push_back({echo_field(query), {}});
  };
  result.summary = run_batch(in, out, messages, {{skip_bad, kSpan, format, false}, guards},
                             evaluate, no_progress);
  result.out = out.str();
  result.messages = messages.str();
  return result;
}

const char *const kInputWithBadRow =
    "name,lat,lon,alt_km,year\r\n"
    "\"Ottawa, ON\",45.5,-75.5,0,2026.5\r\n"
    "\n"
    "bad,95,0,0,2026\n"
    "last,-10,20,1,2027\n";

// The row before the bad one stays written and the good one after it is never reached. The
// carriage returns are gone from the output, while the quotes around the first field are kept.
TEST(RunBatch, StopsAtTheFirstBadRowByDefault) {
  const BatchRun result = run(kInputWithBadRow, false);
  EXPECT_TRUE(result.summary.stopped);
  EXPECT_EQ(result.summary.rows_written, 1u);
  EXPECT_EQ(result.out,
            "name,lat,lon,alt_km,year,declination_deg,inclination_deg,total_intensity_nt,"
            "grid_variation_deg,horizontal_intensity_nt,north_nt,east_nt,down_nt,compass\n"
            "\"Ottawa, ON\",45.5,-75.5,0,2026.5,45.5,-75.5,2026.5,,1,2,3,4,unreliable\n");
  EXPECT_EQ(result.messages, "boussa: line 4: lat: '95' is not between -90 and 90\n");
}

TEST(RunBatch, SkipsBadRowsWhenAskedAndCountsThem) {
  // Without the guards the deep row reaches the evaluation, which gives no field.
  const BatchRun result = run(std::string(kInputWithBadRow) + "short,1,2\n" +
                                  "deep,0,0,-1e30,2026\n" + "\"open,1,2,3,2026\n",
                              true, false);
  EXPECT_FALSE(result.summary.stopped);
  EXPECT_EQ(result.summary.rows_written, 2u);
  EXPECT_EQ(result.summary.rows_skipped, 4u);
  EXPECT_NE(result.out.find("\nlast,-10,20,1,2027,-10,20,2027,,1,2,3,4,unreliable\n"),
            std::string::npos);
  EXPECT_EQ(result.messages,
            "boussa: line 4: lat: '95' is not between -90 and 90 (skipped)\n"
            "boussa: line 6: expected 5 fields, found 3 (skipped)\n"
            "boussa: line 7: alt_km: '-1e30': the model gives no field at that altitude "
            "(skipped)\n"
            "boussa: line 8: a quote is left open (skipped)\n");
  EXPECT_EQ(format_run_summary(result.summary, kSpan, true), "boussa: 2 rows written, 4 skipped");
}

TEST(RunBatch, WarnsOnceAndCountsRowsOutsideTheModelSpan) {
  // The span includes its end: 2030 is inside, while 2024.9, 2030.1 and 2031 make the three
  // outside. Only the first of these is reported, and the run goes on although bad rows are not to
  // be skipped.
  const BatchRun result =
      run("lat,lon,alt_km,year\n0,0,0,2024.9\n0,0,0,2030\n0,0,0,2030.1\n0,0,0,2031\n", false);
  EXPECT_EQ(result.summary.rows_written, 4u);
  EXPECT_EQ(result.summary.rows_outside_span, 3u);
  EXPECT_EQ(result.messages,
            "boussa: warning: line 2: time 2024.9000 is outside the model's span 2025.0 to 2030.0; "
            "results are extrapolated\n");
  EXPECT_EQ(format_run_summary(result.summary, kSpan, true),
            "boussa: 4 rows written, 0 skipped, 3 outside the model's span 2025.0 to 2030.0");
}

TEST(RunBatch, ReadsQuotedLineBreaksAndCountsLinesFromWhereARowStarts) {
  const BatchRun result =
      run("name,lat,lon,alt_km,year\r\n"
          "\"two\r\nlines\",1,2,0,2026\r\n"
          "\"three\n\nlines\",x,0,0,2026\n"
          "last,3,4,0,2026\n",
          true);
  EXPECT_EQ(result.summary.rows_written, 2u);
  EXPECT_NE(result.out.find("\n\"two\nlines\",1,2,0,2026,1,2,2026,,1,2,3,4,unreliable\n"),
            std::string::npos)
      << result.out;
  // A record over several lines is no fault, but it is said (at the first)
  // and counted, bad rows too: a quote left open may have taken in rows.
  EXPECT_EQ(
      result.messages,
      "boussa: warning: line 2: a quoted field runs to line 3\n"
      "boussa: line 4: lat: 'x' is not a number or an angle (e.g. -75.7, 75°42'W) (skipped)\n");
  EXPECT_EQ(format_run_summary(result.summary, kSpan, true),
            "boussa: 2 rows written, 1 skipped, 2 with a quoted field over several lines");
  // One row is "row", not "rows", and counts of zero other than the skipped rows are left out.
  EXPECT_EQ(
      format_run_summary(run("lat,lon,alt_km,year\n1,2,0,2026\n", false).summary, kSpan, true),
      "boussa: 1 row written, 0 skipped");
}

TEST(RunBatch, SaysWhereAQuoteLeftOpenTookInTheRowsAfterIt) {
  // Line 3 ends in an open quote; the next quote, at the end of the input,
  // closes it: one good row of 998 lines, that would pass for 3 rows.
  std::string input = "name,lat,lon,alt_km,year,note\nfirst,1,2,0,2026,a\nopen,1,2,0,2026,\"b\n";
  for (int i = 0; i < 996; ++i) input += "row,1,2,0,2026,\"quoted\"\n";
  input += "last,1,2,0,2026,c\"\n";
  const BatchRun result = run(input, true);
  EXPECT_EQ(result.summary.rows_written, 2u);
  EXPECT_EQ(result.messages, "boussa: warning: line 3: a quoted field runs to line 1000\n");
  EXPECT_EQ(format_run_summary(result.summary, kSpan, true),
            "boussa: 2 rows written, 0 skipped, 1 with a quoted field over several lines");
}

// Only batch has --skip-bad; a grid or a series stops at a refused point.
TEST(FormatRunSummary, NamesWhatAStoppedRunStoppedAt) {
  // Filled in by hand, without a run, to test the wording alone. The last argument of
  // format_run_summary chooses between the advice on --skip-bad and the plain ending.
  RunSummary stopped;
  stopped.rows_written = 3;
  stopped.rows_outside_heights = 1;
  stopped.stopped = true;
  EXPECT_EQ(format_run_summary(stopped, kSpan, true),
            "boussa: 3 rows written, 0 skipped, 1 outside the heights the model is meant for; "
            "stopped at a bad row (--skip-bad goes on past them)");
  EXPECT_EQ(format_run_summary(stopped, kSpan, false),
            "boussa: 3 rows written, 0 skipped, 1 outside the heights the model is meant for; "
            "stopped at a refused point");
}

TEST(RunBatch, AQuoteLeftOpenTakesInOneRecordOfBoundedSize) {
  std::string input = "lat,lon,alt_km,year\n\"1,2,0,2026\n";
  const std::size_t rows = 100000;  // 1.1 MB, more than a record may hold
  for (std::size_t i = 0; i < rows; ++i) input += "1,2,0,2026\n";
  const BatchRun result = run(input, true);
  // Each line adds 11 bytes to the record, which ends at the line that
  // reaches its longest.
  const std::uint64_t last_line = 1 + (kMaxRecordBytes + 10) / 11;
  EXPECT_EQ(result.messages.rfind("boussa: warning: line 2: a quoted field runs to line " +
                                      std::to_string(last_line) +
                                      "\nboussa: line 2: a quote is left open (skipped)\n",
                                  0),
            0u);
  EXPECT_EQ(result.summary.rows_skipped, 1u);
  // The rows after the cut are read as rows again.
  EXPECT_GT(result.summary.rows_written, 0u);
  // The record takes in its own first line and 95325 of the rows, which leaves at most 4675 to be
  // written.
  EXPECT_LE(result.summary.rows_written, rows - kMaxRecordBytes / 11);
}

TEST(RunBatch, ALineLongerThanARecordIsOneBadRow) {
  // Longer than a record and than several chunks: it was reported once a
  // piece, each under the same line number, and counted as that many rows.
  const std::string long_line(3 * kMaxRecordBytes + 5, '7');
  // Both line endings are tried, since the carriage return must neither make a further row nor
  // shift the line numbers.
  for (const char *ending : {"\n", "\r\n"}) {
    const std::string input = std::string("lat,lon,alt_km,year\n1,2,0,2026\n") + long_line +
                              ending + "3,4,0,2026\n,\n";
    const BatchRun result = run(input, true);
    EXPECT_EQ(result.messages,
              "boussa: line 3: longer than 1048576 bytes, the longest record read (skipped)\n"
              "boussa: line 5: expected 4 fields, found 2 (skipped)\n");
    EXPECT_EQ(result.summary.rows_written, 2u);
    EXPECT_EQ(result.summary.rows_skipped, 2u);
    EXPECT_NE(result.out.find("\n3,4,0,2026,"), std::string::npos);
  }
}

// A terminal showing the messages would act on raw escape bytes, so they are spelled out as
// visible characters. A long field is cut to its first 40 characters with its full length given,
// here 100000 digits and the x. A carriage return without a line feed does not end the row.
TEST(RunBatch, QuotesHostileFieldsSafelyAndBriefly) {
  const std::string long_field(100000, '7');
  const BatchRun result =
      run("lat,lon,alt_km,year\n"
          "\x1b]0;owned\x07\x1b[2J,0,0,2026\n"
          "0," +
              long_field +
              "x,0,2026\n"
              "0,0,1\r2,2026\n",
          true);
  EXPECT_EQ(result.messages,
            "boussa: line 2: lat: '\\x1B]0;owned\\x07\\x1B[2J' is not a number or an angle (e.g. "
            "-75.7, 75°42'W) (skipped)\n"
            "boussa: line 3: lon: '" +
                std::string(40, '7') +
                "'... (100001 characters in all) is not a number or an angle (e.g. -75.7, 75°42'W) "
                "(skipped)\n"
                "boussa: line 4: alt_km: '1\\r2' is not a number (skipped)\n");
}

// The limit itself is allowed: -100 km is written with a warning, -100.5 km is refused. The
// heights -100, 900 and 1000 make up the count of 3, so the refused row is not in it, and only the
// first is reported.
TEST(RunBatch, AppliesTheGuardsPerRowAndWarnsOnceForEachKind) {
  const BatchRun result =
      run("lat,lon,alt_km,year\n"
          "0,0,-100,2026\n0,0,-100.5,2026\n0,361,0,2026\n"
          "0,0,900,2026\n0,0,1000,2026\n",
          true);
  EXPECT_EQ(result.summary.rows_written, 3u);
  EXPECT_EQ(result.summary.rows_outside_heights, 3u);
  EXPECT_EQ(result.messages,
            "boussa: warning: line 2: altitude -100 km is outside -1 to 850 km, the heights a "
            "main-field model is meant for\n"
            "boussa: line 3: alt_km: '-100.5' is below -100 km, where the model has no physical "
            "meaning (--no-guards evaluates it anyway) (skipped)\n"
            "boussa: line 4: lon: '361' is not between -360 and 360 (--no-guards evaluates it "
            "anyway) (skipped)\n");
  // Without the guards a row that breaks both limits is evaluated and written.
  EXPECT_EQ(run("lat,lon,alt_km,year\n0,361,-100.5,2026\n", false, false).summary.rows_written, 1u);
}

// JSON Lines hold each input field's value as a JSON string: a byte-order mark
// at the start of the input is no part of the first name, doubled quotes are
// one, and bytes that are not UTF-8 (a Latin-1 file) become U+FFFD.
TEST(RunBatch, JsonLinesHoldTheValueOfEachField) {
  const std::string input =
      "\xEF\xBB\xBFlat,lon,alt_km,year,\"na\"\"me\"\n"
      "1,2,0,2026,\"say \"\"hi\"\", ok\"\n"
      "3,4,0,2026,Caf\xE9 \x01\n";
  // Bad rows would stop this run, so two rows written means that neither the stray Latin-1 byte
  // nor the control byte makes a row bad.
  const BatchRun json = run(input, false, true, RowFormat::jsonl);
  EXPECT_EQ(json.summary.rows_written, 2u) << json.messages;
  const std::string results =
      ", \"declination_deg\": ";  // the first result member follows the inputs
  // Compares only the part before the first result, so the test does not depend on how the results
  // are written.
  EXPECT_EQ(json.out.substr(0, json.out.find(results)),
            "{\"lat\": \"1\", \"lon\": \"2\", \"alt_km\": \"0\", \"year\": \"2026\", "
            "\"na\\\"me\": \"say \\\"hi\\\", ok\"");
  // Each row is one line, so the second object starts after the first line feed, and the search
  // for its results must start there too.
  const std::size_t second = json.out.find('\n') + 1;
  EXPECT_EQ(json.out.substr(second, json.out.find(results, second) - second),
            "{\"lat\": \"3\", \"lon\": \"4\", \"alt_km\": \"0\", \"year\": \"2026\", "
            "\"na\\\"me\": \"Caf\xEF\xBF\xBD \\u0001\"");
  // The CSV output starts without the mark, too.
  EXPECT_EQ(run(input, false).out.rfind("lat,lon,alt_km,year,\"na\"\"me\",declination_deg,", 0),
            0u);
}

// Without a header line there are no columns to map, so the run throws instead of returning a
// stopped summary.
TEST(RunBatch, RejectsAnEmptyInput) {
  EXPECT_THROW(run("", false), ToolError);
  // A header alone is a valid, empty batch.
  EXPECT_EQ(run("lat,lon,alt_km,date\n", false).summary.rows_written, 0u);
}

}  // namespace
}  // namespace boussa_cli
