// Break lines and the boundary clip: segments become chains of mesh edges, crossing points and
// their heights, lines near the boundary, and the centroid rule of the clip.
#include "tests/triangulation/helpers.h"

namespace trivola_test {
namespace {

// n vertex lines of survey shots in a 100 m square at survey coordinates, heights below zScale.
std::string SurveyShots(std::mt19937& gen, std::uniform_real_distribution<double>& u, int n, double zScale = 1.0) {
  std::string points;
  char buf[160];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%.3f %.3f %.3f\n", 512300 + u(gen) * 100, 6123400 + u(gen) * 100, u(gen) * zScale);
    points += buf;
  }
  return points;
}

TEST(SegmentsCrossTest, InteriorCrossingsOnly) {
  struct Row {
    const char* name;
    double px, py, qx, qy, ax, ay, bx, by;
    bool cross;
  };
  const Row rows[] = {
      {"proper", 0, 0, 2, 2, 0, 2, 2, 0, true},
      {"shared end", 0, 0, 2, 2, 2, 2, 3, 0, false},
      {"touching at P", 0, 0, 2, 2, -1, 1, 1, -1, false},
      {"end on segment", 0, 0, 2, 0, 1, 0, 1, 5, false},
      {"parallel", 0, 0, 2, 0, 0, 1, 2, 1, false},
      {"collinear overlap", 0, 0, 2, 0, 1, 0, 3, 0, false},
      {"apart", 0, 0, 1, 1, 3, 0, 3, 5, false},
      {"survey proper", 512000.1, 6123000.1, 512010.7, 6123003.3, 512005, 6122990, 512005.3,
       6123010, true},
      // Ends within the collinearity tolerance of the other's line but beyond its ends veto
      // nothing: the crossing is decided by where the lines meet.
      {"end near the line behind P, lines meet inside", 0, 0, 0.08, 0, -0.08, 0.00005, 9.92, -0.0041167, true},
      {"end near the line behind P, lines meet behind P", 0, 0, 0.08, 0, -0.08, 0.00005, 0.04, -1, false},
      {"P near the edge's line beyond its end", 0, 0.00001, 0.1, 1, -1, 0, -0.5, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(trivola::SegmentsCross(CVertex(r.px, r.py, 0), CVertex(r.qx, r.qy, 0), CVertex(r.ax, r.ay, 0),
                                     CVertex(r.bx, r.by, 0)),
              r.cross);
  }
  const CVertex v = trivola::CrossingPoint(CVertex(0, 0, 10), CVertex(4, 0, 30), CVertex(1, -1, 0),
                                           CVertex(1, 1, 0));
  EXPECT_DOUBLE_EQ(v.x, 1.0);
  EXPECT_DOUBLE_EQ(v.y, 0.0);
  EXPECT_DOUBLE_EQ(v.z, 15.0);  // interpolated along the break line
  EXPECT_EQ(v.kind, kindData);
}

std::vector<Xyz> RandomLine(std::mt19937& gen, double x0, double y0, double size, int points) {
  std::uniform_real_distribution<double> u(0.1, 0.9);
  std::vector<Xyz> line;
  for (int k = 0; k < points; ++k) line.push_back({x0 + u(gen) * size, y0 + u(gen) * size, 5.0 + k});
  return line;
}

struct LineCase {
  const char* name;
  double x0, y0;
  int lines;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class BreakLineInvariants : public ModelTest, public ::testing::WithParamInterface<LineCase> {};

// Random points with random (mutually crossing) break lines, with a boundary: every line is a
// chain of mesh edges, the mesh stays valid, and every written triangle is counter-clockwise,
// free of frame and skirt vertices and has its centroid inside the boundary.
TEST_P(BreakLineInvariants, LinesAreEdgeChainsAndClipHolds) {
  const LineCase& c = GetParam();
  std::mt19937 gen(21);
  std::string outline = BoundaryText({{c.x0 + 2, c.y0 + 3}, {c.x0 + 97, c.y0 + 1}, {c.x0 + 99, c.y0 + 60},
                                      {c.x0 + 50, c.y0 + 45}, {c.x0 + 4, c.y0 + 98}});
  for (int l = 0; l < c.lines; ++l) outline += LineText(RandomLine(gen, c.x0, c.y0, 100, 2 + l % 5), "Line" + std::to_string(l));
  const auto points = RandomPoints(1200, 22, c.x0, c.y0, 100);
  Load(PointsText(points), outline);
  const int loaded = model.vertices.vertices.GetSize();
  model.TrivolaIt();
  EXPECT_EQ(trivola::ValidateMesh(model), "");
  ExpectBreakLinesInMesh(model);
  const auto triangles = WriteResult();
  ExpectWrittenTrianglesValid(model, triangles);
  for (const auto& t : triangles) {
    const CVertex& a = VertexOfLine(t[0]);
    const CVertex& b = VertexOfLine(t[1]);
    const CVertex& d = VertexOfLine(t[2]);
    const CVertex centroid((a.x + b.x + d.x) / 3, (a.y + b.y + d.y) / 3, 0);
    EXPECT_TRUE(trivola::IsInsidePolygon(centroid, model.boundary.points));
  }
  // A triangle stays or goes by its centroid alone: the triangles written are exactly those
  // without frame or skirt vertex whose centroid lies inside the boundary.
  std::size_t expected = 0;
  for (const CEdge* e : model.edges.edges) {
    const CEdge* f = e->next;
    const CEdge* g = f->next;
    if (e > f || e > g) continue;  // each triangle once
    bool skip = false;
    for (const CEdge* h : {e, f, g}) skip = skip || h->origin->id <= 3 || h->origin->kind == kindSkirt;
    if (skip) continue;
    const CVertex centroid((e->origin->x + e->dest->x + f->dest->x) / 3, (e->origin->y + e->dest->y + f->dest->y) / 3, 0);
    if (trivola::IsInsidePolygon(centroid, model.boundary.points)) ++expected;
  }
  EXPECT_EQ(triangles.size(), expected);
  // Vertex output: accepted vertices + 800 skirt + every point added for the break lines.
  int added = 0;
  for (int i = loaded; i < model.vertices.vertices.GetSize(); ++i) {
    const int kind = model.vertices.vertices[i]->kind;
    EXPECT_TRUE(kind == kindData || kind == kindConstraint);
    ++added;
  }
  int accepted = 0;
  for (const Xyz& p : points) accepted += trivola::IsInsidePolygon(CVertex(p.x, p.y, 0), model.boundary.points);
  EXPECT_EQ(static_cast<int>(Lines(ReadAll(vertexOut)).size()), accepted + 800 + added);
  EXPECT_GT(added, 0);
}

INSTANTIATE_TEST_SUITE_P(Generated, BreakLineInvariants,
                         ::testing::Values(LineCase{"unit", 0, 0, 12}, LineCase{"survey", 512300, 6123400, 12},
                                           LineCase{"many", 0, 0, 60}),
                         [](const auto& row) { return std::string(row.param.name); });

using BreakLineTest = ModelTest;

// A kerb surveyed as collinear shots: its break line passes exactly through mesh vertices and
// must still be forced in beyond each of them.
TEST_F(BreakLineTest, SegmentThroughCollinearShotsIsForcedToItsEnd) {
  for (double x0 : {0.0, 512340.0}) {
    SCOPED_TRACE(x0);
    const double y0 = x0 == 0.0 ? 0.0 : 6123450.0;
    std::vector<Xyz> points = RandomPoints(600, 31, x0, y0, 100);
    for (int k = 1; k < 20; ++k) points.push_back({x0 + 10 + k * 4.0, y0 + 20 + k * 3.0, 2.0});
    const std::string outline = LineText({{x0 + 10, y0 + 20, 1}, {x0 + 90, y0 + 80, 1}}, "Line1");
    Load(PointsText(points), outline);
    model.TrivolaIt();
    EXPECT_EQ(trivola::ValidateMesh(model), "");
    ExpectBreakLinesInMesh(model);
    model.Clear();
  }
}

TEST_F(BreakLineTest, OnePointLineAndExistingEdgeAddNothing) {
  std::string points;
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) points += std::to_string(i * 10 + (j % 2) * 0.3) + " " + std::to_string(j * 10) + " 1\n";
  }
  Load(points, "25 25 3 Line1\n");
  model.TrivolaIt();
  EXPECT_EQ(model.vertices.vertices.GetSize(), 4 + 25 + 800);
  // A segment between two mesh vertices that already share an edge.
  const CEdge* shared = nullptr;
  for (const CEdge* e : model.edges.edges) {
    if (e->origin->kind == kindData && e->dest->kind == kindData) {
      shared = e;
      break;
    }
  }
  ASSERT_NE(shared, nullptr);
  const int before = model.vertices.vertices.GetSize();
  const int edgesBefore = model.edges.edges.GetSize();
  auto* line = new CBreakLine;
  line->points.Add(new CVertex(shared->origin->x, shared->origin->y, 0, kindConstraint));
  line->points.Add(new CVertex(shared->dest->x, shared->dest->y, 0, kindConstraint));
  model.breakLines.lines.Add(line);
  trivola::EnforceBreakLines(model);
  EXPECT_EQ(model.vertices.vertices.GetSize(), before);
  EXPECT_EQ(model.edges.edges.GetSize(), edgesBefore);
}

// A boundary point marks a break line when it lies within 0.2 of one of its segments: its foot
// on the segment, or near an end. A corner near the line of a segment but far beyond its ends
// (a kerb pointing at a boundary corner) does not.
TEST_F(BreakLineTest, LinesNearTheBoundaryAreMarkedExceptTheFirst) {
  const std::string outline = BoundaryText({{0, 0}, {100, 0}, {100, 100}, {0, 100}}) +
                              LineText({{10, 0.1, 1}, {20, 0.1, 1}}, "Line1") +      // first: never marked
                              LineText({{30, 50, 1}, {40, 50.15, 1}}, "Line2") +     // far away
                              LineText({{40, 40.1, 1}, {45, 45.1, 1}}, "Line3") +    // line through (0, 0)
                              LineText({{50, 50, 1}, {50, 50, 1}, {60, 60, 1}}, "Line4") +  // diagonal again
                              LineText({{99.9, 50, 1}, {99.9, 99.85, 1}}, "Line5") +  // ends 0.18 from a corner
                              LineText({{50, 20, 1}, {90, 99.9, 1}, {110, 99.9, 1}}, "Line6") +  // passes a corner
                              LineText({{99.5, 50, 1}, {99.5, 99.5, 1}}, "Line7");  // 0.5 from the side
  Load(PointsText(RandomPoints(300, 41, 1, 1, 98)), outline);
  trivola::MarkNearBoundary(model);
  const CBreakLineList& lines = model.breakLines.lines;
  ASSERT_EQ(lines.GetSize(), 7);
  EXPECT_FALSE(lines[0]->nearBoundary);
  EXPECT_FALSE(lines[1]->nearBoundary);
  EXPECT_FALSE(lines[2]->nearBoundary);  // its extension passes within 0.2 of a corner: kept
  EXPECT_FALSE(lines[3]->nearBoundary);
  EXPECT_TRUE(lines[4]->nearBoundary);
  EXPECT_TRUE(lines[5]->nearBoundary);
  EXPECT_FALSE(lines[6]->nearBoundary);
  model.TrivolaIt();
  // Marked lines add no vertex of their own; the others are forced.
  bool line3Forced = false;
  for (const CVertex* v : model.vertices.vertices) {
    EXPECT_FALSE(v->kind == kindConstraint && std::fabs(v->x - 99.9) < 1e-9 && std::fabs(v->y - 99.85) < 1e-9);
    line3Forced = line3Forced || (v->kind == kindConstraint && std::fabs(v->x - 45) < 1e-9 && std::fabs(v->y - 45.1) < 1e-9);
  }
  EXPECT_TRUE(line3Forced);
}

TEST_F(BreakLineTest, WithoutBoundaryNothingIsClipped) {
  Load(PointsText(RandomPoints(300, 51)), "");
  model.TrivolaIt();
  for (const CEdge* e : model.edges.edges) EXPECT_FALSE(e->removed);
}

}  // namespace
}  // namespace trivola_test

