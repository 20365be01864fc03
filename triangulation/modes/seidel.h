// Seidel's randomized triangulation of a simple polygon.
//
// 1. Trapezoidation: the polygon's segments are inserted in random order into a trapezoidal
//    map with a search structure (a DAG of point, segment and leaf nodes). Points are ordered
//    lexicographically (x, then y), which shears the plane so that no two points share a
//    vertical wall.
// 2. Monotone pieces: a trapezoid inside the polygon whose two wall points are not the ends
//    of one of its two segments gets the diagonal between them; the diagonals cut the polygon
//    into x-monotone pieces.
// 3. Each piece is triangulated by the linear stack walk over its two chains.
//
// The tables are fixed: kMaxSegments segments, kMaxQueryNodes search nodes and
// kMaxTrapezoids trapezoids; a full table stops the run with its diagnostic on standard
// error, and nothing is written past it.
#pragma once

#include <cstdint>
#include <vector>

namespace trivola::seidel {

inline constexpr int kMaxSegments = 10000;
inline constexpr int kMaxQueryNodes = 80000;
inline constexpr int kMaxTrapezoids = 40000;

struct Point {
  double x, y;
};

struct Triangle {
  int a, b, c;  // 0-based point indices, counter-clockwise
};

enum class Result {
  ok,
  tooManyPoints,      // more than kMaxSegments - 1 points
  queryOverflow,      // "newnode: Query-table overflow"
  trapezoidOverflow,  // "newtrap: Trapezoid-table overflow"
  segmentError,       // "add_segment: error": a segment could not be threaded
  unknownNode,        // "Haggu !!!!!": point location met a node of no known type
  notSimple,          // the pieces do not add up to n - 2 triangles
};

// Random insertion order of n segments: a shuffle drawn from the runtime's generator (which
// the caller seeds).
std::vector<int> RandomOrder(int n);

// Numbers of table entries a Triangulate call used (for tests and benchmarks).
struct TableUse {
  int queryNodes = 0;
  int trapezoids = 0;
};

// Triangulates the simple polygon `points` (counter-clockwise, no closing repeat, no repeated
// consecutive points) inserting the segments in `order` (segment i runs from point i to
// point i + 1). On a failure the triangles are cleared and the diagnostic, if the failure
// has one, goes to standard error. An outline that crosses or touches itself, or passes one
// point twice, is refused (segmentError or notSimple). When use is given it receives the
// table entries the call used.
Result Triangulate(const std::vector<Point>& points, const std::vector<int>& order,
                   std::vector<Triangle>& triangles, TableUse* use = nullptr);

}  // namespace trivola::seidel
