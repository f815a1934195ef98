#include "pictures/labels.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace boussa_cli {

namespace {

constexpr double kCandidateStep = 2;  // px along a line between candidates
constexpr double kMinLineBeyondLabel = 16;
constexpr double kStraightWithin[] = {2, 6, INFINITY};  // px off the chord, tried in turn

// A line by its length along it.
class ArcLine {
 public:
  explicit ArcLine(const PixelLine &points) : points_(points), along_(points.size(), 0.0) {
    for (std::size_t i = 1; i < points.size(); ++i) {
      along_[i] = along_[i - 1] + std::hypot(points[i].x - points[i - 1].x,
                                             points[i].y - points[i - 1].y);
    }
    closed_ = points.size() > 2 && points.front().x == points.back().x &&
              points.front().y == points.back().y;
  }

  double length() const { return along_.empty() ? 0 : along_.back(); }
  bool closed() const { return closed_; }

  // The point at a length along the line (taken round a closed line).
  PixelPoint at(double s) const {
    const double length = this->length();
    if (closed_ && length > 0) s -= length * std::floor(s / length);
    s = std::clamp(s, 0.0, length);
    const auto upper = std::upper_bound(along_.begin(), along_.end(), s);
    if (upper == along_.end()) return points_.back();
    const std::size_t i = static_cast<std::size_t>(upper - along_.begin());
    if (i == 0) return points_.front();
    const double piece = along_[i] - along_[i - 1];
    const double t = piece > 0 ? (s - along_[i - 1]) / piece : 0;
    return {points_[i - 1].x + t * (points_[i].x - points_[i - 1].x),
            points_[i - 1].y + t * (points_[i].y - points_[i - 1].y)};
  }

  // The distance along the line between two lengths (the shorter way round
  // a closed line).
  double apart(double a, double b) const {
    const double d = std::fabs(a - b);
    return closed_ ? std::min(d, length() - d) : d;
  }

 private:
  const PixelLine &points_;
  std::vector<double> along_;
  bool closed_ = false;
};

PixelPoint corner(const LabelBox &box, double sx, double sy) {
  const double a = box.angle_deg * std::numbers::pi / 180;
  const double c = std::cos(a), s = std::sin(a);
  const double dx = sx * box.half_width, dy = sy * box.half_height;
  return {box.centre.x + dx * c - dy * s, box.centre.y + dx * s + dy * c};
}

// A label's box at a length along a line, if the line runs straight enough
// under it.
std::optional<LabelBox> box_at(const ArcLine &line, double s, double width, double height,
                               double straight_within) {
  if (!line.closed() && (s - width / 2 < 0 || s + width / 2 > line.length())) return std::nullopt;
  const PixelPoint from = line.at(s - width / 2);
  const PixelPoint to = line.at(s + width / 2);
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double chord = std::hypot(dx, dy);
  if (chord < width / 2) return std::nullopt;  // the line doubles back under the label
  if (std::isfinite(straight_within)) {
    for (int k = 1; k < 8; ++k) {
      const PixelPoint p = line.at(s - width / 2 + width * k / 8);
      const double off = std::fabs((p.x - from.x) * dy - (p.y - from.y) * dx) / chord;
      if (off > straight_within) return std::nullopt;
    }
  }
  double angle = std::atan2(dy, dx) * 180 / std::numbers::pi;
  if (angle > 90) angle -= 180;
  if (angle <= -90) angle += 180;
  return LabelBox{line.at(s), width / 2, height / 2, angle};
}

// Whether two boxes overlap, the test skipped when their circles are apart.
bool may_overlap(const LabelBox &a, const LabelBox &b) {
  // Half width plus half height bounds the distance from centre to corner.
  const double reach = a.half_width + a.half_height + b.half_width + b.half_height;
  const double dx = a.centre.x - b.centre.x, dy = a.centre.y - b.centre.y;
  return dx * dx + dy * dy <= reach * reach && boxes_overlap(a, b);
}

bool is_free(const LabelBox &box, const std::vector<LabelBox> &obstacles,
             const std::function<bool(PixelPoint)> &inside) {
  for (const LabelBox &other : obstacles) {
    if (may_overlap(box, other)) return false;
  }
  for (const double sx : {-1.0, 1.0}) {
    for (const double sy : {-1.0, 1.0}) {
      if (!inside(corner(box, sx, sy))) return false;
    }
  }
  return true;
}

}  // namespace