namespace trivola_test {
namespace {

// The bundled demo survey: header line, kerbs through collinear shots, a curved ditch, an
// irregular boundary.
TEST_F(BreakLineTest, BundledSampleSurvey) {
  const std::string dir = std::string(GEO_TEST_DATA) + "/samples/";
  const std::string outline = dir + "trivola-outline.txt";
  model.MemberSerialize(CTriangulation::mtHoles, outline.c_str(), "");
  model.MemberSerialize(CTriangulation::mtBoundary, outline.c_str(), "");
  model.MemberSerialize(CTriangulation::mtBreakLines, outline.c_str(), "");
  model.MemberSerialize(CTriangulation::mtVertices, (dir + "trivola-survey.xyz").c_str(), "");
  ASSERT_EQ(model.breakLines.lines.GetSize(), 3);
  ASSERT_EQ(model.boundary.points.GetSize(), 9);
  model.TrivolaIt();
  EXPECT_EQ(trivola::ValidateMesh(model), "");
  for (const CBreakLine* line : model.breakLines.lines) EXPECT_FALSE(line->nearBoundary);
  ExpectBreakLinesInMesh(model);
  const auto triangles = WriteResult();
  ExpectWrittenTrianglesValid(model, triangles);
  EXPECT_GT(triangles.size(), 5000u);
}

}  // namespace
}  // namespace trivola_test

