// Tests of the Seidel triangulator on plain point arrays: every simple polygon gives n - 2
// counter-clockwise triangles whose areas add up to the polygon's area, in any insertion order.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/crt/crt.h"
#include "triangulation/modes/seidel.h"

namespace trivola::seidel {
namespace {

// Shoelace sum over the edges, with the modulo closing the outline from the last point to the
// first. The result is signed: positive for a counter-clockwise outline, negative for a clockwise
// one.
double Area(const std::vector<Point>& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point& u = p[i];
    const Point& v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

// Half the cross product of the edges a-b and a-c, so a clockwise triangle comes out negative and
// the caller's sign check doubles as an orientation check.
double TriArea(const std::vector<Point>& p, const Triangle& t) {
  const Point &a = p[static_cast<size_t>(t.a)], &b = p[static_cast<size_t>(t.b)], &c = p[static_cast<size_t>(t.c)];
  return ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
}

// Flat triangles pass, since an area of 0 is accepted. A wrong count ends only this helper, not
// the calling test.
void ExpectValidTriangulation(const std::vector<Point>& p, const std::vector<Triangle>& tris) {
  ASSERT_EQ(tris.size(), p.size() - 2);
  double sum = 0;
  for (const Triangle& t : tris) {
    const double a = TriArea(p, t);
    EXPECT_GE(a, 0.0);
    sum += a;
  }
  // The relative part scales with the outline: an area of 1e10 allows a difference of about 10,
  // while the absolute 1e-9 covers tiny areas.
  EXPECT_NEAR(sum, Area(p), 1e-9 * std::fabs(Area(p)) + 1e-9);
}

// The angle grows with k and the radius stays positive, so for n of 3 or more the outline is
// counter-clockwise and cannot cross itself.
std::vector<Point> Star(std::mt19937& rng, int n, double radius) {
  std::uniform_real_distribution<double> r(0.2 * radius, radius);
  std::vector<Point> p;
  for (int k = 0; k < n; ++k) {
    const double a = 2.0 * M_PI * k / n;
    const double rad = r(rng);
    p.push_back({rad * std::cos(a), rad * std::sin(a)});
  }
  return p;
}

// A comb: many vertices on shared x and y values, reflex corners and vertical edges.
std::vector<Point> Comb(int teeth) {
  std::vector<Point> p;
  p.push_back({0, 0});
  p.push_back({2.0 * teeth, 0});
  // Teeth run from right to left, which keeps the outline counter-clockwise. Comb(6) gives 2 + 6 *
  // 4 - 1 = 25 points.
  for (int k = teeth - 1; k >= 0; --k) {
    p.push_back({2.0 * k + 2, 3});
    p.push_back({2.0 * k + 1, 3});
    p.push_back({2.0 * k + 1, 1});
    p.push_back({2.0 * k, 1});
  }
  p.pop_back();  // (0, 1) would be collinear with (0, 0) and the first tooth
  return p;
}

struct Shape {
  const char* name;
  std::vector<Point> points;
};

TEST(Seidel, SimplePolygonsInManyOrders) {
  std::mt19937 rng(5);
  // Both stars draw from the same generator, so adding or reordering them changes their shapes.
  std::vector<Shape> shapes = {
      {"triangle", {{0, 0}, {4, 0}, {1, 3}}},
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"L shape", {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}},
      {"vertical edges", {{0, 0}, {2, 0}, {2, 2}, {3, 2}, {3, 5}, {0, 5}}},
      {"comb", Comb(6)},
      {"star 50", Star(rng, 50, 100)},
      {"star 500", Star(rng, 500, 1e5)},
      {"spiral-like", {{0, 0}, {10, 0}, {10, 10}, {2, 10}, {2, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 8}, {8, 8}, {8, 2}, {0, 2}}},
  };
  for (const Shape& s : shapes) {
    // A clockwise shape would fail the area checks below, so the input's orientation is checked
    // first.
    ASSERT_GT(Area(s.points), 0) << s.name;
    for (unsigned seed = 0; seed < 20; ++seed) {
      SCOPED_TRACE(std::string(s.name) + " seed " + std::to_string(seed));
      crt::srand(seed);
      std::vector<Triangle> tris;
      ASSERT_EQ(Triangulate(s.points, RandomOrder(static_cast<int>(s.points.size())), tris), Result::ok);
      ExpectValidTriangulation(s.points, tris);
    }
  }
}

TEST(Seidel, LargestPolygonFitsTheTables) {
  std::mt19937 rng(8);
  // One point fewer than the count that FailuresLeaveNoTriangles expects to be refused.
  const std::vector<Point> p = Star(rng, kMaxSegments - 1, 1e6);
  crt::srand(1);
  std::vector<Triangle> tris;
  TableUse use;
  ASSERT_EQ(Triangulate(p, RandomOrder(static_cast<int>(p.size())), tris, &use), Result::ok);
  ExpectValidTriangulation(p, tris);
  EXPECT_LE(use.queryNodes, kMaxQueryNodes);
  EXPECT_LE(use.trapezoids, kMaxTrapezoids);
}

TEST(Seidel, FailuresLeaveNoTriangles) {
  std::vector<Point> big(static_cast<size_t>(kMaxSegments));
  for (size_t i = 0; i < big.size(); ++i) big[i] = {std::cos(static_cast<double>(i)), std::sin(static_cast<double>(i))};
  // Starts with one triangle, so the emptiness check fails unless the refused call clears the
  // vector.
  std::vector<Triangle> tris{{0, 1, 2}};
  EXPECT_EQ(Triangulate(big, RandomOrder(kMaxSegments), tris), Result::tooManyPoints);
  EXPECT_TRUE(tris.empty());
  // A bow tie crosses itself: the segment threading or the piece count fails.
  const std::vector<Point> bow = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
  for (unsigned seed = 0; seed < 10; ++seed) {
    crt::srand(seed);
    // GoogleTest allows one stderr capture at a time, so each must be fetched before the next
    // round starts.
    testing::internal::CaptureStderr();
    const Result r = Triangulate(bow, RandomOrder(4), tris);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(r, Result::ok);
    EXPECT_TRUE(tris.empty());
  }
}

}  // namespace
}  // namespace trivola::seidel
