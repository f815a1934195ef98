// libFuzzer target: every input is a CSV file for the batch command, run
// through run_batch with the bundled model, evaluated in blocks as the tool
// evaluates them (evaluate_queries): going on past bad rows, stopping
// at the first, and going on without the validity guards. The promises
// checked:
//  - no exception but ToolError escapes, and ToolError (a bad header or an
//    empty input) comes before anything is written;
//  - every message is "boussa: line N: ..." or "boussa: warning: line N: ...",
//    N a line of the input, the reports of bad rows in increasing order and as
//    many as the rows counted as skipped; no message holds a control
//    character or a byte outside a UTF-8 sequence, and none is longer than a
//    few lines of a terminal, whatever the input holds;
//  - every row written is followed by the nine result fields: declination,
//    inclination and total intensity finite and in range, grid variation empty
//    or finite, the four components finite, the compass zone a word;
//  - every record after the header (its lines joined while a quote is open)
//    that is not blank is either written, as it stands with the results
//    appended, or reported with the number of the line it starts on, in
//    input order; where its quotes enclose whole fields, a row of plain
//    decimal numbers (or an existing date; read here with strtod and
//    std::chrono) is refused where its latitude is beyond +-90, a number
//    beyond binary32, or (with the guards) a value beyond the guards,
//    reported as having no field where the library gives NaN, and otherwise
//    written with the very results the library gives for its values;
//  - every record of several lines up to where the run ends, written or
//    reported, is counted, and the first is told with a warning that names
//    its first and last lines;
//  - stopping at the first bad row writes a prefix of what going on past
//    them writes, and reports that row; without the guards no fewer rows
//    are written;
//  - in JSON Lines the same rows are written with the same messages, and
//    each line is one JSON object (read by a strict reader: valid UTF-8, the
//    grammar to the letter) whose members are the header's names, then the
//    result names; where the header and the row follow RFC 4180 to the
//    letter, each name and input is the string of its field's value (quotes
//    removed, doubled quotes made one, a byte-order mark before the header
//    dropped, and each byte that is not UTF-8 as U+FFFD), and every result is
//    the CSV row's (a number as written there, null for an empty field, the
//    compass zone a string).
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "boussa.h"
#include "fuzz_support.h"
#include "model/model_set.h"
#include "query/limits.h"
#include "query/magnetic_field.h"
#include "query/query_checks.h"
#include "rows/batch.h"
#include "run/batch_run.h"
#include "rows/result_rows.h"
#include "text/tool_error.h"

namespace {

using boussa_fuzz::fail;
using boussa_fuzz::printable;
using boussa_fuzz::require;
using boussa_fuzz::split;
using boussa_fuzz::withoutCarriageReturn;

// The bundled model, as the tool holds it, and its epoch as the library's C
// functions read it.
std::unique_ptr<boussa_cli::ModelSet> models;
float modelEpoch = 0.0f;

// A message quotes at most a few dozen characters of an input.
constexpr std::size_t kLongestMessage = 400;

// Whether text holds no control character (C0, DEL, or C1 encoded in UTF-8)
// and every byte from 0x80 up stands in a sequence of a lead byte C2..F4 and
// its continuation bytes.
bool isCleanText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7f) return false;
      ++i;
      continue;
    }
    const std::size_t length = byte >= 0xc2 && byte <= 0xdf   ? 2
                               : byte >= 0xe0 && byte <= 0xef ? 3
                               : byte >= 0xf0 && byte <= 0xf4 ? 4
                                                              : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
    }
    if (byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) return false;
    i += length;
  }
  return true;
}

void checkMessageText(std::string_view message) {
  if (!isCleanText(message)) fail("a message with raw bytes: " + printable(message));
  if (message.size() > kLongestMessage) fail("a message too long: " + printable(message));
}

struct BatchRun {
  bool refused = false;  // ToolError before any row
  std::string out, messages;
  boussa_cli::RunSummary summary;
};

