#include "batch.h"

#include <istream>
#include <ostream>

#include "batch_chunks.h"
#include "csv_fields.h"
#include "field_output.h"
#include "tool_error.h"
#include "parallel_batch.h"
#include "tool_limits.h"

namespace boussa_cli {

namespace {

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

std::string count_of(std::uint64_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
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
      if (!same_name_ignoring_case(unquote(names[i]), name)) continue;
      if (*index != kNoColumn) {
        throw ToolError("header line: column '" + std::string(name) + "' appears twice");
      }
      *index = i;
    }
  }
  for (const auto &[name, index] : {wanted[0], wanted[1], wanted[2]}) {
    if (*index == kNoColumn) {
      throw ToolError("header line: no '" + std::string(name) +
                      "' column (needs lat, lon, alt_km and year or date)" +
                      separator_hint(header));
    }
  }
  if ((year == kNoColumn) == (date == kNoColumn)) {
    throw ToolError(year == kNoColumn ? "header line: needs a 'year' or a 'date' column"
                                      : "header line: has both 'year' and 'date'; keep one");
  }
  const bool time_is_date = date != kNoColumn;
  return {names.size(), lat, lon, alt_km, time_is_date ? date : year, time_is_date};
}

QueryInputs batch_query_inputs(const std::vector<std::string_view> &fields,
                               const BatchColumns &columns) {
  return {{"lat", unquote(fields[columns.lat])},
          {"lon", unquote(fields[columns.lon])},
          {"alt_km", unquote(fields[columns.alt_km])},
          {columns.time_is_date ? "date" : "year", unquote(fields[columns.time])},
          columns.time_is_date};
}

BatchSummary run_batch(std::istream &in, std::ostream &out, std::ostream &messages,
                       const BatchOptions &options, FieldEvaluator evaluate,
                       ProgressBar &progress) {
  ChunkReader chunks(in, kChunkBytes);
  std::string header;
  if (!chunks.next_record(header)) {
    throw ToolError("the input is empty; it needs a header line such as lat,lon,alt_km,year");
  }
  const BatchColumns columns = map_batch_header(header);
  out << header << ',' << kResultColumns << '\n';
  const BatchSummary summary =
      run_chunks(chunks, columns, options, evaluate, out, messages, progress);
  out.flush();
  progress.clear();
  return summary;
}

std::string format_batch_summary(const BatchSummary &summary, const ModelSpan &span) {
  std::string text = "boussa: " + count_of(summary.rows_written, "row", "rows") + " written, " +
                     std::to_string(summary.rows_skipped) + " skipped";
  if (summary.rows_outside_span > 0) {
    text += ", " + std::to_string(summary.rows_outside_span) + " outside the model's span " +
            model_span_text(span);
  }
  if (summary.rows_outside_heights > 0) {
    text += ", " + std::to_string(summary.rows_outside_heights) +
            " outside the heights the model is meant for";
  }
  if (summary.stopped) text += "; stopped at a bad row (--skip-bad goes on past them)";
  return text;
}

}  // namespace boussa_cli
