/*
 * Projects longitude and latitude into a box of pixels and back, and cuts lines and polygons for
 * drawing there. The MapProjection constructor runs the region's edge through forward, in unit
 * coordinates, and takes from its bounding box the scale and offsets that to_pixels and to_geo
 * share. Those stay fixed afterwards, so the const methods can be called in any order. geo_line
 * supplies points close enough together to follow a curved meridian or parallel, and clip_to_box
 * works on pixels alone.
 */
#include "pictures/projection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace boussa_cli {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

// Robinson's table every 5 degrees of latitude from 0 to 90: the length of
// the parallel (X, the equator's 1) and its distance from the equator (Y,
// the pole's 1), and the scale factors of x and y.
constexpr double kRobinsonX[19] = {1.0000, 0.9986, 0.9954, 0.9900, 0.9822, 0.9730, 0.9600,
                                   0.9427, 0.9216, 0.8962, 0.8679, 0.8350, 0.7986, 0.7597,
                                   0.7186, 0.6732, 0.6213, 0.5722, 0.5322};
constexpr double kRobinsonY[19] = {0.0000, 0.0620, 0.1240, 0.1860, 0.2480, 0.3100, 0.3720,
                                   0.4340, 0.4958, 0.5571, 0.6176, 0.6769, 0.7346, 0.7903,
                                   0.8435, 0.8936, 0.9394, 0.9761, 1.0000};
constexpr double kRobinsonXScale = 0.8487;
constexpr double kRobinsonYScale = 1.3523;

// A table at |latitude| by cubic Hermite pieces, the slopes by central
// differences (one-sided at the ends).
double robinson_table(const double (&table)[19], double abs_lat_deg) {
  const double s = std::clamp(abs_lat_deg, 0.0, 90.0) / 5;
  // The cap at 17 lets the pole use the last piece: 90 degrees gives s = 18, i = 17 and t = 1,
  // which yields table[18] without reading past the end. At 47.5 degrees, i = 9 and t = 0.5.
  const int i = std::min(static_cast<int>(s), 17);
  const double t = s - i;
  // Slopes are per table step, not per degree, because t runs from 0 to 1 over one step.
  // Neighbouring pieces share the slope at their common node, so the curve has no kinks.
  const auto slope = [&](int k) {
    if (k == 0) return table[1] - table[0];
    if (k == 18) return table[18] - table[17];
    return (table[k + 1] - table[k - 1]) / 2;
  };
  const double t2 = t * t;
  const double t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * table[i] + (t3 - 2 * t2 + t) * slope(i) +
         (-2 * t3 + 3 * t2) * table[i + 1] + (t3 - t2) * slope(i + 1);
}

}  // namespace

std::optional<ProjectionKind> projection_from_name(std::string_view name) {
  // The cast relies on kProjectionNames keeping the order of the enumerators; a new kind needs its
  // name at the same position.
  for (int k = 0; k < static_cast<int>(std::size(kProjectionNames)); ++k) {
    if (kProjectionNames[k] == name) return static_cast<ProjectionKind>(k);
  }
  return std::nullopt;
}

Region default_region(ProjectionKind kind) {
  switch (kind) {
    case ProjectionKind::north_polar: return {-180, 180, 55, 90};
    case ProjectionKind::south_polar: return {-180, 180, -90, -55};
    case ProjectionKind::equirectangular:
    case ProjectionKind::robinson:
      break;
  }
  return {-180, 180, -90, 90};
}

// An edge exactly on the equator passes. The limit also keeps the opposite pole out, where the
// stereographic radius grows without bound and would ruin the bounding box.
std::string region_problem(ProjectionKind kind, const Region &region) {
  if (kind == ProjectionKind::north_polar && region.south_deg < 0) {
    return "a north-polar chart shows the northern hemisphere: the region's south edge must "
           "be at 0 degrees or north of it";
  }
  if (kind == ProjectionKind::south_polar && region.north_deg > 0) {
    return "a south-polar chart shows the southern hemisphere: the region's north edge must "
           "be at 0 degrees or south of it";
  }
  return "";
}

