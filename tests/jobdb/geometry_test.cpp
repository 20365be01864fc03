// Geometry of the job-database family: arcs from end points, radius and direction; the
// terrain model's refusal rule; polylines refusing empty segments; reference counting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>

#include "converter/jobdb/GeometryZeno_007.h"
#include "jobdb_fixture.h"

namespace {

using GMP::CircularArcC;
using GMP::Point3DC;
using GMP::TerrainModelC;
using jobdb_test::Tri;

// Signed side of c relative to the directed line a -> b: > 0 left, < 0 right.
double Side(const Point3DC& a, const Point3DC& b, const Point3DC& c) {
  // The cross product of a -> b and a -> c. For a (0, 0), b (1, 0), c (0, 1) it is 1 * 1 - 0 * 0 =
  // 1, so c is on the left. Its size is the length of a -> b times the distance of c from that
  // line, so tolerances on it must grow with both.
  return (b.GetX() - a.GetX()) * (c.GetY() - a.GetY()) - (b.GetY() - a.GetY()) * (c.GetX() - a.GetX());
}

TEST(CircularArc, CentreLiesOnTheSideOfTheDirection) {
  // Random chords and radii: both end points lie on the circle, the sweep is at most a half
  // circle, and the centre is left of the chord for counterclockwise travel, right for
  // clockwise; the midpoint of the densified arc lies on the opposite side of the centre.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1000.0, 1000.0);
  for (int i = 0; i < 500; ++i) {
    const Point3DC a(u(rng), u(rng), 1.0), b(u(rng), u(rng), 2.0);
    const double chord = std::hypot(b.GetX() - a.GetX(), b.GetY() - a.GetY());
    // The factor runs from 1 to 11, so the radius is never less than half the chord, where no
    // circle could pass through both points: a chord of 100 gives radii from 50 to 550.
    const double r = chord / 2.0 * (1.0 + std::fabs(u(rng)) / 100.0);
    for (bool cw : {false, true}) {
      SCOPED_TRACE(testing::Message() << "case " << i << " cw " << cw);
      CircularArcC arc;
      ASSERT_EQ(arc.Create(a, b, r, cw), 0);
      const Point3DC& c = arc.GetCenter();
      EXPECT_NEAR(std::hypot(a.GetX() - c.GetX(), a.GetY() - c.GetY()), r, 1e-9 * r + 1e-9);
      EXPECT_NEAR(std::hypot(b.GetX() - c.GetX(), b.GetY() - c.GetY()), r, 1e-9 * r + 1e-9);
      // Two arcs of this radius join a and b in the given direction, one on each side of the half
      // circle; the bound pins down the shorter one.
      EXPECT_LE(arc.GetSweep(), std::numbers::pi + 1e-12);
      const double side = Side(a, b, c);
      // A half circle has its centre on the chord, where rounding may give either sign, hence the
      // tolerance instead of a strict comparison.
      if (cw) {
        EXPECT_LE(side, 1e-6 * chord * r);
      } else {
        EXPECT_GE(side, -1e-6 * chord * r);
      }
      std::vector<Point3DC> pts;
      arc.Densify(pts);
      ASSERT_GE(pts.size(), 1u);
      // Compared exactly: the last densified point must be the end point itself, not one computed
      // from the angle, which could differ in the last bits.
      EXPECT_EQ(pts.back().GetX(), b.GetX());
      const Point3DC& mid = pts[pts.size() / 2];
      // With one or two points, index size / 2 is the last point, b, whose side is zero; from
      // three points on (index 1 of 3) it lies before the end.
      if (pts.size() > 2) {
        // The arc bulges away from its centre. Counterclockwise from (10, 0) to (0, 10) about the
        // origin, the middle is near (7.07, 7.07) and Side gives about -41, to the right of the
        // chord.
        EXPECT_TRUE(cw ? Side(a, b, mid) > 0 : Side(a, b, mid) < 0);
      }
    }
  }
}

TEST(CircularArc, KnownArcsAndRefusals) {
  struct Row {
    const char* name;
    Point3DC from, to;
    double radius;
    bool cw;
    int result;
    double cx, cy, sweep;
  };
  const double nan = std::nan("");
  // In the first two rows the chord's midpoint is (5, 5) and the centre lies 7.07 from it, at (0,
  // 0) or (10, 10); the direction picks one. Half the chord exceeds the radius by 5e-11 in the
  // rounding row, which must be accepted, and by 0.05 in the row after it, which must be refused.
  // The zeros after a refusal code are not checked.
  const Row rows[] = {
      {"quarter ccw", {10, 0, nan}, {0, 10, nan}, 10, false, 0, 0, 0, std::numbers::pi / 2},
      {"quarter cw centre other side", {10, 0, nan}, {0, 10, nan}, 10, true, 0, 10, 10, std::numbers::pi / 2},
      {"half circle", {10, 0, nan}, {-10, 0, nan}, 10, false, 0, 0, 0, std::numbers::pi},
      {"half circle rounding", {10, 0, nan}, {-10.0000000001, 0, nan}, 10, true, 0, -0.00000000005, 0, std::numbers::pi},
      {"chord too long", {10, 0, nan}, {-10.1, 0, nan}, 10, false, CircularArcC::kChordTooLong, 0, 0, 0},
      {"equal points", {5, 5, nan}, {5, 5, nan}, 10, false, CircularArcC::kEqualPoints, 0, 0, 0},
      {"zero radius", {10, 0, nan}, {0, 10, nan}, 0, false, CircularArcC::kBadRadius, 0, 0, 0},
      {"negative radius", {10, 0, nan}, {0, 10, nan}, -10, false, CircularArcC::kBadRadius, 0, 0, 0},
      {"missing point", {}, {0, 10, nan}, 10, false, CircularArcC::kMissingPoint, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CircularArcC arc;
    ASSERT_EQ(arc.Create(row.from, row.to, row.radius, row.cw), row.result);
    // A refused Create must leave the new arc empty, so that a later AddSegment can turn it down.
    EXPECT_EQ(arc.IsEmpty(), row.result != 0);
    if (row.result != 0) continue;
    EXPECT_NEAR(arc.GetCenter().GetX(), row.cx, 1e-6);
    EXPECT_NEAR(arc.GetCenter().GetY(), row.cy, 1e-6);
    EXPECT_NEAR(arc.GetSweep(), row.sweep, 1e-9);
    EXPECT_EQ(arc.IsClockwise(), row.cw);
  }
}

TEST(TerrainModel, RefusalRule) {
  TerrainModelC tm;
  const double nan = std::nan("");
  struct Row {
    const char* name;
    GMP::TriangleC t;
    int result;
  };
  // The rows go into one model in this order, and the duplicates repeat the first row. Equal
  // vertices are judged in plan: (0, 0, 1) and (0, 0, 5) count as equal. The nearly collinear row
  // still has an area of 0.0005 over a length of 2e6, while the thin one has 0.05 over 100, so the
  // zero-area refusal is not a plain test against zero.
  const Row rows[] = {
      {"first", Tri(0, 0, 1, 10, 0, 2, 0, 10, 3), TerrainModelC::kAdded},
      {"second sharing an edge", Tri(10, 0, 2, 10, 10, 4, 0, 10, 3), TerrainModelC::kAdded},
      {"same triangle again", Tri(0, 0, 1, 10, 0, 2, 0, 10, 3), TerrainModelC::kDuplicate},
      {"same, rotated", Tri(10, 0, 2, 0, 10, 3, 0, 0, 1), TerrainModelC::kDuplicate},
      {"same, reversed orientation", Tri(0, 10, 3, 10, 0, 2, 0, 0, 1), TerrainModelC::kDuplicate},
      {"two equal vertices", Tri(0, 0, 1, 0, 0, 5, 3, 4, 1), TerrainModelC::kEqualVertices},
      {"collinear", Tri(0, 0, 1, 1, 1, 1, 2, 2, 1), TerrainModelC::kZeroArea},
      {"nearly collinear", Tri(0, 0, 1, 1e6, 0, 1, 2e6, 1e-9, 1), TerrainModelC::kZeroArea},
      {"missing height", Tri(0, 0, nan, 1, 0, 1, 0, 1, 1), TerrainModelC::kNotFinite},
      {"thin but real", Tri(0, 0, 1, 100, 0, 1, 50, 0.001, 1), TerrainModelC::kAdded},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(tm.AddTriangle(row.t), row.result);
  }
  EXPECT_EQ(tm.GetTriangleCount(), 3);
  // The first triangle brings three vertices, the second only (10, 10), the thin one two more as
  // it shares (0, 0, 1). Refused triangles must leave none behind.
  EXPECT_EQ(tm.GetVertexCount(), 6);
  Point3DC c[3];
  // Index 1 is the second accepted triangle, with its corners in the order they were given.
  tm.GetTriangle(1, c);
  EXPECT_EQ(c[0].GetX(), 10);
  EXPECT_EQ(c[1].GetZ(), 4);
  EXPECT_EQ(c[2].GetY(), 10);
}

TEST(TerrainModel, GridKeepsAllAndRefusesEveryRepeat) {
  // A 60 x 60 grid of squares split in two: every triangle once is accepted, every one again
  // (in another vertex order) is refused, and the vertex count is the grid's.
  TerrainModelC tm;
  const int n = 60;
  // Every corner takes its height from the same expression, so triangles that meet there pass
  // identical values and can share the vertex.
  auto z = [](int i, int j) { return 0.1 * i + 0.2 * j; };
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const int expect = pass == 0 ? TerrainModelC::kAdded : TerrainModelC::kDuplicate;
        // The second pass starts this triangle at its last corner, so the repeat has to be
        // recognised whatever vertex comes first.
        ASSERT_EQ(tm.AddTriangle(pass == 0 ? Tri(i, j, z(i, j), i + 1, j, z(i + 1, j), i + 1, j + 1, z(i + 1, j + 1))
                                           : Tri(i + 1, j + 1, z(i + 1, j + 1), i, j, z(i, j), i + 1, j, z(i + 1, j))),
                  expect);
        ASSERT_EQ(tm.AddTriangle(Tri(i, j, z(i, j), i + 1, j + 1, z(i + 1, j + 1), i, j + 1, z(i, j + 1))),
                  expect);
      }
    }
  }
  // 2 * 60 * 60 = 7200 triangles on 61 * 61 = 3721 vertices, unchanged by the 7200 refusals of the
  // second pass.
  EXPECT_EQ(tm.GetTriangleCount(), 2 * n * n);
  EXPECT_EQ(tm.GetVertexCount(), (n + 1) * (n + 1));
  TerrainModelC copy(tm);
  // A copy must also carry what the model uses to recognise repeats, not just the triangles.
  EXPECT_EQ(copy.AddTriangle(Tri(0, 0, z(0, 0), 1, 0, z(1, 0), 1, 1, z(1, 1))), TerrainModelC::kDuplicate);
}