namespace trivola_test {
namespace {

// Break-line points that lie exactly on a mesh edge, as on every regular grid. Inserted into
// one of the two triangles at the edge without flips, such a point left a flat triangle there
// and the triangle across the edge without a vertex at the point, so a segment leaving the
// point into that triangle was not forced at all. The point now splits the edge.
TEST_F(BreakLineTest, PointsOnMeshEdgesSplitThemAndTheirSegmentsAreForced) {
  struct Row {
    const char* name;
    std::vector<Xyz> line;
  };
  const Row rows[] = {
      {"upwards from a row edge", {{1.5, 1, 1}, {1.5, 2, 1}}},
      {"downwards onto a row edge", {{1.5, 2.5, 1}, {1.5, 1, 1}}},
      {"column edge to column edge", {{1, 1.5, 1}, {2, 1.25, 1}}},
      {"interior point on an edge", {{1.3, 0.6, 1}, {1.5, 2, 1}, {2.5, 1.7, 1}}},
  };
  std::string grid;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) grid += std::to_string(i) + " " + std::to_string(j) + " 1\n";
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // File order (a boundary around everything) and shuffled orders.
    for (int seed = -1; seed < 4; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      crt::pin_time(seed < 0 ? 12345 : seed);
      Load(grid, (seed < 0 ? BoundaryText({{-5, -5}, {8, -5}, {8, 8}, {-5, 8}}) : std::string()) +
                     LineText(row.line, "Line1"));
      model.TrivolaIt();
      EXPECT_EQ(trivola::ValidateMesh(model), "");
      ExpectBreakLinesInMesh(model);
      ExpectWrittenTrianglesValid(model, WriteResult());  // no flat triangle either
      model.Clear();
    }
  }
}

}  // namespace
}  // namespace trivola_test

