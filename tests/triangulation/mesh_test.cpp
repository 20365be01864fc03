// Mesh kernel: invariants of the triangulation on generated inputs, point location, duplicate
// points, the frame and the predicates.
#include "tests/triangulation/helpers.h"

namespace trivola_test {
namespace {

struct MeshCase {
  const char* name;
  std::vector<Xyz> points;
};

std::vector<Xyz> Grid(double x0, double y0, int n, double step) {
  std::vector<Xyz> points;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) points.push_back({x0 + i * step, y0 + j * step, double((i + j) % 7)});
  }
  return points;
}

std::vector<MeshCase> MeshCases() {
  std::vector<MeshCase> cases;
  cases.push_back({"random_unit", RandomPoints(1500, 1)});
  // Projected survey coordinates: the side tests must hold at x near 500 000, y near 6 000 000.
  cases.push_back({"random_survey", RandomPoints(1500, 2, 500000.0, 6000000.0, 300.0)});
  // Exact grids: collinear rows and cocircular squares everywhere; the literal walk loops on
  // these once the vertices are shuffled.
  cases.push_back({"grid_unit", Grid(0.0, 0.0, 35, 1.0)});
  cases.push_back({"grid_survey", Grid(512340.0, 6123450.0, 35, 0.5)});
  // Clusters of repeated and near-repeated shots.
  std::vector<Xyz> clustered = RandomPoints(400, 3, 0, 0, 50);
  for (int i = 0; i < 400; i += 3) clustered.push_back({clustered[i].x + 0.00005, clustered[i].y, 1.0});
  cases.push_back({"clustered", clustered});
  return cases;
}

void PrintTo(const MeshCase& c, std::ostream* os) { *os << c.name; }

class MeshInvariants : public ModelTest, public ::testing::WithParamInterface<MeshCase> {};

TEST_P(MeshInvariants, ValidDelaunayCounterClockwise) {
  const MeshCase& c = GetParam();
  Load(PointsText(c.points), "");
  const int accepted = model.vertices.vertices.GetSize() - 4 - 800;
  EXPECT_EQ(accepted, static_cast<int>(c.points.size()));
  model.TrivolaIt();
  EXPECT_EQ(trivola::ValidateMesh(model), "");
  EXPECT_EQ(CountNonDelaunay(model), 0);
  const auto triangles = WriteResult();
  ExpectWrittenTrianglesValid(model, triangles);
  EXPECT_EQ(static_cast<int>(Lines(ReadAll(vertexOut)).size()), accepted + 800);
  EXPECT_EQ(static_cast<int>(triangles.size()), model.trianglesWritten);
  // Every vertex left out of the mesh repeats (within 0.0001) one that is in it; that includes
  // skirt vertices that start on a data corner. A data vertex left out repeats a data vertex:
  // it never gives way to the skirt vertex on its corner, whichever went in first.
  std::vector<const CVertex*> used;
  for (const CEdge* e : model.edges.edges) used.push_back(e->origin);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  for (const CVertex* v : model.vertices.vertices) {
    if (std::binary_search(used.begin(), used.end(), v)) continue;
    bool repeat = false;
    for (const CVertex* u : used) {
      repeat = repeat || (trivola::Coincident(*u, *v) && (v->kind != kindData || u->kind != kindSkirt));
    }
    EXPECT_TRUE(repeat) << "vertex " << v->id << " at " << v->x << ", " << v->y << " is in no triangle";
  }
}

INSTANTIATE_TEST_SUITE_P(Generated, MeshInvariants, ::testing::ValuesIn(MeshCases()),
                         [](const auto& row) { return std::string(row.param.name); });

using MeshTest = ModelTest;

