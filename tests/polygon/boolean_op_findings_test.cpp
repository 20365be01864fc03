// Slivers that fold over when their crossings are rounded to the grid (found by fuzzing): the
// operations succeed, give valid sets, and keep the area identities within the rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "triangulation/polygon/polygon.h"

namespace trivola {
namespace {

// One counter-clockwise contour as a set.
RegionSet Polygon(const std::vector<std::pair<std::int64_t, std::int64_t>>& points) {
  Contour* c = nullptr;
  for (const auto& [x, y] : points) c = AddPoint(c, x, y, 1.0);
  Orientation(*c);
  if (!c->positive) Reverse(*c);
  RegionSet s;
  EXPECT_EQ(AddContour(s, c), pcOk);
  return s;
}

double Twice(const RegionSet& s) { return static_cast<double>(TwiceArea(s)); }

double Perimeter(const std::vector<std::pair<std::int64_t, std::int64_t>>& p) {
  double sum = 0;
  for (size_t k = 0; k < p.size(); ++k) {
    const auto& [ax, ay] = p[k];
    const auto& [bx, by] = p[(k + 1) % p.size()];
    sum += std::hypot(static_cast<double>(bx - ax), static_cast<double>(by - ay));
  }
  return sum;
}

TEST(BooleanOpFindings, FoldedSliversAreLeftOutNotTurnedIntoOrphanHoles) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::int64_t, std::int64_t>> a, b;
  };
  const std::vector<Row> rows = {
      // The star's vertex (15, 3) lies half a step below the sliver: both long edges of the
      // sliver round onto it and the ring runs the other way round; b - a walked the star's
      // whole outline as a hole.
      {"star and sliver",
       {{17, 11}, {15, 15}, {11, 17}, {7, 17}, {3, 15}, {1, 11}, {2, 7}, {5, 4}, {5, 1}, {11, 1}, {15, 3}, {16, 7}},
       {{18, 4}, {9, 2}, {14, 3}}},
      {"two slivers sharing an edge", {{0, 0}, {-1, 1}, {1, -2}}, {{0, 0}, {-1, 1}, {0, -1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RegionSet a = Polygon(row.a), b = Polygon(row.b);
    // Rounding moves an edge by less than a grid step: twice an area moves by less than twice
    // the perimeters.
    const double tolerance = 2.0 * (Perimeter(row.a) + Perimeter(row.b));
    RegionSet results[4];
    for (int op = opUnion; op <= opXor; ++op) {
      SCOPED_TRACE("operation " + std::to_string(op));
      ASSERT_EQ(BooleanOp(a, static_cast<ClipOperation>(op), b, results[op]), pcOk);
      EXPECT_EQ(ValidateRegionSet(results[op]), "");
    }
    RegionSet bMinusA;
    ASSERT_EQ(BooleanOp(b, opDifference, a, bMinusA), pcOk);
    EXPECT_EQ(ValidateRegionSet(bMinusA), "");
    const double u = Twice(results[opUnion]), i = Twice(results[opIntersection]);
    const double d = Twice(results[opDifference]), x = Twice(results[opXor]);
    EXPECT_NEAR(u + i, Twice(a) + Twice(b), tolerance);
    EXPECT_NEAR(d + i, Twice(a), tolerance);
    EXPECT_NEAR(x, u - i, tolerance);
    EXPECT_GE(Twice(bMinusA), 0.0);
    EXPECT_LE(Twice(bMinusA), Twice(b) + tolerance);
    for (RegionSet& r : results) Free(r);
    Free(bMinusA);
    Free(a);
    Free(b);
  }
}

// Rounded crossings near the tip of a thin triangle moved its lower edge across its upper one
// (the ring crossed itself); the union ended in a hole without an outer contour.
TEST(BooleanOpFindings, RoundedEdgesDoNotCrossEdgesOfTheirOwnOperand) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::int64_t, std::int64_t>> a, b;
  };
  const std::vector<Row> rows = {
      {"star and thin triangle",
       {{173, 67}, {128, 45}, {99, 37}, {103, 23}, {131, -47}, {161, -35}},
       {{136, 48}, {107, 39}, {118, 45}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RegionSet a = Polygon(row.a), b = Polygon(row.b);
    const double tolerance = 2.0 * (Perimeter(row.a) + Perimeter(row.b));
    RegionSet u, i;
    ASSERT_EQ(BooleanOp(a, opUnion, b, u), pcOk);
    ASSERT_EQ(BooleanOp(a, opIntersection, b, i), pcOk);
    EXPECT_EQ(ValidateRegionSet(u), "");
    EXPECT_EQ(ValidateRegionSet(i), "");
    EXPECT_NEAR(Twice(u) + Twice(i), Twice(a) + Twice(b), tolerance);
    for (RegionSet* r : {&u, &i, &a, &b}) Free(*r);
  }
}

}  // namespace
}  // namespace trivola