namespace trivola_test {
namespace {

// Break-line points that miss survey shots by less than 0.0001 (the outline file carries one
// more decimal than the vertex file): each point is the shot's mesh vertex, and every segment
// is forced from it, also after a restart at a shot on the segment.
TEST_F(BreakLineTest, PointsBesideSurveyShotsAreForcedFromTheShot) {
  std::mt19937 gen(8);
  std::uniform_real_distribution<double> u(0.0, 1.0), off(-0.00004, 0.00004);
  std::vector<Xyz> shots;
  for (int i = 0; i < 600; ++i) {
    shots.push_back({std::round((512300 + u(gen) * 200) * 1000) / 1000, std::round((6123400 + u(gen) * 200) * 1000) / 1000, 10.0});
  }
  // A kerb along shots: every third shot on a straight run, others beside it.
  std::vector<Xyz> kerb;
  for (int k = 0; k < 40; ++k) {
    Xyz s{512310.0 + k * 4.5, 6123410.0 + k * 4.1 + (k % 3 == 0 ? 0.0 : 1.3), 11.0};
    s.x = std::round(s.x * 1000) / 1000;
    s.y = std::round(s.y * 1000) / 1000;
    shots.push_back(s);
    kerb.push_back({s.x + off(gen), s.y + off(gen), 11.0});
  }
  char buf[160];
  std::string outline;
  for (const Xyz& p : kerb) {
    std::snprintf(buf, sizeof buf, "%.5f %.5f %.4f Line1\n", p.x, p.y, p.z);
    outline += buf;
  }
  Load(PointsText(shots), outline);
  model.TrivolaIt();
  EXPECT_EQ(trivola::ValidateMesh(model), "");
  int unforced = 0;
  const CBreakLine& line = *model.breakLines.lines[0];
  for (int j = 0; j + 1 < line.points.GetSize(); ++j) unforced += SegmentIsChain(model, *line.points[j], *line.points[j + 1]) ? 0 : 1;
  EXPECT_EQ(unforced, 0);
}

// A break line that crosses itself and runs back over itself: the forcing ends, and every
// segment is a chain of mesh edges.
TEST_F(BreakLineTest, LineThatCrossesAndRunsBackOverItselfEnds) {
  const std::vector<Xyz> line = {{10, 10, 1}, {90, 90, 2}, {90, 10, 3}, {10, 90, 4}, {50, 50, 5}, {90, 90, 6},
                                 {30, 30, 7}, {70, 70, 8}, {10, 10, 9}, {10, 90, 10}, {90, 10, 11}};
  Load(PointsText(RandomPoints(300, 17, 0, 0, 100)), LineText(line, "Line1"));
  model.TrivolaIt();
  EXPECT_EQ(trivola::ValidateMesh(model), "");
  const auto triangles = WriteResult();
  ExpectWrittenTrianglesValid(model, triangles);
  const CBreakLine& forced = *model.breakLines.lines[0];
  for (int j = 0; j + 1 < forced.points.GetSize(); ++j) {
    SCOPED_TRACE("segment " + std::to_string(j));
    EXPECT_TRUE(SegmentIsChain(model, *forced.points[j], *forced.points[j + 1]));
  }
}

}  // namespace
}  // namespace trivola_test

