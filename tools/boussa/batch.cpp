#include "batch.h"

#include <istream>
#include <optional>
#include <ostream>

#include "csv_fields.h"
#include "decimal_year.h"
#include "field_output.h"
#include "numbers.h"
#include "tool_error.h"

namespace boussa_cli {

namespace {

constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
constexpr std::size_t kFlushBytes = 1 << 16;

// Reads one numeric input field; on failure says why in `problem`.
std::optional<double> read_number(std::string_view name, std::string_view field,
                                  std::string &problem) {
  const std::optional<double> value = parse_decimal(unquote(field));
  if (!value) problem = std::string(name) + ": '" + std::string(field) + "' is not a number";
  return value;
}

}  // namespace

BatchColumns map_batch_header(std::string_view header) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (header.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    header.remove_prefix(kByteOrderMark.size());
  }
  std::vector<std::string_view> names;
  if (!split_csv_fields(header, names)) throw ToolError("header line: a quote is left open");
  std::size_t lat = kNoColumn, lon = kNoColumn, alt_km = kNoColumn, year = kNoColumn,
              date = kNoColumn;
  const std::pair<std::string_view, std::size_t *> wanted[] = {
      {"lat", &lat}, {"lon", &lon}, {"alt_km", &alt_km}, {"year", &year}, {"date", &date}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (const auto &[name, index] : wanted) {
      if (unquote(names[i]) != name) continue;
      if (*index != kNoColumn) {
        throw ToolError("header line: column '" + std::string(name) + "' appears twice");
      }
      *index = i;
    }
  }
  for (const auto &[name, index] : {wanted[0], wanted[1], wanted[2]}) {
    if (*index == kNoColumn) {
      throw ToolError("header line: no '" + std::string(name) +
                      "' column (needs lat, lon, alt_km and year or date)");
    }
  }
  if ((year == kNoColumn) == (date == kNoColumn)) {
    throw ToolError(year == kNoColumn ? "header line: needs a 'year' or a 'date' column"
                                      : "header line: has both 'year' and 'date'; keep one");
  }
  const bool time_is_date = date != kNoColumn;
  return {names.size(), lat, lon, alt_km, time_is_date ? date : year, time_is_date};
}

std::string parse_batch_row(const std::vector<std::string_view> &fields,
                            const BatchColumns &columns, FieldQuery &query) {
  if (fields.size() != columns.count) {
    return "expected " + std::to_string(columns.count) + " fields, found " +
           std::to_string(fields.size());
  }
  std::string problem;
  const auto lat = read_number("lat", fields[columns.lat], problem);
  if (!lat) return problem;
  if (*lat < -90.0 || *lat > 90.0) {
    return "lat: '" + std::string(fields[columns.lat]) + "' is not between -90 and 90";
  }
  const auto lon = read_number("lon", fields[columns.lon], problem);
  if (!lon) return problem;
  const auto alt_km = read_number("alt_km", fields[columns.alt_km], problem);
  if (!alt_km) return problem;
  double year = 0;
  if (columns.time_is_date) {
    const auto date = parse_iso_date(unquote(fields[columns.time]));
    if (!date) {
      return "date: '" + std::string(fields[columns.time]) + "' is not a date (YYYY-MM-DD)";
    }
    year = decimal_year(*date);
  } else {
    const auto decimal = read_number("year", fields[columns.time], problem);
    if (!decimal) return problem;
    year = *decimal;
  }
  query = {*lat, *lon, *alt_km, year};
  return {};
}

BatchSummary run_batch(std::istream &in, std::ostream &out, std::ostream &messages,
                       const BatchOptions &options, FieldEvaluator evaluate,
                       ProgressBar &progress) {
  std::string line;
  if (!std::getline(in, line)) {
    throw ToolError("the input is empty; it needs a header line such as lat,lon,alt_km,year");
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const BatchColumns columns = map_batch_header(line);

  std::string buffer = line + "," + kResultColumns + "\n";
  buffer.reserve(kFlushBytes + 1024);
  std::vector<std::string_view> fields;
  BatchSummary summary;
  std::uintmax_t bytes_read = line.size() + 1;
  for (std::uint64_t line_number = 2; std::getline(in, line); ++line_number) {
    bytes_read += line.size() + 1;
    progress.update(bytes_read, summary.rows_written);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;

    FieldQuery query{};
    std::string problem = split_csv_fields(line, fields) ? parse_batch_row(fields, columns, query)
                                                         : "a quote is left open";
    MagneticField field{};
    if (problem.empty()) {
      field = evaluate(query);
      if (!field_is_defined(field)) problem = "the model gives no field at this place";
    }
    if (!problem.empty()) {
      progress.clear();
      messages << "boussa: line " << line_number << ": " << problem
               << (options.skip_bad ? " (skipped)" : "") << '\n';
      if (!options.skip_bad) {
        summary.stopped = true;
        break;
      }
      ++summary.rows_skipped;
      continue;
    }
    if (outside_model_span(query.year, options.model_epoch) && summary.rows_outside_span++ == 0) {
      progress.clear();
      messages << "boussa: warning: line " << line_number << ": time " << query.year
               << " is outside the model's span " << model_span_text(options.model_epoch)
               << "; results are extrapolated\n";
    }
    buffer += line;
    buffer += ',';
    append_result_fields(buffer, field);
    buffer += '\n';
    ++summary.rows_written;
    if (buffer.size() >= kFlushBytes) {
      out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      buffer.clear();
      if (!out) break;  // nothing more can be written; the caller reports it
    }
  }
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  out.flush();
  progress.clear();
  return summary;
}

std::string format_batch_summary(const BatchSummary &summary, float model_epoch) {
  std::string text = "boussa: " + std::to_string(summary.rows_written) + " rows written, " +
                     std::to_string(summary.rows_skipped) + " skipped";
  if (summary.rows_outside_span > 0) {
    text += ", " + std::to_string(summary.rows_outside_span) + " outside the model's span " +
            model_span_text(model_epoch);
  }
  if (summary.stopped) text += "; stopped at a bad row (--skip-bad goes on past them)";
  return text;
}

}  // namespace boussa_cli
