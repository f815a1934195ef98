// libFuzzer target: every input is a CSV file for the batch command, run
// through run_batch with the bundled model: going on past bad rows, stopping
// at the first, and going on without the validity guards. The promises
// checked:
//  - no exception but ToolError escapes, and ToolError (a bad header or an
//    empty input) comes before anything is written;
//  - every message is "boussa: line N: ..." or "boussa: warning: line N: ...",
//    N a line of the input, the reports of bad rows in increasing order and as
//    many as the rows counted as skipped; no message holds a control
//    character or a byte outside a UTF-8 sequence, and none is longer than a
//    few lines of a terminal, whatever the input holds;
//  - every row written ends in the eight result fields: declination,
//    inclination and total intensity finite and in range, grid variation empty
//    or finite, the four components finite;
//  - where the file's quotes only enclose whole fields, each record is one
//    line, and every line after the header that is not blank is either
//    written, as it stands with the results appended, or reported with its
//    number, in input order; a row of plain decimal numbers (or an existing
//    date) at everyday places and times within the model's span is always
//    written, with the very results the library gives for its values (read
//    here with strtod and std::chrono);
//  - stopping at the first bad row writes a prefix of what going on past
//    them writes, and reports that row; without the guards no fewer rows
//    are written.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "boussa.h"
#include "field_output.h"
#include "fuzz_support.h"
#include "magnetic_field.h"
#include "tool_error.h"

namespace {

using boussa_fuzz::fail;
using boussa_fuzz::printable;
using boussa_fuzz::require;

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
  boussa_cli::BatchSummary summary;
};

