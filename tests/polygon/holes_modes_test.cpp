// Hole carving, the polygon mode and the per-region mode, run end to end through
// TriangulateIt on generated terrains written to real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crt/crt.h"
#include "triangulation/holes/hole_steps.h"
#include "triangulation/modes/region_mode.h"
#include "triangulation/trivola.h"

namespace trivola {
namespace {

struct XY {
  double x, y;
};
using Poly = std::vector<XY>;

struct Mesh {
  std::vector<std::array<double, 3>> vertices;
  std::vector<std::array<long, 3>> triangles;
};

class Job {
 public:
  Job() {
    dir_ = std::filesystem::temp_directory_path() /
           ("trivola-holes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            std::to_string(counter_++) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  ~Job() { std::filesystem::remove_all(dir_); }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  std::string Path(const char* name) const { return (dir_ / name).string(); }
  void Write(const char* name, const std::string& text) const { std::ofstream(Path(name)) << text; }

  int Run(int mode) const {
    return TriangulateIt(Path("v.txt").c_str(), Path("o.txt").c_str(), Path("vo.txt").c_str(), "",
                         Path("to.txt").c_str(), mode);
  }
  Mesh Read() const {
    Mesh m;
    std::ifstream v(Path("vo.txt"));
    for (double x, y, z; v >> x >> y >> z;) m.vertices.push_back({x, y, z});
    std::ifstream t(Path("to.txt"));
    for (long a, b, c; t >> a >> b >> c;) m.triangles.push_back({a, b, c});
    return m;
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
};

std::string Records(const Poly& p, const std::string& name, double z = 0.0, bool close = true) {
  std::ostringstream out;
  out.precision(10);
  for (size_t i = 0; i < p.size() + (close ? 1 : 0); ++i) {
    const XY& q = p[i % p.size()];
    out << q.x << ' ' << q.y << ' ' << z << ' ' << name << '\n';
  }
  return out.str();
}

std::string Border(const Poly& p) {
  std::ostringstream out;
  for (size_t i = 0; i <= p.size(); ++i) out << p[i % p.size()].x << ' ' << p[i % p.size()].y << " BORDER x\n";
  return out.str();
}

// A jittered grid of survey points over [0, size]^2 with a smooth surface.
std::string Terrain(std::mt19937& rng, double size, int per_side, double amount = 0.3) {
  std::uniform_real_distribution<double> jitter(-amount, amount);
  std::ostringstream out;
  out.precision(10);
  const double step = size / per_side;
  for (int i = 0; i <= per_side; ++i)
    for (int j = 0; j <= per_side; ++j) {
      const double x = std::clamp(i * step + jitter(rng) * step, 0.0, size);
      const double y = std::clamp(j * step + jitter(rng) * step, 0.0, size);
      out << x << ' ' << y << ' ' << 100.0 + 0.1 * x + 0.05 * y << '\n';
    }
  return out.str();
}

bool Inside(const Poly& p, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) in = !in;
  return in;
}

double DistanceToOutline(const Poly& p, double x, double y) {
  double best = HUGE_VAL;
  for (size_t i = 0; i < p.size(); ++i) {
    const XY& a = p[i];
    const XY& b = p[(i + 1) % p.size()];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
  }
  return best;
}

bool Covered(const Mesh& m, double x, double y) {
  for (const auto& t : m.triangles) {
    const auto& a = m.vertices[static_cast<size_t>(t[0])];
    const auto& b = m.vertices[static_cast<size_t>(t[1])];
    const auto& c = m.vertices[static_cast<size_t>(t[2])];
    auto side = [&](const std::array<double, 3>& p, const std::array<double, 3>& q) {
      return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0]);
    };
    if (side(a, b) >= 0 && side(b, c) >= 0 && side(c, a) >= 0) return true;
  }
  return false;
}

Poly Circle(double cx, double cy, double r, int n, bool clockwise = false) {
  Poly p;
  for (int k = 0; k < n; ++k) {
    const double a = (clockwise ? -1 : 1) * 2 * M_PI * k / n;
    p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return p;
}

// No written triangle has its centroid inside a hole; every point well inside the boundary and
// outside the holes is covered; every point well inside a hole is not. Points (and centroids)
// within `band` of a hole outline are not checked.
void CheckCarving(const Mesh& m, const std::vector<Poly>& holes, double size, std::mt19937& rng,
                  double band = 0.0) {
  for (const auto& t : m.triangles) {
    double cx = 0, cy = 0;
    for (const long i : t) {
      ASSERT_GE(i, 0);
      ASSERT_LT(static_cast<size_t>(i), m.vertices.size());
      cx += m.vertices[static_cast<size_t>(i)][0] / 3;
      cy += m.vertices[static_cast<size_t>(i)][1] / 3;
    }
    for (const Poly& h : holes) {
      if (band > 0.0 && DistanceToOutline(h, cx, cy) < band) continue;
      EXPECT_FALSE(Inside(h, cx, cy)) << "centroid " << cx << " " << cy;
    }
  }
  std::uniform_real_distribution<double> pos(0.08 * size, 0.92 * size);
  for (int k = 0; k < 400; ++k) {
    const double x = pos(rng), y = pos(rng);
    bool inHole = false, onOutline = false;
    double distance = HUGE_VAL;
    for (const Poly& h : holes) {
      inHole = inHole || Inside(h, x, y);
      distance = std::min(distance, DistanceToOutline(h, x, y));
    }
    onOutline = distance < std::max(1e-6 * size, band);
    if (onOutline) continue;
    EXPECT_EQ(Covered(m, x, y), !inHole) << "point " << x << " " << y;
  }
}

TEST(CarveHoles, GeneratedTerrainsWithHoles) {
  std::mt19937 rng(31);
  struct Layout {
    const char* name;
    std::vector<Poly> holes;
  };
  const double size = 100.0;
  const std::vector<Layout> layouts = {
      {"one square hole", {{{30, 30}, {50, 30}, {50, 50}, {30, 50}}}},
      {"clockwise hole", {Circle(60, 40, 15, 24, true)}},
      {"two overlapping holes", {{{20, 20}, {50, 20}, {50, 50}, {20, 50}}, Circle(55, 45, 12, 20)}},
      {"three separate holes", {Circle(25, 25, 8, 12), Circle(70, 30, 10, 16, true), {{40, 60}, {80, 65}, {50, 85}}}},
      {"ring of holes around an island",
       {{{20, 20}, {80, 20}, {80, 35}, {20, 35}}, {{20, 65}, {80, 65}, {80, 80}, {20, 80}},
        {{20, 20}, {35, 20}, {35, 80}, {20, 80}}, {{65, 20}, {80, 20}, {80, 80}, {65, 80}}}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    Job job;
    job.Write("v.txt", Terrain(rng, size, 30));
    std::string outline = Border({{0, 0}, {size, 0}, {size, size}, {0, size}});
    for (size_t h = 0; h < layout.holes.size(); ++h) outline += Records(layout.holes[h], "Hole" + std::to_string(h + 1));
    job.Write("o.txt", outline);
    crt::pin_time(1234);
    const int written = job.Run(0);
    crt::pin_time(std::nullopt);
    const Mesh m = job.Read();
    EXPECT_EQ(written, static_cast<int>(m.triangles.size()));
    ASSERT_GT(m.triangles.size(), 100u);
    CheckCarving(m, layout.holes, size, rng);
  }
}

// Hole edges along grid lines of a regular terrain pass through data vertices: each segment
// goes on beyond every vertex it meets. The whole terrain is checked: shuffled, a regular grid
// has data vertices on the corners of its extent, where skirt strips start.
TEST(CarveHoles, SegmentsThroughMeshVertices) {
  std::mt19937 rng(3);
  Job job;
  const double size = 100.0;
  job.Write("v.txt", Terrain(rng, size, 20, 0.0));
  const std::vector<Poly> holes = {{{31, 30}, {59, 30}, {59, 70}, {31, 70}}, {{70.5, 10.5}, {90.5, 30.5}, {70.5, 50.5}}};
  std::string outline = Border({{0, 0}, {size, 0}, {size, size}, {0, size}});
  for (size_t h = 0; h < holes.size(); ++h) outline += Records(holes[h], "Hole" + std::to_string(h + 1));
  job.Write("o.txt", outline);
  for (int seed = 0; seed < 10; ++seed) {
    SCOPED_TRACE("shuffle seed " + std::to_string(seed));
    crt::pin_time(seed);
    testing::internal::CaptureStderr();
    job.Run(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    crt::pin_time(std::nullopt);
    const Mesh m = job.Read();
    ASSERT_GT(m.triangles.size(), 100u);
    CheckCarving(m, holes, size, rng);
  }
}

// A hole point on a grid vertex moves to the centroid of a triangle at that vertex. Here the
// corner (9, 6.5) could move below (9, 6.25), the point before it on the same side: the outline
// then crossed itself and the flood removed the whole terrain. The centroids are now chosen so
// that the outline does not cross itself.
TEST(CarveHoles, SnappedOutlinePointsDoNotFoldTheOutline) {
  std::mt19937 rng(5);
  Job job;
  const double size = 10.0;
  job.Write("v.txt", Terrain(rng, size, 20, 0.0));
  const Poly hole = {{8, 5.5}, {9, 5.5}, {9, 6.25}, {9, 6.5}, {8, 6.5}};
  job.Write("o.txt", Records(hole, "Hole1"));
  for (int seed = 0; seed < 8; ++seed) {
    SCOPED_TRACE("shuffle seed " + std::to_string(seed));
    crt::pin_time(seed);
    testing::internal::CaptureStderr();
    job.Run(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    crt::pin_time(std::nullopt);
    const Mesh m = job.Read();
    ASSERT_GT(m.triangles.size(), 600u);
    // Snapped points lie within a grid step of where they were.
    CheckCarving(m, {hole}, size, rng, 0.5);
  }
}

// All four points on grid vertices: a snapped corner could also land on the line of the first
// segment, so that the last segment ran back along it, and the flood removed the whole terrain.
TEST(CarveHoles, SnappedOutlinePointsDoNotRunBackAlongTheOutline) {
  std::mt19937 rng(6);
  Job job;
  job.Write("v.txt", Terrain(rng, 5.0, 10, 0.0));
  job.Write("o.txt", Records({{2.5, 2.5}, {1.5, 2.5}, {1.5, 2}, {2, 2}}, "Hole1"));
  for (int seed = 0; seed < 8; ++seed) {
    SCOPED_TRACE("shuffle seed " + std::to_string(seed));
    crt::pin_time(seed);
    testing::internal::CaptureStderr();
    job.Run(0);
    testing::internal::GetCapturedStderr();
    crt::pin_time(std::nullopt);
    const Mesh m = job.Read();
    EXPECT_GT(m.triangles.size(), 150u);
    for (const XY p : Poly{{1, 1}, {4, 1}, {4, 4}, {1, 4}, {3.5, 2.25}}) EXPECT_TRUE(Covered(m, p.x, p.y)) << p.x << " " << p.y;
  }
}

// Random star-shaped holes, overlapping or not, on random terrains.
TEST(CarveHoles, RandomHoles) {
  std::mt19937 rng(77);
  const double size = 100.0;
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::vector<Poly> holes;
    std::uniform_real_distribution<double> pos(25, 75), rad(5, 18), jitter(0.5, 1.0);
    const int count = 1 + trial % 4;
    for (int h = 0; h < count; ++h) {
      const double cx = pos(rng), cy = pos(rng), r = rad(rng);
      const int n = 5 + static_cast<int>(rng() % 12);
      Poly p;
      for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n, rr = r * jitter(rng);
        p.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
      }
      if (trial % 2 == 1) std::reverse(p.begin(), p.end());
      holes.push_back(p);
    }
    Job job;
    job.Write("v.txt", Terrain(rng, size, 25));
    std::string outline = Border({{0, 0}, {size, 0}, {size, size}, {0, size}});
    for (size_t h = 0; h < holes.size(); ++h) outline += Records(holes[h], "Hole" + std::to_string(h + 1), 50.0);
    job.Write("o.txt", outline);
    testing::internal::CaptureStderr();
    job.Run(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const Mesh m = job.Read();
    ASSERT_GT(m.triangles.size(), 100u);
    CheckCarving(m, holes, size, rng);
  }
}

// With one break line, a hole reaching beyond it is cut back to the break line's inside.
// Round holes whose points lie 0.08 apart: the previous outline point lies within the
// collinearity tolerance of the next segment's line (behind its start); only a vertex on the
// segment itself may veto a crossing, or the segment is never forced and the hole not carved.
TEST(CarveHoles, DenseRoundHoles) {
  std::mt19937 rng(5);
  const double size = 300.0;
  for (const double r : {20.0, 60.0, 100.0}) {
    SCOPED_TRACE("radius " + std::to_string(r));
    const Poly hole = Circle(150, 150, r, static_cast<int>(2 * M_PI * r / 0.08));
    Job job;
    job.Write("v.txt", Terrain(rng, size, 30));
    job.Write("o.txt", Border({{0, 0}, {size, 0}, {size, size}, {0, size}}) + Records(hole, "Hole1", 50.0));
    testing::internal::CaptureStderr();
    job.Run(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const Mesh m = job.Read();
    ASSERT_GT(m.triangles.size(), 100u);
    CheckCarving(m, {hole}, size, rng, 0.01);
  }
}

TEST(CarveHoles, HoleClippedByTheOnlyBreakLine) {
  std::mt19937 rng(12);
  Job job;
  job.Write("v.txt", Terrain(rng, 100.0, 25));
  job.Write("o.txt", Records({{10, 10}, {90, 10}, {90, 90}, {10, 90}}, "Line1", 100.0) +
                         Records({{70, 40}, {120, 40}, {120, 60}, {70, 60}}, "Hole1", 100.0));
  crt::pin_time(5);
  job.Run(0);
  crt::pin_time(std::nullopt);
  const Mesh m = job.Read();
  EXPECT_FALSE(Covered(m, 80, 50));
  EXPECT_FALSE(Covered(m, 89, 45));
  EXPECT_TRUE(Covered(m, 95, 50));
  EXPECT_TRUE(Covered(m, 60, 50));
  EXPECT_TRUE(Covered(m, 80, 30));
}

TEST(CarveHoles, OutlineWithAPointOutsideTheFrameRemovesNothingInside) {
  std::mt19937 rng(2);
  Job job;
  const double size = 100.0;
  job.Write("v.txt", Terrain(rng, size, 20));
  job.Write("o.txt", Records({{30, 30}, {60, 30}, {60, 1e6}, {30, 60}}, "Hole1"));
  testing::internal::CaptureStderr();
  job.Run(0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("inside is not removed"), std::string::npos);
  const Mesh m = job.Read();
  EXPECT_TRUE(Covered(m, 10, 10));
  EXPECT_TRUE(Covered(m, 45, 45));
  EXPECT_TRUE(Covered(m, 90, 90));
}

// Hole points on one line enclose nothing: such an outline carves nothing (it removed the whole
// terrain), and says so.
TEST(CarveHoles, OutlineWithoutAreaCarvesNothing) {
  std::mt19937 rng(4);
  Job job;
  const double size = 10.0;
  job.Write("v.txt", Terrain(rng, size, 10, 0.0));
  job.Write("o.txt", Records({{5.5, 5.5}, {5, 5.5}, {4.5, 5.5}}, "Hole1"));
  crt::pin_time(0);
  testing::internal::CaptureStderr();
  const int written = job.Run(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "CarveHoles: hole outline 0 encloses no area; it carves nothing\n");
  crt::pin_time(std::nullopt);
  const Mesh m = job.Read();
  EXPECT_GT(written, 150);
  CheckCarving(m, {}, size, rng);
}

// A flood inside an outline that crosses itself found the inside on both sides of it and
// removed nearly the whole terrain; such an outline keeps its border marks only, and says so.
TEST(CarveHoles, OutlineThatCrossesItselfRemovesNothingOutside) {
  std::mt19937 rng(8);
  Job job;
  job.Write("v.txt", Terrain(rng, 100.0, 30));
  job.Write("o.txt", Records({{30, 30}, {70, 60}, {70, 30}, {30, 50}}, "Hole1"));
  crt::pin_time(0);
  testing::internal::CaptureStderr();
  const int written = job.Run(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "CarveHoles: hole outline 0 crosses itself; its inside is not removed\n");
  crt::pin_time(std::nullopt);
  const Mesh m = job.Read();
  EXPECT_GT(written, 1500);
  for (const XY p : Poly{{10, 10}, {90, 10}, {90, 90}, {10, 90}, {50, 80}}) EXPECT_TRUE(Covered(m, p.x, p.y)) << p.x << " " << p.y;
}

TEST(HoleSteps, NearestHoleHeightAndMergeHeights) {
  CTriangulation& model = Triangulation;
  model.Clear();
  auto* a = new CBreakLine;
  a->points.Add(new CVertex(0, 0, 5));
  a->points.Add(new CVertex(10, 0, 7));
  auto* b = new CBreakLine;
  b->points.Add(new CVertex(10, 0, 9));  // coincident with an earlier point: not found
  model.holes.outlines.Add(a);
  model.holes.outlines.Add(b);
  EXPECT_EQ(NearestHoleHeight(model, CVertex(9, 1, 0)), 7.0);
  EXPECT_EQ(NearestHoleHeight(model, CVertex(1, 1, 0)), 5.0);
  model.Clear();
  EXPECT_EQ(NearestHoleHeight(model, CVertex(1, 1, 0)), 0.0);

  // Two overlapping squares unite; the crossing points take the next height along the outline.
  auto square = [](double x0, double y0, double s, double z) {
    auto* l = new CBreakLine;
    for (const XY& p : Poly{{x0, y0}, {x0 + s, y0}, {x0 + s, y0 + s}, {x0, y0 + s}, {x0, y0}})
      l->points.Add(new CVertex(p.x, p.y, z, kindConstraint));
    return l;
  };
  model.holes.outlines.Add(square(0, 0, 10, 3));
  model.holes.outlines.Add(square(5, 5, 10, 4));
  model.holes.outlines.Add(square(50, 50, 1, 6));
  model.holes.outlines.Add(new CBreakLine);  // too few points: dropped
  MergeHoles(model);
  ASSERT_EQ(model.holes.outlines.GetSize(), 2);
  const CVertexList& merged = model.holes.outlines[0]->points;
  EXPECT_EQ(merged.GetSize(), 9);  // 8 nodes and the closing repeat
  for (const CVertex* v : merged) EXPECT_NE(v->z, 0.0);
  EXPECT_DOUBLE_EQ(merged[0]->x, merged[merged.GetSize() - 1]->x);
  model.Clear();
}

// The merge unites groups of overlapping outlines on their own: the union is the one that
// uniting the outlines one after the other gives (same area, same regions), with the region
// of the first outline first.
TEST(HoleSteps, MergeEqualsTheUnionOneOutlineAfterTheOther) {
  CTriangulation& model = Triangulation;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    model.Clear();
    model.vertices.min.x = model.vertices.min.y = 0.0;
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 200.0), r(2.0, 12.0);
    RegionSet expected;
    for (int h = 0; h < 150; ++h) {
      const double cx = u(gen), cy = u(gen), radius = r(gen);
      auto* line = new CBreakLine;
      for (int k = 0; k <= 9; ++k) {
        const double a = 2.0 * M_PI * (k % 9) / 9.0 + h;
        line->points.Add(new CVertex(cx + radius * std::cos(a), cy + radius * std::sin(a), 1.0 + h, kindConstraint));
      }
      RegionSet one = SingleContourSet(OutlineContour(line->points, 0, line->points.GetSize() - 1, model.scale, 0, 0));
      RegionSet next;
      ASSERT_EQ(BooleanOp(expected, opUnion, one, next), pcOk);
      Free(one);
      Free(expected);
      expected = next;
      model.holes.outlines.Add(line);
    }
    const CVertex first = *model.holes.outlines[0]->points[0];
    MergeHoles(model);
    RegionSet got;
    for (const CBreakLine* line : model.holes.outlines) {
      int start = 0;
      const CVertexList& pts = line->points;
      for (int k = 1; k <= pts.GetSize(); ++k) {
        if (k < pts.GetSize() && !pts[k]->ringStart) continue;
        // Each ring is closed by a repeat of its first point.
        Contour* c = OutlineContour(pts, start, k - 1, model.scale, 0, 0);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(Orientation(*c));
        ASSERT_EQ(AddContour(got, c), pcOk);
        start = k;
      }
    }
    // The outlines went back to model units and again to the grid (a node may move by one
    // unit), and crossings are rounded to the grid in another order.
    auto near = [](Int128 a, Int128 b) {
      const double da = static_cast<double>(a), db = static_cast<double>(b);
      return std::fabs(da - db) <= 1e-5 * std::fabs(db);
    };
    EXPECT_EQ(RegionCount(got), RegionCount(expected));
    EXPECT_TRUE(near(TwiceArea(got), TwiceArea(expected)))
        << static_cast<double>(TwiceArea(got)) << " vs " << static_cast<double>(TwiceArea(expected));
    // The first merged outline is the region of the first outline (ClipFirstHole clips that
    // one alone): its box holds the first outline's first point.
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (const CVertex* v : model.holes.outlines[0]->points) {
      minX = std::min(minX, v->x);
      minY = std::min(minY, v->y);
      maxX = std::max(maxX, v->x);
      maxY = std::max(maxY, v->y);
    }
    EXPECT_TRUE(first.x > minX - 0.002 && first.x < maxX + 0.002 && first.y > minY - 0.002 && first.y < maxY + 0.002);
    Free(got);
    Free(expected);
  }
  model.Clear();
}

// Unions that fail inside unions that fail (slivers of a fuzzed outline file): every outline
// is carved on its own once, and the run ends normally (it crashed on an outline listed twice).
TEST(HoleSteps, FailedUnionsInsideFailedUnionsKeepEachOutlineOnce) {
  Job job;
  job.Write("v.txt", "");
  job.Write("o.txt",
      "15.349 542.203 0.716\n"
      "786.426 283.605 4.757\n"
      "661.644 294.004 1.342\n"
      "899.731 64.807 2.318\n"
      "828.998 714.066 0.42 HoleJ160 628.192 0.972\n"
      "470.242 614.342 0.002\n"
      "883.028 195.474 4.622\n"
      "492.347 333.370 4.129\n"
      "96.708 736.896 4.696\n"
      "15.349 542.203 0.716\n"
      "786.426 283.605 4.757\n"
      "661.644 294.004 1.342\n"
      "899.731 64.807 2.318\n"
      "828.998 714.066 0.42 HoleJ160 628.192 0.972\n"
      "4705 183.642 3.298\n"
      "863.077 362.393 4.056\n"
      "786.426 283.605 4.757\n"
      "661.64\n");
  crt::pin_time(1);
  testing::internal::CaptureStderr();
  job.Run(0);
  const std::string err = testing::internal::GetCapturedStderr();
  crt::pin_time(std::nullopt);
  EXPECT_NE(err.find("MergeHoles: union with hole outlines"), std::string::npos);
}

TEST(HoleSteps, OutlineOutsideTheGridRangeIsCarvedOnItsOwn) {
  CTriangulation& model = Triangulation;
  model.Clear();
  auto square = [](double x0, double s) {
    auto* l = new CBreakLine;
    for (const XY& p : Poly{{x0, 0}, {x0 + s, 0}, {x0 + s, s}, {x0, s}, {x0, 0}}) l->points.Add(new CVertex(p.x, p.y, 1, kindConstraint));
    return l;
  };
  model.holes.outlines.Add(square(0, 10));
  model.holes.outlines.Add(square(1e300, 10));
  model.holes.outlines.Add(square(5, 10));
  testing::internal::CaptureStderr();
  MergeHoles(model);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("hole outline 1 lies outside the grid range"), std::string::npos);
  ASSERT_EQ(model.holes.outlines.GetSize(), 2);
  EXPECT_EQ(model.holes.outlines[1]->points.GetSize(), 5);  // kept as it was
  EXPECT_EQ(model.holes.outlines[1]->points[0]->x, 1e300);
  model.Clear();
}

TEST(HoleSteps, FirstHoleIsClippedToTheFirstBreakLine) {
  CTriangulation& model = Triangulation;
  model.Clear();
  auto* clip = new CBreakLine;
  for (const XY& p : Poly{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}) clip->points.Add(new CVertex(p.x, p.y, 1, kindConstraint));
  model.breakLines.lines.Add(clip);
  auto* hole = new CBreakLine;
  for (const XY& p : Poly{{10, 10}, {30, 10}, {30, 15}, {10, 15}, {10, 10}}) hole->points.Add(new CVertex(p.x, p.y, 8, kindConstraint));
  model.holes.outlines.Add(hole);
  ClipFirstHole(model);
  double maxX = 0;
  for (const CVertex* v : hole->points) {
    maxX = std::max(maxX, v->x);
    EXPECT_EQ(v->z, 8.0);  // crossing nodes take the nearest height, not their own 0
  }
  EXPECT_DOUBLE_EQ(maxX, 20.0);
  EXPECT_EQ(hole->points.GetSize(), 5);
  model.Clear();
}

// ---- polygon mode ----

TEST(PolygonMode, ClockwiseSquareWithClosingRepeat) {
  Job job;
  job.Write("v.txt", "1 1 1\n");
  job.Write("o.txt", Records({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, "Line1", 5.0) + Border({{-1, -1}, {20, -1}, {20, 20}}) +
                         Records({{3, 3}, {4, 4}}, "Hole1"));
  EXPECT_EQ(job.Run(1), 2);
  const Mesh m = job.Read();
  EXPECT_EQ(m.vertices.size(), 4u);
  ASSERT_EQ(m.triangles.size(), 2u);
  double area = 0;
  for (const auto& t : m.triangles) {
    const auto &a = m.vertices[static_cast<size_t>(t[0])], &b = m.vertices[static_cast<size_t>(t[1])],
               &c = m.vertices[static_cast<size_t>(t[2])];
    const double twice = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    EXPECT_GT(twice, 0.0);
    area += twice / 2;
  }
  EXPECT_DOUBLE_EQ(area, 100.0);
}

TEST(PolygonMode, FailuresWriteNoTriangles) {
  struct Case {
    const char* name;
    Poly polygon;
  };
  Poly big;
  for (int k = 0; k < 10001; ++k) big.push_back({1000 * std::cos(2 * M_PI * k / 10001), 1000 * std::sin(2 * M_PI * k / 10001)});
  const std::vector<Case> cases = {
      {"two points", {{0, 0}, {5, 5}}},
      {"self-crossing", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}},
      {"more than 9999 points", big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    job.Write("v.txt", "1 1 1\n");
    job.Write("o.txt", Records(c.polygon, "Line1"));
    job.Write("to.txt", "stale\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(job.Run(1), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Triangulation.report.error.View().rfind("polygon mode: ", 0), 0u) << Triangulation.report.error;
    EXPECT_TRUE(job.Read().triangles.empty());
    std::ifstream t(job.Path("to.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(t), {}), "");
  }
}

TEST(PolygonMode, UncreatableVertexOutputWritesNoTriangles) {
  Job job;
  job.Write("v.txt", "1 1 1\n");
  job.Write("o.txt", Records({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, "Line1"));
  testing::internal::CaptureStderr();
  const int n = TriangulateIt(job.Path("v.txt").c_str(), job.Path("o.txt").c_str(), job.Path("missing/vo.txt").c_str(),
                              "", job.Path("to.txt").c_str(), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_NE(Triangulation.report.error.View().find("cannot write output file '" + job.Path("missing/vo.txt") + "'"),
            std::string::npos)
      << Triangulation.report.error;
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(job.Read().triangles.empty());
}

// ---- per-region mode ----

TEST(RegionMode, HoleCuttingTheOutlineInTwo) {
  Job job;
  job.Write("v.txt", "5 5 1\n50 50 1\n");
  const Poly outer = {{0, 0}, {100, 0}, {100, 40}, {0, 40}};
  std::string outline = Records(outer, "Line1", 10.0) + Border({{0, 0}, {100, 0}, {100, 40}, {0, 40}});
  outline += Records({{40, -10}, {60, -10}, {60, 50}, {40, 50}}, "HoleJ1", 0.0);
  job.Write("o.txt", outline);
  const int written = job.Run(0);
  const Mesh m = job.Read();
  EXPECT_EQ(written, static_cast<int>(m.triangles.size()));
  ASSERT_GT(m.triangles.size(), 2u);
  // Two regions of 4 outline points, each written as 4 vertices plus the closing copy point.
  double area = 0;
  long maxIndex = 0;
  for (const auto& t : m.triangles) {
    const auto &a = m.vertices[static_cast<size_t>(t[0])], &b = m.vertices[static_cast<size_t>(t[1])],
               &c = m.vertices[static_cast<size_t>(t[2])];
    area += ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2;
    for (const long i : t) maxIndex = std::max(maxIndex, i);
    for (const auto* v : {&a, &b, &c}) EXPECT_TRUE((*v)[0] <= 40.0 || (*v)[0] >= 60.0);
  }
  EXPECT_NEAR(area, 2 * 40 * 40, 1e-6);
  EXPECT_GE(static_cast<size_t>(maxIndex), m.vertices.size() / 2);  // second region's numbers continue
  for (const auto& v : m.vertices) EXPECT_EQ(v[2], 10.0);
}

// Random outlines less random holes that cut into them: the written triangles cover exactly
// the outer contours of outline minus holes (the exact polygon operation), so every region's
// outline was forced completely, also where it runs along the region's frame.
TEST(RegionMode, RegionsCoverTheOutlineLessTheHoles) {
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  int jobs = 0;
  for (int trial = 0; trial < 25; ++trial) {
    SCOPED_TRACE("job " + std::to_string(trial));
    const double x0 = trial % 2 == 0 ? 0.0 : 512300.0, y0 = trial % 2 == 0 ? 0.0 : 6123400.0;
    // A star-shaped outline about (50, 50).
    const int n = 8 + static_cast<int>(rng() % 20);
    Poly outer;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * M_PI * (k + 0.3 * u(rng)) / n, r = 25 + 20 * u(rng);
      outer.push_back({x0 + 50 + r * std::cos(a), y0 + 50 + r * std::sin(a)});
    }
    // On the 0.001 grid, so that the records hold the coordinates exactly.
    auto grid = [](Poly p) {
      for (XY& q : p) q = {std::round(q.x * 1000) / 1000, std::round(q.y * 1000) / 1000};
      return p;
    };
    outer = grid(outer);
    std::string outline = Records(outer, "Line1", 10.0) + Border(outer);
    // Holes across the outline: boxes reaching from inside to beyond it.
    std::vector<Poly> holes;
    const int count = 1 + static_cast<int>(rng() % 3);
    for (int h = 0; h < count; ++h) {
      const double a = 2 * M_PI * u(rng), w = 4 + 8 * u(rng);
      const double cx = x0 + 50 + 40 * std::cos(a), cy = y0 + 50 + 40 * std::sin(a);
      holes.push_back(grid({{cx - w, cy - w}, {cx + w, cy - w * 0.7}, {cx + w, cy + w}, {cx - w * 0.8, cy + w}}));
      outline += Records(holes.back(), "HoleJ" + std::to_string(h + 1), 12.0);
    }
    // The exact area of the outer contours of outline less holes, as the mode takes them.
    auto contour = [](const Poly& p, bool close) {
      Contour* c = nullptr;
      for (size_t i = 0; i < p.size() + (close ? 1 : 0); ++i) {
        const XY& q = p[i % p.size()];
        std::int64_t x = 0, y = 0;
        EXPECT_TRUE(ToGrid(q.x * 1000.0, x) && ToGrid(q.y * 1000.0, y));
        c = AddPoint(c, x, y, 1.0);
      }
      return SingleContourSet(c);
    };
    RegionSet rest = contour(outer, true);
    for (const Poly& h : holes) {
      RegionSet one = contour(h, true), next;
      ASSERT_EQ(BooleanOp(rest, opDifference, one, next), pcOk);
      Free(one);
      if (!next.Empty()) {
        Free(rest);
        rest = next;
      }
    }
    double expected = 0;
    if (!rest.Empty()) {
      const Region* r = rest.head;
      do {
        expected += static_cast<double>(TwiceArea(*r->contours)) / 2e6;
        r = r->next;
      } while (r != rest.head);
    }
    Free(rest);
    Job job;
    job.Write("v.txt", "1 1 1\n2 2 2\n");
    job.Write("o.txt", outline);
    testing::internal::CaptureStderr();
    job.Run(0);
    testing::internal::GetCapturedStderr();
    const Mesh m = job.Read();
    double area = 0;
    for (const auto& t : m.triangles) {
      const auto &a = m.vertices[static_cast<size_t>(t[0])], &b = m.vertices[static_cast<size_t>(t[1])],
                 &c = m.vertices[static_cast<size_t>(t[2])];
      area += ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2;
    }
    EXPECT_NEAR(area, expected, 1e-5 * expected);
    jobs += expected > 0 ? 1 : 0;
  }
  EXPECT_GT(jobs, 20);
}

TEST(RegionMode, HoleOutsideTheGridRangeIsSkippedWithANote) {
  Job job;
  job.Write("v.txt", "5 5 1\n");
  const Poly outer = {{0, 0}, {100, 0}, {100, 40}, {0, 40}};
  job.Write("o.txt", Records(outer, "Line1", 10.0) + Border(outer) + Records({{1e300, 0}, {2e300, 0}, {2e300, 1}}, "HoleJ1") +
                         Records({{40, -10}, {60, -10}, {60, 50}, {40, 50}}, "HoleJ2"));
  testing::internal::CaptureStderr();
  EXPECT_GT(job.Run(0), 0);
  // The reader skips points this far out, so the hole never reaches the grid.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("hole point skipped"), std::string::npos);
}

TEST(RegionMode, CollinearOutlinePointMovesUp) {
  Job job;
  job.Write("v.txt", "5 5 1\n");
  const Poly outer = {{0, 0}, {20, 0}, {100, 0}, {100, 40}, {0, 40}};
  job.Write("o.txt", Records(outer, "Line1", 10.0) + Border(outer) + Records({{60, -10}, {70, -10}, {70, 50}, {60, 50}}, "HoleJ1"));
  EXPECT_GT(job.Run(0), 0);
  bool moved = false;
  for (const auto& v : job.Read().vertices) moved = moved || (v[0] == 20.0 && v[1] == 0.01);
  EXPECT_TRUE(moved);
}

TEST(RegionMode, InterpolateOnOutlineHandlesVerticalEdges) {
  const std::vector<CVertex> outline = {CVertex(0, 0, 10), CVertex(0, 10, 20), CVertex(10, 10, 30)};
  EXPECT_DOUBLE_EQ(InterpolateOnOutline(CVertex(0, 5, 0), outline, -1), 15.0);
  EXPECT_DOUBLE_EQ(InterpolateOnOutline(CVertex(5, 10, 0), outline, -1), 25.0);
  EXPECT_DOUBLE_EQ(InterpolateOnOutline(CVertex(50, 0, 0), outline, -1), -1.0);
}

// Only the outline's segments carry heights: not the line of a segment beyond its ends, and
// not the zero-length closing edge from the repeated last point to the first.
TEST(RegionMode, InterpolateOnOutlineUsesSegmentsOnly) {
  const std::vector<CVertex> outline = {CVertex(0, -10, 15), CVertex(10, 0, 25), CVertex(10, 10, 30),
                                        CVertex(30, 10, 40), CVertex(30, -10, 50), CVertex(0, -10, 15)};
  // (20, 10) lies on the line of the first segment, beyond its end, and on the third segment.
  EXPECT_DOUBLE_EQ(InterpolateOnOutline(CVertex(20, 10, 0), outline, -1), 35.0);
  // An interior point lies on no segment.
  EXPECT_DOUBLE_EQ(InterpolateOnOutline(CVertex(15, 0, 0), outline, -1), -1.0);
  EXPECT_DOUBLE_EQ(InterpolateOnOutline(CVertex(30, 0, 0), outline, -1), 45.0);
}

}  // namespace
}  // namespace trivola
