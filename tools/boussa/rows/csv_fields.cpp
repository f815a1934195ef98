#include "rows/csv_fields.h"

#include <algorithm>

#include "text/numbers.h"

namespace boussa_cli {

bool split_csv_fields(std::string_view line, std::vector<std::string_view> &fields) {
  fields.clear();
  // Most lines have no quote: then each comma ends a field, and memchr finds
  // them faster than a loop that looks at every character for both.
  if (line.find('"') == std::string_view::npos) {
    for (std::size_t comma = line.find(','); comma != std::string_view::npos;
         comma = line.find(',')) {
      fields.push_back(line.substr(0, comma));
      line.remove_prefix(comma + 1);
    }
    fields.push_back(line);
    return true;
  }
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

bool next_csv_record(std::string_view text, bool at_end, std::size_t max_bytes, std::string &joined,
                     CsvRecord &record) {
  std::size_t at = 0;    // where the next line starts
  std::size_t size = 0;  // of the record, its lines joined
  std::uint64_t lines = 0;
  bool open = false;       // a quote is open after the lines so far
  bool contiguous = true;  // the record is text as it stands: no line but the
                           // last has lost a carriage return
  do {
    if (at == text.size()) {
      if (!at_end) return false;
      break;
    }
    std::size_t feed = text.find('\n', at);
    if (feed == std::string_view::npos) {
      // A line that has gone on past the longest record is not waited for:
      // a device or a pipe may never end it.
      if (!at_end && size + (lines > 0 ? 1 : 0) + (text.size() - at) < max_bytes) return false;
      feed = text.size();
    }
    std::string_view line = text.substr(at, feed - at);
    const bool had_return = !line.empty() && line.back() == '\r';
    if (had_return) line.remove_suffix(1);
    size += (lines > 0 ? 1 : 0) + line.size();
    ++lines;
    if (line.find('"') != std::string_view::npos) {
      open ^= count_bytes(line, '"') % 2 == 1;
    }
    at = std::min(feed + 1, text.size());
    if (had_return && open && size < max_bytes) contiguous = false;
  } while (open && size < max_bytes);
  if (lines == 0) return false;
  record.lines = lines;
  record.length = at;
  if (contiguous) {
    record.text = text.substr(0, size);
    return true;
  }
  joined.clear();
  for (std::size_t start = 0, line = 0; line < lines; ++line) {
    const std::size_t feed = std::min(text.find('\n', start), text.size());
    std::string_view part = text.substr(start, feed - start);
    if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
    if (line > 0) joined += '\n';
    joined += part;
    start = feed + 1;
  }
  record.text = joined;
  return true;
}

std::uint64_t count_bytes(std::string_view text, char byte) {
  std::uint64_t count = 0;
  while (!text.empty()) {
    const std::size_t size = std::min<std::size_t>(text.size(), 255);
    unsigned char in_block = 0;
    for (std::size_t i = 0; i < size; ++i) in_block += text[i] == byte;
    count += in_block;
    text.remove_prefix(size);
  }
  return count;
}

namespace {

// Whether a field without its blanks stands in double quotes.
bool in_quotes(std::string_view bare) {
  return bare.size() >= 2 && bare.front() == '"' && bare.back() == '"';
}

}  // namespace

std::string_view unquote(std::string_view field) {
  field = trim_blanks(field);
  return in_quotes(field) ? field.substr(1, field.size() - 2) : field;
}

void append_csv_value(std::string &out, std::string_view field) {
  const std::string_view bare = trim_blanks(field);
  if (!in_quotes(bare)) {
    out += field;
    return;
  }
  const std::string_view inside = bare.substr(1, bare.size() - 2);
  for (std::size_t i = 0; i < inside.size(); ++i) {
    out += inside[i];
    if (inside[i] == '"' && i + 1 < inside.size() && inside[i + 1] == '"') ++i;
  }
}

}  // namespace boussa_cli
