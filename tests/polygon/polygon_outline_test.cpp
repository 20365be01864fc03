// Outlines the Seidel triangulator must refuse without reading outside its tables (crossing,
// touching and pinched outlines), and the polygon mode's handling of the outline's last point.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/crt/crt.h"
#include "triangulation/modes/seidel.h"
#include "triangulation/trivola.h"

namespace trivola::seidel {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double TwiceArea(const std::vector<Point>& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
  return a;
}

// Either a valid triangulation (n - 2 counter-clockwise triangles covering the area) or a
// failure with no triangles.
void ExpectTriangulatedOrRefused(const std::vector<Point>& p, unsigned seed) {
  crt::srand(seed);
  std::vector<Triangle> tris{{0, 1, 2}};
  testing::internal::CaptureStderr();
  const Result r = Triangulate(p, RandomOrder(static_cast<int>(p.size())), tris);
  testing::internal::GetCapturedStderr();
  if (r != Result::ok) {
    EXPECT_TRUE(tris.empty());
    return;
  }
  ASSERT_EQ(tris.size(), p.size() - 2);
  double sum = 0;
  for (const Triangle& t : tris) {
    const Point &a = p[static_cast<size_t>(t.a)], &b = p[static_cast<size_t>(t.b)], &c = p[static_cast<size_t>(t.c)];
    const double twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    EXPECT_GE(twice, 0.0);
    sum += twice;
  }
  EXPECT_NEAR(sum, TwiceArea(p), 1e-9 * std::fabs(TwiceArea(p)) + 1e-9);
}

TEST(SeidelOutline, CrossingAndPinchedOutlinesAreRefused) {
  struct Row {
    const char* name;
    std::vector<Point> points;
    unsigned seed;
  };
  const std::vector<Row> rows = {
      // The smallest outline that threaded a segment across another one; the next insertion
      // then met a trapezoid whose right point was "none" and read before the point list.
      {"five points crossing", {{0, 1}, {2, 2}, {0, 0}, {2, 1}, {2, 0}}, 3},
      {"five points crossing, other order", {{0, 3}, {3, 3}, {1, 1}, {3, 0}, {2, 0}}, 3},
      // A point visited twice: two wall points at one place, stale neighbour links.
      {"pinched at a repeated point", {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 1}, {3, 1}, {0, 2}, {1, 2}}, 1},
      {"vertex on another segment", {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}, 0},
      {"bow tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (unsigned seed = 0; seed < 8; ++seed) {
      crt::srand(row.seed + seed);
      std::vector<Triangle> tris{{0, 1, 2}};
      testing::internal::CaptureStderr();
      const Result r = Triangulate(row.points, RandomOrder(static_cast<int>(row.points.size())), tris);
      testing::internal::GetCapturedStderr();
      EXPECT_NE(r, Result::ok);
      EXPECT_TRUE(tris.empty());
    }
  }
}

// Random small outlines on a coarse grid: most cross or touch themselves, some are simple.
// Under the address sanitizer this is what found the reads outside the tables.
TEST(SeidelOutline, RandomSmallOutlinesTriangulateOrFailCleanly) {
  std::mt19937 rng(11);
  for (const int range : {2, 3, 5}) {
    std::uniform_int_distribution<int> u(0, range);
    for (int k = 0; k < 1500; ++k) {
      std::vector<Point> p;
      const int n = 4 + k % 5;
      for (int i = 0; i < n; ++i) {
        const Point q{static_cast<double>(u(rng)), static_cast<double>(u(rng))};
        if (p.empty() || p.back().x != q.x || p.back().y != q.y) p.push_back(q);
      }
      while (p.size() > 1 && p.back().x == p.front().x && p.back().y == p.front().y) p.pop_back();
      if (p.size() < 3) continue;
      if (TwiceArea(p) < 0) std::reverse(p.begin(), p.end());
      SCOPED_TRACE("range " + std::to_string(range) + " outline " + std::to_string(k));
      for (unsigned seed = 0; seed < 3; ++seed) ExpectTriangulatedOrRefused(p, seed);
    }
  }
}

// ---- the polygon mode's last point ----

class PolygonJob : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("trivola-outline-" + std::to_string(::getpid()) + "-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_);
    crt::pin_time(3);
  }
  void TearDown() override {
    crt::pin_time(std::nullopt);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  int Run(const std::string& outline) {
    std::ofstream(Path("v.txt")) << "1 1 1\n";
    std::ofstream(Path("o.txt")) << outline;
    return TriangulateIt(Path("v.txt").c_str(), Path("o.txt").c_str(), Path("vo.txt").c_str(), "",
                         Path("to.txt").c_str(), 1);
  }
  std::vector<std::array<double, 3>> Vertices() const {
    std::vector<std::array<double, 3>> v;
    std::ifstream in(Path("vo.txt"));
    for (double x, y, z; in >> x >> y >> z;) v.push_back({x, y, z});
    return v;
  }

 private:
  std::filesystem::path dir_;
};

