#include "pictures/chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "pictures/labels.h"
#include "pictures/svg.h"
#include "query/compass.h"
#include "text/numbers.h"

namespace boussa_cli {

namespace {

// Page layout in pixels: the map between the margins, under the title and
// over the legend.
constexpr double kSideMargin = 56;
constexpr double kTop = 84;
constexpr double kBottom = 96;
constexpr double kMaxMapHeightToWidth = 1.25;

constexpr double kLabelFontPx = 10;
constexpr double kLabelHeight = 13;  // the box of a label: the font's 11.7 px and some halo
constexpr double kLabelPadding = 5;  // added to the text's width
// Where a line would come closer than this to the next one of its kind, it
// is left out (every fifth then stands alone, and where even those crowd,
// only the zero line).
constexpr double kMinLineGap = 6;
constexpr double kLabelSpacing = 320;

constexpr const char *kFont = "DejaVu Sans, Helvetica, Arial, sans-serif";
constexpr const char *kEastColour = "#c0392b";
constexpr const char *kWestColour = "#2161b0";
constexpr const char *kZeroColour = "#12813a";
constexpr const char *kUnreliableColour = "#4d4d4d";
constexpr const char *kCautionColour = "#f0a020";

// Angles and rates are drawn by sign; intensities along a colour ramp.
bool is_signed(ChartKind kind) {
  return kind != ChartKind::intensity && kind != ChartKind::horizontal;
}

bool is_intensity(ChartKind kind) { return !is_signed(kind); }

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
    case ChartKind::declination: return "Degrees east (E) or west (W) of true north";
    case ChartKind::inclination: return "Degrees below (+) or above (\u2212) the horizontal";
    case ChartKind::intensity: return "F in nT";
    case ChartKind::horizontal: return "H in nT";
    case ChartKind::declination_change:
      return "Arc-minutes per year, eastward (+) or westward (\u2212)";
  }
  return "";
}

// The digits of a value at the interval's precision: "12", "2.5", "40 000"
// (a thin space between thousands).
std::string value_digits(double value, double interval) {
  int decimals = 0;
  while (decimals < 3 && std::fabs(interval * std::pow(10, decimals) -
                                   std::round(interval * std::pow(10, decimals))) > 1e-9) {
    ++decimals;
  }
  std::string digits = svg_number(std::fabs(value), decimals);
  const std::size_t point = std::min(digits.find('.'), digits.size());
  if (point > 4) digits.insert(point - 3, "\u2009");
  return digits;
}

