/*
 * Streams CSV rows through the field model. The header is first turned into column positions; each
 * later record is then split, checked against them and handed to a RowWriter, either as a pending
 * row or as a problem with its line number. The split fields are views into the current record, so
 * they must be used before that record is moved away or read over. The writer decides whether the
 * run goes on, and its finish supplies the counts.
 */
#include "batch.h"

#include <istream>
#include <ostream>

#include "csv_fields.h"
#include "tool_error.h"
#include "tool_limits.h"

namespace boussa_cli {

namespace {

// The largest size_t, which no real column index can reach.
constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds only ASCII letters, so the match does not change with the locale: 'L' (76) becomes 'l'
    // (108).
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// For a header without commas: what separates its columns instead, if that is clear.
std::string separator_hint(std::string_view header) {
  // A header with a comma gets no hint, since its separator is evidently right and a column is
  // simply missing. Semicolons are looked for before tabs.
  if (header.find(',') != std::string_view::npos) return {};
  if (header.find(';') != std::string_view::npos) {
    return "; columns are separated by commas, and this header has semicolons";
  }
  if (header.find('\t') != std::string_view::npos) {
    return "; columns are separated by commas, and this header has tabs";
  }
  return {};
}

}  // namespace

BatchColumns map_batch_header(std::string_view header) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Left in place, the mark would become part of the first name, and a leading "lat" would not be
  // recognised.
  if (header.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    header.remove_prefix(kByteOrderMark.size());
  }
  std::vector<std::string_view> names;
  if (!split_csv_fields(header, names)) throw ToolError("header line: a quote is left open");
  std::size_t lat = kNoColumn, lon = kNoColumn, alt_km = kNoColumn, alt = kNoColumn,
              year = kNoColumn, date = kNoColumn;
  // Ties each name to the variable that receives its position, so one loop fills them all.
  const std::pair<std::string_view, std::size_t *> wanted[] = {
      {"lat", &lat}, {"lon", &lon},   {"alt_km", &alt_km},
      {"alt", &alt}, {"year", &year}, {"date", &date}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (const auto &[name, index] : wanted) {
      if (!same_name_ignoring_case(unquote(names[i]), name)) continue;
      // Names are compared without case, so "lat,LAT" is refused. Columns outside the wanted list
      // may repeat.
      if (*index != kNoColumn) {
        throw ToolError("header line: column '" + std::string(name) + "' appears twice");
      }
      *index = i;
    }
  }
  // Only lat and lon are required outright; altitude and time each come from one of two columns
  // and are checked as pairs below.
  for (const auto &[name, index] : {wanted[0], wanted[1]}) {
    if (*index == kNoColumn) {
      throw ToolError("header line: no '" + std::string(name) +
                      "' column (needs lat, lon, alt_km or alt, and year or date)" +
                      separator_hint(header));
    }
  }
  // The two sides are equal when both columns are missing or both are present. Inside, a missing
  // alt_km therefore means that alt is missing too.
  if ((alt_km == kNoColumn) == (alt == kNoColumn)) {
    throw ToolError(alt_km == kNoColumn
                        ? "header line: no 'alt_km' column (needs lat, lon, alt_km or alt, and "
                          "year or date)" +
                              separator_hint(header)
                        : "header line: has both 'alt_km' and 'alt'; keep one");
  }
  if ((year == kNoColumn) == (date == kNoColumn)) {
    throw ToolError(year == kNoColumn ? "header line: needs a 'year' or a 'date' column"
                                      : "header line: has both 'year' and 'date'; keep one");
  }
  const bool time_is_date = date != kNoColumn;
  const bool alt_has_unit = alt != kNoColumn;
  // The altitude and time positions hold whichever column of the pair was found, and the flags say
  // which. "Lon,lat,name,alt,year" gives count 5, lat 1, lon 0, altitude 3 and time 4, with
  // alt_has_unit true and time_is_date false.
  return {names.size(), lat,         lon, alt_has_unit ? alt : alt_km, time_is_date ? date : year,
          time_is_date, alt_has_unit};
}

// Indexes fields without a check, so the caller must first make sure that the row has
// columns.count of them.
QueryInputs batch_query_inputs(const std::vector<std::string_view> &fields,
                               const BatchColumns &columns) {
  return {{"lat", unquote(fields[columns.lat])},
          {"lon", unquote(fields[columns.lon])},
          {columns.alt_has_unit ? "alt" : "alt_km", unquote(fields[columns.alt_km])},
          {columns.time_is_date ? "date" : "year", unquote(fields[columns.time])},
          columns.time_is_date,
          columns.alt_has_unit};
}

RunSummary run_batch(std::istream &in, std::ostream &out, std::ostream &messages,
                     const BatchOptions &options, const BlockEvaluator &evaluate,
                     ProgressBar &progress) {
  std::string record;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  if (!read_csv_record(in, kMaxRecordBytes, record, lines, bytes)) {
    throw ToolError("the input is empty; it needs a header line such as lat,lon,alt_km,year");
  }
  const BatchColumns columns = map_batch_header(record);
  std::vector<std::string_view> fields;
  std::vector<std::string> names;
  split_csv_fields(record, fields);
  // Copied into strings because the views point into record, which the next read overwrites.
  for (const std::string_view name : fields) names.emplace_back(unquote(name));

  std::vector<std::string_view> row_fields;
  // Rows are evaluated in blocks, so by the time a reason is needed the loop may be on a later
  // record. The row's kept source is split again, into a vector of its own.
  const auto no_field = [&](const PendingRow &row) {
    split_csv_fields(row.source, row_fields);
    return no_field_problem(batch_query_inputs(row_fields, columns), row.checked.query,
                            options.run.span, evaluate_field);
  };
  RowWriter writer(out, messages, options.run, evaluate, no_field, progress);
  writer.header(record);
  const bool json = options.run.format == RowFormat::jsonl;
  // Starts with the header's bytes, so that progress is measured against the whole input.
  std::uintmax_t bytes_read = bytes;
  std::uint64_t rows_read = 0;
  for (std::uint64_t line_number = 1 + lines;
       read_csv_record(in, kMaxRecordBytes, record, lines, bytes); line_number += lines) {
    bytes_read += bytes;
    progress.update(bytes_read, rows_read++);
    if (record.find_first_not_of(" \t") == std::string::npos) continue;

    bool going = true;
    if (!split_csv_fields(record, fields)) {
      going = writer.bad_row(line_number, "a quote is left open");
    } else if (fields.size() != columns.count) {
      going = writer.bad_row(line_number, "expected " + std::to_string(columns.count) +
                                              " fields, found " + std::to_string(fields.size()));
    } else {
      PendingRow row{
          line_number,
          {},
          check_query(batch_query_inputs(fields, columns), options.run.span, options.guards),
          {}};
      if (!row.checked.problem.empty()) {
        going = writer.bad_row(line_number, row.checked.problem);
      } else {
        if (json) {
          // The field count was checked above, so names[i] exists for every field.
          for (std::size_t i = 0; i < fields.size(); ++i) {
            append_input_member(row.input, names[i], unquote(fields[i]), true);
          }
        } else {
          row.input = record;
        }
        // Comes after the last use of fields, whose views point into record.
        row.source = std::move(record);
        going = writer.add(std::move(row));
      }
    }
    // A stopped run still goes through finish, so the caller gets its counts either way.
    if (!going) break;
  }
  return writer.finish();
}

}  // namespace boussa_cli