// The initializers set kind_, central_lon_deg_ and cos_standard_lat_ before the body runs, because
// forward reads them. The region needs a positive width and height: the steps and the scale are
// divided by them.
MapProjection::MapProjection(ProjectionKind kind, const Region &region, PixelPoint origin,
                             double max_width, double max_height)
    : kind_(kind),
      region_(region),
      origin_(origin),
      central_lon_deg_((region.west_deg + region.east_deg) / 2),
      cos_standard_lat_(std::cos((region.south_deg + region.north_deg) / 2 * kDegToRad)) {
  // The region's boundary, every 1/2 degree or finer, in unit coordinates.
  std::vector<Unit> edge;
  const double steps_across = std::ceil((region.east_deg - region.west_deg) * 2);
  const double steps_up = std::ceil((region.north_deg - region.south_deg) * 2);
  // Each side leaves out its end point, since the next side starts there; no corner is doubled and
  // the last point joins the first implicitly. A side of 40 degrees gets 80 steps of 0.5.
  const auto add_side = [&](GeoPoint from, GeoPoint to, double steps) {
    for (int k = 0; k < static_cast<int>(steps); ++k) {
      const double t = k / steps;
      edge.push_back(forward({from.lon_deg + t * (to.lon_deg - from.lon_deg),
                              from.lat_deg + t * (to.lat_deg - from.lat_deg)}));
    }
  };
  // With a full turn the two meridian sides would fall on one another, as a cut from the edge to
  // the pole and back.
  if (is_polar() && region.east_deg - region.west_deg >= 360) {
    // A whole circle round the pole: its edge is the parallel away from it.
    const double away = kind == ProjectionKind::north_polar ? region.south_deg : region.north_deg;
    add_side({region.west_deg, away}, {region.east_deg, away}, steps_across);
  } else {
    add_side({region.west_deg, region.south_deg}, {region.east_deg, region.south_deg},
             steps_across);
    add_side({region.east_deg, region.south_deg}, {region.east_deg, region.north_deg}, steps_up);
    add_side({region.east_deg, region.north_deg}, {region.west_deg, region.north_deg},
             steps_across);
    add_side({region.west_deg, region.north_deg}, {region.west_deg, region.south_deg}, steps_up);
  }
  double x_min = INFINITY, x_max = -INFINITY, y_min = INFINITY, y_max = -INFINITY;
  for (const Unit &u : edge) {
    x_min = std::min(x_min, u.x);
    x_max = std::max(x_max, u.x);
    y_min = std::min(y_min, u.y);
    y_max = std::max(y_max, u.y);
  }
  // The smaller ratio makes both dimensions fit. The equirectangular world, 2 pi by pi units, in a
  // box of 800 by 300 gets min(127.3, 95.5), so the map is 600 by 300.
  scale_ = std::min(max_width / (x_max - x_min), max_height / (y_max - y_min));
  x_min_ = x_min;
  y_max_ = y_max;
  width_ = (x_max - x_min) * scale_;
  height_ = (y_max - y_min) * scale_;
  boundary_.reserve(edge.size());
  for (const Unit &u : edge) {
    // Unit y grows upwards and pixel y downwards, hence the subtraction from y_max_. to_pixels
    // does the same mapping, so the boundary matches whatever is drawn through it.
    boundary_.push_back({origin_.x + (u.x - x_min_) * scale_, origin_.y + (y_max_ - u.y) * scale_});
  }
}