TEST_F(PolygonJob, LastVertexNearTheFirstPointIsKept) {
  // The closing repeat lies within 0.1 of the vertex before it, so the reader drops it; that
  // vertex is then the outline's last point and is no repeat of the first.
  const int n = Run("0 0 1 Line1\n10 0 2 Line1\n10 10 3 Line1\n0 10 4 Line1\n0.05 0.05 5 Line1\n0 0 1 Line1\n");
  EXPECT_EQ(n, 3);
  const auto v = Vertices();
  ASSERT_EQ(v.size(), 5u);
  EXPECT_TRUE(Triangulation.report.error.IsEmpty()) << Triangulation.report.error;
}

TEST_F(PolygonJob, OutputsAreCreatedAfterAPerRegionRun) {
  // A per-region run leaves appendOutput set; the polygon mode still creates its files.
  Triangulation.appendOutput = true;
  EXPECT_EQ(Run("0 0 1 Line1\n10 0 2 Line1\n10 10 3 Line1\n0 10 4 Line1\n0 0 1 Line1\n"), 2);
  EXPECT_EQ(Vertices().size(), 4u);
  EXPECT_TRUE(Triangulation.report.error.IsEmpty()) << Triangulation.report.error;
  Triangulation.appendOutput = false;
}

TEST_F(PolygonJob, ARealPerRegionJobBeforeLeavesTheNextJobsOutputsAlone) {
  auto runFiles = [&](const char* vertices, const char* outline, int mode) {
    return TriangulateIt(Path(vertices).c_str(), Path(outline).c_str(), Path("vo.txt").c_str(), "",
                         Path("to.txt").c_str(), mode);
  };
  auto outputs = [&] { return ReadAll(Path("vo.txt")) + "|" + ReadAll(Path("to.txt")); };
  {
    std::ofstream grid(Path("nv.txt"));
    for (int i = 0; i < 49; ++i) grid << (i % 7) * 10 + (i * 37 % 11) * 0.1 << ' ' << (i / 7) * 10 + (i * 53 % 13) * 0.1 << " 1\n";
  }
  std::ofstream(Path("no.txt")) << "";
  ASSERT_GT(runFiles("nv.txt", "no.txt", 0), 0);
  const std::string normal = outputs();
  // Two regions (the hole cuts the outline in two), appended one after the other.
  std::ofstream(Path("rv.txt")) << "5 5 1\n50 50 1\n";
  std::ofstream(Path("ro.txt")) << "0 0 10 Line1\n100 0 10 Line1\n100 40 10 Line1\n0 40 10 Line1\n"
                                   "0 0 BORDER\n100 0 BORDER\n100 40 BORDER\n0 40 BORDER\n"
                                   "40 -10 0 HoleJ1\n60 -10 0 HoleJ1\n60 50 0 HoleJ1\n40 50 0 HoleJ1\n";
  ASSERT_GT(runFiles("rv.txt", "ro.txt", 0), 2);
  EXPECT_TRUE(Triangulation.appendOutput);  // the per-region mode leaves it set
  // Each polygon job writes its own files from their start.
  EXPECT_EQ(Run("0 0 1 Line1\n10 0 2 Line1\n10 10 3 Line1\n0 10 4 Line1\n0.05 0.05 5 Line1\n0 0 1 Line1\n"), 3);
  EXPECT_EQ(Vertices().size(), 5u);
  EXPECT_EQ(Run("0 0 1 Line1\n10 0 2 Line1\n10 10 3 Line1\n0 10 4 Line1\n"), 2);
  EXPECT_EQ(Vertices().size(), 4u);
  EXPECT_TRUE(Triangulation.report.error.IsEmpty()) << Triangulation.report.error;
  // So does a normal job after a per-region one.
  ASSERT_GT(runFiles("rv.txt", "ro.txt", 0), 2);
  ASSERT_GT(runFiles("nv.txt", "no.txt", 0), 0);
  EXPECT_EQ(outputs(), normal);
  Triangulation.appendOutput = false;
}

TEST_F(PolygonJob, OutlineWithoutClosingRepeatKeepsEveryPoint) {
  EXPECT_EQ(Run("0 0 1 Line1\n10 0 2 Line1\n10 10 3 Line1\n0 10 4 Line1\n"), 2);
  EXPECT_EQ(Vertices().size(), 4u);
  // With its closing repeat the same square still gives four vertex lines.
  EXPECT_EQ(Run("0 0 1 Line1\n10 0 2 Line1\n10 10 3 Line1\n0 10 4 Line1\n0 0 1 Line1\n"), 2);
  EXPECT_EQ(Vertices().size(), 4u);
}

}  // namespace
}  // namespace trivola::seidel
