// Bentley-Ottmann sweep of the polygon module: finds, among segments of two operands, every
// place where a segment of one operand must gain a node because a segment of the other one
// crosses it, touches its interior with an end point, or overlaps it collinearly.
#pragma once

#include <cstdint>
#include <vector>

namespace trivola::sweep {

struct Segment {
  std::int64_t ax, ay;  // lexicographically smaller end point (x, then y)
  std::int64_t bx, by;  // larger end point
  int operand;          // 0 or 1; only pairs of different operands produce hits
};

// A grid point that must become a node inside segment `segment` (never one of its end points).
struct Hit {
  int segment;
  std::int64_t x, y;
};

// Sweeps a vertical line from left to right over all segments; every x where segments start
// or end is one batch. The status holds the segments spanning the line ordered by y, compared
// exactly; a crossing of two neighbours becomes an event at its x. Proper crossings are
// rounded to the nearest grid point. Appends to hits (unsorted, possibly repeated).
void FindCrossings(const std::vector<Segment>& segments, std::vector<Hit>& hits);

}  // namespace trivola::sweep