TEST_F(MeshTest, RepeatedPointIsListedButInNoTriangle) {
  // With a boundary the vertices go in in file order, so the later of the two is refused.
  Load("10 10 1\n20 10 2\n15 20 3\n15.00005 20.00005 9\n12 14 1\n",
       BoundaryText({{0, 0}, {30, 0}, {30, 30}, {0, 30}}));
  model.TrivolaIt();
  const auto triangles = WriteResult();
  const std::vector<std::string> lines = Lines(ReadAll(vertexOut));
  ASSERT_EQ(lines.size(), 805u);
  EXPECT_EQ(lines[3], " 15.000 20.000 9.000");
  for (const auto& t : triangles) {
    for (long i : t) EXPECT_NE(VertexOfLine(i).z, 9.0);
  }
  for (const CEdge* e : model.edges.edges) EXPECT_NE(e->origin->z, 9.0);
}

double WrittenArea(CTriangulation& model, const std::vector<std::array<long, 3>>& triangles) {
  double area = 0.0;
  for (const auto& t : triangles) {
    const CVertexList& v = model.vertices.vertices;
    area += trivola::Orient(*v[static_cast<int>(t[0]) + 4], *v[static_cast<int>(t[1]) + 4], *v[static_cast<int>(t[2]) + 4]) / 2;
  }
  return area;
}

// Three skirt strips start exactly on corners of the data extent, so on a regular grid three
// data vertices coincide with skirt vertices. Inserted in file order the data vertex comes
// first; after Shuffle the skirt vertex often did, the data vertex was left out and the
// triangles at that corner (now using a skirt vertex) were not written. A 3 x 3 grid is the
// smallest that writes triangles; depending on the seed it lost up to all of them.
TEST_F(MeshTest, ShuffledGridKeepsTheDataVerticesOnItsExtentCorners) {
  std::string grid;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) grid += std::to_string(i) + " " + std::to_string(j) + " 1\n";
  }
  // File order: a boundary around everything and no holes.
  Load(grid, BoundaryText({{-10, -10}, {12, -10}, {12, 12}, {-10, 12}}));
  model.TrivolaIt();
  const double fileOrderArea = WrittenArea(model, WriteResult());
  EXPECT_GT(fileOrderArea, 0.0);
  model.Clear();
  for (int seed = 0; seed < 16; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    crt::pin_time(seed);
    Load(grid, "");
    model.TrivolaIt();
    EXPECT_EQ(trivola::ValidateMesh(model), "");
    std::vector<const CVertex*> used;
    for (const CEdge* e : model.edges.edges) used.push_back(e->origin);
    for (const CVertex* v : model.vertices.vertices) {
      if (v->kind != kindData) continue;
      EXPECT_NE(std::count(used.begin(), used.end(), v), 0) << v->x << ", " << v->y << " is in no triangle";
    }
    const auto triangles = WriteResult();
    ExpectWrittenTrianglesValid(model, triangles);
    EXPECT_EQ(WrittenArea(model, triangles), fileOrderArea);
    model.Clear();
  }
}

TEST_F(MeshTest, SingleDataVertexWritesNoTriangle) {
  Load("5 5 1\n", "");
  model.TrivolaIt();
  EXPECT_TRUE(WriteResult().empty());
  EXPECT_EQ(model.trianglesWritten, 0);
}

TEST_F(MeshTest, FourVerticesOrFewerRaiseInvalidArgument) {
  EXPECT_THROW(model.TrivolaIt(), CInvalidArgException);  // no vertex file read at all
}

TEST_F(MeshTest, LocateFindsContainingTriangleOrNothingOutside) {
  const auto points = RandomPoints(500, 7, 500000.0, 6000000.0, 200.0);
  Load(PointsText(points), "");
  model.TrivolaIt();
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-0.2, 1.2);
  for (int k = 0; k < 300; ++k) {
    const CVertex p(500000.0 + u(gen) * 200.0, 6000000.0 + u(gen) * 200.0, 0.0);
    const trivola::LocateResult r = trivola::Locate(model, p);
    ASSERT_NE(r.edge, nullptr);
    if (r.coincident) continue;
    for (const CEdge* h = r.edge; ; h = h->next) {
      EXPECT_LE(trivola::Orient(*h->origin, p, *h->dest), 0.0);
      if (h->next == r.edge) break;
    }
  }
  const CVertex far(0.0, 0.0, 0.0);
  EXPECT_EQ(trivola::Locate(model, far).edge, nullptr);
  const CVertex& data = *model.vertices.vertices[10];
  const trivola::LocateResult hit = trivola::Locate(model, CVertex(data.x + 0.00005, data.y, 0.0));
  ASSERT_NE(hit.edge, nullptr);
  EXPECT_TRUE(hit.coincident);
  EXPECT_TRUE(hit.edge->dest == &data || hit.edge->origin == &data);
}

