// Tests of the exact polygon module: fixed cases and properties on random polygon sets, with
// GEOS as an independent oracle for the areas of general (rounded) results.
#include <gtest/gtest.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <random>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "platform/crt/crt.h"
#include "triangulation/modes/seidel.h"
#include "triangulation/polygon/polygon.h"
#include "triangulation/polygon/sweep.h"

namespace trivola {
namespace {

// One input vertex on the integer grid. The height z defaults to 1.0, so rings written as plain
// coordinate pairs still give each node a height other than the 0 that crossing nodes get.
struct P {
  std::int64_t x, y;
  double z = 1.0;
};

using Ring = std::vector<P>;

// Owns a set for the length of a test.
struct Set {
  // The destructor hands this set to Free, so copying is deleted: two Sets holding one RegionSet
  // would both release it. A default Set serves as an empty operand or as the output of BooleanOp.
  RegionSet s;
  Set() = default;
  explicit Set(RegionSet r) : s(r) {}
  Set(const Set&) = delete;
  Set& operator=(const Set&) = delete;
  ~Set() { Free(s); }
};

// Each ring made positive and put into its own set, as the library's callers do; several
// rings are added to one set in order (outer contours first, then holes given clockwise).
RegionSet MakeSet(const std::vector<Ring>& rings, bool keepOrientation = false) {
  RegionSet s;
  for (const Ring& ring : rings) {
    Contour* c = nullptr;
    for (const P& p : ring) c = AddPoint(c, p.x, p.y, p.z);
    // Orientation has to run before positive is read. It returns false for a ring without area,
    // such as three collinear points; that ring is freed and skipped, so the returned set can be
    // empty and callers with random rings must check for that.
    if (!Orientation(*c)) {
      FreeContour(c);
      continue;
    }
    // With keepOrientation a clockwise ring stays clockwise and is added as a hole. Its outer
    // contour must then come earlier in rings, or AddContour returns pcNoOuter.
    if (!keepOrientation && !c->positive) Reverse(*c);
    EXPECT_EQ(AddContour(s, c), pcOk);
  }
  return s;
}

// The corners run counter-clockwise from (x0, y0) when x0 < x1 and y0 < y1. Reversing the ring
// therefore gives the clockwise order of a hole.
Ring Box(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, double z = 1.0) {
  return {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
}

// Flattens the set into vertex lists, region by region, each outer contour followed by its holes.
// Regions and nodes form circular lists, so those loops test for the end after the step; contours
// within a region form a list ended by null. The null check on head must come first, because the
// do loop dereferences r at once.
std::vector<std::vector<P>> Contours(const RegionSet& s) {
  std::vector<std::vector<P>> out;
  if (s.head == nullptr) return out;
  const Region* r = s.head;
  do {
    for (const Contour* c = r->contours; c != nullptr; c = c->nextContour) {
      std::vector<P> ring;
      const ContourNode* n = c->head;
      do {
        ring.push_back({n->x, n->y, n->z});
        n = n->next;
      } while (n != c->head);
      out.push_back(ring);
    }
    r = r->next;
  } while (r != s.head);
  return out;
}

int Sgn(Int128 v) { return (v > 0) - (v < 0); }
// Twice the signed area of triangle a, b, c: positive when c lies left of the direction from a to
// b. For (0,0), (10,0), (0,5) it is 10 * 5 - 0 * 0 = 50. The differences are still formed in 64
// bits and just the products in 128, so the points must lie less than 2^63 apart on each axis.
Int128 Cross(const P& a, const P& b, const P& c) {
  return static_cast<Int128>(b.x - a.x) * (c.y - a.y) - static_cast<Int128>(b.y - a.y) * (c.x - a.x);
}

// No two edges of the result cross properly or overlap collinearly; touching at a common
// node (a pinch point) is allowed.
std::string CheckSimple(const RegionSet& s) {
  // Outer contours and holes go into one edge list, so a hole that cuts its own outer contour or
  // another region is found too. The pair loop is quadratic in the number of edges and stops at
  // the first conflict.
  std::vector<std::pair<P, P>> edges;
  for (const auto& ring : Contours(s))
    for (size_t i = 0; i < ring.size(); ++i) edges.push_back({ring[i], ring[(i + 1) % ring.size()]});
  for (size_t i = 0; i < edges.size(); ++i) {
    for (size_t j = i + 1; j < edges.size(); ++j) {
      const auto& [a, b] = edges[i];
      const auto& [c, d] = edges[j];
      const int o1 = Sgn(Cross(a, b, c)), o2 = Sgn(Cross(a, b, d));
      const int o3 = Sgn(Cross(c, d, a)), o4 = Sgn(Cross(c, d, b));
      // A negative product means the two ends lie strictly on opposite sides. If an end lies on
      // the other line its sign is 0, the product is 0, and the pair is left to the test below.
      if (o1 * o2 < 0 && o3 * o4 < 0) return "edges cross";
      // The bounding box is enough here because each use first checks that the cross product is 0,
      // so r is already on the line through p and q. Excluding both ends lets neighbouring edges
      // and pinch points share a node.
      auto between = [](const P& p, const P& q, const P& r) {  // r strictly inside p-q
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y) && !(r.x == p.x && r.y == p.y) && !(r.x == q.x && r.y == q.y);
      };
      if ((o1 == 0 && between(a, b, c)) || (o2 == 0 && between(a, b, d)) || (o3 == 0 && between(c, d, a)) ||
          (o4 == 0 && between(c, d, b)))
        return "a node lies inside another edge";
    }
  }
  return "";
}

// ---- GEOS oracle ----

void GeosMessage(const char*, void*) {}

// Owns one reentrant GEOS context, which each call passes along. Both message handlers do nothing,
// so GEOS prints no notices or errors through them. Copying is deleted because a second destructor
// would finish the same context again.
class Geos {
 public:
  Geos() : ctx_(GEOS_init_r()) {
    GEOSContext_setNoticeMessageHandler_r(ctx_, GeosMessage, nullptr);
    GEOSContext_setErrorMessageHandler_r(ctx_, GeosMessage, nullptr);
  }
  ~Geos() { GEOS_finish_r(ctx_); }
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;

