/*
 * Writes a result's values as CSV or JSON, and the matching column names. visit_results alone
 * fixes which results there are and in what order; the three append_result functions each pass it
 * a visitor, so names and values stay in step as long as they get the same rates and frame. Values
 * go through ValueWriter into PieceText, a small buffer that reaches the output string when it is
 * flushed. For the geocentric frame, components_in works out the components before the visit.
 */
#include "rows/result_rows.h"

#include <algorithm>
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
// In the geocentric frame (`geocentric` not null) B_r, B_theta, B_phi stand
// in place of X, Y, Z.
template <typename Visitor>
void visit_results(const FieldResult &result, bool rates, const GeocentricComponents *geocentric,
                   Visitor &&visit) {
  const MagneticField &field = result.field;
  visit("declination_deg", field.declination_deg);
  visit("inclination_deg", field.inclination_deg);
  visit("total_intensity_nt", field.total_intensity);
  // An undefined result is still visited, as an empty optional, so that the columns stay the same
  // from row to row.
  visit("grid_variation_deg",
        field.has_grid_variation ? std::optional<float>(field.grid_variation_deg) : std::nullopt);
  visit("horizontal_intensity_nt", field.horizontal);
  using Names = const char *const[3];
  const auto visit_three = [&visit](Names &names, double first, double second, double third) {
    visit(names[0], first);
    visit(names[1], second);
    visit(names[2], third);
  };
  if (geocentric) {
    static constexpr Names kNames = {"b_r", "b_theta", "b_phi"};
    visit_three(kNames, geocentric->field.radial, geocentric->field.theta, geocentric->field.phi);
  } else {
    static constexpr Names kNames = {"north_nt", "east_nt", "down_nt"};
    visit_three(kNames, field.north, field.east, field.down);
  }
  visit("compass", compass_zone_name(compass_zone(field.horizontal)));
  if (!rates) return;
  const AnnualChange &change = result.change;
  // The yearly changes of declination and of horizontal intensity are undefined together, under
  // the one flag has_declination.
  const auto where_horizontal = [&change](double value) {
    return change.has_declination ? std::optional<double>(value) : std::nullopt;
  };
  visit("declination_deg_per_year", where_horizontal(change.declination_deg));
  visit("inclination_deg_per_year", change.inclination_deg);
  visit("total_intensity_nt_per_year", change.total);
  visit("horizontal_intensity_nt_per_year", where_horizontal(change.horizontal));
  if (geocentric) {
    static constexpr Names kNames = {"b_r_per_year", "b_theta_per_year", "b_phi_per_year"};
    visit_three(kNames, geocentric->change.radial, geocentric->change.theta,
                geocentric->change.phi);
  } else {
    static constexpr Names kNames = {"north_nt_per_year", "east_nt_per_year", "down_nt_per_year"};
    visit_three(kNames, change.north, change.east, change.down);
  }
}

// The geocentric components of a result, in the geocentric frame.
std::optional<GeocentricComponents> components_in(Frame frame, const FieldResult &result,
                                                  bool rates, const FieldQuery *place) {
  // place is read only past this line: it may be null in another frame, but not in the geocentric
  // one.
  if (frame != Frame::kGeocentric) return std::nullopt;
  return geocentric_components(*place, result, rates);
}

// Text made in place and appended a few hundred bytes at a time: a row's
// results in one piece rather than a piece a field.
class PieceText {
 public:
  // Keeps a reference, so the string must outlive this object. Nothing is flushed on destruction:
  // the user has to call appended() at the end, or the last piece is lost.
  explicit PieceText(std::string &out) : out_(out) {}

  void add(char c) {
    make_room(1);
    *end_++ = c;
  }
  void add(std::string_view text) {
    make_room(text.size());
    // Text that is still too long after make_room is longer than the whole 512 bytes. The buffer
    // has just been emptied, so writing straight to the output keeps the order.
    if (text.size() > room()) {
      out_ += text;
      return;
    }
    end_ = std::copy(text.begin(), text.end(), end_);
  }
  template <typename Number>
  void add_shortest(Number value) {
    make_room(kLongestShortest);
    end_ = write_shortest(end_, value);
  }
  // The text so far appended to the output, for what is written there.
  std::string &appended() {
    // The buffer goes out before the string is handed over, so text written directly to it lands
    // after what was added earlier.
    out_.append(data_.data(), end_);
    end_ = data_.data();
    return out_;
  }

 private:
  std::size_t room() const { return static_cast<std::size_t>(data_.data() + data_.size() - end_); }
  void make_room(std::size_t size) {
    if (size > room()) appended();
  }

  std::string &out_;
  std::array<char, 512> data_;
  char *end_ = data_.data();
};

// Adds a value as CSV or JSON: numbers alike, the undefined and words as
// each format writes them.
struct ValueWriter {
  PieceText &out;
  bool json;
  void operator()(float value) const { out.add_shortest(value); }
  void operator()(double value) const { out.add_shortest(value); }
  template <typename Number>
  void operator()(const std::optional<Number> &value) const {
    // An undefined value leaves a CSV field empty, as in "1,,3"; the commas come from the visitor
    // in append_result_csv.
    if (value) {
      out.add_shortest(*value);
    } else if (json) {
      out.add("null");
    }
  }
  void operator()(std::string_view word) const {
    if (json) {
      append_json_string(out.appended(), word);
    } else {
      // Written without quotes, so a word must hold no comma, quote or line break.
      out.add(word);
    }
  }
};

}  // namespace

void append_result_names(std::string &out, bool rates, Frame frame) {
  bool first = true;
  const GeocentricComponents none{};
  // A non-null pointer is enough to select the geocentric names; the values are visited but
  // ignored.
  visit_results(FieldResult{}, rates, frame == Frame::kGeocentric ? &none : nullptr,
                [&](const char *name, const auto &) {
    if (!first) out += ',';
    first = false;
    out += name;
  });
}

void append_result_csv(std::string &out, const FieldResult &result, bool rates, Frame frame,
                       const FieldQuery *place) {
  bool first = true;
  PieceText text(out);
  const ValueWriter write{text, false};
  // Has to live through the visit, which gets a pointer into it.
  const std::optional<GeocentricComponents> geocentric = components_in(frame, result, rates, place);
  visit_results(result, rates, geocentric ? &*geocentric : nullptr,
                [&](const char *, const auto &value) {
    if (!first) text.add(',');
    first = false;
    write(value);
  });
  text.appended();
}

void append_result_json(std::string &out, const FieldResult &result, bool rates,
                        const char *separator, Frame frame, const FieldQuery *place) {
  bool first = true;
  PieceText text(out);
  const ValueWriter write{text, true};
  const std::optional<GeocentricComponents> geocentric = components_in(frame, result, rates, place);
  visit_results(result, rates, geocentric ? &*geocentric : nullptr,
                [&](const char *name, const auto &value) {
    if (!first) {
      // With one space as separator, two members read "a": 1, "b": 2. The braces around them are
      // left to the caller.
      text.add(',');
      text.add(separator);
    }
    first = false;
    text.add('"');
    text.add(name);
    text.add("\": ");
    write(value);
  });
  text.appended();
}

void append_json_string(std::string &out, std::string_view text) {
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    // Bytes from 0x80 on are not handled singly: append_utf8_char gets the position and returns
    // how many bytes to move on by.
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
