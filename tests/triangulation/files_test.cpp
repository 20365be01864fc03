// Member text files: numbers and tokens, the readers' record rules, the inside test and its
// index, and the writers.
#include "tests/triangulation/helpers.h"

namespace trivola_test {
namespace {

// ReadNumber takes the longest decimal number at the start of the token and ignores the rest:
// "12abc" gives 12, "1e+" gives 1, and "0x10" gives the 0 before the x. It fails when no digit can
// be read, and also for nan and infinity in words.
TEST(ReadNumberTest, ScanfRules) {
  struct Row {
    const char* token;
    bool ok;
    double value;
  };
  // The range rows lie on both sides of the largest double, about 1.797e308: 1.7e308 is read and
  // 1.8e308 is refused. Too small a number is no failure and becomes 0. Long digit strings must be
  // scaled together with their exponent, so 29 digits with e-20 give about 123456789.01.
  const Row rows[] = {
      {"12", true, 12},          {"-3.25", true, -3.25},  {"+7", true, 7},
      {".5", true, 0.5},         {"5.", true, 5},         {"1e3", true, 1000},
      {"2.5E-1x", true, 0.25},   {"12abc", true, 12},     {"1e", true, 1},
      {"1e+", true, 1},          {"0x10", true, 0},       {"abc", false, 0},
      {"-", false, 0},           {".", false, 0},         {"", false, 0},
      {"nan", false, 0},         {"inf", false, 0},       {"512345.678", true, 512345.678},
      {"1e400", false, 0},       {"-1e400", false, 0},    {"1.8e308", false, 0},
      {"1e-400", true, 0},       {"infinity", false, 0},  {"1.7e308", true, 1.7e308},
      {"0.00000000000000000000000000000000000000000000000000000000000000000000000000000000001e-300", true, 0},
      {"12345678901234567890123456789e-20", true, 123456789.01234567890123456789},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.token);
    // No row expects -99, so finding it after a failed call proves that the caller's value was
    // left alone. The vertex reader's rule of keeping the last z fits this contract.
    double value = -99.0;
    EXPECT_EQ(trivola::ReadNumber(row.token, value), row.ok);
    EXPECT_EQ(value, row.ok ? row.value : -99.0);
  }
}

TEST(SplitTokensTest, SpacesAndTabsSeparate) {
  std::string_view t[4];
  // There are five tokens but only four slots: "extra" is dropped and the result is 4, not 5.
  EXPECT_EQ(trivola::SplitTokens("  1\t 2  BORDER\t\tLine3 extra", t, 4), 4);
  EXPECT_EQ(t[0], "1");
  EXPECT_EQ(t[2], "BORDER");
  EXPECT_EQ(t[3], "Line3");
  EXPECT_EQ(trivola::SplitTokens(" \t ", t, 4), 0);
  // The slot held "1" from the call before, so a line without tokens must also reset the slots and
  // not only return 0.
  EXPECT_EQ(t[0], "");
}

using ReaderTest = ModelTest;

TEST_F(ReaderTest, VertexLines) {
  // Header, comment and blank lines make no vertex; a line of two numbers takes z from the
  // line before; on the first vertex line a missing z is 0; tabs separate like spaces.
  Load("X Y Z\n"
       "# shots of 2024-05-01\n"
       "1 2\n"
       "   \n"
       "\t\n"
       "3\t4\t5\n"
       "6 7\n"
       "8 y 9\n"
       "10 11 zz\n"
       "\r\n"
       "12 13 14 extra tokens\r\n",
       "");
  const CVertexList& v = model.vertices.vertices;
  // Four entries stand before the data, which is why the first vertex of the file has index and id
  // 4. The 800 added vertices follow behind the data.
  ASSERT_EQ(v.GetSize(), 4 + 5 + 800);
  // The z of 5 is handed on twice: "6 7" takes it from "3 4 5", and "10 11 zz" takes it from "6 7"
  // because zz is no number. "8 y 9" makes no vertex, since its y cannot be read, and does not
  // change the z that is handed on.
  const double expected[5][3] = {{1, 2, 0}, {3, 4, 5}, {6, 7, 5}, {10, 11, 5}, {12, 13, 14}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v[4 + i]->x, expected[i][0]);
    EXPECT_EQ(v[4 + i]->y, expected[i][1]);
    EXPECT_EQ(v[4 + i]->z, expected[i][2]);
    EXPECT_EQ(v[4 + i]->kind, kindData);
    EXPECT_EQ(v[4 + i]->id, 4 + i);
  }
}