// A level as its label says it, with its unit and its sign or hemisphere.
std::string level_label(ChartKind kind, double level, double interval) {
  const std::string digits = value_digits(level, interval);
  const bool zero = digits.find_first_not_of("0.") == std::string::npos;
  switch (kind) {
    case ChartKind::declination:
      return digits + "\u00b0" + (zero ? "" : level > 0 ? "E" : "W");
    case ChartKind::inclination:
      return (level < 0 && !zero ? "\u2212" : "") + digits + "\u00b0";
    case ChartKind::intensity:
    case ChartKind::horizontal:
      return digits + " nT";
    case ChartKind::declination_change:
      return (level < 0 && !zero ? "\u2212" : level > 0 ? "+" : "") + digits + "\u2032/yr";
  }
  return digits;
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

// 0 for the zero line of an angle or rate, 1 for every fifth level, 2 for
// the others: the weight of the line and the precedence of its labels.
int level_rank(ChartKind kind, double level, double interval) {
  if (level == 0 && is_signed(kind)) return 0;
  return std::fabs(std::remainder(level, 5 * interval)) < 1e-9 * interval ? 1 : 2;
}

// The contour levels over the range of the values, the zero line first,
// then every fifth, then the others (so that their labels win the room).
std::vector<double> contour_levels(ChartKind kind, const GridValues &grid, double interval) {
  double lowest = INFINITY, highest = -INFINITY;
  for (const double v : grid.values) {
    if (std::isnan(v)) continue;
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  std::vector<double> levels;
  if (!(lowest <= highest)) return levels;
  for (long k = std::lround(std::ceil(lowest / interval));
       k <= std::lround(std::floor(highest / interval)); ++k) {
    const double level = static_cast<double>(k) * interval;
    if (kind == ChartKind::declination && std::fabs(level) >= 180) continue;
    if (is_intensity(kind) && level <= 0) continue;
    levels.push_back(level);
  }
  std::stable_sort(levels.begin(), levels.end(), [&](double a, double b) {
    return level_rank(kind, a, interval) < level_rank(kind, b, interval);
  });
  return levels;
}

// Whether a point of the picture is on the map: in the box and, taken back,
// in the region.
bool on_map(const MapProjection &map, PixelPoint p) {
  const PixelPoint o = map.origin();
  if (p.x < o.x || p.x > o.x + map.width() || p.y < o.y || p.y > o.y + map.height()) return false;
  const std::optional<GeoPoint> place = map.to_geo(p);
  return place && map.contains(*place);
}

// The distance in pixels between the lines of levels `spacing` apart at a
// point: the spacing over the gradient of the cell the point is in
// (infinity where the cell has no value).
double line_gap(const GridValues &grid, PixelPoint p, double spacing) {
  const auto cell_of = [](const std::vector<double> &nodes, double at) {
    const auto upper = std::upper_bound(nodes.begin(), nodes.end(), at);
    const std::ptrdiff_t i = (upper - nodes.begin()) - 1;
    return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(
        i, 0, static_cast<std::ptrdiff_t>(nodes.size()) - 2));
  };
  const std::size_t c = cell_of(grid.xs, p.x);
  const std::size_t r = cell_of(grid.ys, p.y);
  const double v00 = grid.at(r, c), v01 = grid.at(r, c + 1);
  const double v10 = grid.at(r + 1, c), v11 = grid.at(r + 1, c + 1);
  const double gx = ((v01 - v00) + (v11 - v10)) / 2 / (grid.xs[c + 1] - grid.xs[c]);
  const double gy = ((v10 - v00) + (v11 - v01)) / 2 / (grid.ys[r + 1] - grid.ys[r]);
  const double gradient = std::hypot(gx, gy);
  return std::isnan(gradient) ? INFINITY : spacing / gradient;
}

// The parts of lines where the lines of levels `spacing` apart keep at
// least kMinLineGap apart.
std::vector<PixelLine> uncrowded_parts(const std::vector<PixelLine> &lines,
                                       const GridValues &grid, double spacing) {
  std::vector<PixelLine> parts;
  for (const PixelLine &line : lines) {
    PixelLine part;
    for (const PixelPoint &p : line) {
      if (line_gap(grid, p, spacing) >= kMinLineGap) {
        part.push_back(p);
        continue;
      }
      if (part.size() >= 2) parts.push_back(std::move(part));
      part.clear();
    }
    if (part.size() >= 2) parts.push_back(std::move(part));
  }
  return parts;
}

// The contours of one level.
struct LevelLines {
  double level;
  std::vector<PixelLine> lines;
};

// The mask that opens a gap in the lines under each label (its boxes,
// referred to by the lines before it is written).
constexpr const char *kLabelGaps = "label-gaps";

void draw_label_gaps(SvgDocument &svg, double page_width, double page_height,
                     const std::vector<LabelBox> &labels) {
  svg.open("defs");
  svg.open("mask", {{"id", kLabelGaps}, {"maskUnits", "userSpaceOnUse"}, {"x", "0"}, {"y", "0"},
                    {"width", svg_number(page_width)}, {"height", svg_number(page_height)}});
  svg.element("rect", {{"width", svg_number(page_width)}, {"height", svg_number(page_height)},
                       {"fill", "white"}});
  for (const LabelBox &box : labels) {
    svg.element("rect", {{"x", svg_number(-box.half_width)}, {"y", svg_number(-box.half_height)},
                         {"width", svg_number(2 * box.half_width)},
                         {"height", svg_number(2 * box.half_height)}, {"rx", "3"},
                         {"fill", "black"},
                         {"transform", "translate(" + svg_number(box.centre.x) + " " +
                                           svg_number(box.centre.y) + ") rotate(" +
                                           svg_number(box.angle_deg) + ")"}});
  }
  svg.close("mask");
  svg.close("defs");
}

// Draws the lines of every level, the lighter first, with gaps under the
// labels.
void draw_contours(SvgDocument &svg, ChartKind kind, const std::vector<LevelLines> &levels,
                   double interval, double lowest, double highest) {
  svg.open("g", {{"class", "contours"}, {"mask", std::string("url(#") + kLabelGaps + ")"}});
  for (std::size_t k = levels.size(); k-- > 0;) {
    const double level = levels[k].level;
    std::string data;
    for (const PixelLine &line : levels[k].lines) {
      const bool closed = line.size() > 2 && line.front().x == line.back().x &&
                          line.front().y == line.back().y;
      data += svg_path_data(line, closed);
    }
    const int rank = level_rank(kind, level, interval);
    svg.open("g", {{"class", "contour"}, {"data-level", svg_number(level, 6)}});
    svg.element("path", {{"d", data}, {"fill", "none"},
                         {"stroke", level_colour(kind, level, lowest, highest)},
                         {"stroke-width", rank == 0 ? "2.4" : rank == 1 ? "1.4" : "0.7"},
                         {"stroke-linejoin", "round"}, {"stroke-linecap", "round"}});
    svg.close("g");
  }
  svg.close("g");
}

// Places and draws the labels of every line, in the order of the levels.
void draw_contour_labels(SvgDocument &svg, const MapProjection &map, ChartKind kind,
                         const std::vector<LevelLines> &levels, double interval, double lowest,
                         double highest, std::vector<LabelBox> &obstacles) {
  struct Owner {
    std::size_t level;
    std::string text;
  };
  std::vector<LineToLabel> lines;
  std::vector<Owner> owners;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const std::string text = level_label(kind, levels[k].level, interval);
    const double width = label_text_width(text, kLabelFontPx) + kLabelPadding;
    for (const PixelLine &line : levels[k].lines) {
      lines.push_back({&line, width, kLabelHeight});
      owners.push_back({k, text});
    }
  }
  const std::vector<PlacedLabel> placed = place_line_labels(
      lines, obstacles, [&map](PixelPoint p) { return on_map(map, p); }, kLabelSpacing);
  svg.open("g", {{"class", "labels"}, {"font-family", kFont},
                 {"font-size", svg_number(kLabelFontPx)}, {"font-weight", "bold"},
                 {"text-anchor", "middle"}, {"dominant-baseline", "central"},
                 {"paint-order", "stroke"}, {"stroke", "white"}, {"stroke-width", "3"},
                 {"stroke-linejoin", "round"}});
  for (const PlacedLabel &label : placed) {
    const Owner &owner = owners[label.line];
    const double level = levels[owner.level].level;
    svg.text(owner.text,
             {{"class", "contour-label"}, {"data-level", svg_number(level, 6)},
              {"x", svg_number(label.at.x)}, {"y", svg_number(label.at.y)},
              {"fill", level_colour(kind, level, lowest, highest)},
              {"transform", "rotate(" + svg_number(label.angle_deg) + " " +
                                svg_number(label.at.x) + " " + svg_number(label.at.y) + ")"}});
  }
  svg.close("g");
}

