// Input the predicates cannot use, the process locale, and outputs that cannot be written:
// the readers skip out-of-range points with a note, the numbers read and written do not
// depend on the locale, and every unwritable target gives its error and leaves the other
// files as they were.
#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "tests/triangulation/helpers.h"
#include "triangulation/holes/hole_steps.h"

namespace trivola_test {
namespace {

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    crt::pin_time(4242);
    Triangulation.report = CRunReport();
  }
  void TearDown() override {
    Triangulation.Clear();
    crt::pin_time(std::nullopt);
  }
  int Run(const std::string& vertices, const std::string& outline, const std::string& vo, const std::string& to,
          int mode = 0) {
    return TriangulateIt(vertices.c_str(), outline.c_str(), vo.c_str(), "", to.c_str(), mode);
  }
};

// Runs f and returns what it wrote on standard error.
template <class F>
std::string StderrOf(F f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

using SkipTest = RunTest;

TEST_F(SkipTest, OverflowingCoordinatesAreSkippedAndTheRestIsTriangulated) {
  const std::vector<Xyz> good = RandomPoints(50, 7, 1000, 2000, 100);
  const std::string plain = PointsText(good);
  const std::string vo = TempPath("vo.txt"), to = TempPath("to.txt");
  const int expected = Run(WriteFile("plain.txt", plain), "", vo, to);
  ASSERT_GT(expected, 0);
  const std::string expectedVertices = ReadAll(vo), expectedTriangles = ReadAll(to);

  struct Row {
    const char* name;
    std::string bad;  // lines put before the good ones
    int skipped;      // lines the reader skips with a note
  };
  const std::vector<Row> rows = {
      {"near the largest double", "1e308 1e308 1\n-1.7e308 5 1\n", 2},
      {"beyond 1e15 in y", "1000 2e15 1\n", 1},
      {"beyond 1e15 in z", "1000 2000 -5e15\n", 1},
      {"a non-finite token is no number", "1e400 2000 1\n-inf 3 1\nnan nan 1\n", 0},
      // Coordinates of the fuzzing runs that hung the mesh on infinite margins.
      {"fuzz: huge exponents", "3.1e3089925 5 1\n331508.1e308403 2 3\n", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = WriteFile("bad.txt", row.bad + plain);
    int n = -1;
    const auto start = std::chrono::steady_clock::now();
    const std::string notes = StderrOf([&] { n = Run(file, "", vo, to); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));  // no hang
    EXPECT_EQ(n, expected);
    EXPECT_EQ(ReadAll(vo), expectedVertices);
    EXPECT_EQ(ReadAll(to), expectedTriangles);
    EXPECT_EQ(Triangulation.report.verticesSkipped, row.skipped);
    EXPECT_EQ(Triangulation.report.verticesAccepted, 50);
    EXPECT_EQ(static_cast<int>(std::count(notes.begin(), notes.end(), '\n')), row.skipped) << notes;
    if (row.skipped > 0) {
      EXPECT_NE(notes.find("vertex file line 1: vertex skipped"), std::string::npos) << notes;
    }
  }
}

TEST_F(SkipTest, OnlyOverflowingVerticesLeaveAnEmptyModelAtOnce) {
  // Five such lines used to hang the exact in-circle test on infinite margins.
  const std::string file = WriteFile("v.txt", "1e308 1e308 0\n-1e308 -1e308 0\n1e308 -1e308 0\n-1e308 1e308 0\n0 0 0\n");
  const std::string vo = TempPath("vo.txt"), to = TempPath("to.txt");
  int n = -1;
  const std::string notes = StderrOf([&] { n = Run(file, "", vo, to); });
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Triangulation.report.verticesSkipped, 4);
  EXPECT_EQ(Triangulation.report.verticesAccepted, 1);
}

TEST_F(SkipTest, OutlinePointsBeyondTheRangeAreSkipped) {
  const std::string vertices = WriteFile("v.txt", PointsText(RandomPoints(200, 9)));
  const std::string outline =
      WriteFile("o.txt", "0 0 BORDER\n100 0 BORDER\n1e300 50 BORDER\n100 100 BORDER\n0 100 BORDER\n0 0 BORDER\n"
                         "10 10 1 Line1\n5e15 20 1 Line1\n30 30 1 Line1\n"
                         "40 40 1 Hole1\n60 40 1 Hole1\n60 60 1e16 Hole1\n40 60 1 Hole1\n40 40 1 Hole1\n");
  std::string notes = StderrOf([&] {
    Triangulation.MemberSerialize(CTriangulation::mtHoles, outline.c_str(), "");
    Triangulation.MemberSerialize(CTriangulation::mtBoundary, outline.c_str(), "");
    Triangulation.MemberSerialize(CTriangulation::mtBreakLines, outline.c_str(), "");
  });
  EXPECT_EQ(Triangulation.boundary.points.GetSize(), 5);
  ASSERT_EQ(Triangulation.breakLines.lines.GetSize(), 1);
  EXPECT_EQ(Triangulation.breakLines.lines[0]->points.GetSize(), 2);
  ASSERT_EQ(Triangulation.holes.outlines.GetSize(), 1);
  EXPECT_EQ(Triangulation.holes.outlines[0]->points.GetSize(), 4);
  EXPECT_NE(notes.find("outline file line 3: boundary point skipped"), std::string::npos) << notes;
  EXPECT_NE(notes.find("outline file line 8: break-line point skipped"), std::string::npos) << notes;
  EXPECT_NE(notes.find("outline file line 12: hole point skipped"), std::string::npos) << notes;
  Triangulation.Clear();
  int n = 0;
  StderrOf([&] { n = Run(vertices, outline, TempPath("vo.txt"), TempPath("to.txt")); });
  EXPECT_GT(n, 0);
}

TEST_F(SkipTest, ManySkippedLinesAreSummed) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "1e20 0 0\n";
  text += PointsText(RandomPoints(10, 3));
  const std::string vo = TempPath("vo.txt"), to = TempPath("to.txt");
  const std::string notes = StderrOf([&] { Run(WriteFile("v.txt", text), "", vo, to); });
  EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'), 11) << notes;
  EXPECT_NE(notes.find("vertex file: 15 more vertices skipped"), std::string::npos) << notes;
}

