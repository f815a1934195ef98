/*
 * Turns one evaluated field into text: an aligned table, a JSON object or a header and row of CSV.
 * The table rounds the results to fixed decimals, while JSON and CSV keep the shortest digits that
 * read back as the same value. The CSV row gets its results from append_result_fields, whose order
 * has to match kResultColumns, the names put in the header. An undefined grid variation takes a
 * different form in each: a word, null or an empty field.
 */
#include "field_output.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "numbers.h"
#include "query_checks.h"

namespace boussa_cli {

namespace {

std::string fixed(double value, int decimals) {
  std::string text;
  append_fixed(text, value, decimals);
  return text;
}

std::string shortest(double value) {
  std::string text;
  append_shortest(text, value);
  return text;
}

// Escapes quotes, backslashes and control characters, which JSON does not allow bare in a string.
// Bytes from 0x80 up pass through unchanged; the cast to unsigned char keeps them from comparing
// as negative where char is signed.
std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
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
  }
  return out + "\"";
}

// A model without a name and with epoch 2025 is shown as "model, epoch 2025.0".
std::string model_label(const ModelInfo &model) {
  return (model.name.empty() ? std::string("model") : model.name) + ", epoch " +
         fixed(model.epoch, 1);
}

}  // namespace

void append_result_fields(std::string &out, const MagneticField &field) {
  append_shortest(out, field.declination_deg);
  out += ',';
  append_shortest(out, field.inclination_deg);
  out += ',';
  append_shortest(out, field.total_intensity);
  out += ',';
  // The comma before this field is already written and the loop below starts with another, so an
  // undefined value leaves ",," and the later columns stay in place.
  if (field.has_grid_variation) append_shortest(out, field.grid_variation_deg);
  for (const double component : {field.horizontal, field.north, field.east, field.down}) {
    out += ',';
    append_shortest(out, component);
  }
}

std::string format_field_table(const FieldQuery &query, const MagneticField &field,
                               const ModelInfo &model) {
  struct Row {
    const char *label;
    std::string value;
    const char *unit;
  };
  const Row rows[] = {
      {"model", model_label(model), ""},
      {"latitude", shortest(query.lat_deg), "deg"},
      {"longitude", shortest(query.lon_deg), "deg"},
      {"altitude", shortest(query.alt_km), "km"},
      {"time", fixed(query.year, 4), "decimal year"},
      {"declination", fixed(field.declination_deg, 2), "deg"},
      {"inclination", fixed(field.inclination_deg, 2), "deg"},
      {"total intensity F", fixed(field.total_intensity, 1), "nT"},
      {"grid variation",
       field.has_grid_variation ? fixed(field.grid_variation_deg, 2) : "undefined",
       field.has_grid_variation ? "deg" : ""},
      {"horizontal intensity H", fixed(field.horizontal, 1), "nT"},
      {"north component X", fixed(field.north, 1), "nT"},
      {"east component Y", fixed(field.east, 1), "nT"},
      {"down component Z", fixed(field.down, 1), "nT"},
  };
  std::size_t label_width = 0;
  std::size_t value_width = 0;
  // The model line is left out of the value column's width: it is text, not a number.
  for (const Row &row : rows) {
    label_width = std::max(label_width, std::string_view(row.label).size());
    // Rows are told apart by address: only the first one, the model, is skipped.
    if (&row != &rows[0]) value_width = std::max(value_width, row.value.size());
  }
  std::string out;
  for (const Row &row : rows) {
    out += row.label;
    // The widest label, "horizontal intensity H", has 22 characters, so "time" is followed by 22 -
    // 4 + 2 = 20 spaces.
    out.append(label_width - std::string_view(row.label).size() + 2, ' ');
    // Right-aligns the values. The model row has to be skipped here too: a label longer than the
    // value column would make the unsigned subtraction wrap to a huge count.
    if (&row != &rows[0]) out.append(value_width - row.value.size(), ' ');
    out += row.value;
    if (*row.unit != '\0') {
      out += ' ';
      out += row.unit;
    }
    out += '\n';
  }
  return out;
}

std::string format_field_json(const FieldQuery &query, const MagneticField &field,
                              const ModelInfo &model) {
  std::string out = "{\n";
  // The value goes in as it stands, so text must come through json_string first, while numbers,
  // true, false and null are passed bare.
  const auto member = [&out](const char *key, const std::string &value) {
    out += "  \"";
    out += key;
    out += "\": ";
    out += value;
    out += ",\n";
  };
  // Generic so that a float reaches the float overload of append_shortest; widened to double it
  // would print extra digits.
  const auto number = [](auto value) {
    std::string text;
    append_shortest(text, value);
    return text;
  };
  member("latitude_deg", number(query.lat_deg));
  member("longitude_deg", number(query.lon_deg));
  member("altitude_km", number(query.alt_km));
  member("year", number(query.year));
  member("model_name", json_string(model.name));
  member("model_epoch", number(model.epoch));
  member("outside_model_span", outside_model_span(query.year, model.span) ? "true" : "false");
  member("declination_deg", number(field.declination_deg));
  member("inclination_deg", number(field.inclination_deg));
  member("total_intensity_nt", number(field.total_intensity));
  member("grid_variation_deg",
         field.has_grid_variation ? number(field.grid_variation_deg) : std::string("null"));
  member("horizontal_intensity_nt", number(field.horizontal));
  member("north_nt", number(field.north));
  member("east_nt", number(field.east));
  member("down_nt", number(field.down));
  // Drops the last two characters, the comma and its line feed; the return puts the line feed
  // back.
  out.erase(out.size() - 2);  // the last member's comma
  return out + "\n}\n";
}

std::string format_field_csv(const FieldQuery &query, const MagneticField &field) {
  std::string out = "lat,lon,alt_km,year,";
  out += kResultColumns;
  out += '\n';
  // Each input brings its own trailing comma, so the results can follow without a separator.
  for (const double input : {query.lat_deg, query.lon_deg, query.alt_km, query.year}) {
    append_shortest(out, input);
    out += ',';
  }
  append_result_fields(out, field);
  return out + '\n';
}

}  // namespace boussa_cli