TEST_F(MeshTest, FrameAndSkirtFollowTheDataExtent) {
  Load("100 200 5.7\n140 260 -3.5\n120 230 1\n", "");
  const CVertexList& v = model.vertices.vertices;
  ASSERT_EQ(v.GetSize(), 4 + 3 + 800);
  EXPECT_DOUBLE_EQ(model.vertices.marginX, 10.0);
  EXPECT_DOUBLE_EQ(model.vertices.marginY, 15.0);
  EXPECT_EQ(model.vertices.min.z, -3.0);  // truncated toward zero
  const double corners[4][2] = {{80, 170}, {160, 170}, {160, 275}, {80, 290}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i]->kind, kindFrame);
    EXPECT_DOUBLE_EQ(v[i]->x, corners[i][0]);
    EXPECT_DOUBLE_EQ(v[i]->y, corners[i][1]);
    EXPECT_EQ(v[i]->z, -3.0);
  }
  for (int i = 7; i < v.GetSize(); ++i) {
    EXPECT_EQ(v[i]->kind, kindSkirt);
    EXPECT_EQ(v[i]->id, i);
  }
  // Strip 1 starts at (min.x - marginX, max.y) and steps margin / 100.
  EXPECT_DOUBLE_EQ(v[7]->x, 90.0);
  EXPECT_DOUBLE_EQ(v[7]->y, 260.0);
  EXPECT_DOUBLE_EQ(v[8]->x, 90.1);
  EXPECT_DOUBLE_EQ(v[8]->y, 260.15);
  // Strip 8 starts at (max.x, min.y - marginY).
  EXPECT_DOUBLE_EQ(v[7 + 700]->x, 140.0);
  EXPECT_DOUBLE_EQ(v[7 + 700]->y, 185.0);
}

TEST_F(MeshTest, ShuffleIsReproducibleWithAPinnedClock) {
  const auto points = RandomPoints(300, 5);
  Load(PointsText(points), "");
  model.Shuffle();
  std::vector<double> first;
  for (const CVertex* v : model.vertices.vertices) first.push_back(v->x);
  for (int i = 0; i < model.vertices.vertices.GetSize(); ++i) EXPECT_EQ(model.vertices.vertices[i]->id, i);
  model.Clear();
  Load(PointsText(points), "");
  model.Shuffle();
  std::vector<double> second;
  for (const CVertex* v : model.vertices.vertices) second.push_back(v->x);
  EXPECT_EQ(first, second);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(model.vertices.vertices[i]->kind, kindFrame);
}

TEST(PredicateTest, CollinearAtSurveyCoordinates) {
  // Shots on one straight kerb, 0.37 m apart, far from the origin.
  int collinear = 0;
  for (int k = 0; k < 200; ++k) {
    const double t = k * 0.37;
    const CVertex a(512345.125 + t, 6123456.25 + 0.5 * t, 0);
    const CVertex b(a.x + 0.75, a.y + 0.375, 0);
    const CVertex c(a.x + 3.0, a.y + 1.5, 0);
    if (trivola::Collinear(a, b, c)) ++collinear;
  }
  EXPECT_EQ(collinear, 200);
  const CVertex a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
  EXPECT_GT(trivola::Orient(a, b, c), 0.0);
  EXPECT_GT(trivola::InCircle(a, b, c, CVertex(0.4, 0.4, 0)), 0.0);
  EXPECT_EQ(trivola::InCircle(a, b, c, CVertex(1, 1, 0)), 0.0);  // cocircular: never flips
}