BatchRun runBatch(const std::string &text, bool skipBad, bool guards,
                  boussa_cli::RowFormat format = boussa_cli::RowFormat::csv) {
  std::istringstream in(text);
  std::ostringstream out, messages;
  boussa_cli::ProgressBar progress(nullptr, 0);
  BatchRun run;
  try {
    const boussa_cli::QueryEvaluator evaluate = [](std::span<const boussa_cli::FieldQuery> queries,
                                                   bool rates,
                                                   std::vector<boussa_cli::FieldResult> &results) {
      boussa_cli::evaluate_queries(*models, queries, rates, results);
    };
    run.summary = boussa_cli::run_batch(
        in, out, messages,
        {{skipBad, boussa_cli::coefficient_file_span(modelEpoch), format, false}, guards}, evaluate,
        progress);
  } catch (const boussa_cli::ToolError &error) {
    run.refused = true;
    run.messages = error.what();
    require(!run.messages.empty(), "an empty error message");
    checkMessageText(run.messages);
    require(out.str().empty(), "output before a refusal");
    return run;
  }
  run.out = out.str();
  run.messages = messages.str();
  return run;
}

std::vector<std::string_view> splitAll(std::string_view text, char separator) {
  std::vector<std::string_view> pieces = split(text, separator);
  if (text.empty() || text.back() == separator) pieces.emplace_back();
  return pieces;
}

// A field without blanks and one pair of quotes around it.
std::string_view bare(std::string_view field) {
  field = boussa_fuzz::withoutBlanks(field);
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
    field = field.substr(1, field.size() - 2);
  }
  return field;
}

bool isBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == line.npos;
}

// Whether the quotes of a record only enclose whole fields that hold no comma
// or quote: then a CSV reader of any flavour cuts it at every comma.
bool quotesOnlyEncloseFields(std::string_view line) {
  for (std::string_view field : splitAll(line, ',')) {
    field = boussa_fuzz::withoutBlanks(field);
    const std::size_t quote = field.find('"');
    if (quote == field.npos) continue;
    if (field.size() < 2 || field.front() != '"' || field.back() != '"' ||
        field.substr(1, field.size() - 2).find('"') != field.npos) {
      return false;
    }
  }
  return true;
}

// A plain decimal number (digits, point, exponent) as strtod reads it, or
// nothing for any other text.
std::optional<double> plainNumber(std::string_view field) {
  const std::string text(bare(field));
  if (!boussa_fuzz::isPlainDecimal(text)) return std::nullopt;
  char *end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno != 0 || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The decimal year of a YYYY-MM-DD date, computed with std::chrono.
std::optional<double> dateYear(std::string_view field) {
  const auto date = boussa_fuzz::isoDate(bare(field));
  if (!date) return std::nullopt;
  return boussa_fuzz::decimalYear(*date);
}

// Where the inputs stand when the header names each exactly once, in lower
// case, and no other column comes close; otherwise nothing is expected of
// the rows' values.
struct Columns {
  std::size_t count = 0, lat = 0, lon = 0, alt = 0, time = 0;
  bool isDate = false;
};

std::optional<Columns> plainColumns(std::string_view header) {
  const std::vector<std::string_view> names = splitAll(header, ',');
  const std::string_view wanted[] = {"lat", "lon", "alt_km", "year", "date"};
  std::size_t at[5] = {};
  int found[5] = {};
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string lower(bare(names[i]));
    for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t k = 0; k < 5; ++k) {
      if (lower != wanted[k]) continue;
      if (bare(names[i]) != wanted[k]) return std::nullopt;
      ++found[k];
      at[k] = i;
    }
  }
  if (found[0] != 1 || found[1] != 1 || found[2] != 1 || found[3] + found[4] != 1) {
    return std::nullopt;
  }
  return Columns{names.size(), at[0], at[1], at[2], found[3] == 1 ? at[3] : at[4], found[4] == 1};
}

float readFloat(std::string_view field, const char *what) {
  const std::string text(field);
  char *end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
    fail(std::string(what) + " '" + printable(field) + "' is not a finite float");
  }
  return value;
}

// Checks the nine result fields of a written row.
void checkResults(std::string_view results) {
  const std::vector<std::string_view> fields = splitAll(results, ',');
  if (fields.size() != 9) fail("a row written without its nine results: " + printable(results));
  const float dec = readFloat(fields[0], "declination");
  const float dip = readFloat(fields[1], "inclination");
  const float total = readFloat(fields[2], "total intensity");
  require(dec >= -180.0f && dec <= 180.0f && dip >= -90.0f && dip <= 90.0f && total >= 0.0f,
          "a result out of range");
  if (!fields[3].empty()) readFloat(fields[3], "grid variation");
  for (std::size_t k = 4; k < 8; ++k) readFloat(fields[k], "field component");
  require(fields[8] == "ok" || fields[8] == "caution" || fields[8] == "unreliable",
          "a compass zone that is no zone");
}

