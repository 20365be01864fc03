// Exact polygon sets on a 64-bit integer grid: rings of ContourNode, contours, regions (an
// outer contour followed by its holes) and region sets, with union, intersection and
// difference (BooleanOp). Every decision (orientation, side of an edge, angular order,
// containment) is an exact sign of products evaluated in 128-bit integers; only a new
// crossing point is rounded, to the nearest grid point.
//
// Invariants of a well-formed RegionSet (checked by ValidateRegionSet):
//  - regions form a circular doubly linked ring (head->prev is the last region);
//  - every contour is a circular doubly linked ring of count >= 3 nodes whose bounding box
//    is (minX, minY, maxX, maxY);
//  - a region's first contour is positive (counter-clockwise), every further one negative,
//    so the region's area always lies to the left of each directed edge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trivola {

// Signed 128-bit integer of the exact predicates (a compiler extension of GCC and Clang).
__extension__ typedef __int128 Int128;

// Coordinates must stay below this magnitude so that differences fit in 64 bits and products
// of two differences in 128 bits (see ToGrid).
inline constexpr double kGridLimit = 4611686018427387904.0;  // 2^62

// Converts a model value already multiplied by the grid scale to a grid coordinate,
// truncating toward zero. False (out untouched) when the value is not finite or not below
// kGridLimit in magnitude.
bool ToGrid(double scaled, std::int64_t& out);

struct ContourNode {
  ContourNode* next = nullptr;  // circular ring, counter-clockwise for a positive contour
  ContourNode* prev = nullptr;
  std::int64_t x = 0;
  std::int64_t y = 0;
  double z = 0.0;  // carried through the operations; 0 on nodes created at crossings
};

struct Contour {
  Contour* nextContour = nullptr;  // next contour of the same region
  ContourNode* head = nullptr;
  int count = 0;
  bool positive = false;  // counter-clockwise (positive area); set by Orientation
  std::int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

struct Region {
  Region* next = nullptr;  // circular ring of the set
  Region* prev = nullptr;
  Contour* contours = nullptr;  // outer contour first, holes after it
};

struct RegionSet {
  Region* head = nullptr;  // first region; head->prev is the last one

  bool Empty() const { return head == nullptr; }
};

enum ClipOperation { opUnion = 0, opIntersection = 1, opDifference = 2, opXor = 3 };

// Result codes of the module.
enum PolygonCode { pcOk = 0, pcNoMemory = 1, pcNoOuter = 3 };

// Appends a node before the head of c (a new contour with one node when c is null) and widens
// the bounding box. Returns the contour.
Contour* AddPoint(Contour* c, std::int64_t x, std::int64_t y, double z);

// Recomputes the bounding box and the signed area; false when the area is 0, otherwise sets
// positive when the ring runs counter-clockwise.
bool Orientation(Contour& c);

// Twice the signed area (positive counter-clockwise), exactly.
Int128 TwiceArea(const Contour& c);

// Reverses the ring and flips positive.
void Reverse(Contour& c);

// Releases one contour and its nodes.
void FreeContour(Contour* c);

// A positive contour starts a new region at the end of the ring; a negative one becomes a
// hole of the innermost region whose outer contour contains it. Takes ownership of c (also on
// failure, when c is released). pcNoOuter when no region contains a hole.
int AddContour(RegionSet& set, Contour* c);

// AddContour for many negative contours at once (in order), with one y-bucket index per outer
// contour tested. Takes ownership of all; stops at the first failure (pcNoOuter), releasing
// the rest. Empties holes. A hole outside every region whose twice area is at most its node
// count (left by rounding crossings at slivers) is dropped, not a failure.
int AddHoles(RegionSet& set, std::vector<Contour*>& holes);

// Deep copy; throws std::bad_alloc when memory runs out (the partial copy is released).
RegionSet Copy(const RegionSet& set);

// Releases every region, contour and node and leaves the set empty.
void Free(RegionSet& set);

// Crossing-number test: false outside the bounding box; a point on the boundary gets
// whatever the exact side tests give (inside on left and bottom edges of a box).
bool PointInContour(const Contour& c, std::int64_t x, std::int64_t y);

// Inside the outer contour of some region and inside none of that region's holes.
bool PointInRegionSet(const RegionSet& set, std::int64_t x, std::int64_t y);

// result = a op b. The operands are not modified. On a non-zero code result is empty.
int BooleanOp(const RegionSet& a, ClipOperation op, const RegionSet& b, RegionSet& result);

// Total signed area of all contours (outer positive, holes negative), times two.
Int128 TwiceArea(const RegionSet& set);

// Number of regions in the ring.
int RegionCount(const RegionSet& set);

// Checks the invariants listed above; returns "" or a description of the first violation.
std::string ValidateRegionSet(const RegionSet& set);

}  // namespace trivola