// The land's outline as path data: each ring projected (again a turn east
// and west on the projections that repeat) and cut to the map's box.
std::string land_path_data(const MapProjection &map, const std::vector<Polyline> &coastline) {
  const PixelPoint low = map.origin();
  const PixelPoint high{low.x + map.width(), low.y + map.height()};
  const double middle = (map.region().west_deg + map.region().east_deg) / 2;
  std::string data;
  for (const Polyline &ring : coastline) {
    double west = std::numeric_limits<double>::infinity();
    double east = -west;
    for (const GeoPoint &p : ring) {
      west = std::min(west, p.lon_deg);
      east = std::max(east, p.lon_deg);
    }
    for (const double shift : {-360.0, 0.0, 360.0}) {
      if (map.is_polar() && shift != 0) continue;
      if (!map.is_polar() && (east + shift < middle - 180 || west + shift > middle + 180)) {
        continue;
      }
      PixelLine points;
      points.reserve(ring.size());
      for (const GeoPoint &p : ring) {
        // A polar chart reaches only to the equator's side of its own pole:
        // points far beyond are held at 60 degrees the other side, where
        // the stereographic projection is still finite and off the map.
        const double lat = map.kind() == ProjectionKind::north_polar   ? std::max(p.lat_deg, -60.0)
                           : map.kind() == ProjectionKind::south_polar ? std::min(p.lat_deg, 60.0)
                                                                       : p.lat_deg;
        points.push_back(map.to_pixels({p.lon_deg + shift, lat}));
      }
      const PixelLine part = clip_to_box(points, low, high);
      if (part.size() >= 3) data += svg_path_data(part, true);
    }
  }
  return data;
}

