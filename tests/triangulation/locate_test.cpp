// The two point locations build the same model: the default (vertices along a space-filling
// curve, walks from nearby) and the walk from the bottom frame edge in list order. On inputs in
// general position both write the same vertex file byte for byte and the same set of
// triangles; on grids, whose squares are cocircular, both write a valid Delaunay mesh with the
// same number of triangles.
#include "tests/triangulation/helpers.h"

namespace trivola_test {
namespace {

struct LocateCase {
  const char* name;
  std::string vertices;
  std::string outline;
  bool generalPosition;
};

std::vector<Xyz> GridPoints(double x0, double y0, int n, double step) {
  std::vector<Xyz> points;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) points.push_back({x0 + i * step, y0 + j * step, double((i * 7 + j * 3) % 11)});
  }
  return points;
}

// Break lines of 6 points wandering over the square [x0, x0 + size]^2.
std::string RandomLines(int count, unsigned seed, double x0, double y0, double size, int firstNumber = 1) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.1, 0.9), step(-0.08, 0.08);
  std::string text;
  for (int l = 0; l < count; ++l) {
    std::vector<Xyz> line;
    double x = u(gen), y = u(gen);
    for (int k = 0; k < 6; ++k) {
      line.push_back({x0 + x * size, y0 + y * size, 1.0 + k});
      x = std::clamp(x + step(gen), 0.05, 0.95);
      y = std::clamp(y + step(gen), 0.05, 0.95);
    }
    text += LineText(line, "Line" + std::to_string(firstNumber + l));
  }
  return text;
}

// Round holes (closed, 12 points) at random places; some overlap.
std::string RandomHoles(int count, unsigned seed, double x0, double y0, double size) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.15, 0.85), r(0.01, 0.04);
  std::string text;
  for (int h = 0; h < count; ++h) {
    const double cx = x0 + u(gen) * size, cy = y0 + u(gen) * size, radius = r(gen) * size;
    std::vector<Xyz> ring;
    for (int k = 0; k <= 12; ++k) {
      const double a = 2.0 * M_PI * (k % 12) / 12.0 + 0.1 * h;
      ring.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a), 5.0 + h});
    }
    text += LineText(ring, "Hole" + std::to_string(h + 1));
  }
  return text;
}

std::vector<LocateCase> LocateCases() {
  constexpr int n = 10000;
  const double sx = 500000.0, sy = 6000000.0, size = 1000.0;
  std::vector<LocateCase> cases;
  cases.push_back({"uniform", PointsText(RandomPoints(n, 101, 0.0, 0.0, size)), "", true});
  cases.push_back({"survey", PointsText(RandomPoints(n, 102, sx, sy, size)), "", true});
  cases.push_back({"survey_break_lines", PointsText(RandomPoints(n, 103, sx, sy, size)),
                   RandomLines(30, 7, sx, sy, size), true});
  const std::string boundary = BoundaryText({{sx + 20, sy + 30}, {sx + 980, sy + 10}, {sx + 990, sy + 600},
                                             {sx + 700, sy + 990}, {sx + 15, sy + 970}});
  // The first break line has the boundary's point count minus one, so the per-region mode is
  // never chosen; it is forced like the others.
  cases.push_back({"survey_boundary_break_lines", PointsText(RandomPoints(n, 104, sx, sy, size)),
                   boundary + RandomLines(30, 8, sx, sy, size), true});
  cases.push_back({"survey_boundary_holes_break_lines", PointsText(RandomPoints(n, 105, sx, sy, size)),
                   boundary + RandomLines(20, 9, sx, sy, size) + RandomHoles(12, 10, sx, sy, size), true});
  cases.push_back({"survey_holes", PointsText(RandomPoints(n, 106, sx, sy, size)),
                   RandomHoles(25, 11, sx, sy, size), true});
  cases.push_back({"grid_unit", PointsText(GridPoints(0.0, 0.0, 100, 1.0)), "", false});
  cases.push_back({"grid_survey", PointsText(GridPoints(sx, sy, 100, 0.5)), "", false});
  cases.push_back({"grid_survey_boundary", PointsText(GridPoints(sx, sy, 100, 1.0)),
                   BoundaryText({{sx - 1, sy - 1}, {sx + 100, sy - 1}, {sx + 100, sy + 100}, {sx - 1, sy + 100}}),
                   false});
  return cases;
}

void PrintTo(const LocateCase& c, std::ostream* os) { *os << c.name; }

using Triangles = std::vector<std::array<long, 3>>;

Triangles Canonical(Triangles triangles) {
  for (auto& t : triangles) std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
  std::sort(triangles.begin(), triangles.end());
  return triangles;
}

class LocateModes : public ModelTest, public ::testing::WithParamInterface<LocateCase> {
 protected:
  struct Run {
    std::string vertexFile;
    Triangles triangles;
    int nonDelaunay = 0;
    std::string valid;
  };

  Run Build(CTriangulation::LocateMode mode) {
    model.locateMode = mode;
    Load(GetParam().vertices, GetParam().outline);
    model.TrivolaIt();
    Run run;
    run.valid = trivola::ValidateMesh(model).GetString();
    if (GetParam().outline.empty()) run.nonDelaunay = CountNonDelaunay(model);
    run.triangles = WriteResult();
    ExpectWrittenTrianglesValid(model, run.triangles);
    run.vertexFile = ReadAll(vertexOut);
    model.Clear();
    model.locateMode = CTriangulation::lmFast;
    return run;
  }
};

TEST_P(LocateModes, SameModelAsTheWalkFromTheFrame) {
  const Run fast = Build(CTriangulation::lmFast);
  const Run walk = Build(CTriangulation::lmWalk);
  EXPECT_EQ(fast.valid, "");
  EXPECT_EQ(walk.valid, "");
  EXPECT_EQ(fast.nonDelaunay, 0);
  EXPECT_EQ(walk.nonDelaunay, 0);
  EXPECT_GT(fast.triangles.size(), 1000u);
  EXPECT_EQ(fast.triangles.size(), walk.triangles.size());
  if (GetParam().generalPosition) {
    EXPECT_TRUE(fast.vertexFile == walk.vertexFile) << "the vertex files differ";
    EXPECT_TRUE(Canonical(fast.triangles) == Canonical(walk.triangles)) << "the triangle sets differ";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LocateModes, ::testing::ValuesIn(LocateCases()),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace trivola_test