TEST_F(ReaderTest, VerticesOutsideTheBoundaryAreDropped) {
  Load("5 5 1\n50 50 1\n-1 5 1\n6 6 2\n",
       BoundaryText({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  // Only (5, 5) and (6, 6) lie inside the square; the four leading and the 800 added entries are
  // not subject to the test.
  EXPECT_EQ(model.vertices.vertices.GetSize(), 4 + 2 + 800);
  model.Clear();
  // When the boundary has as many points as the first break line, every vertex is accepted.
  Load("5 5 1\n50 50 1\n-1 5 1\n6 6 2\n",
       BoundaryText({{0, 0}, {10, 0}, {10, 10}, {0, 10}}) +
           LineText({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {1, 1, 0}}, "Line1"));
  // Now (50, 50) and (-1, 5) are counted as well, although they lie outside the square.
  EXPECT_EQ(model.vertices.vertices.GetSize(), 4 + 4 + 800);
}

// The second point is kept although it is only 0.05 from the first, as the distance rule starts
// with the third. (0.1, 0) is 0.05 from its predecessor and goes, while (5, 0.3) is 0.3 away and
// stays. The name only has to contain BORDER, and ids count the kept points without gaps.
TEST_F(ReaderTest, BoundaryDropsPointsWithinATenthFromTheThird) {
  Load("", "0 0 BORDER\n0.05 0 BORDER\n0.1 0 BORDER\n5 0 BORDER\n5 0.3 BORDER\n5 0.35 BORDER\n"
           "5 5 x_BORDER_y\n");
  const CVertexList& b = model.boundary.points;
  ASSERT_EQ(b.GetSize(), 5);  // (0.1, 0) and (5, 0.35) are dropped
  const double expected[5][2] = {{0, 0}, {0.05, 0}, {5, 0}, {5, 0.3}, {5, 5}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(b[i]->x, expected[i][0]);
    EXPECT_EQ(b[i]->y, expected[i][1]);
    EXPECT_EQ(b[i]->kind, kindBoundary);
    EXPECT_EQ(b[i]->id, i);
  }
}

// Only neighbouring records are joined. Line7 comes back after Line8 and starts a third line with
// one point instead of adding to the first.
TEST_F(ReaderTest, BreakLinesGroupConsecutiveRecordsByIdentifier) {
  Load("", "0 0 1 Line7\n1 0 1 Line7\n2 0 1 Line7\n"
           "0 5 2 Line8\n1 5 2 Line8\n"
           "9 9 3 Line7\n");
  const CBreakLineList& lines = model.breakLines.lines;
  ASSERT_EQ(lines.GetSize(), 3);
  EXPECT_EQ(lines[0]->points.GetSize(), 3);
  EXPECT_EQ(lines[1]->points.GetSize(), 2);
  EXPECT_EQ(lines[2]->points.GetSize(), 1);
  EXPECT_EQ(lines[1]->points[0]->z, 2);
  EXPECT_EQ(lines[1]->points[0]->kind, kindConstraint);
  EXPECT_TRUE(model.holes.outlines.IsEmpty());
}

TEST_F(ReaderTest, BlankLinesAndTabsDoNotSplitARecordGroup) {
  Load("", "0 0 1\tLine1\n\n   \n10 0 1 Line1\n\t\n20 0 1\tLine1\n");
  ASSERT_EQ(model.breakLines.lines.GetSize(), 1);
  EXPECT_EQ(model.breakLines.lines[0]->points.GetSize(), 3);
}

// Without a name, neither the break line reader nor the hole reader turns the record away, so the
// same three points are loaded twice.
TEST_F(ReaderTest, RecordWithoutNameIsBothBreakLineAndHole) {
  Load("", "0 0 1\n1 0 1\n1 1 1\n");
  ASSERT_EQ(model.breakLines.lines.GetSize(), 1);
  ASSERT_EQ(model.holes.outlines.GetSize(), 1);
  EXPECT_EQ(model.holes.outlines[0]->points.GetSize(), 3);
}

TEST_F(ReaderTest, HolesKeepRectangleCornersAndSetTheRegionFlag) {
  Load("", "0 0 1 Hole1\n4 0 1 Hole1\n4 0 1 Hole1\n4 3 1 Hole1\n0 3 1 Hole1\n0 0 1 Hole1\n"
           "7 7 2 HoleJ2\n8 7 2 HoleJ2\n");
  const CBreakLineList& holes = model.holes.outlines;
  ASSERT_EQ(holes.GetSize(), 2);
  // Only a repeat of the point directly before is dropped. The last (0, 0) equals the first point
  // but stays, and closes the outline: six records give five points.
  EXPECT_EQ(holes[0]->points.GetSize(), 5);  // the repeated (4, 0) is dropped
  EXPECT_EQ(holes[1]->points.GetSize(), 2);
  EXPECT_TRUE(model.holes.regionFlag);
  EXPECT_TRUE(model.breakLines.lines.IsEmpty());
}

TEST_F(ReaderTest, MissingFileLeavesTheModelUnchanged) {
  Load("1 1 1\n", "0 0 1 Line1\n1 1 1 Line1\n");
  const int vertices = model.vertices.vertices.GetSize();
  for (auto type : {CTriangulation::mtVertices, CTriangulation::mtBreakLines, CTriangulation::mtBoundary,
                    CTriangulation::mtHoles}) {
    EXPECT_EQ(model.MemberSerialize(type, TempPath("missing.txt").c_str(), ""), 0);
  }
  EXPECT_EQ(model.MemberSerialize(static_cast<CTriangulation::MemberType>(9), "x", "y"), 0);
  // The readers must not empty their lists before the file is open, or a missing file would lose
  // what was loaded earlier.
  EXPECT_EQ(model.vertices.vertices.GetSize(), vertices);
  EXPECT_EQ(model.breakLines.lines.GetSize(), 1);
}

// Checks the index against the plain polygon test, which serves as the reference, on 20 polygons
// of 3 to 136 corners with 2000 points each. The fixed generator seed makes a failing case
// repeatable.
TEST(InsideTest, IndexAgreesWithTheLinearTest) {
  std::mt19937 gen(4);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int shape = 0; shape < 20; ++shape) {
    SCOPED_TRACE(shape);
    // A star-shaped polygon with vertices on a coarse grid, so that many queries share a
    // vertex's y exactly; closed or not.
    const int n = 3 + shape * 7;
    CVertexList polygon;
    // The polygon list receives bare pointers, so this vector has to keep the corners alive while
    // the queries run.
    std::vector<std::unique_ptr<CVertex>> owned;
    for (int i = 0; i < n; ++i) {
      const double angle = 2 * M_PI * i / n;
      // The radius is a whole number from 20 to 49, so the corners stay within 0 to 100, the range
      // of the query points.
      const double r = 20 + std::floor(u(gen) * 30);
      owned.push_back(std::make_unique<CVertex>(std::round(50 + r * std::cos(angle)),
                                                std::round(50 + r * std::sin(angle)), 0));
      polygon.Add(owned.back().get());
    }
    if (shape % 2 == 0) polygon.Add(owned.front().get());
    const trivola::InsideIndex index(polygon);
    for (int k = 0; k < 2000; ++k) {
      // x lies on a grid of one half. Every third point gets a whole y, which often equals the
      // height of a corner, where counting edge crossings is most delicate.
      const CVertex p(std::round(u(gen) * 100 * 2) / 2, k % 3 == 0 ? std::round(u(gen) * 100) : u(gen) * 100, 0);
      ASSERT_EQ(index.Contains(p.x, p.y), trivola::IsInsidePolygon(p, polygon)) << p.x << " " << p.y;
    }
  }
  // The last point is taken as the closing repeat: a square given without it is tested as the
  // triangle of its first three corners.
  CVertex c0(0, 0, 0), c1(10, 0, 0), c2(10, 10, 0), c3(0, 10, 0);
  CVertexList open;
  for (CVertex* c : {&c0, &c1, &c2, &c3}) open.Add(c);
  // The triangle is (0, 0), (10, 0), (10, 10), below the diagonal: (8, 2) is inside and (2, 8) is
  // not. Once c0 is added again, all four corners count and (2, 8) is inside.
  EXPECT_TRUE(trivola::IsInsidePolygon(CVertex(8, 2, 0), open));
  EXPECT_FALSE(trivola::IsInsidePolygon(CVertex(2, 8, 0), open));
  open.Add(&c0);
  EXPECT_TRUE(trivola::IsInsidePolygon(CVertex(2, 8, 0), open));
  CVertexList empty;
  // An empty polygon means no restriction and accepts every point, while a polygon of one point
  // accepts none, not even that point.
  EXPECT_TRUE(trivola::IsInsidePolygon(CVertex(1, 2, 3), empty));
  EXPECT_TRUE(trivola::InsideIndex(empty).Contains(1, 2));
  CVertex single(0, 0, 0);
  CVertexList one;
  one.Add(&single);
  EXPECT_FALSE(trivola::IsInsidePolygon(CVertex(0, 0, 0), one));
  EXPECT_FALSE(trivola::InsideIndex(one).Contains(0, 0));
}

using WriterTest = ModelTest;

TEST_F(WriterTest, FormatsNumberingAndAppend) {
  std::string text = "1 1 1.23456\n";
  // Adds a 6 by 6 grid, x from 1.5 to 6.5 and y from 1.3 to 6.3, well inside the boundary so that
  // no vertex is dropped. For example, i = 7 gives (2.5, 2.3).
  for (int i = 0; i < 36; ++i) text += std::to_string(1.5 + i % 6) + " " + std::to_string(1.3 + i / 6) + " 2\n";
  Load(text, BoundaryText({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  model.TrivolaIt();
  auto triangles = WriteResult();
  const std::vector<std::string> lines = Lines(ReadAll(vertexOut));
  // 1 + 36 vertices from the text and 800 added ones; the four leading entries of the list are not
  // written.
  const int n = 837;
  ASSERT_EQ(static_cast<int>(lines.size()), n);
  // Coordinates are rounded to three decimals, so 1.23456 becomes 1.235.
  EXPECT_EQ(lines[0], " 1.000 1.000 1.235");
  EXPECT_EQ(model.vertices.writtenCount, n);
  EXPECT_EQ(model.vertexOffset, n);
  ASSERT_FALSE(triangles.empty());
  EXPECT_EQ(Lines(ReadAll(triangleOut))[0].substr(0, 1), " ");
  ExpectWrittenTrianglesValid(model, triangles);

  // Writing again recreates the files; writtenCount grows by the lines written.
  const auto again = WriteResult();
  EXPECT_EQ(again, triangles);
  EXPECT_EQ(model.vertices.writtenCount, 2 * n);

  // Append mode: vertices go behind the existing lines, triangle numbers are offset.
  model.appendOutput = true;
  // The offset is the number of vertex lines already in the file, so appended triangles refer to
  // the appended vertices: number 5 would be written as 5 + 837 = 842.
  model.vertexOffset = n;
  model.WriteVertices(vertexOut.c_str());
  model.WriteTriangles(triangleOut.c_str());
  EXPECT_EQ(static_cast<int>(Lines(ReadAll(vertexOut)).size()), 2 * n);
  const std::vector<std::string> tri = Lines(ReadAll(triangleOut));
  ASSERT_EQ(tri.size(), 2 * triangles.size());
  long a = 0, b = 0, c = 0;
  // The first appended triangle stands directly behind the old ones, at index triangles.size().
  ASSERT_EQ(std::sscanf(tri[triangles.size()].c_str(), "%ld %ld %ld", &a, &b, &c), 3);
  EXPECT_EQ(a, triangles[0][0] + n);

  // Appending to a file that does not exist writes nothing and creates nothing.
  const std::string missing = TempPath("never.txt");
  std::remove(missing.c_str());
  // The flag is reset first, so that a set flag below can only come from this call.
  model.outputFailed = false;
  EXPECT_EQ(model.WriteVertices(missing.c_str()), -1);
  EXPECT_TRUE(model.outputFailed);
  EXPECT_EQ(std::fopen(missing.c_str(), "r"), nullptr);
}

}  // namespace
}  // namespace trivola_test