TEST_F(MeshTest, FlipPassStopsWhenNothingIsLeft) {
  Load(PointsText(RandomPoints(200, 9)), "");
  model.TrivolaIt();
  EXPECT_TRUE(trivola::FlipPass(model));
  // A flipped edge is flipped back by the next pass when it is not locally Delaunay.
  CEdge* e = nullptr;
  for (CEdge* h : model.edges.edges) {
    if (h->twin != nullptr && h->origin->kind == kindData && h->dest->kind == kindData) {
      const CVertex& x = *h->twin->next->dest;
      const CVertex& p = *h->next->dest;
      // Convex quad only, so that the flip keeps both triangles counter-clockwise.
      if (trivola::Orient(x, p, *h->origin) > 0 && trivola::Orient(p, x, *h->dest) > 0) {
        e = h;
        break;
      }
    }
  }
  ASSERT_NE(e, nullptr);
  trivola::FlipEdge(e);
  EXPECT_EQ(trivola::ValidateMesh(model), "");
  EXPECT_EQ(CountNonDelaunay(model), 2);
  EXPECT_FALSE(trivola::FlipPass(model));
  EXPECT_EQ(CountNonDelaunay(model), 0);
  EXPECT_EQ(trivola::ValidateMesh(model), "");
}

}  // namespace
}  // namespace trivola_test

namespace trivola_test {
namespace {

// Splits leave a valid mesh, and the flip passes afterwards see every test the splits changed:
// they end with an empty-circle mesh again.
TEST_F(MeshTest, SplitsKeepTheMeshValidAndFlipPassesRepairThem) {
  Load(PointsText(RandomPoints(400, 13)), "");
  model.TrivolaIt();
  std::mt19937 gen(17);
  for (int k = 0; k < 60; ++k) {
    CEdgeList& list = model.edges.edges;
    CEdge* e = list[4 + static_cast<int>(gen() % static_cast<unsigned>(list.GetSize() - 4))];
    if (e->twin == nullptr || e->origin->kind != kindData || e->dest->kind != kindData) continue;
    auto* v = new CVertex((e->origin->x + e->dest->x) / 2, (e->origin->y + e->dest->y) / 2, 0);
    model.vertices.Append(v);
    CEdge* back = trivola::SplitEdge(model, e, v);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->dest, v);
    EXPECT_EQ(e->origin, v);
    ASSERT_EQ(trivola::ValidateMesh(model), "");
  }
  for (int pass = 0; pass < 100 && !trivola::FlipPass(model); ++pass) {
  }
  EXPECT_EQ(CountNonDelaunay(model), 0);
  EXPECT_EQ(trivola::ValidateMesh(model), "");
}

}  // namespace
}  // namespace trivola_test

namespace trivola_test {
namespace {

// The measurement option that starts walks near the point builds the same triangles on
// general inputs: the triangle containing a point does not depend on where its walk started
// (only the order in which half-edges are made does, so the files are compared as sets).
TEST_F(MeshTest, WalksFromNearbyBuildTheSameMesh) {
  const std::string points = PointsText(RandomPoints(3000, 19, 500000.0, 6000000.0, 400.0));
  const std::string outline = LineText({{500010, 6000010, 1}, {500390, 6000300, 2}, {500100, 6000390, 3}}, "Line1");
  auto canonical = [](std::vector<std::array<long, 3>> triangles) {
    for (auto& t : triangles) std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    std::sort(triangles.begin(), triangles.end());
    return triangles;
  };
  Load(points, outline);
  model.TrivolaIt();
  const auto first = canonical(WriteResult());
  model.Clear();
  model.locateMode = CTriangulation::lmWalk;
  Load(points, outline);
  model.TrivolaIt();
  const auto second = canonical(WriteResult());
  EXPECT_EQ(first.size(), second.size());
  EXPECT_TRUE(first == second);
  EXPECT_EQ(trivola::ValidateMesh(model), "");
}

}  // namespace
}  // namespace trivola_test