TEST(Polyline, RefusesEmptySegmentsAndKeepsOrder) {
  GMP::Polyline2DC pl;
  GMP::LineC line;
  line.SetFromPoint(Point3DC(0, 0, 1));
  // AddSegment returns the index of the new segment, or a negative value on refusal. A refusal
  // uses up no index: the next accepted segment still gets 0.
  EXPECT_LT(pl.AddSegment(line), 0);  // no end point
  line.SetToPoint(Point3DC(1, 0, 2));
  EXPECT_EQ(pl.AddSegment(line), 0);
  CircularArcC arc;
  EXPECT_LT(pl.AddSegment(arc), 0);  // not created
  ASSERT_EQ(arc.Create(Point3DC(1, 0, 0), Point3DC(0, 1, 0), 1.0, false), 0);
  EXPECT_EQ(pl.AddSegment(arc), 1);
  GMP::Area2DC area;
  EXPECT_EQ(area.AddSegment(line), 0);
  EXPECT_EQ(area.GetBoundary().GetSegmentCount(), 1);
  ASSERT_EQ(pl.GetSegmentCount(), 2);
  EXPECT_EQ(pl.GetSegment(1).GetKind(), GMP::SegmentKindT::circularArc);
  line.SetEmpty();
  EXPECT_TRUE(line.IsEmpty());
}