namespace trivola_test {
namespace {

// The written triangles as the files hold them (coordinates to 0.001), corner by corner.
std::vector<std::array<std::array<double, 2>, 3>> WrittenTriangles(const std::string& vertexFile,
                                                                  const std::string& triangleFile) {
  std::vector<std::array<double, 2>> v;
  for (const std::string& line : Lines(ReadAll(vertexFile))) {
    double x = 0, y = 0, z = 0;
    if (std::sscanf(line.c_str(), " %lf %lf %lf", &x, &y, &z) == 3) v.push_back({x, y});
  }
  std::vector<std::array<std::array<double, 2>, 3>> triangles;
  for (const std::string& line : Lines(ReadAll(triangleFile))) {
    long a = 0, b = 0, c = 0;
    if (std::sscanf(line.c_str(), " %ld %ld %ld", &a, &b, &c) != 3) continue;
    triangles.push_back({v[static_cast<size_t>(a)], v[static_cast<size_t>(b)], v[static_cast<size_t>(c)]});
  }
  return triangles;
}

double TwiceArea(const std::array<std::array<double, 2>, 3>& t) {
  const auto& [p, q, r] = t;
  return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
}

// Counts the written triangles that are flat or clockwise as the files hold them, or that list
// two vertex lines with the same coordinates.
int BadWrittenTriangles(const std::string& vertexFile, const std::string& triangleFile) {
  int bad = 0;
  for (const auto& t : WrittenTriangles(vertexFile, triangleFile)) {
    const auto& [p, q, r] = t;
    if (!(TwiceArea(t) > 0.0) || p == q || q == r || r == p) ++bad;
  }
  return bad;
}

double WrittenArea(const std::string& vertexFile, const std::string& triangleFile) {
  double twice = 0.0;
  for (const auto& t : WrittenTriangles(vertexFile, triangleFile)) twice += TwiceArea(t);
  return twice / 2.0;
}

// The written mesh is the computed one: every vertex goes into the mesh on the 0.001 grid of
// the files, so no written triangle is flat or clockwise, on the bundled survey (kerbs of
// collinear shots), with break lines crossing each other and passing beside shots, with
// shots repeated within the grid step, with overlapping star-shaped holes (1 before the
// crossings of the carving took a grid point about the nearest one) and with dense round holes.
TEST(WrittenMeshTest, NoFlatOrClockwiseTriangleInTheFiles) {
  const std::string dir = std::string(GEO_TEST_DATA) + "/samples/";
  struct Job {
    std::string name, vertices, outline;
  };
  std::vector<Job> jobs = {{"sample", dir + "trivola-survey.xyz", dir + "trivola-outline.txt"}};
  {
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::string points, lines;
    char buf[160];
    points += SurveyShots(gen, u, 3000);
    for (int l = 0; l < 40; ++l) {
      const double y = 6123400 + 2.5 * l + 0.5;
      for (int k = 0; k < 2; ++k) {
        std::snprintf(buf, sizeof buf, "%.4f %.4f 1.0 Line%d\n", 512300 + 1 + k * 98 + 0.00037 * l, y + k * (l % 7) * 0.37, l + 1);
        lines += buf;
      }
      std::snprintf(buf, sizeof buf, "%.4f %.4f 1.0 Line%d\n%.4f %.4f 1.0 Line%d\n", 512300 + 2.5 * l + 0.7, 6123401.0,
                    100 + l, 512300 + 2.5 * l + 1.3, 6123499.0, 100 + l);
      lines += buf;
    }
    jobs.push_back({"crossing", WriteFile("crossing_v.txt", points), WriteFile("crossing_o.txt", lines)});
  }
  {
    // Shots repeated 0.0002 to 0.0004 away (more than the 0.0001 of coincidence, the same
    // point in the files): the repeat is listed but goes into no triangle.
    std::mt19937 gen(4);
    std::uniform_real_distribution<double> u(0.0, 1.0), off(0.0002, 0.0004);
    std::string points;
    char buf[160];
    for (int i = 0; i < 2000; ++i) {
      const double x = std::round((512300 + u(gen) * 100) * 1000) / 1000, y = std::round((6123400 + u(gen) * 100) * 1000) / 1000;
      std::snprintf(buf, sizeof buf, "%.4f %.4f 1.0\n", x, y);
      points += buf;
      if (i % 5 == 0) {
        std::snprintf(buf, sizeof buf, "%.4f %.4f 2.0\n", x + off(gen), y - off(gen));
        points += buf;
      }
    }
    jobs.push_back({"repeated shots", WriteFile("repeated_v.txt", points), WriteFile("repeated_o.txt", "")});
  }
  {
    // Overlapping star-shaped holes: the merged outlines cross shots' triangles next to slivers,
    // where the nearest grid point of a crossing would turn a triangle over.
    std::mt19937 gen(2);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::string points, holes;
    char buf[160];
    for (int i = 0; i < 4000; ++i) {
      std::snprintf(buf, sizeof buf, "%.3f %.3f %.3f\n", 512300 + u(gen) * 200, 6123400 + u(gen) * 200, u(gen) * 3);
      points += buf;
    }
    for (int h = 0; h < 60; ++h) {
      const double cx = 512315 + u(gen) * 170, cy = 6123415 + u(gen) * 170, r = 2 + u(gen) * 7;
      const int n = 5 + static_cast<int>(u(gen) * 10);
      std::vector<std::array<double, 2>> star;
      for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n, f = 0.4 + 0.6 * u(gen);
        star.push_back({cx + r * f * std::cos(a), cy + r * f * std::sin(a)});
      }
      for (int k = 0; k <= n; ++k) {
        std::snprintf(buf, sizeof buf, "%.4f %.4f 1.0 Hole%d\n", star[static_cast<size_t>(k % n)][0],
                      star[static_cast<size_t>(k % n)][1], h + 1);
        holes += buf;
      }
    }
    jobs.push_back({"star holes", WriteFile("stars_v.txt", points), WriteFile("stars_o.txt", holes)});
  }
  for (const unsigned seed : {1u, 12u}) {
    // Round holes with points 0.05 to 0.5 apart: the outline runs along chains of its own
    // earlier crossings, where neither a grid point nor a vertex near a crossing fits and the
    // crossed edge turns instead (seed 1: 12 bad triangles with exact crossings, 1 before the
    // turn). With seed 12 outlines pass shots a few millimetres beside them, through the fan of
    // edges each kept to the hole points inserted before (14 bad triangles until the hole
    // points went in with flips).
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::string points, holes;
    char buf[160];
    for (int i = 0; i < 4000; ++i) {
      std::snprintf(buf, sizeof buf, "%.3f %.3f %.3f\n", 512300 + u(gen) * 200, 6123400 + u(gen) * 200, u(gen) * 3);
      points += buf;
    }
    for (int h = 0; h < 6; ++h) {
      const double cx = 512315 + u(gen) * 170, cy = 6123415 + u(gen) * 170, r = 5 + u(gen) * 20;
      const int n = static_cast<int>(2 * M_PI * r / (0.05 + u(gen) * 0.45));
      for (int k = 0; k <= n; ++k) {
        const double a = 2 * M_PI * (k % n) / n;
        std::snprintf(buf, sizeof buf, "%.4f %.4f 1.0 Hole%d\n", cx + r * std::cos(a), cy + r * std::sin(a), h + 1);
        holes += buf;
      }
    }
    const std::string name = seed == 1 ? "round holes" : "round holes " + std::to_string(seed);
    jobs.push_back({name, WriteFile(name + "_v.txt", points), WriteFile(name + "_o.txt", holes)});
  }
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.name);
    const std::string vo = TempPath(job.name + "_vo.txt"), to = TempPath(job.name + "_to.txt");
    crt::pin_time(7);
    const int written = TriangulateIt(job.vertices.c_str(), job.outline.c_str(), vo.c_str(), "", to.c_str(), 0);
    crt::pin_time(std::nullopt);
    EXPECT_GT(written, 1000);
    EXPECT_EQ(BadWrittenTriangles(vo, to), 0);
    if (job.name == "repeated shots") {
      EXPECT_EQ(Lines(ReadAll(vo)).size(), 2400u + 800u);
    }
  }
}

}  // namespace
}  // namespace trivola_test

