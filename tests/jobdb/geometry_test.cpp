// Geometry of the job-database family: arcs from end points, radius and direction; the
// terrain model's refusal rule; polylines refusing empty segments; reference counting.
#include <gtest/gtest.h>

#include <cmath>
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
    const double r = chord / 2.0 * (1.0 + std::fabs(u(rng)) / 100.0);
    for (bool cw : {false, true}) {
      SCOPED_TRACE(testing::Message() << "case " << i << " cw " << cw);
      CircularArcC arc;
      ASSERT_EQ(arc.Create(a, b, r, cw), 0);
      const Point3DC& c = arc.GetCenter();
      EXPECT_NEAR(std::hypot(a.GetX() - c.GetX(), a.GetY() - c.GetY()), r, 1e-9 * r + 1e-9);
      EXPECT_NEAR(std::hypot(b.GetX() - c.GetX(), b.GetY() - c.GetY()), r, 1e-9 * r + 1e-9);
      EXPECT_LE(arc.GetSweep(), std::numbers::pi + 1e-12);
      const double side = Side(a, b, c);
      if (cw) {
        EXPECT_LE(side, 1e-6 * chord * r);
      } else {
        EXPECT_GE(side, -1e-6 * chord * r);
      }
      std::vector<Point3DC> pts;
      arc.Densify(pts);
      ASSERT_GE(pts.size(), 1u);
      EXPECT_EQ(pts.back().GetX(), b.GetX());
      const Point3DC& mid = pts[pts.size() / 2];
      if (pts.size() > 2) {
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
  EXPECT_EQ(tm.GetVertexCount(), 6);
  Point3DC c[3];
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
  auto z = [](int i, int j) { return 0.1 * i + 0.2 * j; };
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const int expect = pass == 0 ? TerrainModelC::kAdded : TerrainModelC::kDuplicate;
        ASSERT_EQ(tm.AddTriangle(pass == 0 ? Tri(i, j, z(i, j), i + 1, j, z(i + 1, j), i + 1, j + 1, z(i + 1, j + 1))
                                           : Tri(i + 1, j + 1, z(i + 1, j + 1), i, j, z(i, j), i + 1, j, z(i + 1, j))),
                  expect);
        ASSERT_EQ(tm.AddTriangle(Tri(i, j, z(i, j), i + 1, j + 1, z(i + 1, j + 1), i, j + 1, z(i, j + 1))),
                  expect);
      }
    }
  }
  EXPECT_EQ(tm.GetTriangleCount(), 2 * n * n);
  EXPECT_EQ(tm.GetVertexCount(), (n + 1) * (n + 1));
  TerrainModelC copy(tm);
  EXPECT_EQ(copy.AddTriangle(Tri(0, 0, z(0, 0), 1, 0, z(1, 0), 1, 1, z(1, 1))), TerrainModelC::kDuplicate);
}

TEST(Polyline, RefusesEmptySegmentsAndKeepsOrder) {
  GMP::Polyline2DC pl;
  GMP::LineC line;
  line.SetFromPoint(Point3DC(0, 0, 1));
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
  auto* heap = new GMP::TerrainModelC(nullptr, nullptr);
  EXPECT_TRUE(heap->IsOnHeap());
  {
    GMP::RefCountPtrC<GMP::GeometryC> a(heap);
    GMP::RefCountPtrC<GMP::GeometryC> b = a;
    EXPECT_EQ(heap->GetRefCount(), 2);
  }  // deleted here; ASan reports a leak or a double free otherwise
  GMP::Polyline2DC member;
  GMP::RefCountPtrC<GMP::GeometryC> c(member.Clone());
  EXPECT_TRUE(c->IsOnHeap());
  EXPECT_TRUE(std::isnan(GMP::GetQuietNAN4Double()));
}

}  // namespace