bool boxes_overlap(const LabelBox &a, const LabelBox &b) {
  const PixelPoint corners_a[4] = {corner(a, -1, -1), corner(a, 1, -1), corner(a, 1, 1),
                                   corner(a, -1, 1)};
  const PixelPoint corners_b[4] = {corner(b, -1, -1), corner(b, 1, -1), corner(b, 1, 1),
                                   corner(b, -1, 1)};
  for (const double angle : {a.angle_deg, a.angle_deg + 90, b.angle_deg, b.angle_deg + 90}) {
    const double r = angle * std::numbers::pi / 180;
    const double ux = std::cos(r), uy = std::sin(r);
    double low_a = INFINITY, high_a = -INFINITY, low_b = INFINITY, high_b = -INFINITY;
    for (int k = 0; k < 4; ++k) {
      const double pa = corners_a[k].x * ux + corners_a[k].y * uy;
      const double pb = corners_b[k].x * ux + corners_b[k].y * uy;
      low_a = std::min(low_a, pa);
      high_a = std::max(high_a, pa);
      low_b = std::min(low_b, pb);
      high_b = std::max(high_b, pb);
    }
    if (high_a < low_b || high_b < low_a) return false;
  }
  return true;
}

double label_text_width(std::string_view utf8, double font_px) {
  // Advances of DejaVu Sans Bold in ems, rounded up; anything else as the
  // widest of these.
  double ems = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    unsigned code = c;
    std::size_t length = 1;
    if (c >= 0xf0) {
      length = 4;
    } else if (c >= 0xe0) {
      length = 3;
    } else if (c >= 0xc0) {
      length = 2;
    }
    if (length > 1) {
      code = c & (0xff >> (length + 1));
      for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
        code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3fu);
      }
    }
    i += length;
    double advance = 1.05;
    if (code >= '0' && code <= '9') {
      advance = 0.70;
    } else {
      switch (code) {
        case ' ': advance = 0.35; break;
        case '.': advance = 0.39; break;
        case '/': advance = 0.37; break;
        case 'E': advance = 0.69; break;
        case 'W': advance = 1.04; break;
        case 'n': advance = 0.72; break;
        case 'T': advance = 0.69; break;
        case 'y': advance = 0.66; break;
        case 'r': advance = 0.50; break;
        case 0x00b0: advance = 0.51; break;  // degree sign
        case 0x2212: advance = 0.84; break;  // minus sign
        case 0x2032: advance = 0.40; break;  // prime
        case 0x2009: advance = 0.21; break;  // thin space
        default: break;
      }
    }
    ems += advance;
  }
  return ems * font_px;
}