MapProjection::Unit MapProjection::forward(GeoPoint point) const {
  const double lambda = (point.lon_deg - central_lon_deg_) * kDegToRad;
  const double phi = point.lat_deg * kDegToRad;
  switch (kind_) {
    case ProjectionKind::equirectangular:
      return {lambda * cos_standard_lat_, phi};
    case ProjectionKind::robinson: {
      // The tables cover one hemisphere; copysign gives y the sign of the latitude again.
      const double abs_lat = std::fabs(point.lat_deg);
      return {kRobinsonXScale * robinson_table(kRobinsonX, abs_lat) * lambda,
              std::copysign(kRobinsonYScale * robinson_table(kRobinsonY, abs_lat), phi)};
    }
    case ProjectionKind::north_polar: {
      // The radius is 0 at the pole and 2 at the equator.
      const double rho = 2 * std::tan(std::numbers::pi / 4 - phi / 2);
      return {rho * std::sin(lambda), -rho * std::cos(lambda)};
    }
    case ProjectionKind::south_polar: {
      const double rho = 2 * std::tan(std::numbers::pi / 4 + phi / 2);
      return {rho * std::sin(lambda), rho * std::cos(lambda)};
    }
  }
  return {0, 0};
}

std::optional<GeoPoint> MapProjection::inverse(Unit unit) const {
  double lambda = 0, phi = 0;
  switch (kind_) {
    case ProjectionKind::equirectangular:
      if (std::fabs(unit.y) > std::numbers::pi / 2) return std::nullopt;
      lambda = unit.x / cos_standard_lat_;
      phi = unit.y;
      break;
    case ProjectionKind::robinson: {
      const double y = std::fabs(unit.y) / kRobinsonYScale;
      if (y > 1) return std::nullopt;
      // Y rises with latitude: bisection to 1e-9 degrees.
      double low = 0, high = 90;
      // The interval halves from 90 degrees, so 37 rounds suffice. This holds only while the
      // interpolated kRobinsonY keeps rising.
      while (high - low > 1e-9) {
        const double mid = (low + high) / 2;
        (robinson_table(kRobinsonY, mid) < y ? low : high) = mid;
      }
      const double abs_lat = (low + high) / 2;
      lambda = unit.x / (kRobinsonXScale * robinson_table(kRobinsonX, abs_lat));
      // The factor's small excess keeps points on the outline itself, whose lambda may come back
      // just over pi through rounding.
      if (std::fabs(lambda) > std::numbers::pi * (1 + 1e-12)) return std::nullopt;
      phi = std::copysign(abs_lat * kDegToRad, unit.y);
      break;
    }
    case ProjectionKind::north_polar:
      phi = std::numbers::pi / 2 - 2 * std::atan(std::hypot(unit.x, unit.y) / 2);
      // The arguments undo forward's signs: x is rho sin(lambda) and -y is rho cos(lambda). The
      // south-polar case has y unnegated for the same reason.
      lambda = std::atan2(unit.x, -unit.y);
      break;
    case ProjectionKind::south_polar:
      phi = 2 * std::atan(std::hypot(unit.x, unit.y) / 2) - std::numbers::pi / 2;
      lambda = std::atan2(unit.x, unit.y);
      break;
  }
  // The longitude is not brought into -180..180: on a map centred on 180 it can be 195. contains
  // accepts either form.
  return GeoPoint{central_lon_deg_ + lambda * kRadToDeg, phi * kRadToDeg};
}

PixelPoint MapProjection::to_pixels(GeoPoint point) const {
  const Unit u = forward(point);
  return {origin_.x + (u.x - x_min_) * scale_, origin_.y + (y_max_ - u.y) * scale_};
}

std::optional<GeoPoint> MapProjection::to_geo(PixelPoint point) const {
  return inverse({x_min_ + (point.x - origin_.x) / scale_, y_max_ - (point.y - origin_.y) / scale_});
}

