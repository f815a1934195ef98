#include "pictures/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "pictures/svg.h"
#include "query/compass.h"

namespace boussa_cli {

namespace {

// Page layout in pixels.
constexpr double kScale = 3.0;  // pixels per degree
constexpr double kMapWidth = 360 * kScale;
constexpr double kMapHeight = 180 * kScale;
constexpr double kLeft = 56;
constexpr double kTop = 78;
constexpr double kRight = 24;
constexpr double kBottom = 96;
constexpr double kWidth = kLeft + kMapWidth + kRight;
constexpr double kHeight = kTop + kMapHeight + kBottom;
constexpr double kGraticuleDeg = 30;

constexpr const char *kFont = "DejaVu Sans, Helvetica, Arial, sans-serif";
constexpr const char *kEastColour = "#c0392b";
constexpr const char *kWestColour = "#2161b0";
constexpr const char *kZeroColour = "#12813a";
constexpr const char *kUnreliableColour = "#4d4d4d";
constexpr const char *kCautionColour = "#f0a020";

PixelPoint to_pixels(GeoPoint point) {
  return {kLeft + (point.lon_deg + 180) * kScale, kTop + (90 - point.lat_deg) * kScale};
}

std::vector<PixelPoint> to_pixels(const Polyline &line, double lon_shift = 0) {
  std::vector<PixelPoint> points;
  points.reserve(line.size());
  for (const GeoPoint &p : line) points.push_back(to_pixels({p.lon_deg + lon_shift, p.lat_deg}));
  return points;
}

// Angles and rates are drawn by sign; intensities along a colour ramp.
bool is_signed(ChartKind kind) {
  return kind != ChartKind::intensity && kind != ChartKind::horizontal;
}

std::string chart_title(ChartKind kind) {
  switch (kind) {
    case ChartKind::declination: return "Magnetic declination";
    case ChartKind::inclination: return "Magnetic inclination";
    case ChartKind::intensity: return "Total intensity";
    case ChartKind::horizontal: return "Horizontal intensity";
    case ChartKind::declination_change: return "Annual change of declination";
  }
  return "";
}

// What the values are; the interval and what is left out follow it.
std::string chart_description(ChartKind kind) {
  switch (kind) {
    case ChartKind::declination: return "Degrees east (+) or west (\u2212) of true north";
    case ChartKind::inclination: return "Degrees below (+) or above (\u2212) the horizontal";
    case ChartKind::intensity: return "F in nT";
    case ChartKind::horizontal: return "H in nT";
    case ChartKind::declination_change:
      return "Arc-minutes per year, eastward (+) or westward (\u2212)";
  }
  return "";
}

// A level as its label says it.
std::string level_label(ChartKind kind, double level) {
  const long rounded = std::lround(level);
  std::string digits = std::to_string(std::labs(rounded));
  if (kind == ChartKind::intensity || kind == ChartKind::horizontal) {
    if (digits.size() > 3) digits.insert(digits.size() - 3, "\u2009");  // thin space
    return digits;
  }
  const std::string sign = rounded < 0 ? "\u2212" : "";
  return sign + digits + (kind == ChartKind::declination_change ? "\u2032" : "\u00b0");
}

// Line colour of a level: by sign for the angles and rates, along a
// blue-purple-red ramp from the lowest to the highest level otherwise.
std::string level_colour(ChartKind kind, double level, double lowest, double highest) {
  if (is_signed(kind)) return level > 0 ? kEastColour : level < 0 ? kWestColour : kZeroColour;
  const double t = highest > lowest ? (level - lowest) / (highest - lowest) : 0.5;
  const double stops[3][3] = {{0x21, 0x61, 0xb0}, {0x7b, 0x3f, 0xa0}, {0xc0, 0x39, 0x2b}};
  const double s = std::clamp(t, 0.0, 1.0) * 2;
  const int i = s >= 1 ? 1 : 0;
  const auto channel = [&](int c) {
    return static_cast<unsigned>(std::lround(stops[i][c] + (s - i) * (stops[i + 1][c] - stops[i][c])));
  };
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%02x%02x%02x", channel(0), channel(1), channel(2));
  return colour;
}

struct Label {
  PixelPoint at;
  double angle_deg;
  std::string text;
  std::string colour;
};

// Places labels along a line where they keep clear of the others and of the
// frame.
void place_labels(const std::vector<PixelPoint> &line, const std::string &text,
                  const std::string &colour, std::vector<Label> &labels) {
  constexpr double kMinLength = 80;
  constexpr double kSpacing = 420;
  constexpr double kClearance = 46;
  constexpr double kFrameMargin = 14;
  std::vector<double> along(line.size(), 0.0);
  for (std::size_t i = 1; i < line.size(); ++i) {
    along[i] = along[i - 1] + std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
  }
  const double length = along.empty() ? 0 : along.back();
  if (length < kMinLength) return;
  const int count = std::max(1, static_cast<int>(length / kSpacing));
  for (int k = 0; k < count; ++k) {
    const double target = length * (k + 0.5) / count;
    const std::size_t i = static_cast<std::size_t>(
        std::lower_bound(along.begin(), along.end(), target) - along.begin());
    if (i == 0 || i >= line.size()) continue;
    const PixelPoint a = line[i - 1];
    const PixelPoint b = line[i];
    const double f = (target - along[i - 1]) / std::max(along[i] - along[i - 1], 1e-9);
    const PixelPoint at{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
    if (at.x < kLeft + kFrameMargin || at.x > kLeft + kMapWidth - kFrameMargin ||
        at.y < kTop + kFrameMargin || at.y > kTop + kMapHeight - kFrameMargin) {
      continue;
    }
    const bool crowded = std::any_of(labels.begin(), labels.end(), [&](const Label &other) {
      return std::hypot(other.at.x - at.x, other.at.y - at.y) < kClearance;
    });
    if (crowded) continue;
    double angle = std::atan2(b.y - a.y, b.x - a.x) * 180 / std::numbers::pi;
    if (angle > 90) angle -= 180;
    if (angle < -90) angle += 180;
    labels.push_back({at, angle, text, colour});
  }
}

// 0 for the zero line of an angle or rate, 1 for every fifth level, 2 for
// the others: the weight of the line and the precedence of its labels.
int level_rank(ChartKind kind, double level) {
  if (level == 0 && is_signed(kind)) return 0;
  const double major = 5 * chart_contour_interval(kind);
  return std::fabs(std::remainder(level, major)) < 1e-9 ? 1 : 2;
}

// The contour levels over the range of the values, the zero line first,
// then every fifth, then the others (so their labels win the room).
std::vector<double> contour_levels(ChartKind kind, const GridValues &grid) {
  double lowest = INFINITY, highest = -INFINITY;
  for (const double v : grid.values) {
    if (std::isnan(v)) continue;
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  std::vector<double> levels;
  if (!(lowest <= highest)) return levels;
  const double interval = chart_contour_interval(kind);
  for (long k = std::lround(std::ceil(lowest / interval));
       k <= std::lround(std::floor(highest / interval)); ++k) {
    const double level = static_cast<double>(k) * interval;
    if (kind == ChartKind::declination && std::fabs(level) >= 180) continue;
    if (!is_signed(kind) && level <= 0) continue;
    levels.push_back(level);
  }
  std::stable_sort(levels.begin(), levels.end(), [kind](double a, double b) {
    return level_rank(kind, a) < level_rank(kind, b);
  });
  return levels;
}

// Draws the lines of every level, the lighter first, and returns their
// labels (placed in the order of the levels).
std::vector<Label> draw_contours(SvgDocument &svg, ChartKind kind, const GridValues &grid,
                                 const std::vector<double> &levels) {
  const double max_spread = kind == ChartKind::declination ? 180.0 : INFINITY;
  const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
  const double lowest = levels.empty() ? 0 : *low;
  const double highest = levels.empty() ? 0 : *high;
  std::vector<Label> labels;
  std::vector<std::vector<std::vector<PixelPoint>>> lines_by_level;
  for (const double level : levels) {
    std::vector<std::vector<PixelPoint>> lines;
    for (const Polyline &line : contour_lines(grid, level, max_spread)) {
      lines.push_back(to_pixels(line));
    }
    const std::string colour = level_colour(kind, level, lowest, highest);
    for (const auto &line : lines) place_labels(line, level_label(kind, level), colour, labels);
    lines_by_level.push_back(std::move(lines));
  }
  for (std::size_t k = levels.size(); k-- > 0;) {
    const double level = levels[k];
    std::string data;
    for (const auto &line : lines_by_level[k]) {
      const bool closed = line.size() > 2 && line.front().x == line.back().x &&
                          line.front().y == line.back().y;
      data += svg_path_data(line, closed);
    }
    const int rank = level_rank(kind, level);
    svg.open("g", {{"class", "contour"}, {"data-level", svg_number(level, 6)}});
    svg.element("path", {{"d", data}, {"fill", "none"},
                         {"stroke", level_colour(kind, level, lowest, highest)},
                         {"stroke-width", rank == 0 ? "2.4" : rank == 1 ? "1.4" : "0.7"},
                         {"stroke-linejoin", "round"}, {"stroke-linecap", "round"}});
    svg.close("g");
  }
  return labels;
}

// The land's outline as path data, each ring drawn again a turn east or west
// where it reaches into the map from there.
std::string land_path_data(const std::vector<Polyline> &coastline) {
  std::string data;
  for (const Polyline &ring : coastline) {
    double west = std::numeric_limits<double>::infinity();
    double east = -west;
    for (const GeoPoint &p : ring) {
      west = std::min(west, p.lon_deg);
      east = std::max(east, p.lon_deg);
    }
    for (const double shift : {-360.0, 0.0, 360.0}) {
      if (east + shift < -180 || west + shift > 180) continue;
      data += svg_path_data(to_pixels(ring, shift), true);
    }
  }
  return data;
}

void draw_zone(SvgDocument &svg, const GridValues &horizontal, double below_nt,
               const char *colour, const char *opacity, const char *name) {
  std::string data;
  for (const Polyline &part : region_below(horizontal, below_nt)) {
    data += svg_path_data(to_pixels(part), true);
  }
  // One path under a group opacity: the parts meet without seams or overlaps.
  svg.open("g", {{"class", "zone"}, {"data-zone", name}, {"opacity", opacity}});
  svg.element("path", {{"d", data}, {"fill", colour}, {"stroke", colour}, {"stroke-width", "0.5"},
                       {"stroke-linejoin", "round"}});
  svg.close("g");
}

void draw_zone_border(SvgDocument &svg, const GridValues &horizontal, double level_nt,
                      const char *colour) {
  std::string data;
  for (const Polyline &line : contour_lines(horizontal, level_nt, INFINITY)) {
    data += svg_path_data(to_pixels(line), false);
  }
  svg.element("path", {{"d", data}, {"fill", "none"}, {"stroke", colour}, {"stroke-width", "1"},
                       {"stroke-dasharray", "4 3"}, {"class", "zone-border"}});
}

// The node of least H in each hemisphere, marked as the dip pole there (to
// the grid's resolution).
void draw_dip_poles(SvgDocument &svg, const GridValues &horizontal) {
  for (const bool north : {true, false}) {
    double least = INFINITY;
    GeoPoint pole{0, 0};
    for (std::size_t i = 0; i < horizontal.lats.size(); ++i) {
      if ((horizontal.lats[i] > 0) != north) continue;
      for (std::size_t j = 0; j < horizontal.lons.size(); ++j) {
        if (horizontal.at(i, j) < least) {
          least = horizontal.at(i, j);
          pole = {horizontal.lons[j], horizontal.lats[i]};
        }
      }
    }
    if (!std::isfinite(least)) continue;
    const PixelPoint at = to_pixels(pole);
    svg.open("g", {{"class", "dip-pole"}, {"data-lon", svg_number(pole.lon_deg, 2)},
                   {"data-lat", svg_number(pole.lat_deg, 2)}});
    svg.element("circle", {{"cx", svg_number(at.x)}, {"cy", svg_number(at.y)}, {"r", "4.5"},
                           {"fill", "white"}, {"stroke", "#111"}, {"stroke-width", "1.6"}});
    svg.element("circle", {{"cx", svg_number(at.x)}, {"cy", svg_number(at.y)}, {"r", "1.6"},
                           {"fill", "#111"}});
    // The name on the side away from the nearer frame edge.
    const bool left = at.x > kLeft + kMapWidth - 110;
    svg.text(north ? "north dip pole" : "south dip pole",
             {{"x", svg_number(at.x + (left ? -8 : 8))}, {"y", svg_number(at.y + (north ? 14 : -8))},
              {"text-anchor", left ? "end" : "start"}, {"font-family", kFont},
              {"font-size", "11"}, {"font-weight", "bold"}, {"fill", "#111"},
              {"paint-order", "stroke"}, {"stroke", "white"}, {"stroke-width", "3"}});
    svg.close("g");
  }
}

std::string longitude_label(int lon) {
  if (lon == 0 || std::abs(lon) == 180) return std::to_string(std::abs(lon)) + "\u00b0";
  return std::to_string(std::abs(lon)) + (lon < 0 ? "\u00b0W" : "\u00b0E");
}

std::string latitude_label(int lat) {
  if (lat == 0) return "0\u00b0";
  return std::to_string(std::abs(lat)) + (lat < 0 ? "\u00b0S" : "\u00b0N");
}

void draw_graticule(SvgDocument &svg) {
  std::string data;
  for (int lon = -180 + static_cast<int>(kGraticuleDeg); lon < 180; lon += static_cast<int>(kGraticuleDeg)) {
    data += svg_path_data({to_pixels(GeoPoint{static_cast<double>(lon), 90.0}),
                           to_pixels(GeoPoint{static_cast<double>(lon), -90.0})},
                          false);
  }
  for (int lat = -90 + static_cast<int>(kGraticuleDeg); lat < 90; lat += static_cast<int>(kGraticuleDeg)) {
    data += svg_path_data({to_pixels(GeoPoint{-180.0, static_cast<double>(lat)}),
                           to_pixels(GeoPoint{180.0, static_cast<double>(lat)})},
                          false);
  }
  svg.element("path", {{"d", data}, {"fill", "none"}, {"stroke", "#a9b9c6"},
                       {"stroke-width", "0.5"}, {"class", "graticule"}});
}

void draw_frame_labels(SvgDocument &svg) {
  svg.open("g", {{"font-family", kFont}, {"font-size", "11"}, {"fill", "#444"}});
  for (int lon = -180; lon <= 180; lon += static_cast<int>(kGraticuleDeg)) {
    const PixelPoint p = to_pixels(GeoPoint{static_cast<double>(lon), -90.0});
    svg.text(longitude_label(lon), {{"x", svg_number(p.x)}, {"y", svg_number(p.y + 16)},
                                    {"text-anchor", "middle"}});
  }
  for (int lat = -90; lat <= 90; lat += static_cast<int>(kGraticuleDeg)) {
    const PixelPoint p = to_pixels(GeoPoint{-180.0, static_cast<double>(lat)});
    svg.text(latitude_label(lat), {{"x", svg_number(p.x - 6)}, {"y", svg_number(p.y + 4)},
                                   {"text-anchor", "end"}});
  }
  svg.close("g");
}

// One legend entry: a sample (line or swatch) and its words; returns the x
// after it.
double legend_line(SvgDocument &svg, double x, double y, const std::string &colour,
                   const char *width, const char *dash, const std::string &words) {
  svg.element("line", {{"x1", svg_number(x)}, {"y1", svg_number(y)}, {"x2", svg_number(x + 26)},
                       {"y2", svg_number(y)}, {"stroke", colour}, {"stroke-width", width},
                       {"stroke-dasharray", dash}});
  svg.text(words, {{"x", svg_number(x + 32)}, {"y", svg_number(y + 4)}});
  return x + 32 + 6.6 * static_cast<double>(words.size()) + 22;
}

// The colour ramp of the intensity levels, lowest to highest.
double legend_ramp(SvgDocument &svg, double x, double y, ChartKind kind, double lowest,
                   double highest) {
  svg.open("defs");
  svg.open("linearGradient", {{"id", "level-ramp"}});
  for (const double t : {0.0, 0.5, 1.0}) {
    svg.element("stop", {{"offset", svg_number(t, 2)},
                         {"stop-color", level_colour(kind, lowest + t * (highest - lowest), lowest,
                                                     highest)}});
  }
  svg.close("linearGradient");
  svg.close("defs");
  const std::string low = level_label(kind, lowest);
  svg.text(low, {{"x", svg_number(x)}, {"y", svg_number(y + 4)}});
  x += 6.6 * static_cast<double>(low.size()) + 4;
  svg.element("rect", {{"x", svg_number(x)}, {"y", svg_number(y - 5)}, {"width", "120"},
                       {"height", "10"}, {"fill", "url(#level-ramp)"}});
  x += 126;
  const std::string high = level_label(kind, highest) + " nT";
  svg.text(high, {{"x", svg_number(x)}, {"y", svg_number(y + 4)}});
  return x + 6.6 * static_cast<double>(high.size()) + 22;
}

double legend_swatch(SvgDocument &svg, double x, double y, const char *colour,
                     const char *opacity, const std::string &words) {
  svg.element("rect", {{"x", svg_number(x)}, {"y", svg_number(y - 7)}, {"width", "26"},
                       {"height", "14"}, {"fill", colour}, {"opacity", opacity}});
  svg.text(words, {{"x", svg_number(x + 32)}, {"y", svg_number(y + 4)}});
  return x + 32 + 6.2 * static_cast<double>(words.size()) + 22;
}

}  // namespace

double chart_contour_interval(ChartKind kind) {
  switch (kind) {
    case ChartKind::declination:
    case ChartKind::inclination:
    case ChartKind::declination_change:
      return 2.0;
    case ChartKind::intensity:
    case ChartKind::horizontal:
      break;
  }
  return 2000.0;
}

std::string render_chart(ChartKind kind, const ChartGrids &grids,
                         const std::vector<Polyline> &coastline, const ChartCaption &caption) {
  const std::string title = chart_title(kind) + " \u2014 " + caption.model_name + ", " + caption.when;
  SvgDocument svg(kWidth, kHeight, title);
  svg.element("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "white"}});
  svg.open("defs");
  svg.open("clipPath", {{"id", "map-area"}});
  svg.element("rect", {{"x", svg_number(kLeft)}, {"y", svg_number(kTop)},
                       {"width", svg_number(kMapWidth)}, {"height", svg_number(kMapHeight)}});
  svg.close("clipPath");
  svg.close("defs");

  svg.text(title, {{"x", svg_number(kLeft)}, {"y", "32"}, {"font-family", kFont},
                   {"font-size", "21"}, {"font-weight", "bold"}, {"fill", "#222"}});
  std::string subtitle = chart_description(kind) + ", contours every " +
                         level_label(kind, chart_contour_interval(kind));
  if (kind == ChartKind::intensity || kind == ChartKind::horizontal) subtitle += " nT";
  if (kind == ChartKind::declination_change) subtitle += "/yr";
  if (kind == ChartKind::declination || kind == ChartKind::declination_change) {
    subtitle += "; left out where the compass is unreliable";
  }
  svg.text(subtitle, {{"x", svg_number(kLeft)}, {"y", "56"}, {"font-family", kFont},
                                  {"font-size", "13"}, {"fill", "#555"}});

  svg.open("g", {{"clip-path", "url(#map-area)"}});
  svg.element("rect", {{"x", svg_number(kLeft)}, {"y", svg_number(kTop)},
                       {"width", svg_number(kMapWidth)}, {"height", svg_number(kMapHeight)},
                       {"fill", "#e8f1f7"}});
  // The land is filled under the compass zones and outlined over them.
  const std::string land = land_path_data(coastline);
  svg.element("path",
              {{"d", land}, {"fill", "#f3eee2"}, {"fill-rule", "evenodd"}, {"stroke", "none"}});
  draw_zone(svg, grids.horizontal, kCompassCautionBelowNt, kCautionColour, "0.30", "caution");
  draw_zone(svg, grids.horizontal, kCompassUnreliableBelowNt, kUnreliableColour, "0.45",
            "unreliable");
  svg.element("path", {{"d", land},
                       {"fill", "none"},
                       {"stroke", "#8c8270"},
                       {"stroke-width", "0.6"},
                       {"stroke-linejoin", "round"}});
  draw_graticule(svg);

  const std::vector<double> levels = contour_levels(kind, grids.quantity);
  const std::vector<Label> labels = draw_contours(svg, kind, grids.quantity, levels);
  draw_zone_border(svg, grids.horizontal, kCompassCautionBelowNt, "#c07800");
  draw_zone_border(svg, grids.horizontal, kCompassUnreliableBelowNt, "#333333");

  svg.open("g", {{"class", "labels"}, {"font-family", kFont}, {"font-size", "10"},
                 {"font-weight", "bold"}, {"text-anchor", "middle"},
                 {"dominant-baseline", "central"}, {"paint-order", "stroke"},
                 {"stroke", "white"}, {"stroke-width", "3"}, {"stroke-linejoin", "round"}});
  for (const Label &label : labels) {
    svg.text(label.text, {{"x", svg_number(label.at.x)}, {"y", svg_number(label.at.y)},
                          {"fill", label.colour},
                          {"transform", "rotate(" + svg_number(label.angle_deg) + " " +
                                            svg_number(label.at.x) + " " +
                                            svg_number(label.at.y) + ")"}});
  }
  svg.close("g");
  draw_dip_poles(svg, grids.horizontal);
  svg.close("g");

  svg.element("rect", {{"x", svg_number(kLeft)}, {"y", svg_number(kTop)},
                       {"width", svg_number(kMapWidth)}, {"height", svg_number(kMapHeight)},
                       {"fill", "none"}, {"stroke", "#333"}, {"stroke-width", "1"}});
  draw_frame_labels(svg);

  // Legend.
  const double y = kTop + kMapHeight + 46;
  svg.open("g", {{"class", "legend"}, {"font-family", kFont}, {"font-size", "12"},
                 {"fill", "#333"}});
  double x = kLeft;
  if (kind == ChartKind::inclination) {
    x = legend_line(svg, x, y, kEastColour, "1.4", "none", "downward (+)");
    x = legend_line(svg, x, y, kWestColour, "1.4", "none", "upward (\u2212)");
    x = legend_line(svg, x, y, kZeroColour, "2.4", "none", "zero (magnetic equator)");
  } else if (is_signed(kind)) {
    x = legend_line(svg, x, y, kEastColour, "1.4", "none", "east (+)");
    x = legend_line(svg, x, y, kWestColour, "1.4", "none", "west (\u2212)");
    x = legend_line(svg, x, y, kZeroColour, "2.4", "none",
                    kind == ChartKind::declination ? "zero (agonic line)" : "no change");
  } else {
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    if (!levels.empty()) x = legend_ramp(svg, x, y, kind, *low, *high);
  }
  x = legend_swatch(svg, x, y, kUnreliableColour, "0.45",
                    "compass unreliable: " + compass_zone_bound(CompassZone::unreliable));
  legend_swatch(svg, x, y, kCautionColour, "0.30",
                "caution: " + compass_zone_bound(CompassZone::caution));
  svg.text("Equirectangular; at the ellipsoid's surface. Coastlines: Natural Earth (public domain).",
           {{"x", svg_number(kLeft + kMapWidth)}, {"y", svg_number(y + 28)},
            {"text-anchor", "end"}, {"font-size", "10"}, {"fill", "#777"}});
  svg.close("g");
  return svg.finish();
}

}  // namespace boussa_cli