namespace trivola_test {
namespace {

// A dense zig-zag break line over few shots: the points the forcing adds grow with the line,
// not with its square (every crossing point of one leg used to be crossed by the next one's
// forcing again).
TEST_F(BreakLineTest, DenseZigZagGrowsLinearly) {
  auto added = [this](int segments) {
    std::vector<Xyz> line;
    for (int k = 0; k <= segments; ++k) line.push_back({10 + 80.0 * k / segments, (k % 2) != 0 ? 90.0 : 10.0, 1.0});
    Load(PointsText(RandomPoints(100, 5, 0, 0, 100)), LineText(line, "Line1"));
    const int before = model.vertices.vertices.GetSize();
    model.TrivolaIt();
    EXPECT_EQ(trivola::ValidateMesh(model), "");
    ExpectBreakLinesInMesh(model);
    const int count = model.vertices.vertices.GetSize() - before;
    model.Clear();
    return count;
  };
  const int small = added(200), large = added(800);
  EXPECT_LT(large, 6 * small) << small << " then " << large;
  EXPECT_LT(large, 40 * 800);
}

// The crossings of the hole carving go into the mesh on the files' grid (they were the exact
// crossings, which the files then rounded), unless the nearest grid point would leave a flat
// or turned triangle. Survey coordinates, hexagonal holes with corners off the grid.
class HoleGridTest : public ModelTest {
 protected:
  // Runs the job without and then with its holes; with them every hole is carved (nothing on
  // standard error), the mesh is valid and no written triangle is flat or clockwise. Returns
  // the written area the holes took; `carved` is the area of the `outlines` outlines as carved
  // (merged, and a point on a shot moved into a triangle at it).
  double CarveJob(const std::string& points, const std::string& holes, int outlines, double& carved) {
    Load(points, "");
    model.TrivolaIt();
    WriteResult();
    const double terrain = WrittenArea(vertexOut, triangleOut);
    model.Clear();

    Load(points, holes);
    testing::internal::CaptureStderr();
    model.TrivolaIt();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(trivola::ValidateMesh(model), "");
    WriteResult();
    EXPECT_EQ(BadWrittenTriangles(vertexOut, triangleOut), 0);
    carved = 0.0;
    EXPECT_EQ(model.holes.outlines.GetSize(), outlines);
    for (const CBreakLine* line : model.holes.outlines) {
      const CVertexList& pts = line->points;
      for (int k = 0; k + 1 < pts.GetSize(); ++k) carved += trivola::Orient(*pts[0], *pts[k], *pts[k + 1]) / 2;
    }
    const double taken = terrain - WrittenArea(vertexOut, triangleOut);
    model.Clear();
    return taken;
  }
};

TEST_F(HoleGridTest, CrossingsOfTheCarvingLieOnTheGrid) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::string points, holes;
  char buf[160];
  points += SurveyShots(gen, u, 3000);
  for (int h = 0; h < 12; ++h) {
    const double cx = 512310 + (h % 4) * 25.3 + 0.00037 * h, cy = 6123420 + (h / 4) * 27.1 + 0.00041 * h;
    for (int k = 0; k <= 6; ++k) {  // closed by a repeat of the first point
      const double a = (k % 6) * M_PI / 3 + 0.1 * h;
      std::snprintf(buf, sizeof buf, "%.4f %.4f 1.0 Hole%d\n", cx + 6.1 * std::cos(a) + 0.00013 * (k % 6),
                    cy + 5.7 * std::sin(a) + 0.00029 * (k % 6), h + 1);
      holes += buf;
    }
  }
  Load(points, holes);
  const int loaded = model.vertices.vertices.GetSize();
  testing::internal::CaptureStderr();
  model.TrivolaIt();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(trivola::ValidateMesh(model), "");
  auto isHolePoint = [&](const CVertex& v) {
    for (const CBreakLine* line : model.holes.outlines)
      for (const CVertex* p : line->points)
        if (p->x == v.x && p->y == v.y) return true;
    return false;
  };
  int added = 0, offGrid = 0;
  for (int i = loaded; i < model.vertices.vertices.GetSize(); ++i) {
    const CVertex& v = *model.vertices.vertices[i];
    if (isHolePoint(v)) continue;
    ++added;
    if (v.x != trivola::OnGrid(v.x) || v.y != trivola::OnGrid(v.y)) ++offGrid;
  }
  ASSERT_GT(added, 200);  // the crossings of 72 sides of 6 m
  EXPECT_LT(offGrid * 50, added) << offGrid << " of " << added << " off the grid";
}

}  // namespace
}  // namespace trivola_test