void draw_zone(SvgDocument &svg, const GridValues &horizontal, double below_nt,
               const char *colour, const char *opacity, const char *name) {
  std::string data;
  for (const PixelLine &part : region_below(horizontal, below_nt)) {
    data += svg_path_data(part, true);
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
  for (const PixelLine &line : contour_lines(horizontal, level_nt, INFINITY)) {
    data += svg_path_data(line, false);
  }
  svg.element("path", {{"d", data}, {"fill", "none"}, {"stroke", colour}, {"stroke-width", "1"},
                       {"stroke-dasharray", "4 3"}, {"class", "zone-border"}});
}

// The dip poles found in the region, each marked and named on the side, of those
// where its name stays on the map, that covers the fewest points of the
// contours (so that their labels have room); the marks and names become
// obstacles for the labels.
void draw_dip_poles(SvgDocument &svg, const MapProjection &map, const DipPoles &poles,
                    const std::vector<LevelLines> &levels, std::vector<LabelBox> &obstacles) {
  for (const bool north : {true, false}) {
    const DipPole &pole = north ? poles.north : poles.south;
    if (!pole.converged || !shows_dip_pole(map, pole)) continue;
    // The longitude taken to the region's side of the date line.
    double lon = pole.position.lon_deg;
    const double middle = (map.region().west_deg + map.region().east_deg) / 2;
    lon += 360 * std::round((middle - lon) / 360);
    const PixelPoint at = map.to_pixels({lon, pole.position.lat_deg});
    const std::string name = north ? "north dip pole" : "south dip pole";
    const double width = label_text_width(name, 11) + 4;
    obstacles.push_back({at, 7, 7, 0});
    LabelBox name_box{{at.x + 8 + width / 2, at.y + 11.0}, width / 2, 8, 0};
    bool right = true;
    std::size_t least_covered = static_cast<std::size_t>(-1);
    for (const auto &[dx, dy] : {std::pair{1, 1}, std::pair{-1, 1}, std::pair{1, -1}, std::pair{-1, -1}}) {
      const LabelBox box{{at.x + dx * (8 + width / 2), at.y + dy * 11.0}, width / 2, 8, 0};
      bool fits = true;
      for (const double sx : {-1.0, 1.0}) {
        for (const double sy : {-1.0, 1.0}) {
          fits = fits && on_map(map, {box.centre.x + sx * box.half_width,
                                      box.centre.y + sy * box.half_height});
        }
      }
      if (!fits) continue;
      std::size_t covered = 0;
      for (const LevelLines &level : levels) {
        for (const PixelLine &line : level.lines) {
          for (const PixelPoint &p : line) {
            covered += std::fabs(p.x - box.centre.x) <= box.half_width &&
                       std::fabs(p.y - box.centre.y) <= box.half_height;
          }
        }
      }
      if (covered < least_covered) {
        least_covered = covered;
        name_box = box;
        right = dx > 0;
      }
    }
    obstacles.push_back(name_box);
    svg.open("g", {{"class", "dip-pole"}, {"data-lon", svg_number(pole.position.lon_deg, 3)},
                   {"data-lat", svg_number(pole.position.lat_deg, 3)}});
    svg.element("circle", {{"cx", svg_number(at.x)}, {"cy", svg_number(at.y)}, {"r", "4.5"},
                           {"fill", "white"}, {"stroke", "#111"}, {"stroke-width", "1.6"}});
    svg.element("circle", {{"cx", svg_number(at.x)}, {"cy", svg_number(at.y)}, {"r", "1.6"},
                           {"fill", "#111"}});
    svg.text(name, {{"x", svg_number(at.x + (right ? 8 : -8))},
                    {"y", svg_number(name_box.centre.y + 4)},
                    {"text-anchor", right ? "start" : "end"}, {"font-family", kFont},
                    {"font-size", "11"}, {"font-weight", "bold"}, {"fill", "#111"},
                    {"paint-order", "stroke"}, {"stroke", "white"}, {"stroke-width", "3"}});
    svg.close("g");
  }
}

std::string longitude_label(double lon) {
  lon = std::remainder(lon, 360.0);
  const std::string digits = svg_number(std::fabs(lon), 2);
  if (lon == 0 || std::fabs(lon) == 180) return digits + "\u00b0";
  return digits + (lon < 0 ? "\u00b0W" : "\u00b0E");
}

std::string latitude_label(double lat) {
  const std::string digits = svg_number(std::fabs(lat), 2);
  if (lat == 0) return "0\u00b0";
  return digits + (lat < 0 ? "\u00b0S" : "\u00b0N");
}

// The graticule's spacing in degrees for a span: the finest of 0.1, 0.2,
// 0.5, 1, 2, 5, 10, 15 and 30 that draws no more than 8 lines across it.
double graticule_step(double span_deg) {
  for (const double step : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0}) {
    if (span_deg / step <= 8) return step;
  }
  return 30;
}

