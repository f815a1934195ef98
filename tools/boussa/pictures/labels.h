// Labels along lines: where on each line a label goes so that it follows
// the line and overlaps no other label or mark.
#ifndef BOUSSA_CLI_PICTURES_LABELS_H
#define BOUSSA_CLI_PICTURES_LABELS_H

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "pictures/svg.h"

namespace boussa_cli {

// A rectangle turned about its centre.
struct LabelBox {
  PixelPoint centre;
  double half_width;
  double half_height;
  double angle_deg;  // clockwise in the picture (SVG's rotate)
};

// boxes_overlap - whether two boxes share any point (the separating-axis
// test over the four edge directions).
bool boxes_overlap(const LabelBox &a, const LabelBox &b);

// label_text_width - an upper bound of the width in pixels of a text in
// bold DejaVu Sans (the font the charts name first) at a size: each
// character's advance from the font's metrics, rounded up.
double label_text_width(std::string_view utf8, double font_px);

// A line to label, and how big its label is.
struct LineToLabel {
  const PixelLine *points;  // the line; closed when it ends at its start
  double label_width;       // the label's box, halo included
  double label_height;
};

struct PlacedLabel {
  std::size_t line;  // index into the lines given
  PixelPoint at;     // on the line: the label's centre
  double angle_deg;  // along the line, within (-90, 90]: upright
};

// place_line_labels - labels along lines, in the order given.
//
// Given:   lines      what to label, the most important first (for the
//                     labels after each line's first)
//          obstacles  boxes no label may overlap (marks, other labels); the
//                     placed labels' boxes are added
//          inside     whether a point of the picture is inside the map
//          spacing    the distance along a line between its labels
// Returned: the labels
// Notes:
//  1. A line of length L long enough (its label's width and 16 px) gets
//     n = max(1, round(L / spacing)) labels. The first is the candidate,
//     every 2 px along the line, nearest L / 2n from its start whose box
//     stays inside the map, overlaps no obstacle and lies where the line
//     runs straight (within 2 px of the chord under the label; failing that
//     within 6 px, failing that anywhere), turned along that chord. Every
//     line gets its first label before any gets a second, the shortest
//     lines first (they have the fewest places for one).
//  2. A line left without one then takes a place that one or two labels
//     hold, and they move elsewhere along their own lines (or go, where
//     their lines have others).
//  3. Then, in the order given, the others go near each further L / n
//     along the line from the first (within L / 4n), at least L / 2n from
//     one another.
std::vector<PlacedLabel> place_line_labels(const std::vector<LineToLabel> &lines,
                                           std::vector<LabelBox> &obstacles,
                                           const std::function<bool(PixelPoint)> &inside,
                                           double spacing);

}  // namespace boussa_cli

#endif