  // Builds one GEOS polygon per ring and unites them from left to right. Holes are not supported:
  // a second ring adds area. The rings vector must not be empty, since polys[0] is read
  // unconditionally, and the caller releases the result with Destroy.
  GEOSGeometry* Polygon(const std::vector<Ring>& rings) const {
    std::vector<GEOSGeometry*> polys;
    for (const Ring& r : rings) {
      GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx_, static_cast<unsigned>(r.size() + 1), 2);
      // The index runs to r.size() inclusive and wraps around, which repeats the first point at
      // the end: GEOS accepts a linear ring only if it is closed. A box thus gives 5 coordinates.
      for (size_t i = 0; i <= r.size(); ++i) {
        const P& p = r[i % r.size()];
        GEOSCoordSeq_setXY_r(ctx_, seq, static_cast<unsigned>(i), static_cast<double>(p.x), static_cast<double>(p.y));
      }
      // The linear ring takes over the sequence and the polygon takes over the ring, so neither is
      // destroyed separately.
      polys.push_back(GEOSGeom_createPolygon_r(ctx_, GEOSGeom_createLinearRing_r(ctx_, seq), nullptr, 0));
    }
    GEOSGeometry* acc = polys[0];
    for (size_t i = 1; i < polys.size(); ++i) {
      // GEOSUnion_r returns a new geometry and leaves its inputs alone, so both inputs are
      // destroyed before acc moves on to the result.
      GEOSGeometry* u = GEOSUnion_r(ctx_, acc, polys[i]);
      GEOSGeom_destroy_r(ctx_, acc);
      GEOSGeom_destroy_r(ctx_, polys[i]);
      acc = u;
    }
    return acc;
  }
  double Area(GEOSGeometry* g) const {
    double a = 0;
    GEOSArea_r(ctx_, g, &a);
    return a;
  }
  double OpArea(GEOSGeometry* a, ClipOperation op, GEOSGeometry* b) const {
    // Every operation other than union and intersection is computed as a difference, so opXor must
    // not be passed. The operands stay owned by the caller; the temporary result is destroyed
    // here.
    GEOSGeometry* r = op == opUnion ? GEOSUnion_r(ctx_, a, b)
                      : op == opIntersection ? GEOSIntersection_r(ctx_, a, b)
                                             : GEOSDifference_r(ctx_, a, b);
    const double area = Area(r);
    GEOSGeom_destroy_r(ctx_, r);
    return area;
  }
  void Destroy(GEOSGeometry* g) const { GEOSGeom_destroy_r(ctx_, g); }