bool MapProjection::contains(GeoPoint point) const {
  // The slack keeps the nodes on the region's edges, which come back from
  // the inverse projection a rounding error outside.
  constexpr double kSlackDeg = 1e-7;
  if (point.lat_deg < region_.south_deg - kSlackDeg || point.lat_deg > region_.north_deg + kSlackDeg) {
    return false;
  }
  // Counts degrees eastwards from the west edge, wrapped into one turn. For a region 160 to 200,
  // -170 gives 30 and is inside, while 150 gives 350 and is not. The slack is added before
  // wrapping so that a point a hair west of the edge does not jump to nearly 360; the comparison
  // therefore allows it twice.
  const double east_of_west = point.lon_deg - region_.west_deg + kSlackDeg;
  const double wrapped = east_of_west - 360 * std::floor(east_of_west / 360);
  return wrapped <= region_.east_deg - region_.west_deg + 2 * kSlackDeg ||
         region_.east_deg - region_.west_deg >= 360;
}

bool MapProjection::is_polar() const {
  return kind_ == ProjectionKind::north_polar || kind_ == ProjectionKind::south_polar;
}

double MapProjection::pixels_per_degree() const {
  // The scale varies with latitude on the stereographic charts, so it is measured over one degree
  // centred on the middle latitude.
  const double mid_lat = (region_.south_deg + region_.north_deg) / 2;
  const PixelPoint a = to_pixels({central_lon_deg_, mid_lat - 0.5});
  const PixelPoint b = to_pixels({central_lon_deg_, mid_lat + 0.5});
  return std::hypot(b.x - a.x, b.y - a.y);
}

double MapProjection::span_deg() const { return std::max(width_, height_) / pixels_per_degree(); }

Polyline geo_line(GeoPoint from, GeoPoint to, double step_deg) {
  const double across = std::max(std::fabs(to.lon_deg - from.lon_deg),
                                 std::fabs(to.lat_deg - from.lat_deg));
  // Rounding up keeps each step within step_deg: 10 degrees at 3 gives 4 steps of 2.5 and 5
  // points. At least one step is taken, so equal ends still give two points and no division by
  // zero. step_deg must be positive.
  const int steps = std::max(1, static_cast<int>(std::ceil(across / step_deg)));
  Polyline line;
  line.reserve(static_cast<std::size_t>(steps) + 1);
  for (int k = 0; k <= steps; ++k) {
    const double t = static_cast<double>(k) / steps;
    line.push_back({from.lon_deg + t * (to.lon_deg - from.lon_deg),
                    from.lat_deg + t * (to.lat_deg - from.lat_deg)});
  }
  return line;
}

// A concave polygon that falls apart into several pieces comes back as one ring, the pieces joined
// along the box's sides.
std::vector<PixelPoint> clip_to_box(const std::vector<PixelPoint> &polygon, PixelPoint low,
                                    PixelPoint high) {
  std::vector<PixelPoint> out = polygon;
  // One side of the box at a time: axis 0 is x, 1 is y; keep >= bound when
  // `above`, else <= bound.
  const auto clip_side = [&out](int axis, double bound, bool above) {
    const auto value = [axis](PixelPoint p) { return axis == 0 ? p.x : p.y; };
    const auto inside = [&](PixelPoint p) { return above ? value(p) >= bound : value(p) <= bound; };
    // Each pass reads the previous result and rebuilds out; the clear is needed because a
    // moved-from vector's contents are unspecified. An empty polygon skips the loop, so the
    // modulus is never taken by zero.
    std::vector<PixelPoint> in = std::move(out);
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
      const PixelPoint a = in[i];
      const PixelPoint b = in[(i + 1) % in.size()];
      if (inside(a)) out.push_back(a);
      if (inside(a) != inside(b)) {
        // The ends lie on different sides of the bound, so their values differ and the divisor is
        // not zero. From -2 to 6 with bound 0, t is 2 / 8 = 0.25.
        const double t = (bound - value(a)) / (value(b) - value(a));
        out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
      }
    }
  };
  clip_side(0, low.x, true);
  clip_side(0, high.x, false);
  clip_side(1, low.y, true);
  clip_side(1, high.y, false);
  return out;
}

}  // namespace boussa_cli