TEST(PredicateTest, NonFiniteAndOverflowingInputGivesNoFlipAtOnce) {
  const double inf = HUGE_VAL, nan = std::nan("");
  struct Row {
    const char* name;
    CVertex a, b, c, p;
  };
  const Row rows[] = {
      {"infinite corner", {-inf, -inf, 0}, {inf, -inf, 0}, {0, inf, 0}, {0, 0, 0}},
      {"NaN point", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {nan, nan, 0}},
      {"products overflow", {-1e200, -1e200, 0}, {1e200, -1e200, 0}, {0, 1e200, 0}, {1, 1, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(trivola::InCircle(row.a, row.b, row.c, row.p), 0.0);
    EXPECT_EQ(trivola::InCircleExact(row.a, row.b, row.c, row.p), 0.0);
  }
  // Ordinary nearly cocircular input still gets its exact sign.
  EXPECT_GT(trivola::InCircle(CVertex(0, 0, 0), CVertex(1, 0, 0), CVertex(1, 1, 0), CVertex(1e-300, 1, 0)), 0.0);
}

// Numbers are read and written the same in a locale whose decimal point is a comma. The locale
// is built for the test (localedef); without the locale sources the test is skipped.
TEST_F(RunTest, OutputsDoNotDependOnTheLocale) {
  const std::string dir = TempPath("locales");
  std::filesystem::create_directories(dir);
  const std::string build = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(build.c_str()) != 0) GTEST_SKIP() << "no locale sources to build de_DE from";

  const std::string vertices = WriteFile("v.txt", PointsText(RandomPoints(300, 31, 500000.25, 6000000.5, 80)));
  const std::string outline =
      WriteFile("o.txt", BoundaryText({{500005.5, 6000005.5}, {500075.5, 6000005.5}, {500075.5, 6000075.5}}) +
                             LineText({{500010.5, 6000010.5, 1.5}, {500060.5, 6000050.5, 2.5}}, "Line1"));
  const std::string vo = TempPath("vo.txt"), to = TempPath("to.txt");
  const int n = Run(vertices, outline, vo, to);
  const std::string v = ReadAll(vo), t = ReadAll(to);
  ASSERT_GT(n, 0);

  ::setenv("LOCPATH", dir.c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  const bool comma = std::string(probe) == "1,5";
  const int m = Run(vertices, outline, vo, to);
  std::setlocale(LC_ALL, "C");
  ::unsetenv("LOCPATH");
  ASSERT_TRUE(comma) << "the locale did not change the decimal point";
  EXPECT_EQ(m, n);
  EXPECT_EQ(ReadAll(vo), v);
  EXPECT_EQ(ReadAll(to), t);
}

// A small tmpfs, full after a few kilobytes (or mounted read-only); needs the right to mount.
class SmallMount {
 public:
  SmallMount(const std::string& dir, const char* options) : dir_(dir) {
    std::filesystem::create_directories(dir_);
    mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options) == 0;
  }
  ~SmallMount() {
    if (mounted_) ::umount(dir_.c_str());
  }
  SmallMount(const SmallMount&) = delete;
  SmallMount& operator=(const SmallMount&) = delete;
  bool mounted() const { return mounted_; }
  bool RemountReadOnly() { return mounted_ && ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=16k") == 0; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// Fault injection at the writers: every unwritable target gives result 0, an error that names
// the file and the system's reason, and leaves the inputs and the other output as they were.
TEST_F(RunTest, UnwritableOutputsTable) {
  const std::string vertices = WriteFile("v.txt", PointsText(RandomPoints(300, 41)));
  const std::string square = LineText({{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}, {0, 0, 1}}, "Line1");
  const std::string outline = WriteFile("o.txt", square);
  // A boundary of as many points as the first break line and a "J" hole: the per-region mode.
  const std::string regions = WriteFile(
      "regions.txt", LineText({{0, 0, 10}, {100, 0, 10}, {100, 40, 10}, {0, 40, 10}, {0, 0, 10}}, "Line1") +
                         BoundaryText({{0, 0}, {100, 0}, {100, 40}, {0, 40}}) +
                         LineText({{40, -10, 5}, {60, -10, 5}, {60, 50, 5}, {40, 50, 5}, {40, -10, 5}}, "HoleJ1"));
  const std::string verticesText = ReadAll(vertices), outlineText = ReadAll(outline), regionsText = ReadAll(regions);
  const std::string dir = TempPath("faults");
  std::filesystem::create_directories(dir);
  const std::string full = dir + "/full";
  SmallMount small(full, "size=8k");
  const std::string readOnly = dir + "/readonly";
  SmallMount frozen(readOnly, "size=16k");
  const bool frozenOk = frozen.RemountReadOnly();

  struct Row {
    const char* name;
    int mode;  // 0 normal, 1 polygon, 2 per-region
    std::string vertexOut, triangleOut;
    const char* failing;  // "v" or "t": the output named in the error
    const char* reason;
    bool available;
  };
  const std::string vo = dir + "/vo.txt", to = dir + "/to.txt";
  const std::vector<Row> rows = {
      {"vertex output in a missing folder", 0, dir + "/none/vo.txt", to, "v", "No such file or directory", true},
      {"vertex output is a folder", 0, dir, to, "v", "Is a directory", true},
      {"vertex output on a full device", 0, "/dev/full", to, "v", "No space left on device", true},
      {"vertex output on a full file system", 0, full + "/vo.txt", to, "v", "No space left on device", small.mounted()},
      {"vertex output on a read-only file system", 0, readOnly + "/vo.txt", to, "v", "Read-only file system", frozenOk},
      {"triangle output in a missing folder", 0, vo, dir + "/none/to.txt", "t", "No such file or directory", true},
      {"triangle output on a full device", 0, vo, "/dev/full", "t", "No space left on device", true},
      {"polygon mode: triangle output in a missing folder", 1, vo, dir + "/none/to.txt", "t",
       "No such file or directory", true},
      {"polygon mode: triangle output on a full device", 1, vo, "/dev/full", "t", "No space left on device", true},
      {"polygon mode: vertex output on a full device", 1, "/dev/full", to, "v", "No space left on device", true},
      {"polygon mode: vertex output is a folder", 1, dir, to, "v", "Is a directory", true},
      {"per-region mode: vertex output on a full device", 2, "/dev/full", to, "v", "No space left on device", true},
      {"per-region mode: triangle output in a missing folder", 2, vo, dir + "/none/to.txt", "t",
       "No such file or directory", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.available) {
      std::printf("  [ skipped row ] %s (cannot mount a tmpfs here)\n", row.name);
      continue;
    }
    const bool vertexFails = std::string(row.failing) == "v";
    // The output that does not fail holds a stale text before the run.
    const std::string& other = vertexFails ? row.triangleOut : row.vertexOut;
    { std::ofstream(other, std::ios::binary) << "stale\n"; }
    int n = -1;
    const std::string notes = StderrOf([&] {
      n = Run(vertices, row.mode == 2 ? regions : outline, row.vertexOut, row.triangleOut, row.mode == 1 ? 1 : 0);
    });
    EXPECT_EQ(Triangulation.report.mode, row.mode);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(Triangulation.outputFailed);
    const std::string& failed = vertexFails ? row.vertexOut : row.triangleOut;
    EXPECT_EQ(Triangulation.report.error.Str(), "cannot write output file '" + failed + "': " + row.reason);
    EXPECT_EQ(ReadAll(vertices), verticesText);
    EXPECT_EQ(ReadAll(outline), outlineText);
    EXPECT_EQ(ReadAll(regions), regionsText);
    const std::string otherText = ReadAll(other);
    if (vertexFails) {
      // Triangles without their vertex lines are no result: the triangle file is either left
      // as it was (normal mode) or holds no triangle.
      EXPECT_TRUE(otherText == "stale\n" || otherText.empty()) << otherText;
      if (row.mode != 1) {
        EXPECT_EQ(otherText, "stale\n");
      }
    } else if (row.mode == 1) {
      EXPECT_EQ(otherText, row.triangleOut == "/dev/full" ? "" : "stale\n");  // no vertex line written
    }
    std::remove(vo.c_str());
    std::remove(to.c_str());
  }
}

// The turns of the hole carving about a vertex are bounded by the mesh's half-edges: links
// about a vertex that do not close (one twin sending the turn back to the half-edge it came
// from, so that it never reaches the triangle it looks for) end the run with the error naming
// the step; the turns at the start and the end used to stop silently after a fixed count.
class CarveTurnBound : public ModelTest {};

TEST_F(CarveTurnBound, LinksThatDoNotCloseAreReported) {
  Load(PointsText(RandomPoints(60, 7, 0, 0, 100)), "");
  model.TrivolaIt();
  auto turn = [](CEdge* h) { return h->next != nullptr && h->next->next != nullptr ? h->next->next->twin : nullptr; };
  // An interior data vertex with at least four triangles about it, and h0 leaving it.
  CEdge* h0 = nullptr;
  for (CEdge* e : model.edges.edges) {
    if (e == nullptr || e->origin->kind != kindData) continue;
    CEdge* h = e;
    int n = 0;
    do {
      h = turn(h);
      ++n;
    } while (h != nullptr && h != e && n < 100);
    if (h == e && n >= 4) {
      h0 = e;
      break;
    }
  }
  ASSERT_NE(h0, nullptr);
  CEdge* h1 = turn(h0);
  CEdge* h2 = turn(h1);
  const CVertex& v = *h0->origin;
  // Towards the middle of h2's triangle, which the broken turn never reaches.
  const CVertex to((v.x + h2->dest->x + h2->next->dest->x) / 3, (v.y + h2->dest->y + h2->next->dest->y) / 3, 0);
  const struct {
    const char* name;
    trivola::CarveTurn turn;
    const char* step;
  } rows[] = {
      {"start of a segment", trivola::ctStart, "holes: turn at the start of a segment: more than "},
      {"end of a segment", trivola::ctEnd, "holes: turn at the end of a segment: more than "},
      {"vertex ahead", trivola::ctAhead, "holes: turn about a vertex: more than "},
      {"snap of an outline point", trivola::ctSnap, "holes: snap of an outline point: more than "},
  };
  const long bound = static_cast<long>(model.edges.edges.GetSize()) + 16;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Intact links: the turn finds h2 (or nothing ahead) without an error.
    if (row.turn != trivola::ctAhead) {
      EXPECT_EQ(trivola::CarveTurnAt(model, h0, to, row.turn), h2);
    } else {
      EXPECT_NO_THROW(trivola::CarveTurnAt(model, h0, to, row.turn));
    }
    CEdge* back = h1->next->next;
    CEdge* twin = back->twin;
    back->twin = h1;
    std::string message;
    try {
      trivola::CarveTurnAt(model, h0, to, row.turn);
    } catch (const CException& e) {
      message = e.what();
    }
    back->twin = twin;
    EXPECT_EQ(message, std::string(row.step) + std::to_string(bound) + " steps; the input makes no progress there");
  }
}

// Garbled surveys the fuzzer found, where a hole segment's crossings made no progress: one falls
// on a vertex of the triangles it crosses (the same edge was split at the same point until memory
// ran out), one creeps on by ever smaller steps. Each run ends, with the outline notes or with
// the bound's error, instead of splitting until memory runs out.
TEST_F(RunTest, HoleCrossingsThatMakeNoProgressEnd) {
  const std::string dir = std::string(GEO_TEST_DATA) + "/fuzz/";
  const struct {
    const char* files;
    const char* said;  // in the notes, or the error when the run stops
  } rows[] = {
      {"trivola-hole-split", "hole outline 0 has a point outside the frame"},
      {"trivola-hole-creep", "holes: crossings of a segment: more than "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.files);
    std::string error;
    const std::string notes = StderrOf([&] {
      try {
        Run(dir + row.files + "-vertices.txt", dir + row.files + "-outline.txt", TempPath("fz_vertices.txt"),
            TempPath("fz_triangles.txt"));
      } catch (const CException& e) {
        error = e.what();
      }
    });
    const std::string said = notes + error;
    EXPECT_NE(said.find(row.said), std::string::npos) << said;
    Triangulation.Clear();
  }
}

// A merged hole outline whose spike is narrower than a grid step at its tip (a fuzzed survey):
// the border runs out along one edge and back along its twin, and a flood from the way back went
// out into the terrain and removed every triangle. The terrain outside the hole is kept (of the
// 331 triangles written now, 229 lay outside the hole before the border was mended).
TEST_F(RunTest, HoleSpikeNarrowerThanAGridStepKeepsTheTerrain) {
  const std::string dir = std::string(GEO_TEST_DATA) + "/fuzz/";
  const std::string to = TempPath("spike_triangles.txt");
  const std::string notes = StderrOf([&] {
    Run(dir + "trivola-hole-spike-vertices.txt", dir + "trivola-hole-spike-outline.txt", TempPath("spike_vertices.txt"),
        to);
  });
  const std::string triangles = ReadAll(to);
  EXPECT_GT(std::count(triangles.begin(), triangles.end(), '\n'), 229) << notes;
}

}  // namespace
}  // namespace trivola_test