namespace trivola_test {
namespace {

// Survey shots with hexagonal holes whose corners lie 0.0002 to 0.0004 beside shots (on every
// `every`-th hole); the outline file carries one more decimal than the vertex file.
struct HolesBesideShots {
  std::string points, holes;
  double holeArea = 0.0;
};

HolesBesideShots HexagonalHolesBesideShots(unsigned seed, int every) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0), off(0.0002, 0.0004);
  HolesBesideShots job;
  char buf[160];
  job.points += SurveyShots(gen, u, 3000);
  for (int h = 0; h < 40; ++h) {
    const double cx = 512310 + (h % 8) * 11.3 + 0.00037 * h, cy = 6123410 + (h / 8) * 17.1 + 0.00041 * h;
    std::vector<std::array<double, 2>> corners;
    for (int k = 0; k < 6; ++k) {
      const double a = k * M_PI / 3 + 0.1 * h;
      double x = cx + 4.1 * std::cos(a), y = cy + 3.7 * std::sin(a);
      if (h % every == 0) {  // a shot at the corner, the corner beside it
        x = std::round(x * 1000) / 1000;
        y = std::round(y * 1000) / 1000;
        std::snprintf(buf, sizeof buf, "%.3f %.3f 1.5\n", x, y);
        job.points += buf;
        x += (u(gen) < 0.5 ? -1 : 1) * off(gen);
        y += (u(gen) < 0.5 ? -1 : 1) * off(gen);
      }
      std::snprintf(buf, sizeof buf, "%.4f %.4f", x, y);
      std::sscanf(buf, "%lf %lf", &x, &y);
      corners.push_back({x, y});
    }
    for (int k = 0; k <= 6; ++k) {  // closed by a repeat of the first corner
      std::snprintf(buf, sizeof buf, "%.4f %.4f 1.0 Hole%d\n", corners[k % 6][0], corners[k % 6][1], h + 1);
      job.holes += buf;
      if (k < 6) {
        const auto& p = corners[static_cast<size_t>(k)];
        const auto& q = corners[static_cast<size_t>((k + 1) % 6)];
        job.holeArea += (p[0] * q[1] - q[0] * p[1]) / 2.0;
      }
    }
  }
  return job;
}

