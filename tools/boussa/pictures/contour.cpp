#include "pictures/contour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace boussa_cli {

namespace {

// A cell edge, numbered over the whole grid so that neighbouring cells name
// their shared edge alike: bottom (along a row) or left (along a column) of
// the cell whose lower-left node is (row, column).
std::uint64_t edge_id(std::size_t row, std::size_t column, std::size_t columns, bool along_column) {
  return 2 * (static_cast<std::uint64_t>(row) * columns + column) + (along_column ? 1 : 0);
}

struct Crossing {
  std::uint64_t edge;
  PixelPoint point;
};

struct Segment {
  Crossing ends[2];
};

PixelPoint interpolate(PixelPoint a, double value_a, PixelPoint b, double value_b, double level) {
  const double t = (level - value_a) / (value_b - value_a);
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

// The four corners of a cell counter-clockwise from the lower left, with
// the edges that leave each one (edge k runs from corner k to corner k + 1).
struct Cell {
  PixelPoint corner[4];
  double value[4];
  std::uint64_t edge[4];
  bool usable;
};

Cell cell_at(const GridValues &grid, std::size_t row, std::size_t column) {
  const std::size_t columns = grid.xs.size();
  Cell cell{};
  const std::size_t rows_of[4] = {row, row, row + 1, row + 1};
  const std::size_t columns_of[4] = {column, column + 1, column + 1, column};
  cell.usable = true;
  for (int k = 0; k < 4; ++k) {
    cell.corner[k] = {grid.xs[columns_of[k]], grid.ys[rows_of[k]]};
    cell.value[k] = grid.at(rows_of[k], columns_of[k]);
    if (std::isnan(cell.value[k])) cell.usable = false;
  }
  cell.edge[0] = edge_id(row, column, columns, false);
  cell.edge[1] = edge_id(row, column + 1, columns, true);
  cell.edge[2] = edge_id(row + 1, column, columns, false);
  cell.edge[3] = edge_id(row, column, columns, true);
  return cell;
}

double spread(const Cell &cell) {
  const auto [low, high] = std::minmax({cell.value[0], cell.value[1], cell.value[2], cell.value[3]});
  return high - low;
}

Crossing crossing(const Cell &cell, int edge, double level) {
  const int next = (edge + 1) % 4;
  return {cell.edge[edge], interpolate(cell.corner[edge], cell.value[edge], cell.corner[next],
                                       cell.value[next], level)};
}

// Joins segments that share an edge into polylines.
std::vector<PixelLine> join_segments(const std::vector<Segment> &segments) {
  std::unordered_multimap<std::uint64_t, std::size_t> by_edge;
  by_edge.reserve(segments.size() * 2);
  for (std::size_t s = 0; s < segments.size(); ++s) {
    by_edge.emplace(segments[s].ends[0].edge, s);
    by_edge.emplace(segments[s].ends[1].edge, s);
  }
  std::vector<bool> used(segments.size(), false);
  // The other segment on an edge, if not used yet.
  const auto next_on = [&](std::uint64_t edge, std::size_t from) -> std::ptrdiff_t {
    const auto [first, last] = by_edge.equal_range(edge);
    for (auto it = first; it != last; ++it) {
      if (it->second != from && !used[it->second]) return static_cast<std::ptrdiff_t>(it->second);
    }
    return -1;
  };
  // Follows the chain from segment `start`, leaving it through end `exit`.
  const auto follow = [&](std::size_t start, int exit, PixelLine &line) {
    std::size_t current = start;
    std::uint64_t edge = segments[current].ends[exit].edge;
    for (;;) {
      const std::ptrdiff_t found = next_on(edge, current);
      if (found < 0) return;
      current = static_cast<std::size_t>(found);
      used[current] = true;
      const int enter = segments[current].ends[0].edge == edge ? 0 : 1;
      line.push_back(segments[current].ends[1 - enter].point);
      edge = segments[current].ends[1 - enter].edge;
    }
  };
  std::vector<PixelLine> lines;
  // Open lines first, from an end that no other segment shares, then loops.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t s = 0; s < segments.size(); ++s) {
      if (used[s]) continue;
      int start_end = 0;
      if (pass == 0) {
        if (by_edge.count(segments[s].ends[0].edge) == 1) {
          start_end = 0;
        } else if (by_edge.count(segments[s].ends[1].edge) == 1) {
          start_end = 1;
        } else {
          continue;
        }
      }
      used[s] = true;
      PixelLine line{segments[s].ends[start_end].point, segments[s].ends[1 - start_end].point};
      follow(s, 1 - start_end, line);
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

}  // namespace

std::vector<PixelLine> contour_lines(const GridValues &grid, double level, double max_spread) {
  std::vector<Segment> segments;
  if (grid.xs.size() < 2 || grid.ys.size() < 2) return {};
  for (std::size_t row = 0; row + 1 < grid.ys.size(); ++row) {
    for (std::size_t column = 0; column + 1 < grid.xs.size(); ++column) {
      // Most cells are wholly above or below the level (or NaN, which
      // compares false): only the rest are looked at closely.
      const double v00 = grid.at(row, column), v01 = grid.at(row, column + 1);
      const double v10 = grid.at(row + 1, column), v11 = grid.at(row + 1, column + 1);
      const int above = (v00 >= level) + (v01 >= level) + (v10 >= level) + (v11 >= level);
      const int below = (v00 < level) + (v01 < level) + (v10 < level) + (v11 < level);
      if (above == 0 || below == 0) continue;
      const Cell cell = cell_at(grid, row, column);
      if (!cell.usable || spread(cell) > max_spread) continue;
      int crossed[4];
      int count = 0;
      for (int edge = 0; edge < 4; ++edge) {
        const bool here = cell.value[edge] >= level;
        const bool next = cell.value[(edge + 1) % 4] >= level;
        if (here != next) crossed[count++] = edge;
      }
      if (count == 2) {
        segments.push_back({{crossing(cell, crossed[0], level), crossing(cell, crossed[1], level)}});
      } else if (count == 4) {
        // Saddle: corners 0 and 2 on one side, 1 and 3 on the other. When
        // the centre is on corner 0's side, corner 0's region joins corner
        // 2's, so the lines cut off corners 1 and 3.
        const bool centre_above =
            (cell.value[0] + cell.value[1] + cell.value[2] + cell.value[3]) / 4 >= level;
        const bool corner0_above = cell.value[0] >= level;
        const int pairs[2][4] = {{3, 0, 1, 2}, {0, 1, 2, 3}};
        const int *pair = pairs[centre_above == corner0_above ? 1 : 0];
        segments.push_back({{crossing(cell, pair[0], level), crossing(cell, pair[1], level)}});
        segments.push_back({{crossing(cell, pair[2], level), crossing(cell, pair[3], level)}});
      }
    }
  }
  return join_segments(segments);
}

std::vector<PixelLine> region_below(const GridValues &grid, double level) {
  std::vector<PixelLine> polygons;
  if (grid.xs.size() < 2 || grid.ys.size() < 2) return polygons;
  for (std::size_t row = 0; row + 1 < grid.ys.size(); ++row) {
    std::size_t run_start = 0;
    bool in_run = false;
    const auto close_run = [&](std::size_t end_column) {
      if (!in_run) return;
      const double west = grid.xs[run_start];
      const double east = grid.xs[end_column];
      const double south = grid.ys[row];
      const double north = grid.ys[row + 1];
      polygons.push_back({{west, south}, {east, south}, {east, north}, {west, north}});
      in_run = false;
    };
    for (std::size_t column = 0; column + 1 < grid.xs.size(); ++column) {
      const Cell cell = cell_at(grid, row, column);
      int below = 0;
      for (const double value : cell.value) below += value < level ? 1 : 0;
      if (cell.usable && below == 4) {
        if (!in_run) run_start = column;
        in_run = true;
        continue;
      }
      close_run(column);
      if (!cell.usable || below == 0) continue;
      PixelLine part;
      for (int k = 0; k < 4; ++k) {
        const int next = (k + 1) % 4;
        if (cell.value[k] < level) part.push_back(cell.corner[k]);
        if ((cell.value[k] < level) != (cell.value[next] < level)) {
          part.push_back(crossing(cell, k, level).point);
        }
      }
      polygons.push_back(std::move(part));
    }
    close_run(grid.xs.size() - 1);
  }
  return polygons;
}

}  // namespace boussa_cli