TEST(RefCount, HeapObjectsAreOwnedByTheirCount) {
  GMP::TerrainModelC local;
  EXPECT_FALSE(local.IsOnHeap());
  // No delete follows: the last RefCountPtrC to go frees the object, so heap must not be used
  // after the block below.
  auto* heap = new GMP::TerrainModelC(nullptr, nullptr);
  EXPECT_TRUE(heap->IsOnHeap());
  {
    GMP::RefCountPtrC<GMP::GeometryC> a(heap);
    GMP::RefCountPtrC<GMP::GeometryC> b = a;
    EXPECT_EQ(heap->GetRefCount(), 2);
  }  // deleted here; ASan reports a leak or a double free otherwise
  GMP::Polyline2DC member;
  // The source lives on the stack, but its clone must be a heap object, because the pointer will
  // delete it.
  GMP::RefCountPtrC<GMP::GeometryC> c(member.Clone());
  EXPECT_TRUE(c->IsOnHeap());
  EXPECT_TRUE(std::isnan(GMP::GetQuietNAN4Double()));
}

}  // namespace

namespace compact {

// Unlike ==, this tells 0.0 from -0.0 and accepts a NaN with the same bits, so a coordinate has to
// come back exactly.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Equal coordinates (a missing height equals a missing height) and kind, and for an arc its
// centre, radius, sweep and direction.
void ExpectSameSegment(const GMP::SegmentC& want, const GMP::PolylineSegmentC& got) {
  // Fatal, because the cast to an arc further down relies on both kinds being the same.
  ASSERT_EQ(got.GetKind(), want.GetKind());
  for (auto [w, g] : {std::pair{&want.GetFromPoint(), &got.GetFromPoint()},
                      std::pair{&want.GetToPoint(), &got.GetToPoint()}}) {
    EXPECT_TRUE(SameBits(w->GetX(), g->GetX())) << w->GetX() << " " << g->GetX();
    EXPECT_TRUE(SameBits(w->GetY(), g->GetY())) << w->GetY() << " " << g->GetY();
    // For a missing height being NaN is enough, whatever its bits; a real height must match bit
    // for bit.
    EXPECT_TRUE(std::isnan(w->GetZ()) ? std::isnan(g->GetZ()) : SameBits(w->GetZ(), g->GetZ()))
        << w->GetZ() << " " << g->GetZ();
    EXPECT_FALSE(g->IsEmpty());
  }
  if (want.GetKind() == GMP::SegmentKindT::circularArc) {
    const auto& w = static_cast<const CircularArcC&>(want);
    const CircularArcC* g = got.GetArc();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(SameBits(w.GetRadius(), g->GetRadius()));
    EXPECT_TRUE(SameBits(w.GetSweep(), g->GetSweep()));
    EXPECT_TRUE(SameBits(w.GetCenter().GetX(), g->GetCenter().GetX()));
    EXPECT_TRUE(SameBits(w.GetCenter().GetY(), g->GetCenter().GetY()));
    EXPECT_EQ(w.IsClockwise(), g->IsClockwise());
    EXPECT_FALSE(g->IsEmpty());
  } else {
    EXPECT_EQ(got.GetArc(), nullptr);
  }
  std::vector<Point3DC> a, b;
  want.Densify(a);
  got.Densify(b);
  // Fatal, since the loop below indexes both lists by the size of the first.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_TRUE(SameBits(a[i].GetX(), b[i].GetX()) && SameBits(a[i].GetY(), b[i].GetY()));
  }
}

