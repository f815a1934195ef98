#include "rows/result_rows.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include "query/compass.h"
#include "text/numbers.h"
#include "text/quoting.h"

namespace boussa_cli {

namespace {

// Calls visit(name, value) for each result in output order. A value is a
// float (the library's), a double (derived), an optional one of those (not
// always defined) or a word.
template <typename Visitor>
void visit_results(const FieldResult &result, bool rates, Visitor &&visit) {
  const MagneticField &field = result.field;
  visit("declination_deg", field.declination_deg);
  visit("inclination_deg", field.inclination_deg);
  visit("total_intensity_nt", field.total_intensity);
  visit("grid_variation_deg",
        field.has_grid_variation ? std::optional<float>(field.grid_variation_deg) : std::nullopt);
  visit("horizontal_intensity_nt", field.horizontal);
  visit("north_nt", field.north);
  visit("east_nt", field.east);
  visit("down_nt", field.down);
  visit("compass", compass_zone_name(compass_zone(field.horizontal)));
  if (!rates) return;
  const AnnualChange &change = result.change;
  const auto where_horizontal = [&change](double value) {
    return change.has_declination ? std::optional<double>(value) : std::nullopt;
  };
  visit("declination_deg_per_year", where_horizontal(change.declination_deg));
  visit("inclination_deg_per_year", change.inclination_deg);
  visit("total_intensity_nt_per_year", change.total);
  visit("horizontal_intensity_nt_per_year", where_horizontal(change.horizontal));
  visit("north_nt_per_year", change.north);
  visit("east_nt_per_year", change.east);
  visit("down_nt_per_year", change.down);
}

// Appends a value as CSV or JSON: numbers alike, the undefined and words as
// each format writes them.
struct ValueWriter {
  std::string &out;
  bool json;
  void operator()(float value) const { append_shortest(out, value); }
  void operator()(double value) const { append_shortest(out, value); }
  template <typename Number>
  void operator()(const std::optional<Number> &value) const {
    if (value) {
      append_shortest(out, *value);
    } else if (json) {
      out += "null";
    }
  }
  void operator()(std::string_view word) const {
    if (json) {
      append_json_string(out, word);
    } else {
      out += word;
    }
  }
};

}  // namespace

void append_result_names(std::string &out, bool rates) {
  bool first = true;
  visit_results(FieldResult{}, rates, [&](const char *name, const auto &) {
    if (!first) out += ',';
    first = false;
    out += name;
  });
}

void append_result_csv(std::string &out, const FieldResult &result, bool rates) {
  bool first = true;
  const ValueWriter write{out, false};
  visit_results(result, rates, [&](const char *, const auto &value) {
    if (!first) out += ',';
    first = false;
    write(value);
  });
}

void append_result_json(std::string &out, const FieldResult &result, bool rates,
                        const char *separator) {
  bool first = true;
  const ValueWriter write{out, true};
  visit_results(result, rates, [&](const char *name, const auto &value) {
    if (!first) {
      out += ',';
      out += separator;
    }
    first = false;
    out += '"';
    out += name;
    out += "\": ";
    write(value);
  });
}

void append_json_string(std::string &out, std::string_view text) {
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (static_cast<unsigned char>(c) >= 0x80) {
      at += append_utf8_char(out, text, at);
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      std::array<char, 8> escape{};
      std::snprintf(escape.data(), escape.size(), "\\u%04x", static_cast<unsigned>(c));
      out += escape.data();
    } else {
      out += c;
    }
    ++at;
  }
  out += '"';
}

}  // namespace boussa_cli