// The hole points and the crossings of the carving go into the mesh on the files' grid; a hole
// corner whose grid point is a shot goes through the shot, and a crossing within a grid step of
// a vertex goes through that vertex. No written triangle is flat, clockwise or has two equal
// corners (there were 69 to 233 in each job, and up to 18 of the 40 holes were left uncarved),
// every hole is carved, and the written area is the terrain's less the holes'.
TEST_F(HoleGridTest, HoleCornersBesideShotsWriteNoFlatTriangle) {
  for (const int every : {1, 2, 3}) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE("corners beside shots on every hole " + std::to_string(every) + ", seed " + std::to_string(seed));
      const HolesBesideShots job = HexagonalHolesBesideShots(seed, every);
      double carved = 0.0;
      const double taken = CarveJob(job.points, job.holes, 40, carved);
      EXPECT_NEAR(carved, job.holeArea, 0.03 * job.holeArea);
      // (Hole points and crossings lie up to a grid step beside the outline, along 960 m of it.)
      EXPECT_NEAR(taken, carved, 0.15);
    }
  }
}

// A round hole (radius 12, points 0.05 to 0.2 apart) with 24 shots 0.003 to 0.005 outside it.
// Each hole point went into the triangle of such a shot without flips, so the shot kept an edge
// to every point before it, and the outline passing the shot crossed that whole fan at a very
// acute angle: crossings a few millimetres apart that no grid point fits (before: 366 to 377,
// 82 to 84 and 16 to 19 flat or clockwise written triangles for the three spacings, and the
// densest hole was not carved: "has a point outside the frame").
TEST_F(HoleGridTest, RoundHolePassingBesideShotsWritesNoFlatTriangle) {
  for (const double spacing : {0.05, 0.1, 0.2}) {
    for (unsigned seed = 1; seed <= 2; ++seed) {
      SCOPED_TRACE("points " + std::to_string(spacing) + " apart, seed " + std::to_string(seed));
      std::mt19937 gen(seed);
      std::uniform_real_distribution<double> u(0.0, 1.0);
      std::string points, hole;
      char buf[160];
      points += SurveyShots(gen, u, 600, 3.0);
      const double cx = 512350.3, cy = 6123449.7, r = 12.0;
      for (int k = 0; k < 24; ++k) {
        const double a = 2 * M_PI * (k + 0.37) / 24, d = r + 0.003 + 0.0005 * ((k * 7) % 5);
        std::snprintf(buf, sizeof buf, "%.3f %.3f 1.5\n", cx + d * std::cos(a), cy + d * std::sin(a));
        points += buf;
      }
      const int n = static_cast<int>(2 * M_PI * r / spacing);
      for (int k = 0; k <= n; ++k) {
        const double a = 2 * M_PI * (k % n) / n;
        std::snprintf(buf, sizeof buf, "%.4f %.4f 1.0 Hole1\n", cx + r * std::cos(a), cy + r * std::sin(a));
        hole += buf;
      }
      double carved = 0.0;
      const double taken = CarveJob(points, hole, 1, carved);
      EXPECT_NEAR(carved, n * r * r * std::sin(2 * M_PI / n) / 2, 0.01);  // the polygon's area
      // (Hole points and crossings lie up to a grid step beside the 75 m of outline.)
      EXPECT_NEAR(taken, carved, 0.03);
    }
  }
}

// Hole points go into the mesh with flips and crossings of the carving may turn an edge; an
// edge of a break line (forced before the holes are carved) never turns: 20 break lines over
// four dense round holes, every segment stays a chain of mesh edges (45 segments lost it while
// the flips about hole points did not know the lines).
TEST_F(HoleGridTest, CarvingTurnsNoEdgeOfABreakLine) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::string points, outline;
    char buf[160];
    points += SurveyShots(gen, u, 2000, 3.0);
    for (int l = 0; l < 20; ++l) {
      const double ax = 512305 + u(gen) * 90, ay = 6123405 + u(gen) * 90, bx = 512305 + u(gen) * 90, by = 6123405 + u(gen) * 90;
      std::snprintf(buf, sizeof buf, "%.4f %.4f 1.0 Line%d\n%.4f %.4f 1.0 Line%d\n", ax, ay, l + 1, bx, by, l + 1);
      outline += buf;
    }
    for (int h = 0; h < 4; ++h) {
      const double cx = 512315 + u(gen) * 70, cy = 6123415 + u(gen) * 70, r = 3 + u(gen) * 8;
      const int n = static_cast<int>(2 * M_PI * r / (0.05 + u(gen) * 0.3));
      for (int k = 0; k <= n; ++k) {
        const double a = 2 * M_PI * (k % n) / n;
        std::snprintf(buf, sizeof buf, "%.4f %.4f 1.0 Hole%d\n", cx + r * std::cos(a), cy + r * std::sin(a), h + 1);
        outline += buf;
      }
    }
    Load(points, outline);
    model.TrivolaIt();
    EXPECT_EQ(trivola::ValidateMesh(model), "");
    ExpectBreakLinesInMesh(model);
    WriteResult();
    EXPECT_EQ(BadWrittenTriangles(vertexOut, triangleOut), 0);
    model.Clear();
  }
}

}  // namespace
}  // namespace trivola_test