 private:
  GEOSContextHandle_t ctx_;
};

double Area(const RegionSet& s) { return static_cast<double>(TwiceArea(s)) / 2.0; }

// ---- fixed cases ----

struct Case {
  // One row: a op b must give this many regions and holes in total. A negative twiceArea means
  // that the area is not compared, for results whose crossings are rounded.
  const char* name;
  std::vector<Ring> a;
  ClipOperation op;
  std::vector<Ring> b;
  int regions;
  int holes;
  Int128 twiceArea;
};

TEST(BooleanOp, EdgeCases) {
  // Areas are given doubled. Overlapping squares: 400 + 400 - 100 = 700, so 2 * 700. The frame
  // row: b covers 100 - 36 = 64, which leaves 900 - 64 = 836, as a square with one hole plus the
  // separate 6 by 6 island inside it, hence 2 regions and 1 hole.
  const std::vector<Case> cases = {
      {"union of disjoint squares", {Box(0, 0, 10, 10)}, opUnion, {Box(20, 0, 30, 10)}, 2, 0, 400},
      {"union of overlapping squares", {Box(0, 0, 20, 20)}, opUnion, {Box(10, 10, 30, 30)}, 1, 0, 2 * 700},
      {"intersection with an inner square", {Box(0, 0, 30, 30)}, opIntersection, {Box(10, 10, 20, 20)}, 1, 0, 200},
      {"difference with an inner square", {Box(0, 0, 30, 30)}, opDifference, {Box(10, 10, 20, 20)}, 1, 1, 2 * 800},
      {"difference cut in two", {Box(0, 0, 30, 30)}, opDifference, {Box(10, -5, 20, 35)}, 2, 0, 2 * 600},
      {"union sharing an edge", {Box(0, 0, 10, 10)}, opUnion, {Box(10, 0, 20, 10)}, 1, 0, 400},
      {"intersection sharing an edge", {Box(0, 0, 10, 10)}, opIntersection, {Box(10, 0, 20, 10)}, 0, 0, 0},
      {"union sharing part of an edge", {Box(0, 0, 10, 10)}, opUnion, {Box(10, 5, 20, 15)}, 1, 0, 400},
      {"identical squares, union", {Box(0, 0, 10, 10)}, opUnion, {Box(0, 0, 10, 10)}, 1, 0, 200},
      {"identical squares, intersection", {Box(0, 0, 10, 10)}, opIntersection, {Box(0, 0, 10, 10)}, 1, 0, 200},
      {"identical squares, difference", {Box(0, 0, 10, 10)}, opDifference, {Box(0, 0, 10, 10)}, 0, 0, 0},
      {"squares touching at a corner", {Box(0, 0, 10, 10)}, opUnion, {Box(10, 10, 20, 20)}, 2, 0, 400},
      {"inner square touching the outer edge, difference", {Box(0, 0, 30, 30)}, opDifference, {Box(0, 10, 10, 20)}, 1, 0, 2 * 800},
      {"cross shape union makes no hole", {Box(0, 10, 30, 20)}, opUnion, {Box(10, 0, 20, 30)}, 1, 0, 2 * 500},
      {"ring from a difference of a frame", {Box(0, 0, 30, 30)}, opDifference, {Box(10, 10, 20, 20), Box(12, 12, 18, 18)}, 2, 1, 2 * 836},
      {"union closing a notch", {{{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 20}, {20, 20}, {20, 10}, {0, 10}}}, opUnion,
       {{{-5, 5}, {10, 5}, {10, 25}, {-5, 25}}}, 1, 1, 2 * 900},
      {"union enclosing a hole", {{{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 20}, {30, 20}, {30, 30}, {0, 30}}}, opUnion,
       {Box(20, 5, 40, 25)}, 1, 1, 2 * 1000},
      {"triangle crossings rounded", {{{0, 0}, {7, 0}, {0, 7}}}, opIntersection, {{{1, -1}, {4, 6}, {-2, 3}}}, 1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The ring-from-a-frame case builds B as an outer square with a hole.
    const bool withHole = std::string(c.name).find("frame") != std::string::npos;
    std::vector<Ring> b = c.b;
    if (withHole) std::reverse(b[1].begin(), b[1].end());
    Set a(MakeSet(c.a)), bs(MakeSet(b, withHole)), r;
    // Checking the operand first keeps a badly built input from being reported as a failure of
    // BooleanOp.
    ASSERT_EQ(ValidateRegionSet(bs.s), "");
    ASSERT_EQ(BooleanOp(a.s, c.op, bs.s, r.s), pcOk);
    EXPECT_EQ(ValidateRegionSet(r.s), "");
    EXPECT_EQ(CheckSimple(r.s), "");
    EXPECT_EQ(RegionCount(r.s), c.regions);
    int holes = 0;
    if (r.s.head != nullptr) {
      const Region* g = r.s.head;
      do {
        // The first contour of a region is its outer one, so counting starts at the second.
        for (const Contour* k = g->contours->nextContour; k != nullptr; k = k->nextContour) ++holes;
        g = g->next;
      } while (g != r.s.head);
    }
    EXPECT_EQ(holes, c.holes);
    // The casts to long long lose nothing for areas this small.
    if (c.twiceArea >= 0) {
      EXPECT_EQ(static_cast<long long>(TwiceArea(r.s)), static_cast<long long>(c.twiceArea));
    }
  }
}

TEST(BooleanOp, HeightsOfInputAndCrossingNodes) {
  Set a(MakeSet({Box(0, 0, 20, 20, 5.0)})), b(MakeSet({Box(10, 10, 30, 30, 7.0)})), r;
  ASSERT_EQ(BooleanOp(a.s, opUnion, b.s, r.s), pcOk);
  int zeros = 0, fives = 0, sevens = 0;
  for (const auto& ring : Contours(r.s))
    for (const P& p : ring) {
      // Each comparison adds 0 or 1. The union has 8 corners: 3 from the square at height 5, 3
      // from the one at height 7, and 2 crossings, which get height 0. The corners (20, 20) and
      // (10, 10) lie inside the other square and vanish.
      zeros += p.z == 0.0;
      fives += p.z == 5.0;
      sevens += p.z == 7.0;
    }
  EXPECT_EQ(zeros, 2);  // (20, 10) and (10, 20)
  EXPECT_EQ(fives, 3);
  EXPECT_EQ(sevens, 3);
  Set d(MakeSet({Box(0, 0, 10, 10, 2.0)})), e(MakeSet({Box(20, 0, 30, 10, 3.0)})), u;
  ASSERT_EQ(BooleanOp(d.s, opUnion, e.s, u.s), pcOk);
  // The squares are disjoint, so no crossing nodes arise and each contour must keep the single
  // height of the square it came from.
  for (const auto& ring : Contours(u.s)) {
    const double z = ring[0].z;
    for (const P& p : ring) EXPECT_EQ(p.z, z);
  }
}

// Forty holes in one region: enough to place them through the outer contour's y index.
TEST(BooleanOp, ManyHolesInOneRegion) {
  std::vector<Ring> boxes;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 5; ++j) boxes.push_back(Box(10 + 100 * i, 10 + 150 * j, 60 + 100 * i, 90 + 150 * j));
  Set a(MakeSet({{{0, 0}, {400, -20}, {820, 0}, {830, 400}, {800, 760}, {400, 790}, {-10, 760}, {-20, 380}}})),
      b(MakeSet(boxes)), r;
  ASSERT_EQ(RegionCount(b.s), 40);
  ASSERT_EQ(BooleanOp(a.s, opDifference, b.s, r.s), pcOk);
  EXPECT_EQ(ValidateRegionSet(r.s), "");
  // This has to be an ASSERT: the hole count below dereferences head.
  ASSERT_EQ(RegionCount(r.s), 1);
  int holes = 0;
  for (const Contour* k = r.s.head->contours->nextContour; k != nullptr; k = k->nextContour) ++holes;
  EXPECT_EQ(holes, 40);
  // No box meets the outline, so there are no crossings to round and the area is exact: twice the
  // area drops by 40 * 2 * 50 * 80 = 320000.
  EXPECT_TRUE(TwiceArea(r.s) == TwiceArea(a.s) - 40 * 2 * 50 * 80);
}

TEST(BooleanOp, EmptyOperands) {
  Set a(MakeSet({Box(0, 0, 10, 10)})), none, r1, r2, r3, r4;
  EXPECT_EQ(BooleanOp(none.s, opUnion, a.s, r1.s), pcOk);
  EXPECT_EQ(TwiceArea(r1.s), 200);
  // The difference is the one operation here that depends on the order: empty minus a is empty,
  // while a minus empty is a again.
  EXPECT_EQ(BooleanOp(none.s, opDifference, a.s, r2.s), pcOk);
  EXPECT_TRUE(r2.s.Empty());
  EXPECT_EQ(BooleanOp(a.s, opDifference, none.s, r3.s), pcOk);
  EXPECT_EQ(TwiceArea(r3.s), 200);
  EXPECT_EQ(BooleanOp(a.s, opIntersection, none.s, r4.s), pcOk);
  EXPECT_TRUE(r4.s.Empty());
}

// Slivers (twice their area is one grid unit): rounding the crossings to the grid leaves a
// hole of no area outside every region, which is dropped instead of failing the operation with
// code 3. The area identity holds within the rounding (a unit per crossing).
TEST(BooleanOp, SliversRoundToTheGridWithoutFailing) {
  struct Row {
    const char* name;
    Ring a, b;
  };
  const Row rows[] = {
      {"sliver and triangle", {{60, 26, 1}, {53, -4, 1}, {50, -17, 1}}, {{54, 0, 1}, {51, 1, 1}, {51, -1, 1}}},
      {"slivers sharing an edge", {{0, 0, 1}, {-1, 1, 1}, {1, -2, 1}}, {{0, 0, 1}, {-1, 1, 1}, {0, -1, 1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Set a(MakeSet({row.a})), b(MakeSet({row.b}));
    double areas[4] = {};
    // The loop casts 0 to 3 to ClipOperation, and areas is later indexed by the enumerators
    // themselves, so the four operations must keep the values 0 to 3.
    for (int op = 0; op < 4; ++op) {
      Set r;
      EXPECT_EQ(BooleanOp(a.s, static_cast<ClipOperation>(op), b.s, r.s), pcOk) << "operation " << op;
      EXPECT_EQ(ValidateRegionSet(r.s), "");
      areas[op] = Area(r.s);
    }
    // For the first row the inputs have areas 0.5 and 3, so union plus intersection may lie
    // between 1.5 and 5.5.
    EXPECT_NEAR(areas[opUnion] + areas[opIntersection], Area(a.s) + Area(b.s), 2.0);
  }
}

TEST(RegionSet, HoleWithoutOuterFailsWithCode3) {
  RegionSet s;
  Contour* c = nullptr;
  for (const P& p : Box(0, 0, 10, 10)) c = AddPoint(c, p.x, p.y, 0);
  ASSERT_TRUE(Orientation(*c));
  // Box gives a counter-clockwise ring, so reversing it makes a hole. The set has no region to
  // hold it, and the refused contour must leave the set empty.
  Reverse(*c);
  EXPECT_EQ(AddContour(s, c), pcNoOuter);
  EXPECT_TRUE(s.Empty());
}

TEST(RegionSet, OrientationReverseAndContainment) {
  Contour* c = nullptr;
  // These points run clockwise, so Orientation succeeds but reports a contour that is not
  // positive.
  for (const P& p : Ring{{0, 0}, {0, 10}, {10, 10}, {10, 0}}) c = AddPoint(c, p.x, p.y, 0);
  EXPECT_EQ(c->count, 4);
  ASSERT_TRUE(Orientation(*c));
  EXPECT_FALSE(c->positive);
  Reverse(*c);
  EXPECT_TRUE(c->positive);
  EXPECT_EQ(TwiceArea(*c), 200);
  EXPECT_TRUE(PointInContour(*c, 5, 5));
  EXPECT_FALSE(PointInContour(*c, 11, 5));
  EXPECT_FALSE(PointInContour(*c, -1, 5));
  EXPECT_TRUE(PointInContour(*c, 0, 5));  // on the boundary
  Contour* flat = nullptr;
  for (const P& p : Ring{{0, 0}, {5, 5}, {10, 10}}) flat = AddPoint(flat, p.x, p.y, 0);
  EXPECT_FALSE(Orientation(*flat));
  FreeContour(flat);
  RegionSet s;
  ASSERT_EQ(AddContour(s, c), pcOk);
  Contour* h = nullptr;
  // Clockwise on purpose and not reversed: it becomes a hole in the region of c. The hole measures
  // 6 by 6, so twice the area falls from 200 by 72, and (5, 5), inside the square before, is now
  // outside the set.
  for (const P& p : Ring{{2, 2}, {2, 8}, {8, 8}, {8, 2}}) h = AddPoint(h, p.x, p.y, 0);
  ASSERT_TRUE(Orientation(*h));
  ASSERT_EQ(AddContour(s, h), pcOk);
  EXPECT_FALSE(PointInRegionSet(s, 5, 5));
  EXPECT_TRUE(PointInRegionSet(s, 1, 5));
  Set copy(Copy(s));
  EXPECT_EQ(ValidateRegionSet(copy.s), "");
  EXPECT_EQ(TwiceArea(copy.s), 200 - 72);
  Free(s);
}

TEST(RegionSet, GridConversionRejectsHugeAndNonFinite) {
  std::int64_t v = 7;
  // Conversion cuts off toward zero, so -12.9 gives -12 and not -13. The rejected calls must leave
  // v alone, which the final check on -12 confirms; kGridLimit itself is already out of range.
  EXPECT_TRUE(ToGrid(-12.9, v));
  EXPECT_EQ(v, -12);
  EXPECT_FALSE(ToGrid(std::nan(""), v));
  EXPECT_FALSE(ToGrid(1e300, v));
  EXPECT_FALSE(ToGrid(kGridLimit, v));
  EXPECT_EQ(v, -12);
}

// ---- properties on random sets ----

// A random set made of unions of axis-parallel boxes: every crossing lies on the grid, so the
// area identities hold exactly.
RegionSet RandomBoxes(std::mt19937& rng, int boxes, int extent) {
  // extent must be at least 3, or the upper bound extent / 3 of the size falls below its lower
  // bound of 1. A box may reach beyond extent by up to a third of it.
  std::uniform_int_distribution<int> coord(0, extent), size(1, extent / 3);
  RegionSet acc;
  for (int i = 0; i < boxes; ++i) {
    const int x = coord(rng), y = coord(rng);
    Set box(MakeSet({Box(x, y, x + size(rng), y + size(rng))}));
    RegionSet next;
    // The first round unites with an empty set. Each result is a new set, so the old acc is freed
    // before next replaces it; the caller frees the last one.
    EXPECT_EQ(BooleanOp(acc, opUnion, box.s, next), pcOk);
    Free(acc);
    acc = next;
  }
  return acc;
}

TEST(BooleanOpProperty, AreasAddUpExactlyOnRectilinearSets) {
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 150; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const int extent = trial % 2 == 0 ? 12 : 1000;  // a small grid makes many shared edges
    Set a(RandomBoxes(rng, 1 + trial % 5, extent)), b(RandomBoxes(rng, 1 + trial % 4, extent));
    ASSERT_EQ(ValidateRegionSet(a.s), "");
    Set u, i, d;
    ASSERT_EQ(BooleanOp(a.s, opUnion, b.s, u.s), pcOk);
    ASSERT_EQ(BooleanOp(a.s, opIntersection, b.s, i.s), pcOk);
    ASSERT_EQ(BooleanOp(a.s, opDifference, b.s, d.s), pcOk);
    for (const RegionSet* r : {&u.s, &i.s, &d.s}) {
      ASSERT_EQ(ValidateRegionSet(*r), "");
      ASSERT_EQ(CheckSimple(*r), "");
    }
    EXPECT_TRUE(TwiceArea(u.s) + TwiceArea(i.s) == TwiceArea(a.s) + TwiceArea(b.s));
    EXPECT_TRUE(TwiceArea(d.s) == TwiceArea(a.s) - TwiceArea(i.s));
  }
}

// A random star-shaped polygon (simple by construction) around (cx, cy).
Ring RandomStar(std::mt19937& rng, int n, double cx, double cy, double radius) {
  std::uniform_real_distribution<double> r(0.3 * radius, radius), jitter(0.0, 1.0);
  Ring ring;
  for (int k = 0; k < n; ++k) {
    // The jitter stays below 0.8 of a step, so the angles strictly increase. With n = 5 a step is
    // 72 degrees: vertex 0 lies below 57.6 and vertex 1 starts at 72. The later cut to whole
    // coordinates can still merge or align vertices when the radius is small.
    const double angle = (k + 0.8 * jitter(rng)) * 2.0 * M_PI / n;
    const double rad = r(rng);
    ring.push_back({static_cast<std::int64_t>(cx + rad * std::cos(angle)),
                    static_cast<std::int64_t>(cy + rad * std::sin(angle)), 1.0});
  }
  return ring;
}

TEST(BooleanOpProperty, GeneralPolygonsAgreeWithGeos) {
  std::mt19937 rng(777);
  Geos geos;
  for (int trial = 0; trial < 120; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // Coarse grids round a lot; 1e17 needs the extended-precision fallbacks of the sweep.
    const double scale = trial % 3 == 0 ? 30.0 : (trial % 3 == 1 ? 1.0e6 : 1.0e17);
    const int n = 5 + trial % 25;
    const Ring ra = RandomStar(rng, n, 0, 0, scale);
    const Ring rb = RandomStar(rng, 3 + trial % 17, scale * 0.4, scale * 0.2, scale);
    Set a(MakeSet({ra})), b(MakeSet({rb}));
    // On the coarse grid a star can collapse to a ring without area, which MakeSet drops. Skipping
    // here, before the GEOS geometries are made, leaves nothing to destroy.
    if (a.s.Empty() || b.s.Empty()) continue;
    GEOSGeometry* ga = geos.Polygon({ra});
    GEOSGeometry* gb = geos.Polygon({rb});
    double perimeter = 0;
    for (const Ring* r : {&ra, &rb})
      for (size_t k = 0; k < r->size(); ++k)
        perimeter += std::hypot(static_cast<double>((*r)[(k + 1) % r->size()].x - (*r)[k].x),
                                static_cast<double>((*r)[(k + 1) % r->size()].y - (*r)[k].y));
    Set results[3];
    const ClipOperation ops[3] = {opUnion, opIntersection, opDifference};
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(BooleanOp(a.s, ops[k], b.s, results[k].s), pcOk);
      EXPECT_EQ(ValidateRegionSet(results[k].s), "");
      EXPECT_EQ(CheckSimple(results[k].s), "");
      // Rounding a crossing moves an edge by at most half a grid cell.
      EXPECT_NEAR(Area(results[k].s), geos.OpArea(ga, ops[k], gb), perimeter + 1.0 + 1e-12 * scale * scale);
    }
    // The identities hold up to the same rounding; checked on the exact areas.
    const Int128 bound = static_cast<Int128>(4 * perimeter + 2);
    const Int128 sumGap = TwiceArea(results[0].s) + TwiceArea(results[1].s) - TwiceArea(a.s) - TwiceArea(b.s);
    const Int128 diffGap = TwiceArea(results[2].s) - TwiceArea(a.s) + TwiceArea(results[1].s);
    EXPECT_TRUE(sumGap <= bound && -sumGap <= bound);
    EXPECT_TRUE(diffGap <= bound && -diffGap <= bound);
    geos.Destroy(ga);
    geos.Destroy(gb);
  }
}

TEST(BooleanOpProperty, LargeCoordinatesStayExact) {
  // Coordinates near 2^61: every product needs the 128-bit intermediates.
  const std::int64_t big = std::int64_t{1} << 61;
  // The squares overlap from -2^60 to 2^60 on both axes. The side is 2^61, the area 2^122 and
  // twice the area 2^123, which still fits a signed 128-bit integer.
  Set a(MakeSet({Box(-big, -big, big / 2, big / 2)})), b(MakeSet({Box(-big / 2, -big / 2, big, big)})), r;
  ASSERT_EQ(BooleanOp(a.s, opIntersection, b.s, r.s), pcOk);
  EXPECT_EQ(RegionCount(r.s), 1);
  EXPECT_TRUE(TwiceArea(r.s) == static_cast<Int128>(big) * big * 2);
}

}  // namespace
}  // namespace trivola