struct Graticule {
  std::vector<double> meridians;  // longitudes
  std::vector<double> parallels;  // latitudes
};

Graticule graticule(const MapProjection &map) {
  const Region &r = map.region();
  // The meridians are spaced for the parallel where they are farthest apart
  // on a polar chart (its edge away from the pole), for the middle one
  // otherwise.
  const double widest_lat = map.kind() == ProjectionKind::north_polar   ? r.south_deg
                            : map.kind() == ProjectionKind::south_polar ? r.north_deg
                                                                        : (r.south_deg + r.north_deg) / 2;
  const bool whole_circle = r.east_deg - r.west_deg >= 360;
  const double lon_step =
      map.is_polar() && whole_circle
          ? 30.0
          : graticule_step((r.east_deg - r.west_deg) *
                           std::max(std::cos(widest_lat * std::numbers::pi / 180), 0.25));
  const double lat_step = graticule_step(r.north_deg - r.south_deg);
  // Whole multiples of the steps within the region (a whole circle's last
  // meridian is its first).
  const auto multiples = [](double from, double to, double step) {
    std::vector<double> values;
    for (long k = std::lround(std::ceil(from / step - 1e-9));
         static_cast<double>(k) * step <= to + 1e-9 * step; ++k) {
      values.push_back(static_cast<double>(k) * step);
    }
    return values;
  };
  Graticule g;
  for (const double lon : multiples(r.west_deg, r.east_deg, lon_step)) {
    if (!(whole_circle && lon >= r.west_deg + 360 - 1e-9)) g.meridians.push_back(lon);
  }
  for (const double lat : multiples(r.south_deg, r.north_deg, lat_step)) {
    if (std::fabs(lat) < 90) g.parallels.push_back(lat);
  }
  return g;
}

void draw_graticule(SvgDocument &svg, const MapProjection &map, const Graticule &g) {
  const Region &r = map.region();
  std::string data;
  const auto add = [&](const Polyline &line) {
    PixelLine points;
    for (const GeoPoint &p : line) points.push_back(map.to_pixels(p));
    data += svg_path_data(points, false);
  };
  for (const double lon : g.meridians) add(geo_line({lon, r.south_deg}, {lon, r.north_deg}, 0.5));
  for (const double lat : g.parallels) add(geo_line({r.west_deg, lat}, {r.east_deg, lat}, 0.5));
  svg.element("path", {{"d", data}, {"fill", "none"}, {"stroke", "#a9b9c6"},
                       {"stroke-width", "0.5"}, {"class", "graticule"}});
}

// A label just beyond the end of a graticule line, in the direction the
// line runs there, unless it would overlap one already there.
void label_line_end(SvgDocument &svg, const MapProjection &map, GeoPoint end, GeoPoint inward,
                    const std::string &text, std::vector<LabelBox> &frame_labels) {
  const PixelPoint a = map.to_pixels(end);
  const PixelPoint b = map.to_pixels(inward);
  double dx = a.x - b.x, dy = a.y - b.y;
  const double length = std::hypot(dx, dy);
  if (!(length > 0)) return;
  dx /= length;
  dy /= length;
  // Beside the end when the line leaves sideways, else centred over or
  // under it.
  const int side = dx > 0.85 ? 1 : dx < -0.85 ? -1 : 0;
  const PixelPoint at{a.x + 6 * dx, a.y + 6 * dy + 4 + 6 * dy};
  const double width = label_text_width(text, 11);
  const LabelBox box{{at.x + side * width / 2, at.y - 4}, width / 2 + 2, 7, 0};
  for (const LabelBox &other : frame_labels) {
    if (boxes_overlap(box, other)) return;
  }
  frame_labels.push_back(box);
  svg.text(text, {{"x", svg_number(at.x)}, {"y", svg_number(at.y)},
                  {"text-anchor", side > 0 ? "start" : side < 0 ? "end" : "middle"}});
}