// A record of the input: lines joined while a quote is open in them.
struct Record {
  std::string text;    // its lines joined by "\n", each without its last carriage return
  std::uint64_t line;  // the line it starts on, from 1
};

// A UTF-8 byte-order mark, which the batch drops from the start of its input.
constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

std::vector<Record> recordsOf(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<Record> records;
  bool open = false;
  std::uint64_t number = 0;
  for (const std::string_view line : split(text, '\n')) {
    ++number;
    const std::string_view content = withoutCarriageReturn(line);
    if (open) {
      records.back().text += '\n';
      records.back().text += content;
    } else {
      records.push_back({std::string(content), number});
    }
    open ^= std::count(content.begin(), content.end(), '"') % 2 != 0;
  }
  return records;
}

// What a row of plain numbers (or a date) must give.
struct Expectation {
  enum Kind { kAny, kWritten, kRefused, kNoField } kind = kAny;
  std::string results;  // kWritten: the result fields, as the library gives them
};

Expectation expectationOf(std::string_view line, const Columns &columns, bool guards) {
  const std::vector<std::string_view> fields = splitAll(line, ',');
  if (fields.size() != columns.count) return {};
  const auto lat = plainNumber(fields[columns.lat]);
  const auto lon = plainNumber(fields[columns.lon]);
  const auto alt = plainNumber(fields[columns.alt]);
  const auto year =
      columns.isDate ? dateYear(fields[columns.time]) : plainNumber(fields[columns.time]);
  if (!lat || !lon || !alt || !year) return {};
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (!(*lat >= -90.0 && *lat <= 90.0) || std::fabs(*lon) > kLargest ||
      std::fabs(*alt) > kLargest || std::fabs(*year) > kLargest) {
    return {Expectation::kRefused, {}};
  }
  const boussa_cli::ModelSpan span = boussa_cli::coefficient_file_span(modelEpoch);
  if (guards && (*alt < boussa_cli::kLowestAltitudeKm || *alt > boussa_cli::kHighestAltitudeKm ||
                 *year < span.first - boussa_cli::kYearsBeyondSpan ||
                 *year > span.last + boussa_cli::kYearsBeyondSpan ||
                 std::fabs(*lon) > boussa_cli::kLargestLongitudeDeg)) {
    return {Expectation::kRefused, {}};
  }
  float dec = 0, dip = 0, total = 0, grid = 0;
  Boussa(static_cast<float>(*alt), static_cast<float>(*lat), static_cast<float>(*lon),
         static_cast<float>(*year), &dec, &dip, &total, &grid);
  if (!std::isfinite(dec) || !std::isfinite(dip) || !std::isfinite(total)) {
    return {Expectation::kNoField, {}};
  }
  std::string results;
  boussa_cli::append_result_csv(results, {boussa_cli::derive_components(dec, dip, total, grid), {}},
                                false);
  return {Expectation::kWritten, results};
}

struct Message {
  std::uint64_t line;
  bool warning;
  std::string_view text;  // after "line N: "
};

std::vector<Message> readMessages(const std::string &messages, std::size_t inputLines) {
  std::vector<Message> read;
  for (const std::string_view message : split(messages, '\n')) {
    checkMessageText(message);
    constexpr std::string_view kWarningStart = "boussa: warning: line ";
    constexpr std::string_view kProblemStart = "boussa: line ";
    std::string_view rest = message;
    const bool warning = rest.starts_with(kWarningStart);
    if (!warning && !rest.starts_with(kProblemStart)) {
      fail("a message without its line: " + printable(message));
    }
    rest.remove_prefix(warning ? kWarningStart.size() : kProblemStart.size());
    const std::size_t colon = rest.find(": ");
    if (colon == 0 || colon == rest.npos ||
        rest.substr(0, colon).find_first_not_of("0123456789") != rest.npos) {
      fail("a message without its line: " + printable(message));
    }
    const std::uint64_t line =
        std::strtoull(std::string(rest.substr(0, colon)).c_str(), nullptr, 10);
    if (line < 2 || line > inputLines)
      fail("a message names no line of the input: " + printable(message));
    read.push_back({line, warning, rest.substr(colon + 2)});
  }
  return read;
}

// A row the CSV run wrote: its record, and the result fields after it.
struct WrittenRow {
  std::string record;
  std::string results;
};

