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

using Ring = std::vector<std::pair<std::int64_t, std::int64_t>>;

// The union of the rings, as BooleanOp makes it.
RegionSet UnionOf(const std::vector<Ring>& rings) {
  RegionSet s;
  for (const Ring& ring : rings) {
    RegionSet p = Polygon(ring), merged;
    EXPECT_EQ(BooleanOp(s, opUnion, p, merged), pcOk);
    Free(s);
    Free(p);
    s = merged;
  }
  return s;
}

// Rounded crossings that made a ring cross itself or run out to a vertex and straight back:
// the labels came out wrong and the operations ended in a hole without an outer contour.
TEST(BooleanOpFindings, RoundingNeitherCrossesNorSpikesARing) {
  struct Row {
    const char* name;
    std::vector<Ring> a, b;
  };
  const std::vector<Row> rows = {
      // Both long edges of the thin triangle meet the star's edge near its tip; the rounded
      // crossings moved the lower edge across the upper one.
      {"star and thin triangle",
       {{{173, 67}, {128, 45}, {99, 37}, {103, 23}, {131, -47}, {161, -35}}},
       {{{136, 48}, {107, 39}, {118, 45}}}},
      // An edge of b passes within a unit of a reflex vertex of a (3123751, 3008700) and
      // crosses both of its edges; both crossings round to (3123752, 3008700).
      {"union of stars and a star",
       {{{4751420, 3859516}, {3274919, 4641528}, {2439617, 5618866}, {2007608, 4229945}, {1868364, 3842908},
         {108164, 3328579}, {1198050, 1325030}, {2584003, 1140378}, {2821613, 2905551}, {3499674, 3137040}},
        {{2190783, 736062}, {2002111, 1016649}, {1698422, 1165308}, {1361090, 1142207}, {1080503, 953535},
         {931844, 649846}, {954945, 312514}, {1143617, 31927}, {1447306, -116732}, {1680651, 209785},
         {1962253, 147021}, {2318103, 407351}},
        {{5317467, 1149657}, {4563086, 1617544}, {3351917, 1359838}, {3421953, 3032385}, {1393670, 2871289},
         {2150627, 668539}, {1727830, 906022}, {1520345, 288737}, {1283468, -491547}, {948233, -1814012},
         {1723501, -1958232}, {2964861, -1787730}, {3027206, -712985}, {3133034, -246559}, {4761324, 45582}},
        {{1545482, 1842489}, {682231, 2024548}, {67157, 1572544}, {1444552, 1154624}}},
       {{{4166016, 770607}, {4563086, 1617544}, {3351917, 1359838}, {3421953, 3032385}, {1393670, 2871289},
         {2304067, 743680}, {2154866, 601130}, {2057326, 382050}, {2057326, 142238}, {2154866, -76842},
         {2333082, -237307}, {2561157, -311413}, {2799655, -286346}, {3007339, -166440}, {3148297, 27572}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RegionSet a = UnionOf(row.a), b = UnionOf(row.b);
    double perimeters = 0;
    for (const auto* rings : {&row.a, &row.b})
      for (const Ring& ring : *rings) perimeters += Perimeter(ring);
    const double tolerance = 2.0 * perimeters;
    RegionSet results[4];
    for (int op = opUnion; op <= opXor; ++op) {
      SCOPED_TRACE("operation " + std::to_string(op));
      ASSERT_EQ(BooleanOp(a, static_cast<ClipOperation>(op), b, results[op]), pcOk);
      EXPECT_EQ(ValidateRegionSet(results[op]), "");
    }
    const double u = Twice(results[opUnion]), i = Twice(results[opIntersection]);
    EXPECT_NEAR(u + i, Twice(a) + Twice(b), tolerance);
    EXPECT_NEAR(Twice(results[opDifference]) + i, Twice(a), tolerance);
    for (RegionSet& r : results) Free(r);
    Free(a);
    Free(b);
  }
}

}  // namespace
}  // namespace trivola
