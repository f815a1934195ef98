#include "csv_fields.h"

#include <istream>

namespace boussa_cli {

bool split_csv_fields(std::string_view line, std::vector<std::string_view> &fields) {
  fields.clear();
  bool in_quotes = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A doubled quote inside a quoted field toggles twice and so stays inside.
    if (line[i] == '"') {
      in_quotes = !in_quotes;
    } else if (line[i] == ',' && !in_quotes) {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(line.substr(start));
  return !in_quotes;
}

namespace {

// Whether a quote is still open at the end of `text`, given its state at the start.
bool quote_open_after(std::string_view text, bool open) {
  for (const char c : text) open ^= c == '"';
  return open;
}

}  // namespace

bool read_csv_record(std::istream &in, std::size_t max_bytes, std::string &record,
                     std::uint64_t &lines, std::uint64_t &bytes) {
  lines = 0;
  bytes = 0;
  record.clear();
  std::string line;
  bool open = false;
  do {
    if (!std::getline(in, line)) break;
    ++lines;
    bytes += line.size() + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (lines > 1) record += '\n';
    record += line;
    open = quote_open_after(line, open);
  } while (open && record.size() < max_bytes);
  return lines > 0;
}

std::string_view unquote(std::string_view field) {
  const auto first = field.find_first_not_of(" \t");
  const auto last = field.find_last_not_of(" \t");
  if (first == std::string_view::npos) return {};
  field = field.substr(first, last - first + 1);
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
    field = field.substr(1, field.size() - 2);
  }
  return field;
}

}  // namespace boussa_cli