std::vector<WrittenRow> checkRun(const std::string &text, const BatchRun &run, bool skipBad,
                                 bool guards) {
  std::vector<WrittenRow> rows;
  if (run.refused) return rows;
  const std::vector<Record> records = recordsOf(text);
  require(!records.empty(), "an empty input is not refused");
  std::string echo = records[0].text + ",";
  boussa_cli::append_result_names(echo, false);
  echo += "\n";
  require(run.out.starts_with(echo), "the header is not written first with the result columns");

  const std::vector<Message> messages = readMessages(run.messages, split(text, '\n').size());
  std::vector<Message> reported;  // the bad rows
  for (const Message &message : messages) {
    if (message.warning) continue;
    require(reported.empty() || message.line > reported.back().line,
            "bad rows are not reported in order");
    require(message.text.ends_with(" (skipped)") == skipBad,
            "a report does not say whether the row was skipped");
    reported.push_back(message);
  }
  require(reported.size() == run.summary.rows_skipped + (run.summary.stopped ? 1 : 0),
          "the count of skipped rows differs from the reports");
  require(run.summary.stopped == (!skipBad && !reported.empty()),
          "stopping does not follow the bad rows");

  // Each record after the header, in order, is blank and passed over,
  // reported by the line it starts on, or written as it stands with its
  // results; what the values must give is known where the quotes of the
  // header and the record enclose whole fields.
  const std::optional<Columns> columns =
      quotesOnlyEncloseFields(records[0].text) ? plainColumns(records[0].text) : std::nullopt;
  std::size_t at = echo.size();  // where the next row written starts in the output
  std::size_t nextReport = 0;
  std::uint64_t written = 0;
  std::uint64_t overLines = 0;   // records of several lines, written or reported
  std::string overLinesWarning;  // what the first of them must be told with
  for (std::size_t i = 1; i < records.size(); ++i) {
    const std::string &record = records[i].text;
    const bool blank = isBlank(record);
    const auto breaks = static_cast<std::uint64_t>(std::count(record.begin(), record.end(), '\n'));
    if (breaks > 0 && overLines++ == 0) {
      overLinesWarning = std::to_string(records[i].line) + ": a quoted field runs to line " +
                         std::to_string(records[i].line + breaks);
    }
    const bool isReported =
        nextReport < reported.size() && reported[nextReport].line == records[i].line;
    const Expectation expected = columns && !blank && quotesOnlyEncloseFields(record)
                                     ? expectationOf(record, *columns, guards)
                                     : Expectation{};
    if (isReported) {
      if (blank) fail("a blank line is reported as a bad row");
      if (expected.kind == Expectation::kWritten)
        fail("a good row is refused: " + printable(record));
      if (expected.kind == Expectation::kNoField &&
          reported[nextReport].text.find("gives no field") == std::string_view::npos) {
        fail("a row without a field is reported for another reason: " + printable(record));
      }
      ++nextReport;
      if (!skipBad) break;
      continue;
    }
    if (blank) continue;
    if (expected.kind == Expectation::kRefused || expected.kind == Expectation::kNoField) {
      fail("a row is written that must be refused: " + printable(record));
    }
    if (run.out.compare(at, record.size() + 1, record + ",") != 0) {
      fail("a row is neither written as it stands nor reported: " + printable(record));
    }
    at += record.size() + 1;
    const std::size_t end = run.out.find('\n', at);
    if (end == run.out.npos) fail("a row written without its line feed: " + printable(record));
    const std::string_view results = std::string_view(run.out).substr(at, end - at);
    checkResults(results);
    if (expected.kind == Expectation::kWritten && results != expected.results) {
      fail("a row is written with results other than the library's: " + printable(record));
    }
    at = end + 1;
    ++written;
    rows.push_back({record, std::string(results)});
  }
  require(at == run.out.size() && nextReport == reported.size(),
          "more rows written or reported than the input has");
  require(written == run.summary.rows_written, "the count of written rows differs");
  require(overLines == run.summary.records_over_lines,
          "the count of records over several lines differs");
  const bool told = std::any_of(messages.begin(), messages.end(), [&](const Message &message) {
    return message.warning &&
           std::to_string(message.line) + ": " + std::string(message.text) == overLinesWarning;
  });
  require(told == (overLines > 0), "the first record over several lines is not told");
  return rows;
}