// count may be less than the size of want: after a Truncate only the leading segments are
// compared. A fatal failure inside ExpectSameSegment ends just that call, so the segments after it
// are still checked.
void ExpectSameSegments(const std::vector<std::unique_ptr<GMP::SegmentC>>& want, const GMP::Polyline2DC& pl,
                        std::size_t count) {
  ASSERT_EQ(pl.GetSegmentCount(), static_cast<int>(count));
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE("segment " + std::to_string(i));
    ExpectSameSegment(*want[i], pl.GetSegment(static_cast<int>(i)));
  }
}

std::unique_ptr<GMP::SegmentC> Line(Point3DC a, Point3DC b) { return std::make_unique<GMP::LineC>(a, b); }

std::unique_ptr<GMP::SegmentC> Arc(Point3DC a, Point3DC b, double r, bool cw) {
  auto arc = std::make_unique<CircularArcC>();
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
  // compile in a function that returns one.
  EXPECT_EQ(arc->Create(a, b, r, cw), CircularArcC::kCreated);
  return arc;
}

}  // namespace compact

// The polyline keeps points, not segment objects: every segment comes back as appended (the
// segment objects themselves are the reference), also after a copy, after Truncate and
// after appending to a truncated line.
TEST(Polyline, CompactSegmentsEqualTheSegmentsAppended) {
  using compact::Arc;
  using compact::Line;
  const double nan = GMP::GetQuietNAN4Double();
  struct Row {
    const char* name;
    std::vector<std::unique_ptr<GMP::SegmentC>> segments;
  };
  std::vector<Row> rows;
  // The returned reference points into the last element of rows, and the next push_back may move
  // it. Each block below therefore fills its row before row is called again.
  auto row = [&rows](const char* name) -> std::vector<std::unique_ptr<GMP::SegmentC>>& {
    rows.push_back({name, {}});
    return rows.back().segments;
  };
  {
    auto& s = row("a chain of lines");
    for (int i = 0; i < 5; ++i) s.push_back(Line({i * 1.5, 2.0 * i, nan}, {(i + 1) * 1.5, 2.0 * (i + 1), nan}));
  }
  {
    // Only the third line starts where the one before it ended; the second and fourth need a start
    // point of their own.
    auto& s = row("lines with gaps and one going back");
    s.push_back(Line({0, 0, nan}, {1, 0, nan}));
    s.push_back(Line({5, 5, nan}, {6, 5, nan}));
    s.push_back(Line({6, 5, nan}, {5, 5, nan}));
    s.push_back(Line({1, 0, nan}, {0, 0, nan}));
  }
  {
    auto& s = row("arcs between lines, both directions, a half circle");
    s.push_back(Line({0, 0, 1}, {10, 0, 2}));
    s.push_back(Arc({10, 0, nan}, {20, 10, nan}, 10, false));
    s.push_back(Arc({20, 10, nan}, {40, 10, nan}, 10, true));
    s.push_back(Line({40, 10, nan}, {50, 10, nan}));
    // It starts at (60, 0) while the line before ended at (50, 10). Its chord of 20 is twice the
    // radius, a half circle like the clockwise arc above.
    s.push_back(Arc({60, 0, 3}, {60, 20, 4}, 10, false));  // after a gap
  }
  {
    // The joins at (2, 2) and (4, 4) agree in plan but not in height: 7.5 against 8.5, and -0.0
    // against 0.0, which == would call equal. Storing one point for both ends would lose a value.
    auto& s = row("heights from the middle on, and a join that differs only in height");
    s.push_back(Line({0, 0, nan}, {1, 1, nan}));
    s.push_back(Line({1, 1, nan}, {2, 2, 7.5}));
    s.push_back(Line({2, 2, 8.5}, {3, 3, nan}));
    s.push_back(Line({3, 3, nan}, {4, 4, -0.0}));
    s.push_back(Line({4, 4, 0.0}, {5, 5, 1e300}));
  }
  {
    // The first line ends at x = -0.0 and the second starts at 0.0, so a join found with == would
    // lose the sign. A line with equal ends is accepted, unlike such an arc, and NaN coordinates
    // do not make a point empty.
    auto& s = row("signed zeros at a join, equal points, a point of NaN coordinates");
    s.push_back(Line({0.0, 0.0, nan}, {-0.0, 1.0, nan}));
    s.push_back(Line({0.0, 1.0, nan}, {0.0, 1.0, nan}));
    s.push_back(Line({nan, nan, nan}, {2.0, 2.0, nan}));
  }
  {
    auto& s = row("thousands of segments across blocks, gaps, arcs and heights");
    double x = 0.0;
    for (int i = 0; i < 12000; ++i) {
      const double z = i > 6000 ? i * 0.01 : nan;
      if (i % 997 == 0) x += 3.0;  // a gap now and then
      // Multiples of 31 alternate between even and odd, so the arcs change direction each time.
      // Their chord of 2 is less than twice the radius of 1.5, so Create accepts them.
      if (i % 31 == 0) {
        s.push_back(Arc({x, 0, z}, {x + 2.0, 0, z}, 1.5, i % 2 == 0));
      } else {
        s.push_back(Line({x, 0, z}, {x + 2.0, 0, z}));
      }
      // The coordinates are whole numbers, exact in a double, so without a gap the next start
      // equals this end bit for bit.
      x += 2.0;
    }
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    GMP::Polyline2DC pl;
    for (std::size_t i = 0; i < r.segments.size(); ++i) ASSERT_EQ(pl.AddSegment(*r.segments[i]), static_cast<int>(i));
    compact::ExpectSameSegments(r.segments, pl, r.segments.size());
    const GMP::Polyline2DC copy(pl);
    compact::ExpectSameSegments(r.segments, copy, r.segments.size());
    GMP::Area2DC area;
    // Feeds the segments read back from the polyline into a second one, so what GetSegment returns
    // must itself be accepted by AddSegment without loss.
    for (int i = 0; i < pl.GetSegmentCount(); ++i) area.AddSegment(pl.GetSegment(i));
    compact::ExpectSameSegments(r.segments, area.GetBoundary(), r.segments.size());
    // Five segments are cut to 4, 2 and 1, and 12000 to 11999, 6000 and 1, so the cut falls near
    // the end, in the middle and near the start. Each round takes a new copy, leaving pl whole.
    for (std::size_t keep : {r.segments.size() - 1, r.segments.size() / 2, std::size_t{1}}) {
      SCOPED_TRACE("truncated to " + std::to_string(keep));
      GMP::Polyline2DC cut(pl);
      cut.Truncate(static_cast<int>(keep));
      compact::ExpectSameSegments(r.segments, cut, keep);
      // Appending the removed segments again must give the full line; arcs or heights left over
      // from before the cut would show up here as differences.
      for (std::size_t i = keep; i < r.segments.size(); ++i) cut.AddSegment(*r.segments[i]);
      compact::ExpectSameSegments(r.segments, cut, r.segments.size());
    }
    GMP::Polyline2DC none(pl);
    none.Truncate(0);
    EXPECT_TRUE(none.IsEmpty());
  }
}
