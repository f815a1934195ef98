// The charts' map projections: a region of the globe projected into a box
// of the picture, from longitude and latitude to pixels and back. Everything
// a chart draws on its map (contours, zones, coastlines, graticule, poles)
// goes through one MapProjection.
#ifndef BOUSSA_CLI_PICTURES_PROJECTION_H
#define BOUSSA_CLI_PICTURES_PROJECTION_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/svg.h"

namespace boussa_cli {

struct GeoPoint {
  double lon_deg;
  double lat_deg;
};

// A line or ring of geographic points.
using Polyline = std::vector<GeoPoint>;

enum class ProjectionKind { equirectangular, robinson, north_polar, south_polar };

// The names --projection takes, in this order, and one of them read back.
inline constexpr std::string_view kProjectionNames[] = {"equirectangular", "robinson",
                                                        "north-polar", "south-polar"};
std::optional<ProjectionKind> projection_from_name(std::string_view name);

// A region from west to east and south to north, in degrees: east > west
// and east - west <= 360 (a region across the date line has east > 180,
// e.g. 160 to 200), south < north.
struct Region {
  double west_deg;
  double east_deg;
  double south_deg;
  double north_deg;
};

// default_region - the region a projection shows when none is given: the
// world for equirectangular and Robinson, poleward of 55 degrees for the
// polar ones.
Region default_region(ProjectionKind kind);

// region_problem - why a projection cannot show a region ("" when it can):
// a polar stereographic chart shows its own hemisphere only.
std::string region_problem(ProjectionKind kind, const Region &region);

// A projection of a region into a box of pixels.
//
// The projections are of the sphere (a chart's scale is far too small for
// the ellipsoid to matter), centred on the region's middle meridian:
//   equirectangular  x = lambda cos(phi1), y = phi, phi1 the region's middle
//                    latitude (0 for the world);
//   robinson         Robinson's table (Snyder, Map Projections: A Working
//                    Manual, 1987, with the 1988 table), interpolated by
//                    cubic Hermite pieces;
//   north-polar      stereographic from the north pole, rho = 2 tan(pi/4 -
//                    phi/2), the middle meridian pointing down;
//   south-polar      stereographic from the south pole, rho = 2 tan(pi/4 +
//                    phi/2), the middle meridian pointing up.
// The map is the projected region, its boundary the clip of everything
// drawn; the box is its bounding box, scaled to fit.
class MapProjection {
 public:
  // Given:   kind        the projection
  //          region      what it shows (region_problem empty)
  //          origin      the box's top left corner in the picture
  //          max_width   the box's greatest width and height in pixels; the
  //          max_height  box keeps the region's shape
  MapProjection(ProjectionKind kind, const Region &region, PixelPoint origin, double max_width,
                double max_height);

  ProjectionKind kind() const { return kind_; }
  const Region &region() const { return region_; }
  PixelPoint origin() const { return origin_; }
  double width() const { return width_; }
  double height() const { return height_; }

  // to_pixels - a place in the picture. Longitudes are taken as they are,
  // not wrapped: on the equirectangular and Robinson projections a place
  // 360 degrees east of the region lands a map's width east of it.
  PixelPoint to_pixels(GeoPoint point) const;

  // to_geo - the place at a point of the picture, longitude within 180
  // degrees of the middle meridian; nothing where the projection has no
  // place (beyond Robinson's outline or its poles' lines).
  std::optional<GeoPoint> to_geo(PixelPoint point) const;

  // contains - whether a place is in the region.
  bool contains(GeoPoint point) const;

  // Whether the projection is polar stereographic. The others take
  // longitudes as they are, so that a place a turn east lands elsewhere in
  // the picture and a ring across the date line is drawn again shifted.
  bool is_polar() const;

  // The region's boundary in the picture, closed, every 1/2 degree or finer.
  const std::vector<PixelPoint> &boundary() const { return boundary_; }

  // pixels_per_degree - the length of a degree of latitude at the middle of
  // the region, in pixels.
  double pixels_per_degree() const;

  // span_deg - the greater of the map's width and height in degrees of arc
  // at that scale: 360 for the equirectangular world.
  double span_deg() const;

 private:
  struct Unit {
    double x;
    double y;
  };
  Unit forward(GeoPoint point) const;
  std::optional<GeoPoint> inverse(Unit unit) const;

  ProjectionKind kind_;
  Region region_;
  PixelPoint origin_;
  double central_lon_deg_;
  double cos_standard_lat_;  // equirectangular
  double x_min_ = 0, y_max_ = 0, scale_ = 1;  // unit to pixels
  double width_ = 0, height_ = 0;
  std::vector<PixelPoint> boundary_;
};

// geo_line - a line from one place to another in steps of at most step_deg
// of longitude and of latitude (a meridian or parallel drawn as a curve).
Polyline geo_line(GeoPoint from, GeoPoint to, double step_deg);

// clip_to_box - a polygon cut to an axis-aligned box (Sutherland-Hodgman):
// the part inside, empty if none.
std::vector<PixelPoint> clip_to_box(const std::vector<PixelPoint> &polygon, PixelPoint low,
                                    PixelPoint high);

}  // namespace boussa_cli

#endif