BatchRun runBatch(const std::string &text, bool skipBad, bool guards) {
  std::istringstream in(text);
  std::ostringstream out, messages;
  boussa_cli::ProgressBar progress(nullptr, 0);
  BatchRun run;
  try {
    run.summary = boussa_cli::run_batch(
        in, out, messages, {skipBad, boussa_cli::coefficient_file_span(modelEpoch), guards},
        boussa_cli::evaluate_field, progress);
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

// Splits at every separator; a trailing separator gives no empty last piece.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::vector<std::string_view> splitAll(std::string_view text, char separator) {
  std::vector<std::string_view> pieces = split(text, separator);
  if (text.empty() || text.back() == separator) pieces.emplace_back();
  return pieces;
}

std::string_view withoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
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

// Whether the quotes of a line only enclose whole fields that hold no comma:
// then a CSV reader of any flavour cuts it at every comma.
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
  using namespace std::chrono;
  const sys_days first = date->year() / January / 1;
  const auto dayOfYear = (sys_days(*date) - first).count();
  const auto daysInYear = (sys_days((date->year() + years(1)) / January / 1) - first).count();
  return static_cast<int>(date->year()) +
         static_cast<double>(dayOfYear) / static_cast<double>(daysInYear);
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

// Checks the eight result fields at the end of a written row; returns the
// row without them.
std::string_view checkResults(std::string_view row) {
  std::string_view fields[8];
  for (int k = 7; k >= 0; --k) {
    const std::size_t comma = row.rfind(',');
    if (comma == row.npos) fail("a row written without its results: " + printable(row));
    fields[k] = row.substr(comma + 1);
    row = row.substr(0, comma);
  }
  const float dec = readFloat(fields[0], "declination");
  const float dip = readFloat(fields[1], "inclination");
  const float total = readFloat(fields[2], "total intensity");
  require(dec >= -180.0f && dec <= 180.0f && dip >= -90.0f && dip <= 90.0f && total >= 0.0f,
          "a result out of range");
  if (!fields[3].empty()) readFloat(fields[3], "grid variation");
  for (int k = 4; k < 8; ++k) readFloat(fields[k], "field component");
  return row;
}

// What the library gives at a row's values, as the batch writes it.
std::string expectedResults(double lat, double lon, double alt, double year) {
  float dec = 0, dip = 0, total = 0, grid = 0;
  Boussa(static_cast<float>(alt), static_cast<float>(lat), static_cast<float>(lon),
         static_cast<float>(year), &dec, &dip, &total, &grid);
  std::string text;
  boussa_cli::append_result_fields(text, boussa_cli::derive_components(dec, dip, total, grid));
  return text;
}

// The results a line must be written with when its values are plain and
// everyday ones (in the model's span, near the surface), else nothing.
std::optional<std::string> requiredResults(std::string_view line, const Columns &columns) {
  const std::vector<std::string_view> fields = splitAll(line, ',');
  if (fields.size() != columns.count) return std::nullopt;
  const auto lat = plainNumber(fields[columns.lat]);
  const auto lon = plainNumber(fields[columns.lon]);
  const auto alt = plainNumber(fields[columns.alt]);
  const auto year =
      columns.isDate ? dateYear(fields[columns.time]) : plainNumber(fields[columns.time]);
  if (!lat || !lon || !alt || !year) return std::nullopt;
  const auto time = static_cast<float>(*year);
  if (!(*lat >= -90.0 && *lat <= 90.0 && *lon >= -360.0 && *lon <= 360.0 && *alt >= -1.0 &&
        *alt <= 850.0 && time >= modelEpoch && time <= modelEpoch + BOUSSA_SPAN_YEARS)) {
    return std::nullopt;
  }
  return expectedResults(*lat, *lon, *alt, *year);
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
    std::string_view rest = message;
    const bool warning = rest.starts_with("boussa: warning: line ");
    if (!warning && !rest.starts_with("boussa: line ")) {
      fail("a message without its line: " + printable(message));
    }
    rest.remove_prefix(warning ? 22 : 13);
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

void checkRun(const std::string &text, const BatchRun &run, bool skipBad) {
  const std::vector<std::string_view> lines = split(text, '\n');
  if (run.refused) return;
  require(!lines.empty(), "an empty input is not refused");
  require(run.out.back() == '\n', "the output does not end with a line feed");
  const std::string header(withoutCarriageReturn(lines[0]));
  // A header with a quote left open takes in the lines after it.
  if (std::count(header.begin(), header.end(), '"') % 2 != 0) return;
  const std::string echo = header + "," + boussa_cli::kResultColumns + "\n";
  require(run.out.starts_with(echo), "the header is not written first with the result columns");

  const std::vector<Message> messages = readMessages(run.messages, lines.size());
  std::vector<std::uint64_t> reported;  // lines of bad rows
  for (const Message &message : messages) {
    if (message.warning) continue;
    require(reported.empty() || message.line > reported.back(),
            "bad rows are not reported in order");
    require(message.text.ends_with(" (skipped)") == skipBad,
            "a report does not say whether the row was skipped");
    reported.push_back(message.line);
  }
  require(reported.size() == run.summary.rows_skipped + (run.summary.stopped ? 1 : 0),
          "the count of skipped rows differs from the reports");
  require(run.summary.stopped == (!skipBad && !reported.empty()),
          "stopping does not follow the bad rows");

  const std::vector<std::string_view> rows =
      split(std::string_view(run.out).substr(echo.size()), '\n');
  // Without quotes no record holds a line feed: every line written is a row.
  if (run.out.find('"') == run.out.npos) {
    for (const std::string_view row : rows) checkResults(row);
  }

  for (const std::string_view line : lines) {
    if (!quotesOnlyEncloseFields(withoutCarriageReturn(line))) return;
  }
  require(rows.size() == run.summary.rows_written, "the count of written rows differs");
  const std::optional<Columns> columns = plainColumns(header);
  std::size_t next = 0;  // rows[next] is the next row written
  std::size_t nextReport = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::uint64_t number = i + 1;
    const std::string_view line = withoutCarriageReturn(lines[i]);
    const bool isReported = nextReport < reported.size() && reported[nextReport] == number;
    const std::optional<std::string> results =
        columns && !isBlank(line) ? requiredResults(line, *columns) : std::nullopt;
    if (isReported) {
      if (isBlank(line)) fail("a blank line is reported as a bad row");
      if (results) fail("a plain row is refused: " + printable(line));
      ++nextReport;
      if (!skipBad) break;
      continue;
    }
    if (isBlank(line)) continue;
    if (next == rows.size()) fail("a row is neither written nor reported: " + printable(line));
    const std::string_view row = rows[next++];
    if (checkResults(row) != line) fail("a row is written as another: " + printable(line));
    if (results && row.substr(line.size() + 1) != *results) {
      fail("a row is written with results other than the library's: " + printable(line));
    }
  }
  require(next == rows.size() && nextReport == reported.size(),
          "more rows written or reported than the input has");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
  const std::string model =
      boussa_fuzz::readFile(BOUSSA_FUZZ_BUNDLED_MODEL_DIR "/" BOUSSA_FILE_NAME);
  const std::string directory = boussa_fuzz::makeTemporaryDirectory();
  boussa_fuzz::writeFile(directory, BOUSSA_FILE_NAME, model.data(), model.size());
  require(boussa_fuzz::loadModel(directory, modelEpoch) == LOAD_OK,
          "the bundled model does not load");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const BatchRun goingOn = runBatch(text, true, true);
  checkRun(text, goingOn, true);
  const BatchRun stopping = runBatch(text, false, true);
  checkRun(text, stopping, false);
  require(stopping.refused == goingOn.refused && goingOn.out.starts_with(stopping.out),
          "stopping at a bad row writes what going on past it does not");
  const BatchRun unguarded = runBatch(text, true, false);
  checkRun(text, unguarded, true);
  require(unguarded.refused == goingOn.refused &&
              unguarded.summary.rows_written >= goingOn.summary.rows_written,
          "the guards let through a row that goes without them");
  return 0;
}
