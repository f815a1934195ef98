/*
 * Turns CSV text into checked queries for a RowWriter. read_batch_header maps the header once into
 * column positions and names; add_batch_rows then walks the records, splits each one, compares its
 * field count with the header's, and only then picks the inputs by position and checks them. A
 * faulty header ends in a ToolError, while a faulty row goes to the writer, whose answer decides
 * whether the run goes on. header_layout_problem stands apart and judges the first line by its
 * bytes.
 */
#include "rows/batch.h"

#include <algorithm>

#include "rows/csv_fields.h"
#include "text/numbers.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace {

// The largest size_t, which no field index can reach.
constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// For a header without commas: what separates its columns instead, if that is clear.
std::string separator_hint(std::string_view header) {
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

std::string header_layout_problem(std::string_view header, const std::string &input_name) {
  // ASCII text in UTF-16 has a NUL byte after (little-endian) or before
  // (big-endian) every character.
  std::size_t nul_bytes[2] = {0, 0};  // at even and at odd places
  for (std::size_t i = 0; i < header.size(); ++i) nul_bytes[i % 2] += header[i] == '\0';
  if (header.starts_with("\xFF\xFE") || header.starts_with("\xFE\xFF")) {
    return input_name + " is UTF-16 (it starts with a UTF-16 byte-order mark); save it as UTF-8";
  }
  // A line of NUL bytes alone (a file of zeros) is no text at all.
  if (2 * std::min(nul_bytes[0], nul_bytes[1]) > header.size() / 2) {
    return input_name + " is not text (its first line is NUL bytes)";
  }
  // "lat,lon" in little-endian UTF-16 is 14 bytes with 7 NULs, all at odd places, and 2 * 7 > 7.
  if (header.size() >= 2 && 2 * std::max(nul_bytes[0], nul_bytes[1]) > header.size() / 2) {
    return input_name + " is UTF-16 (its first line has a NUL byte beside each character); " +
           "save it as UTF-8";
  }
  if (header.find_first_not_of(" \t") == std::string_view::npos) {
    return input_name +
           ": the first line is blank; the column names must come first (e.g. lat,lon,alt_km,year)";
  }
  // next_csv_record drops a carriage return at a line's end, so one that is left in its record
  // stands inside a line.
  if (header.find('\r') != std::string_view::npos) {
    return input_name +
           " has carriage returns alone for line ends (as old Mac files have); save it with line "
           "feeds (LF or CR LF)";
  }
  return {};
}

BatchColumns map_batch_header(std::string_view header) {
  std::vector<std::string_view> names;
  if (!split_csv_fields(header, names)) throw ToolError("header line: a quote is left open");
  std::size_t lat = kNoColumn, lon = kNoColumn, alt_km = kNoColumn, alt = kNoColumn,
              year = kNoColumn, date = kNoColumn, lat_gc = kNoColumn, r_km = kNoColumn;
  // The order matters: the checks below pick entries by number, 0 lat, 1 lon, 2 alt_km, 3 alt, 6
  // lat_gc, 7 r_km. The pointers let them see later changes to the variables.
  const std::pair<std::string_view, std::size_t *> wanted[] = {
      {"lat", &lat},   {"lon", &lon},   {"alt_km", &alt_km},  {"alt", &alt},
      {"year", &year}, {"date", &date}, {"lat_gc", &lat_gc}, {"r_km", &r_km}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (const auto &[name, index] : wanted) {
      // unquote trims blanks too, so a quoted "Lat" after a space still matches lat.
      if (!same_name_ignoring_case(unquote(names[i]), name)) continue;
      if (*index != kNoColumn) {
        throw ToolError("header line: column '" + std::string(name) + "' appears twice");
      }
      *index = i;
    }
  }
  const bool geocentric = lat_gc != kNoColumn || r_km != kNoColumn;
  if (geocentric) {
    // The geocentric columns named are those the header has.
    const std::string present = lat_gc == kNoColumn ? "column 'r_km'"
                                : r_km == kNoColumn ? "column 'lat_gc'"
                                                    : "columns 'lat_gc' and 'r_km'";
    // Runs before lat and alt_km are overwritten below, while they still tell what the header
    // itself has.
    for (const auto &[name, index] : {wanted[0], wanted[2], wanted[3]}) {
      if (*index != kNoColumn) {
        throw ToolError("header line: has '" + std::string(name) + "' beside the geocentric " +
                        present + "; keep one kind");
      }
    }
    for (const auto &[name, index] : {wanted[6], wanted[7]}) {
      if (*index == kNoColumn) {
        throw ToolError("header line: no '" + std::string(name) +
                        "' column (geocentric places need lat_gc and r_km)");
      }
    }
    // From here the geocentric pair fills the ordinary places, so the checks below serve both
    // kinds; the geocentric flag keeps the difference.
    lat = lat_gc;
    alt_km = r_km;
  }
  for (const auto &[name, index] : {wanted[0], wanted[1]}) {
    if (*index == kNoColumn) {
      throw ToolError("header line: no '" + std::string(name) +
                      "' column (needs lat, lon, alt_km or alt, and year or date)" +
                      separator_hint(header));
    }
  }
  // Equal means both missing or both present, and exactly one is wanted. Year and date are tested
  // the same way.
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
  // For "Year,lat_gc,lon,r_km" this is count 4, lat 1, lon 2, alt_km 3 and time 0, with geocentric
  // set and the other two flags false.
  return {names.size(), lat,          lon,         alt_has_unit ? alt : alt_km,
          time_is_date ? date : year,   time_is_date, alt_has_unit, geocentric};
}

// Indexes fields without a check, so their number must equal columns.count; add_batch_rows makes
// sure of that before it calls.
QueryInputs batch_query_inputs(const std::vector<std::string_view> &fields,
                               const BatchColumns &columns) {
  const char *const height_name =
      columns.geocentric ? "r_km" : columns.alt_has_unit ? "alt" : "alt_km";
  return {{columns.geocentric ? "lat_gc" : "lat", unquote(fields[columns.lat])},
          {"lon", unquote(fields[columns.lon])},
          {height_name, unquote(fields[columns.alt_km])},
          {columns.time_is_date ? "date" : "year", unquote(fields[columns.time])},
          columns.time_is_date,
          columns.alt_has_unit,
          columns.geocentric};
}

BatchHeader read_batch_header(std::string_view line) {
  BatchHeader header{map_batch_header(line), {}};
  std::vector<std::string_view> names;
  // The result needs no test, as map_batch_header throws on an open quote. Names keep the field
  // order, so names[i] belongs to fields[i] of a row.
  split_csv_fields(line, names);
  for (const std::string_view name : names) append_csv_value(header.names.emplace_back(), name);
  return header;
}

bool add_batch_rows(std::string_view text, std::uint64_t first_line, const BatchHeader &header,
                    const BatchOptions &options, RowWriter &writer) {
  const BatchColumns &columns = header.columns;
  const bool json = options.run.format == RowFormat::jsonl;
  std::vector<std::string_view> fields;
  // joined has to last through each round: record.text, and with it the fields, may be views into
  // it.
  std::string joined, value, members;
  CsvRecord record{};
  for (std::uint64_t line_number = first_line;
       next_csv_record(text, true, kMaxRecordBytes, joined, record);
       line_number += record.lines, text.remove_prefix(record.length)) {
    if (trim_blanks(record.text).empty()) continue;
    bool going = true;
    if (!split_csv_fields(record.text, fields)) {
      // This test comes before the one for length, so a record cut at the limit inside quotes is
      // reported as an open quote.
      going = writer.bad_row(line_number, "a quote is left open", record.lines);
    } else if (record.text.size() >= kMaxRecordBytes) {
      going = writer.bad_row(line_number, longer_than_a_record(), record.lines);
    } else if (fields.size() != columns.count) {
      going = writer.bad_row(line_number,
                             "expected " + std::to_string(columns.count) + " fields, found " +
                                 std::to_string(fields.size()),
                             record.lines);
    } else {
      const QueryInputs inputs = batch_query_inputs(fields, columns);
      const CheckedQuery checked = check_query(inputs, options.run.span, options.guards);
      if (!checked.problem.empty()) {
        going = writer.bad_row(line_number, checked.problem, record.lines);
      } else if (json) {
        // For JSON Lines each field becomes a member under its header name; the other format
        // passes the record's text on as it stands.
        members.clear();
        for (std::size_t i = 0; i < fields.size(); ++i) {
          value.clear();
          append_csv_value(value, fields[i]);
          append_input_member(members, header.names[i], value, true);
        }
        going = writer.add(line_number, checked, inputs, members, record.lines);
      } else {
        going = writer.add(line_number, checked, inputs, record.text, record.lines);
      }
    }
    if (!going) return false;
  }
  return true;
}

}  // namespace boussa_cli