// Checks a JSON Lines run against the CSV run of the same input and options.
void checkJsonLines(const std::string &text, const BatchRun &csv,
                    const std::vector<WrittenRow> &rows, const BatchRun &json) {
  require(json.refused == csv.refused && json.messages == csv.messages,
          "JSON Lines are refused or reported otherwise than CSV");
  if (json.refused) return;
  require(json.summary.rows_written == csv.summary.rows_written &&
              json.summary.rows_skipped == csv.summary.rows_skipped,
          "JSON Lines count other rows than CSV");
  const std::vector<std::string_view> lines = split(json.out, '\n');
  require(lines.size() == rows.size() && (json.out.empty() || json.out.back() == '\n'),
          "JSON Lines hold other lines than the rows written");
  // The names and values are known where the header and the row follow RFC
  // 4180 to the letter.
  const std::optional<std::vector<std::string>> names =
      boussa_fuzz::csvValues(recordsOf(text)[0].text);
  std::string allResultNames;
  boussa_cli::append_result_names(allResultNames, false);
  const std::vector<std::string_view> resultNames = split(allResultNames, ',');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string problem;
    const std::optional<boussa_fuzz::JsonValue> object = boussa_fuzz::parseJson(lines[i], problem);
    if (!object) fail("a line that is not JSON (" + problem + "): " + printable(lines[i]));
    if (object->kind != boussa_fuzz::JsonValue::kObject) fail("a line that is no JSON object");
    const std::size_t members = object->names.size();
    if (members < resultNames.size() + 1 ||
        (names && members != names->size() + resultNames.size())) {
      fail("a JSON line without a member for each column: " + printable(lines[i]));
    }
    const std::size_t inputs = members - resultNames.size();
    const std::optional<std::vector<std::string>> values = boussa_fuzz::csvValues(rows[i].record);
    if (names && values && values->size() != inputs) fail("a row written with fields missing");
    for (std::size_t k = 0; k < inputs; ++k) {
      const std::string &name = object->names[k];
      const boussa_fuzz::JsonValue &value = object->elements[k];
      if (value.kind != boussa_fuzz::JsonValue::kString) fail("an input that is not a string");
      if (names && name != boussa_fuzz::withReplacedBytes((*names)[k])) {
        fail("a JSON name that is not its column's: " + printable(name));
      }
      if (names && values && value.text != boussa_fuzz::withReplacedBytes((*values)[k])) {
        fail("a JSON input that is not its field's value: " + printable(value.text) + " for " +
             printable(rows[i].record));
      }
    }
    const std::vector<std::string_view> results = splitAll(rows[i].results, ',');
    for (std::size_t k = 0; k < resultNames.size(); ++k) {
      const std::string &name = object->names[inputs + k];
      const boussa_fuzz::JsonValue &value = object->elements[inputs + k];
      const std::string_view expected = results[k];
      using Kind = boussa_fuzz::JsonValue::Kind;
      const Kind kind = expected.empty()              ? Kind::kNull
                        : resultNames[k] == "compass" ? Kind::kString
                                                      : Kind::kNumber;
      if (name != resultNames[k] || value.kind != kind ||
          (!expected.empty() && value.text != expected)) {
        fail("a JSON result that is not the CSV row's: " + printable(lines[i]));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
  models =
      std::make_unique<boussa_cli::ModelSet>(BOUSSA_FUZZ_BUNDLED_MODEL_DIR "/" BOUSSA_FILE_NAME);
  // The expected results come from the library's C functions, holding the same file.
  require(boussa_fuzz::loadModel(BOUSSA_FUZZ_BUNDLED_MODEL_DIR, modelEpoch) == LOAD_OK,
          "the bundled model does not load");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const BatchRun goingOn = runBatch(text, true, true);
  const std::vector<WrittenRow> written = checkRun(text, goingOn, true, true);
  checkJsonLines(text, goingOn, written, runBatch(text, true, true, boussa_cli::RowFormat::jsonl));
  const BatchRun stopping = runBatch(text, false, true);
  checkRun(text, stopping, false, true);
  require(stopping.refused == goingOn.refused && goingOn.out.starts_with(stopping.out),
          "stopping at a bad row writes what going on past it does not");
  const BatchRun unguarded = runBatch(text, true, false);
  checkRun(text, unguarded, true, false);
  require(unguarded.refused == goingOn.refused &&
              unguarded.summary.rows_written >= goingOn.summary.rows_written,
          "the guards let through a row that goes without them");
  return 0;
}