std::vector<PlacedLabel> place_line_labels(const std::vector<LineToLabel> &lines,
                                           std::vector<LabelBox> &obstacles,
                                           const std::function<bool(PixelPoint)> &inside,
                                           double spacing) {
  std::vector<ArcLine> arcs;
  arcs.reserve(lines.size());
  for (const LineToLabel &line : lines) arcs.emplace_back(*line.points);
  struct Label {
    std::size_t line;
    double s;  // length along the line
    LabelBox box;
  };
  std::vector<Label> labels;
  const std::vector<LabelBox> fixed = obstacles;

  // Whether a box is on the map and clear of the fixed obstacles.
  const auto placeable = [&](const LabelBox &box) { return is_free(box, fixed, inside); };
  // The labels a box overlaps, but `ignore`.
  const auto blocking = [&](const LabelBox &box, std::size_t ignore) {
    std::vector<std::size_t> found;
    for (std::size_t j = 0; j < labels.size(); ++j) {
      if (j != ignore && may_overlap(box, labels[j].box)) found.push_back(j);
    }
    return found;
  };
  const auto count_of = [&](std::size_t line) {
    return std::count_if(labels.begin(), labels.end(),
                         [line](const Label &label) { return label.line == line; });
  };
  // The first free place near `from` along line k, within `reach`, clear
  // of the labels but `ignore` and of an `also` box, straight within the
  // given bound, and not within `apart` of the line's other labels.
  const auto find_place = [&](std::size_t k, double from, double reach, double straight_within,
                              std::size_t ignore, const std::optional<LabelBox> &also,
                              double apart) -> std::optional<Label> {
    for (double offset = 0; offset <= reach; offset += kCandidateStep) {
      for (const double s : {from + offset, from - offset}) {
        if (offset == 0 && s != from) continue;
        const std::optional<LabelBox> box =
            box_at(arcs[k], s, lines[k].label_width, lines[k].label_height, straight_within);
        if (!box || (also && boxes_overlap(*box, *also)) || !blocking(*box, ignore).empty() ||
            !placeable(*box)) {
          continue;
        }
        const bool clear = std::all_of(labels.begin(), labels.end(), [&](const Label &other) {
          return other.line != k || arcs[k].apart(s, other.s) >= apart;
        });
        if (clear) return Label{k, s, *box};
      }
    }
    return std::nullopt;
  };
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Each line of length L gets n = max(1, round(L / spacing)) labels, the
  // first as near L / 2n along it as it goes (anywhere along it rather than
  // none), the shortest lines first: they have the fewest places.
  std::vector<std::size_t> by_length(lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) by_length[k] = k;
  std::stable_sort(by_length.begin(), by_length.end(), [&](std::size_t a, std::size_t b) {
    return arcs[a].length() < arcs[b].length();
  });
  std::vector<int> wanted(lines.size(), 0);
  std::vector<std::size_t> unlabelled;
  for (const std::size_t k : by_length) {
    const double length = arcs[k].length();
    if (length < lines[k].label_width + kMinLineBeyondLabel) continue;
    wanted[k] = std::max(1, static_cast<int>(std::lround(length / spacing)));
    std::optional<Label> label;
    for (const double straight_within : kStraightWithin) {
      label = find_place(k, length / (2 * wanted[k]), length, straight_within, kNone, std::nullopt, 0);
      if (label) break;
    }
    if (label) {
      labels.push_back(*label);
    } else {
      unlabelled.push_back(k);
    }
  }

  // A line left without one takes a place that one or two other labels
  // hold, and they move elsewhere along their own lines (or go, where their
  // line has others).
  for (const std::size_t k : unlabelled) {
    bool done = false;
    for (const double straight_within : kStraightWithin) {
      for (double s = 0; s <= arcs[k].length() && !done; s += kCandidateStep) {
        const std::optional<LabelBox> box =
            box_at(arcs[k], s, lines[k].label_width, lines[k].label_height, straight_within);
        if (!box || !placeable(*box)) continue;
        std::vector<std::size_t> in_the_way = blocking(*box, kNone);
        if (in_the_way.empty() || in_the_way.size() > 2) continue;
        const std::vector<Label> before = labels;
        std::vector<std::size_t> homeless;
        std::sort(in_the_way.rbegin(), in_the_way.rend());
        for (const std::size_t j : in_the_way) {
          homeless.push_back(labels[j].line);
          labels.erase(labels.begin() + static_cast<std::ptrdiff_t>(j));
        }
        labels.push_back({k, s, *box});
        done = true;
        for (const std::size_t other : homeless) {
          if (count_of(other) > 0) continue;
          std::optional<Label> moved;
          for (const double other_straight : kStraightWithin) {
            moved = find_place(other, arcs[other].length() / 2, arcs[other].length(),
                               other_straight, kNone, std::nullopt, 0);
            if (moved) break;
          }
          if (!moved) {
            done = false;
            break;
          }
          labels.push_back(*moved);
        }
        if (!done) labels = before;
      }
      if (done) break;
    }
  }

  // The others near each further L / n along the line from the first,
  // at least L / 2n from the line's other labels.
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (wanted[k] < 2) continue;
    const auto first = std::find_if(labels.begin(), labels.end(),
                                    [k](const Label &label) { return label.line == k; });
    if (first == labels.end()) continue;
    const double apart = arcs[k].length() / wanted[k];
    const double start = first->s;
    for (int step = 1 - wanted[k]; step < wanted[k]; ++step) {
      const double target = start + step * apart;
      if (step == 0) continue;
      if (!arcs[k].closed() && (target < 0 || target > arcs[k].length())) continue;
      if (arcs[k].closed() && step < 0) continue;
      const std::optional<Label> label =
          find_place(k, target, apart / 4, kStraightWithin[1], kNone, std::nullopt, apart / 2);
      if (label) labels.push_back(*label);
    }
  }

  std::vector<PlacedLabel> placed;
  placed.reserve(labels.size());
  for (const Label &label : labels) {
    obstacles.push_back(label.box);
    placed.push_back({label.line, label.box.centre, label.box.angle_deg});
  }
  return placed;
}

}  // namespace boussa_cli