namespace trivola {
namespace {

// The sweep against all pairs of segments: the same hits, on random segments of a small grid
// (many vertical, collinear and touching segments) and of a large one.
TEST(Sweep, FindsWhatAllPairsFind) {
  std::mt19937 rng(99);
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const int extent = trial % 2 == 0 ? 8 : 1000000;
    std::uniform_int_distribution<int> coord(0, extent);
    std::vector<sweep::Segment> segs;
    for (int k = 0; k < 40; ++k) {
      std::int64_t ax = coord(rng), ay = coord(rng), bx = coord(rng), by = coord(rng);
      if (k % 7 == 0) bx = ax;  // vertical
      if (ax == bx && ay == by) continue;
      // Puts the left end first, and the lower end first on a vertical segment. Segments of no
      // length were skipped above. The last field assigns the segments alternately to the two
      // operands.
      if (bx < ax || (bx == ax && by < ay)) {
        std::swap(ax, bx);
        std::swap(ay, by);
      }
      segs.push_back({ax, ay, bx, by, k % 2});
    }
    std::vector<sweep::Hit> hits;
    sweep::FindCrossings(segs, hits);
    // Sets drop the order of the hits and any repeats, for instance when several segments meet a
    // segment at the same point.
    std::set<std::tuple<int, std::int64_t, std::int64_t>> got, want;
    for (const auto& h : hits) got.insert({h.segment, h.x, h.y});
    // True within the closed bounding box of s except at its two ends: a hit at an end would not
    // divide the segment.
    auto inside = [](const sweep::Segment& s, std::int64_t x, std::int64_t y) {
      return std::min(s.ax, s.bx) <= x && x <= std::max(s.ax, s.bx) && std::min(s.ay, s.by) <= y &&
             y <= std::max(s.ay, s.by) && !(x == s.ax && y == s.ay) && !(x == s.bx && y == s.by);
    };
    auto orient = [](std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
                     std::int64_t cy) {
      const Int128 v = static_cast<Int128>(bx - ax) * (cy - ay) - static_cast<Int128>(by - ay) * (cx - ax);
      return (v > 0) - (v < 0);
    };
    for (size_t i = 0; i < segs.size(); ++i) {
      // Runs over ordered pairs and records points on s alone; t gets its own hits when the
      // indices are swapped. Pairs from the same operand are passed over, so a hit between them
      // would show up as an extra one.
      for (size_t j = 0; j < segs.size(); ++j) {
        const auto& s = segs[i];
        const auto& t = segs[j];
        if (s.operand == t.operand) continue;
        // End points of t on s.
        for (const auto& [x, y] : {std::pair{t.ax, t.ay}, std::pair{t.bx, t.by}})
          if (orient(s.ax, s.ay, s.bx, s.by, x, y) == 0 && inside(s, x, y)) want.insert({static_cast<int>(i), x, y});
        const int o1 = orient(s.ax, s.ay, s.bx, s.by, t.ax, t.ay), o2 = orient(s.ax, s.ay, s.bx, s.by, t.bx, t.by);
        const int o3 = orient(t.ax, t.ay, t.bx, t.by, s.ax, s.ay), o4 = orient(t.ax, t.ay, t.bx, t.by, s.bx, s.by);
        if (o1 * o2 < 0 && o3 * o4 < 0) {
          const long double den = static_cast<long double>(s.bx - s.ax) * (t.by - t.ay) -
                                  static_cast<long double>(s.by - s.ay) * (t.bx - t.ax);
          const long double num = static_cast<long double>(t.ax - s.ax) * (t.by - t.ay) -
                                  static_cast<long double>(t.ay - s.ay) * (t.bx - t.ax);
          // u is the position of the crossing along s, from 0 at a to 1 at b. The strict crossing
          // test rules out parallel segments, so den is not 0. For s from (0,0) to (4,2) and t
          // from (0,2) to (3,0): num = -6, den = -14, u = 3/7, and the point (1.71, 0.86) rounds
          // to (2, 1).
          const long double u = num / den;
          const std::int64_t x = std::llround(s.ax + u * (s.bx - s.ax));
          const std::int64_t y = std::llround(s.ay + u * (s.by - s.ay));
          // Rounding can move the crossing onto an end of s; it then counts as no hit for s,
          // though it may still be one for t.
          if (inside(s, x, y)) want.insert({static_cast<int>(i), x, y});
        }
      }
    }
    EXPECT_EQ(got, want);
  }
}

// Many overlapping polygons united one by one, as hole outlines are merged.
TEST(BooleanOpProperty, RepeatedUnionAgreesWithGeos) {
  std::mt19937 rng(4242);
  Geos geos;
  RegionSet acc;
  std::vector<Ring> rings;
  for (int k = 0; k < 40; ++k) {
    std::uniform_real_distribution<double> pos(0, 4.0e5);
    rings.push_back(RandomStar(rng, 12, pos(rng), pos(rng), 1.0e5));
    Set one(MakeSet({rings.back()}));
    RegionSet next;
    ASSERT_EQ(BooleanOp(acc, opUnion, one.s, next), pcOk);
    Free(acc);
    // acc feeds the next union, so rounding from earlier steps accumulates. Validating after each
    // step shows at which union a set went wrong; the quadratic CheckSimple runs just once, at the
    // end.
    acc = next;
    ASSERT_EQ(ValidateRegionSet(acc), "");
  }
  EXPECT_EQ(CheckSimple(acc), "");
  GEOSGeometry* g = geos.Polygon(rings);
  // The tolerance is relative, a millionth of the united area, because the error builds up over 40
  // unions.
  EXPECT_NEAR(Area(acc), geos.Area(g), 1e-6 * geos.Area(g));
  geos.Destroy(g);
  Free(acc);
}

}  // namespace
}  // namespace trivola