// Labels the graticule: meridians at their end away from the projection's
// pole (below the map on the world projections), parallels at the map's
// west edge, or, on a polar chart, along the middle meridian inside the map
// (those labels become obstacles).
void draw_graticule_labels(SvgDocument &svg, const MapProjection &map, const Graticule &g,
                           std::vector<LabelBox> &obstacles) {
  const Region &r = map.region();
  svg.open("g", {{"class", "graticule-labels"}, {"font-family", kFont}, {"font-size", "11"},
                 {"fill", "#444"}});
  const bool south_polar = map.kind() == ProjectionKind::south_polar;
  std::vector<LabelBox> frame_labels;
  for (const double lon : g.meridians) {
    const double end = south_polar ? r.north_deg : r.south_deg;
    const double inward = south_polar ? end - 0.5 : end + 0.5;
    label_line_end(svg, map, {lon, end}, {lon, inward}, longitude_label(lon), frame_labels);
  }
  if (map.is_polar()) {
    const double middle = (r.west_deg + r.east_deg) / 2;
    svg.open("g", {{"paint-order", "stroke"}, {"stroke", "white"}, {"stroke-width", "3"}});
    for (const double lat : g.parallels) {
      const PixelPoint at = map.to_pixels({middle, lat});
      const std::string text = latitude_label(lat);
      const double width = label_text_width(text, 11);
      const LabelBox box{{at.x + 3 + width / 2, at.y - 6}, width / 2 + 2, 8, 0};
      if (!on_map(map, {box.centre.x + box.half_width, box.centre.y})) continue;
      obstacles.push_back(box);
      svg.text(text, {{"x", svg_number(at.x + 3)}, {"y", svg_number(at.y - 2)}});
    }
    svg.close("g");
  } else {
    for (const double lat : g.parallels) {
      label_line_end(svg, map, {r.west_deg, lat}, {r.west_deg + 0.5, lat}, latitude_label(lat),
                     frame_labels);
    }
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
                   double highest, double interval) {
  svg.open("defs");
  svg.open("linearGradient", {{"id", "level-ramp"}});
  for (const double t : {0.0, 0.5, 1.0}) {
    svg.element("stop", {{"offset", svg_number(t, 2)},
                         {"stop-color", level_colour(kind, lowest + t * (highest - lowest), lowest,
                                                     highest)}});
  }
  svg.close("linearGradient");
  svg.close("defs");
  const std::string low = value_digits(lowest, interval);
  svg.text(low, {{"x", svg_number(x)}, {"y", svg_number(y + 4)}});
  x += 6.6 * static_cast<double>(low.size()) + 4;
  svg.element("rect", {{"x", svg_number(x)}, {"y", svg_number(y - 5)}, {"width", "120"},
                       {"height", "10"}, {"fill", "url(#level-ramp)"}});
  x += 126;
  const std::string high = level_label(kind, highest, interval);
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

std::string projection_words(const MapProjection &map) {
  switch (map.kind()) {
    case ProjectionKind::equirectangular: return "Equirectangular";
    case ProjectionKind::robinson: return "Robinson";
    case ProjectionKind::north_polar: return "North polar stereographic";
    case ProjectionKind::south_polar: return "South polar stereographic";
  }
  return "";
}

}  // namespace

std::string height_words(double alt_km) {
  if (alt_km == 0) return "at the ellipsoid's surface";
  return shortest_text(alt_km) + " km above the ellipsoid";
}

MapProjection chart_map(ProjectionKind kind, const Region &region, double page_width) {
  const double width = page_width - 2 * kSideMargin;
  const MapProjection measured(kind, region, {0, 0}, width, kMaxMapHeightToWidth * width);
  return MapProjection(kind, region, {(page_width - measured.width()) / 2, kTop}, width,
                       kMaxMapHeightToWidth * width);
}

double default_contour_interval(ChartKind kind, const MapProjection &map) {
  const double span = map.span_deg();
  const int size = span >= 60 ? 0 : span >= 15 ? 1 : span >= 5 ? 2 : 3;
  const bool polar = map.is_polar();
  switch (kind) {
    case ChartKind::declination:
      if (polar) return 5;
      return std::array{2.0, 1.0, 0.5, 0.2}[static_cast<std::size_t>(size)];
    case ChartKind::inclination:
      return std::array{2.0, 2.0, 1.0, 0.5}[static_cast<std::size_t>(size)];
    case ChartKind::intensity:
    case ChartKind::horizontal:
      return std::array{2000.0, 1000.0, 500.0, 200.0}[static_cast<std::size_t>(size)];
    case ChartKind::declination_change:
      if (polar) return 5;
      return std::array{2.0, 1.0, 0.5, 0.5}[static_cast<std::size_t>(size)];
  }
  return 1;
}

bool zones_by_default(ChartKind kind) {
  return kind == ChartKind::declination || kind == ChartKind::horizontal;
}

bool shows_dip_pole(const MapProjection &map, const DipPole &pole) {
  return map.contains({pole.position.lon_deg, pole.position.lat_deg});
}

std::string render_chart(ChartKind kind, const MapProjection &map, const ChartGrids &grids,
                         const DipPoles &poles, const std::vector<Polyline> &coastline,
                         const ChartCaption &caption, const ChartOptions &options) {
  const double interval = options.interval;
  const double page_width = 2 * map.origin().x + map.width();
  const double map_bottom = map.origin().y + map.height();
  const double page_height = map_bottom + kBottom;
  const double left = map.origin().x;
  const double text_left = kSideMargin;

  const std::string title = chart_title(kind) + " \u2014 " + caption.model_name + ", " + caption.when;
  SvgDocument svg(page_width, page_height, title);
  svg.element("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "white"}});
  const std::string outline = svg_path_data(map.boundary(), true);
  svg.open("defs");
  svg.open("clipPath", {{"id", "map-area"}});
  svg.element("path", {{"d", outline}});
  svg.close("clipPath");
  svg.close("defs");

  svg.text(title, {{"x", svg_number(text_left)}, {"y", "32"}, {"font-family", kFont},
                   {"font-size", "21"}, {"font-weight", "bold"}, {"fill", "#222"}});
  std::string subtitle = chart_description(kind) + ", contours every " +
                         value_digits(interval, interval);
  if (kind == ChartKind::declination || kind == ChartKind::inclination) subtitle += "\u00b0";
  if (is_intensity(kind)) subtitle += " nT";
  if (kind == ChartKind::declination_change) subtitle += "\u2032/yr";
  if (kind == ChartKind::declination || kind == ChartKind::declination_change) {
    subtitle += "; left out where the compass is unreliable";
  }
  svg.text(subtitle, {{"x", svg_number(text_left)}, {"y", "56"}, {"font-family", kFont},
                      {"font-size", "13"}, {"fill", "#555"}});

  std::vector<LevelLines> levels;
  const double max_spread = kind == ChartKind::declination ? 180.0 : INFINITY;
  for (const double level : contour_levels(kind, grids.quantity, interval)) {
    std::vector<PixelLine> lines = contour_lines(grids.quantity, level, max_spread);
    const int rank = level_rank(kind, level, interval);
    if (rank > 0) lines = uncrowded_parts(lines, grids.quantity, rank == 1 ? 5 * interval : interval);
    levels.push_back({level, std::move(lines)});
  }
  double lowest = 0, highest = 0;
  if (!levels.empty()) {
    const auto [low, high] = std::minmax_element(
        levels.begin(), levels.end(),
        [](const LevelLines &a, const LevelLines &b) { return a.level < b.level; });
    lowest = low->level;
    highest = high->level;
  }

  const Region &region = map.region();
  svg.open("g", {{"class", "map"},
                 {"clip-path", "url(#map-area)"},
                 {"data-projection", std::string(kProjectionNames[static_cast<int>(map.kind())])},
                 {"data-region", svg_number(region.west_deg, 6) + "," + svg_number(region.east_deg, 6) +
                                     "," + svg_number(region.south_deg, 6) + "," +
                                     svg_number(region.north_deg, 6)}});
  svg.element("rect", {{"x", svg_number(left)}, {"y", svg_number(map.origin().y)},
                       {"width", svg_number(map.width())}, {"height", svg_number(map.height())},
                       {"fill", "#e8f1f7"}});
  // The land is filled under the compass zones and outlined over them.
  const std::string land = land_path_data(map, coastline);
  svg.element("path",
              {{"d", land}, {"fill", "#f3eee2"}, {"fill-rule", "evenodd"}, {"stroke", "none"}});
  if (options.zones) {
    draw_zone(svg, grids.horizontal, kCompassCautionBelowNt, kCautionColour, "0.30", "caution");
    draw_zone(svg, grids.horizontal, kCompassUnreliableBelowNt, kUnreliableColour, "0.45",
              "unreliable");
  }
  svg.element("path", {{"d", land},
                       {"fill", "none"},
                       {"stroke", "#8c8270"},
                       {"stroke-width", "0.6"},
                       {"stroke-linejoin", "round"}});
  const Graticule lines = graticule(map);
  draw_graticule(svg, map, lines);
  draw_contours(svg, kind, levels, interval, lowest, highest);
  if (options.zones) {
    draw_zone_border(svg, grids.horizontal, kCompassCautionBelowNt, "#c07800");
    draw_zone_border(svg, grids.horizontal, kCompassUnreliableBelowNt, "#333333");
  }
  svg.close("g");

  // Marks first, so that the contour labels keep clear of them.
  std::vector<LabelBox> obstacles;
  draw_dip_poles(svg, map, poles, levels, obstacles);
  draw_graticule_labels(svg, map, lines, obstacles);
  const std::size_t marks = obstacles.size();
  draw_contour_labels(svg, map, kind, levels, interval, lowest, highest, obstacles);
  draw_label_gaps(svg, page_width, page_height,
                  {obstacles.begin() + static_cast<std::ptrdiff_t>(marks), obstacles.end()});

  svg.element("path", {{"d", outline}, {"fill", "none"}, {"stroke", "#333"},
                       {"stroke-width", "1"}, {"class", "frame"}});

  // Legend.
  const double y = map_bottom + 46;
  svg.open("g", {{"class", "legend"}, {"font-family", kFont}, {"font-size", "12"},
                 {"fill", "#333"}});
  double x = text_left;
  if (kind == ChartKind::inclination) {
    x = legend_line(svg, x, y, kEastColour, "1.4", "none", "downward (+)");
    x = legend_line(svg, x, y, kWestColour, "1.4", "none", "upward (\u2212)");
    x = legend_line(svg, x, y, kZeroColour, "2.4", "none", "zero (magnetic equator)");
  } else if (is_signed(kind)) {
    x = legend_line(svg, x, y, kEastColour, "1.4", "none", "east (+)");
    x = legend_line(svg, x, y, kWestColour, "1.4", "none", "west (\u2212)");
    x = legend_line(svg, x, y, kZeroColour, "2.4", "none",
                    kind == ChartKind::declination ? "zero (agonic line)" : "no change");
  } else if (!levels.empty()) {
    x = legend_ramp(svg, x, y, kind, lowest, highest, interval);
  }
  if (options.zones) {
    x = legend_swatch(svg, x, y, kUnreliableColour, "0.45",
                      "compass unreliable: " + compass_zone_bound(CompassZone::unreliable));
    legend_swatch(svg, x, y, kCautionColour, "0.30",
                  "caution: " + compass_zone_bound(CompassZone::caution));
  }
  svg.text(projection_words(map) + "; " + height_words(caption.alt_km) +
               ". Where lines would crowd within " + svg_number(kMinLineGap) +
               " px only every fifth is drawn. Coastlines: Natural Earth (public domain).",
           {{"x", svg_number(page_width - kSideMargin)}, {"y", svg_number(y + 28)},
            {"text-anchor", "end"}, {"font-size", "10"}, {"fill", "#777"}});
  svg.close("g");
  return svg.finish();
}

}  // namespace boussa_cli
