#include "pictures/diagram.h"

#include <cctype>
#include <cmath>
#include <numbers>
#include <vector>

#include "pictures/map_grid.h"
#include "pictures/svg.h"
#include "query/compass.h"
#include "text/angle_text.h"
#include "text/numbers.h"

namespace boussa_cli {

namespace {

constexpr double kWidth = 620;
constexpr double kHeight = 700;
constexpr const char *kFont = "DejaVu Sans, Helvetica, Arial, sans-serif";
constexpr const char *kTrueColour = "#222222";
constexpr const char *kMagneticColour = "#c0392b";
constexpr const char *kGridColour = "#2161b0";

// An angle from true north in degrees and minutes, east or west.
std::string from_true_north(double angle_deg) {
  return format_degrees_minutes(angle_deg, 'E', 'W');
}

struct Arrow {
  const char *name;   // data-name
  const char *short_name;
  double angle_deg;   // from true north, east clockwise
  double length;
  const char *colour;
  double label_offset = 30;  // from the tip to the name
  bool label_inside = false;  // on the side towards true north
  bool dashed = false;        // a direction a compass does not hold to
  bool near_true_north = false;  // its name set off sideways, clear of true north
};

PixelPoint along(PixelPoint origin, double angle_deg, double distance) {
  const double a = angle_deg * std::numbers::pi / 180;
  return {origin.x + distance * std::sin(a), origin.y - distance * std::cos(a)};
}

// An arc from true north to the angle at a radius.
void draw_arc(SvgDocument &svg, PixelPoint origin, double angle_deg, double radius,
              const char *colour) {
  if (std::fabs(angle_deg) < 0.05) return;
  const PixelPoint start = along(origin, 0, radius);
  const PixelPoint end = along(origin, angle_deg, radius);
  const std::string large = std::fabs(angle_deg) > 180 ? "1" : "0";
  const std::string sweep = angle_deg > 0 ? "1" : "0";
  std::string arc = svg_path_data({start}, false);
  arc += 'A' + svg_number(radius) + ' ' + svg_number(radius) + " 0 " + large + ' ' + sweep + ' ' +
         svg_number(end.x) + ' ' + svg_number(end.y);
  svg.element("path", {{"d", arc}, {"fill", "none"}, {"stroke", colour}, {"stroke-width", "1.2"},
                       {"stroke-dasharray", "3 2"}});
}

void draw_arrow(SvgDocument &svg, PixelPoint origin, const Arrow &arrow) {
  const PixelPoint tip = along(origin, arrow.angle_deg, arrow.length);
  svg.open("g", {{"class", "arrow"}, {"data-name", arrow.name},
                 {"data-angle", svg_number(arrow.angle_deg, 4)}});
  svg.element("line", {{"x1", svg_number(origin.x)}, {"y1", svg_number(origin.y)},
                       {"x2", svg_number(tip.x)}, {"y2", svg_number(tip.y)},
                       {"stroke", arrow.colour}, {"stroke-width", "2.2"},
                       {"stroke-dasharray", arrow.dashed ? "7 5" : "none"},
                       {"stroke-linecap", "round"}});
  if (std::string_view(arrow.name) == "true north") {
    // A five-pointed star at the tip, the usual mark of true north.
    std::vector<PixelPoint> star;
    for (int k = 0; k < 10; ++k) {
      const double r = k % 2 == 0 ? 13 : 5.5;
      star.push_back(along(tip, k * 36.0, r));
    }
    svg.element("path", {{"d", svg_path_data(star, true)}, {"fill", arrow.colour}});
  } else {
    // A half arrowhead on the clockwise side.
    const PixelPoint back = along(origin, arrow.angle_deg, arrow.length - 26);
    const PixelPoint side = along(back, arrow.angle_deg + 90, 9);
    svg.element("path", {{"d", svg_path_data({tip, back, side}, true)}, {"fill", arrow.colour}});
  }
  // The name beyond the tip, the angle under it (true north has none), to
  // the side away from true north.
  const bool has_angle = std::string_view(arrow.name) != "true north";
  PixelPoint label = along(origin, arrow.angle_deg, arrow.length + arrow.label_offset);
  const char *anchor = "middle";
  if (has_angle && arrow.angle_deg != 0) {
    const bool eastward = (arrow.angle_deg > 0) != arrow.label_inside;
    anchor = eastward ? "start" : "end";
    const double aside = arrow.near_true_north ? 12 : -8;
    label.x += eastward ? aside : -aside;
  }
  svg.text(arrow.short_name,
           {{"x", svg_number(label.x)}, {"y", svg_number(label.y - (has_angle ? 3 : -5))},
            {"text-anchor", anchor}, {"fill", arrow.colour}, {"font-size", "16"},
            {"font-weight", "bold"}});
  if (has_angle) {
    svg.text(from_true_north(arrow.angle_deg),
             {{"x", svg_number(label.x)}, {"y", svg_number(label.y + 14)},
              {"text-anchor", anchor}, {"fill", arrow.colour}, {"font-size", "13"}});
  }
  svg.close("g");
}

std::string coordinate_words(double value, const char *positive, const char *negative) {
  return fixed_text(std::fabs(value), 2) + "\u00b0 " + (value < 0 ? negative : positive);
}

// An angle from -180 to 180 degrees.
double half_turn(double angle_deg) { return std::remainder(angle_deg, 360.0); }

}  // namespace

std::optional<DiagramGrid> polar_diagram_grid(const MagneticField &field) {
  if (!field.has_grid_variation) return std::nullopt;
  return DiagramGrid{
      "polar grid north",
      "Polar grid: north along the 0\u00b0 meridian (180\u00b0 in the south) of a polar chart",
      half_turn(static_cast<double>(field.declination_deg) - field.grid_variation_deg)};
}

DiagramGrid utm_diagram_grid(double lat_deg, double lon_deg) {
  const UtmZone zone = utm_zone(lat_deg, lon_deg);
  const std::string name = "UTM zone " + std::to_string(zone.number) + zone.band;
  const int meridian = static_cast<int>(zone.central_meridian_deg);
  const std::string meridian_text =
      std::to_string(std::abs(meridian)) + "\u00b0" + (meridian < 0 ? " W" : meridian > 0 ? " E" : "");
  return {name + " grid north",
          name + ": grid north along its central meridian " + meridian_text + " (convergence)",
          transverse_mercator_convergence(lat_deg, lon_deg, zone.central_meridian_deg)};
}

std::string render_diagram(const FieldQuery &query, const MagneticField &field,
                           const AnnualChange &change, const std::optional<DiagramGrid> &grid,
                           const ChartCaption &caption) {
  const double declination = field.declination_deg;
  std::vector<Arrow> arrows = {{"true north", "TN", 0.0, 380, kTrueColour},
                               {"magnetic north", "MN", declination, 320, kMagneticColour}};
  // Where the compass is unreliable, magnetic north is drawn dashed.
  arrows[1].dashed = compass_zone(field.horizontal) == CompassZone::unreliable;
  const double grid_north = grid ? grid->convergence_deg : 0;
  if (grid) {
    arrows.push_back({"grid north", "GN", grid_north, 350, kGridColour});
    // Close to magnetic north, its name goes farther out, and the name of
    // the one nearer true north goes on its inner side.
    if (std::fabs(grid_north - declination) < 8) {
      arrows.back().label_offset = 66;
      if ((grid_north > 0) == (declination > 0)) {
        Arrow &inner = std::fabs(grid_north) < std::fabs(declination) ? arrows[2] : arrows[1];
        inner.label_inside = true;
      }
    }
    // Close to true north, it stops short of the star, its name aside on
    // the side away from magnetic north.
    if (std::fabs(grid_north) < 8) {
      arrows.back().length = 270;
      arrows.back().near_true_north = true;
      arrows.back().label_inside = (grid_north > 0) != (grid_north >= declination);
    }
  }
  // The origin low on the page when every arrow points upwards, central
  // otherwise; the arrows shortened together until every name fits, and the
  // whole centred across the page.
  bool all_up = true;
  for (const Arrow &arrow : arrows) all_up = all_up && std::fabs(arrow.angle_deg) <= 90;
  constexpr double kNameRoom = 70;     // beyond a name's anchor, for its text
  constexpr double kTopRoom = 100;     // the title above
  constexpr double kBottomRoom = 130;  // the caption below
  const double origin_y = all_up ? 500.0 : 335.0;
  double west = 0, east = 0;  // the reach across, at full length
  double scale = 1;
  for (const Arrow &arrow : arrows) {
    const double reach = arrow.length + arrow.label_offset;
    const double a = arrow.angle_deg * std::numbers::pi / 180;
    west = std::fmin(west, std::sin(a) * reach);
    east = std::fmax(east, std::sin(a) * reach);
    const double up = std::cos(a) * reach;
    if (up > 0) scale = std::fmin(scale, (origin_y - kTopRoom) / up);
    if (up < 0) scale = std::fmin(scale, (kHeight - kBottomRoom - origin_y) / -up);
  }
  const double room = kWidth - 2 * kNameRoom;
  if (east > west) scale = std::fmin(scale, room / (east - west));
  for (Arrow &arrow : arrows) arrow.length *= scale;
  const PixelPoint origin{kNameRoom - west * scale + (room - (east - west) * scale) / 2, origin_y};

  const std::string title = "Declination diagram \u2014 " + caption.model_name + ", " + caption.when;
  SvgDocument svg(kWidth, kHeight, title);
  svg.element("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "white"}});
  svg.open("g", {{"font-family", kFont}});
  svg.text("Declination diagram", {{"x", "30"}, {"y", "38"}, {"font-size", "22"},
                                   {"font-weight", "bold"}, {"fill", "#222"}});
  svg.text(coordinate_words(query.lat_deg, "N", "S") + ", " +
               coordinate_words(query.lon_deg, "E", "W") +
               (query.alt_km == 0 ? "" : ", " + height_words(query.alt_km)) + " \u00b7 " +
               caption.model_name + " \u00b7 " + caption.when,
           {{"x", "30"}, {"y", "62"}, {"font-size", "14"}, {"fill", "#555"}});

  draw_arc(svg, origin, declination, 120, kMagneticColour);
  if (grid) draw_arc(svg, origin, grid_north, 170, kGridColour);
  for (const Arrow &arrow : arrows) draw_arrow(svg, origin, arrow);
  svg.element("circle", {{"cx", svg_number(origin.x)}, {"cy", svg_number(origin.y)}, {"r", "3.5"},
                         {"fill", "#222"}});

  // Caption.
  struct CaptionLine {
    std::string text;
    bool small;  // a note on the line before
  };
  std::vector<CaptionLine> lines;
  // "On 2026-07-01" for a date, "At 2026.50" for a decimal year.
  const bool is_date = caption.when.find('-', 1) != std::string::npos;
  lines.push_back({(is_date ? "On " : "At ") + caption.when + " magnetic north (MN) is " +
                       from_true_north(declination) + " of true north (TN)",
                   false});
  if (change.has_declination) {
    const std::string rate = fixed_text(std::fabs(change.declination_deg * 60), 1);
    const char *way = change.declination_deg > 0 ? " east" : change.declination_deg < 0 ? " west"
                                                                                        : "";
    lines.push_back({"Annual change: " + rate + "\u2032" + way + " a year", false});
  } else {
    lines.push_back({"Annual change: undefined (the field is vertical here)", false});
  }
  if (grid) {
    std::string name = grid->name;
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    lines.push_back({name + " (GN): " + from_true_north(grid_north) + " of TN; grid magnetic angle " +
                         from_true_north(half_turn(declination - grid_north)),
                     false});
    lines.push_back({grid->what, true});
  } else {
    lines.push_back(
        {"Grid north is not shown: the polar grid is used at 55\u00b0 N or S and beyond", false});
  }
  const CompassZone zone = compass_zone(field.horizontal);
  lines.push_back({"Compass: " + std::string(compass_zone_name(zone)) +
                       " (horizontal intensity " + fixed_text(field.horizontal, 0) + " nT)",
                   false});
  double y = kHeight - 6;
  for (const CaptionLine &line : lines) y -= line.small ? 18 : 24;
  svg.open("g", {{"class", "caption"}, {"font-size", "14"}, {"fill", "#333"}});
  for (const CaptionLine &line : lines) {
    if (line.small) {
      svg.text(line.text,
               {{"x", "30"}, {"y", svg_number(y - 6)}, {"font-size", "12"}, {"fill", "#666"}});
      y += 18;
    } else {
      svg.text(line.text, {{"x", "30"}, {"y", svg_number(y)}});
      y += 24;
    }
  }
  svg.close("g");
  svg.close("g");
  return svg.finish();
}

}  // namespace boussa_cli