namespace trivola {
namespace {

// Self-crossing outlines (as users draw them) never crash or hang the operation; whatever
// comes back is a well-formed set.
TEST(BooleanOpProperty, SelfCrossingOperandsStayWellFormed) {
  std::mt19937 rng(5150);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::uniform_int_distribution<int> coord(0, trial % 2 == 0 ? 20 : 100000);
    // Random points in random order, so the outline may cross itself, repeat a vertex or have no
    // area. In the last case MakeSet drops it and the operation runs with an empty operand.
    auto ring = [&](int n) {
      Ring r;
      for (int k = 0; k < n; ++k) r.push_back({coord(rng), coord(rng), 1.0});
      return r;
    };
    Set a(MakeSet({ring(4 + trial % 9)})), b(MakeSet({ring(3 + trial % 7)}));
    for (const ClipOperation op : {opUnion, opIntersection, opDifference, opXor}) {
      Set r;
      const int code = BooleanOp(a.s, op, b.s, r.s);
      // A hole without an outer contour is an accepted outcome for such input. The set is
      // validated for either code, so even a failed operation must leave a well-formed result.
      EXPECT_TRUE(code == pcOk || code == pcNoOuter);
      EXPECT_EQ(ValidateRegionSet(r.s), "");
    }
  }
}

}  // namespace
}  // namespace trivola

namespace trivola {
namespace {

// Rectilinear outlines from unions of boxes: many shared x values, vertical edges and
// collinear vertices for the Seidel triangulator.
TEST(SeidelProperty, RectilinearOutlines) {
  std::mt19937 rng(606);
  int tested = 0;
  for (int trial = 0; trial < 60; ++trial) {
    Set u(RandomBoxes(rng, 2 + trial % 6, 40));
    for (const auto& ring : Contours(u.s)) {
      std::set<std::pair<std::int64_t, std::int64_t>> seen;
      std::vector<seidel::Point> pts;
      for (const P& p : ring) {
        // Leaving the loop early makes pts shorter than ring, and the size check below then skips
        // this contour.
        if (!seen.insert({p.x, p.y}).second) break;  // a pinch point: not a simple polygon
        pts.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
      }
      if (pts.size() != ring.size()) continue;
      double area = 0;
      for (size_t i = 0; i < pts.size(); ++i)
        area += pts[i].x * pts[(i + 1) % pts.size()].y - pts[(i + 1) % pts.size()].x * pts[i].y;
      // Contours also returns holes, which run clockwise. Each is triangulated as a polygon of its
      // own, so it is turned counter-clockwise first. The variable area keeps its old sign, hence
      // the fabs in the comparison below.
      if (area < 0) std::reverse(pts.begin(), pts.end());
      SCOPED_TRACE("trial " + std::to_string(trial) + ", " + std::to_string(pts.size()) + " points");
      // Seeding again for each ring starts the generator from a state that depends on the trial
      // alone, not on how many rings came before.
      crt::srand(static_cast<std::uint32_t>(trial));
      std::vector<seidel::Triangle> tris;
      ASSERT_EQ(seidel::Triangulate(pts, seidel::RandomOrder(static_cast<int>(pts.size())), tris), seidel::Result::ok);
      double sum = 0;
      for (const auto& t : tris) {
        const auto &a = pts[static_cast<size_t>(t.a)], &b = pts[static_cast<size_t>(t.b)], &c = pts[static_cast<size_t>(t.c)];
        const double twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // Zero is allowed because collinear vertices can produce flat triangles; a negative value
        // would mean a triangle turned the wrong way.
        EXPECT_GE(twice, 0.0);
        sum += twice;
      }
      // Exact equality of doubles works because the coordinates are whole numbers of at most 53,
      // so every product and sum is exact. Together with the sign check, it catches gaps and
      // overlaps that change the total.
      EXPECT_EQ(sum, std::fabs(area));
      ++tested;
    }
  }
  // Contours with pinch points are skipped, so this makes sure that enough polygons were really
  // triangulated for the test to mean something.
  EXPECT_GT(tested, 50);
}

}  // namespace
}  // namespace trivola
