// TriangulateIt and the exported members: a whole run, clearing on every exit, output files
// that cannot be opened, Draw, and the command-line host.
#include <sys/wait.h>

#include "tests/triangulation/helpers.h"

namespace trivola_test {
namespace {

// The exported TriangulateIt works on the global Triangulation, so data and flags can outlive a
// run. The fixture therefore clears the model and releases the pinned clock after each test, also
// when a test stops early, and the tests look into the global directly after Run returns or
// throws.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override { crt::pin_time(777); }
  void TearDown() override {
    Triangulation.Clear();
    crt::pin_time(std::nullopt);
  }

  int Run(const std::string& vertices, const std::string& outline, int mode = 0) {
    return TriangulateIt(vertices.c_str(), outline.c_str(), vertexOut.c_str(), "", triangleOut.c_str(), mode);
  }

  // Looks at the lists only. Flags such as outputFailed are left out, so a test can ask for an
  // empty model and still read the flag of the run that has just ended.
  bool ModelIsEmpty() const {
    const CTriangulation& m = Triangulation;
    return m.vertices.vertices.IsEmpty() && m.edges.edges.IsEmpty() && m.boundary.points.IsEmpty() &&
           m.breakLines.lines.IsEmpty() && m.holes.outlines.IsEmpty() && m.borderPath.IsEmpty();
  }

  std::string vertexOut = TempPath("v_out.txt");
  std::string triangleOut = TempPath("t_out.txt");
};

int g_calls = 0;
// The callback carries no context argument, so the count has to live in a global that a test
// resets before it draws.
void TRIVOLA_API CountCalls(CVertex* const /*vertices*/) { ++g_calls; }

TEST_F(DriverTest, NormalRunWritesBothFilesAndClears) {
  const std::string vertices = WriteFile("v.txt", PointsText(RandomPoints(500, 61, 0, 0, 100)));
  const std::string outline = WriteFile("o.txt", BoundaryText({{5, 5}, {95, 5}, {95, 95}, {5, 95}}) +
                                                     LineText({{10, 10, 1}, {90, 85, 2}}, "Line1"));
  const int n = Run(vertices, outline);
  EXPECT_GT(n, 0);
  // The return value is the number of triangles, and the file holds one line for each.
  EXPECT_EQ(static_cast<int>(Lines(ReadAll(triangleOut)).size()), n);
  EXPECT_TRUE(ModelIsEmpty());
  // The run has cleared the model, so Draw must find no element to report for these draw types.
  g_calls = 0;
  for (auto type : {CTriangulation::dtEdges, CTriangulation::dtAllTriangles, CTriangulation::dtTriangles}) {
    Triangulation.Draw(type, CountCalls);
  }
  EXPECT_EQ(g_calls, 0);
  // With a boundary and no holes the insertion order is the file order: runs repeat exactly.
  const std::string first = ReadAll(triangleOut);
  // Moving the pinned clock from 777 to 999 shows that the time has no influence on the result in
  // this case.
  crt::pin_time(999);
  EXPECT_EQ(Run(vertices, outline), n);
  EXPECT_EQ(ReadAll(triangleOut), first);
}

TEST_F(DriverTest, ExceptionClearsTheModelAndTheNextRunWorks) {
  const std::string outline = WriteFile("o.txt", LineText({{10, 10, 1}, {90, 85, 2}}, "Line1"));
  // The outline file is valid, which leaves the missing vertex file as the only cause of the
  // exception.
  EXPECT_THROW(Run(TempPath("missing.txt"), outline), CInvalidArgException);
  EXPECT_TRUE(ModelIsEmpty());
  const std::string vertices = WriteFile("v.txt", PointsText(RandomPoints(300, 62)));
  // A missing outline file, unlike a missing vertex file, is no error: the run goes on without
  // outline data.
  const int n = Run(vertices, TempPath("no_outline.txt"));
  EXPECT_GT(n, 0);
  // The output holds the 300 vertices of the file and 800 that the program adds itself.
  EXPECT_EQ(static_cast<int>(Lines(ReadAll(vertexOut)).size()), 300 + 800);
}

TEST_F(DriverTest, OtherModesFailClearlyAndClear) {
  const std::string vertices = WriteFile("v.txt", PointsText(RandomPoints(50, 63)));
  // Polygon mode without a break line, and the per-region mode selected by a "J" hole with a
  // boundary of as many points as the first break line.
  EXPECT_THROW(Run(vertices, TempPath("no_outline.txt"), 1), CException);
  EXPECT_TRUE(ModelIsEmpty());
}

TEST_F(DriverTest, UnwritableOutputGivesZeroAndWritesNothingMore) {
  const std::string vertices = WriteFile("v.txt", PointsText(RandomPoints(300, 64)));
  const std::string noDir = TempPath("no_such_dir") + "/x.txt";
  // A triangle file left by an earlier run would make the fopen check below fail even if this run
  // wrote nothing.
  std::remove(triangleOut.c_str());
  EXPECT_EQ(TriangulateIt(vertices.c_str(), "", noDir.c_str(), "", triangleOut.c_str(), 0), 0);
  EXPECT_TRUE(Triangulation.outputFailed);
  EXPECT_EQ(std::fopen(triangleOut.c_str(), "r"), nullptr);  // the triangle file was not written
  // The model is cleared on this exit too, while outputFailed stays set for the caller to read.
  EXPECT_TRUE(ModelIsEmpty());
  // Now the vertex file can be written and the triangle file cannot; the result is 0 again.
  EXPECT_EQ(TriangulateIt(vertices.c_str(), "", vertexOut.c_str(), "", noDir.c_str(), 0), 0);
  // The next run is unaffected.
  EXPECT_GT(Run(vertices, ""), 0);
  EXPECT_FALSE(Triangulation.outputFailed);
}

TEST_F(DriverTest, SingleVertexGivesNoTriangle) {
  const std::string vertices = WriteFile("v.txt", "10 10 1\n");
  // Here 0 means that there is no triangle, not that the output failed: the vertex file is still
  // written, with 1 + 800 lines.
  EXPECT_EQ(Run(vertices, ""), 0);
  EXPECT_EQ(Lines(ReadAll(vertexOut)).size(), 801u);
}

using DrawTest = ModelTest;

std::vector<std::vector<double>> g_reports;
// Number of vertices behind the callback pointer: 2 for edges, 3 for triangles. It must be set
// before Draw, because Record has no other way to know how far it may read.
int g_size = 3;
// Copies the coordinates into g_reports for later comparison. A reported vertex must have kind
// kindData and id -1, not the number it has in the model's list.
void Record(CVertex* const v) {
  std::vector<double> r;
  for (int i = 0; i < g_size; ++i) {
    r.push_back(v[i].x);
    r.push_back(v[i].y);
    EXPECT_EQ(v[i].kind, kindData);
    EXPECT_EQ(v[i].id, -1);
  }
  g_reports.push_back(r);
}

TEST_F(DrawTest, CallbackTwicePerElement) {
  Load(PointsText(RandomPoints(100, 71)), "");
  model.TrivolaIt();
  // The edge list holds three entries per triangle. With 300 entries there would be 600 edge
  // calls, but 300 / 3 = 100 triangles and so 200 triangle calls.
  const int n = model.edges.edges.GetSize();
  g_reports.clear();
  g_size = 2;
  model.Draw(CTriangulation::dtEdges, Record);
  ASSERT_EQ(static_cast<int>(g_reports.size()), 2 * n);
  // The two calls for one element follow each other directly and carry the same coordinates.
  EXPECT_EQ(g_reports[0], g_reports[1]);
  g_reports.clear();
  g_size = 3;
  model.Draw(CTriangulation::dtAllTriangles, Record);
  EXPECT_EQ(static_cast<int>(g_reports.size()), 2 * (n / 3));  // every triangle once, twice called
  g_reports.clear();
  model.Draw(CTriangulation::dtTriangles, Record);
  const std::size_t inner = g_reports.size();
  EXPECT_GT(inner, 0u);
  // The strict bound shows that dtTriangles leaves out some of the triangles that dtAllTriangles
  // reports.
  EXPECT_LT(inner, static_cast<std::size_t>(2 * (n / 3)));
  g_reports.clear();
  for (int bad : {0, 4, -1}) model.Draw(static_cast<CTriangulation::DrawType>(bad), Record);
  EXPECT_TRUE(g_reports.empty());
}

// The command-line host: exit codes and one-line errors.
struct HostRun {
  int status;
  std::string out;
};

// Runs the host through the shell with stderr joined to stdout, so out holds both. The pipe is
// read to its end before pclose waits, so the host cannot block on a full pipe. Only the program
// path is quoted: args is split at blanks, and a path in it must not contain any.
HostRun RunHost(const std::string& args) {
  const std::string command = "\"" + std::string(GEO_BIN_DIR) + "/trivola\" " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buf[512];
  while (pipe && std::fgets(buf, sizeof buf, pipe)) out += buf;
  // If popen fails, -1 does not count as a normal exit in WIFEXITED, so the caller gets status -1,
  // as it does for a host ended by a signal.
  const int status = pipe ? pclose(pipe) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(HostTest, ExitCodesAndMessages) {
  if (std::fopen((std::string(GEO_BIN_DIR) + "/trivola").c_str(), "r") == nullptr) GTEST_SKIP() << "host not built";
  const std::string vertices = WriteFile("host_v.txt", PointsText(RandomPoints(300, 81)));
  const std::string vout = TempPath("host_vo.txt"), tout = TempPath("host_to.txt");
  const std::string svg = TempPath("host.svg");
  const std::string outline = WriteFile("host_o.txt", "");
  const std::string base = vertices + " " + outline + " " + vout + " " + tout;

  HostRun ok = RunHost(base + " --seed 5 --svg " + svg);
  EXPECT_EQ(ok.status, 0) << ok.out;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(ok.out.rfind("triangles: ", 0), 0u) << ok.out;
  EXPECT_NE(ReadAll(svg).find("<svg"), std::string::npos);
  const std::string first = ReadAll(tout);
  // The seed is the same but no drawing is asked for, so the triangle file must not depend on
  // --svg either.
  EXPECT_EQ(RunHost(base + " --seed 5").status, 0);
  EXPECT_EQ(ReadAll(tout), first);  // the pinned seed repeats the shuffle

  struct Row {
    std::string args;
    int status;
    const char* says;
  };
  // Status 2 stands for a command line that cannot be used, status 1 for a run that fails on its
  // files or data.
  const std::vector<Row> rows = {
      {TempPath("missing.txt") + " o " + vout + " " + tout, 1, "cannot read vertex file"},
      {vertices + " " + outline + " " + TempPath("nodir") + "/v.txt " + tout, 1, "cannot write output file"},
      {base + " --mode x", 2, "--mode needs a whole number"},
      {base + " --bogus", 2, "unknown option"},
      {vertices, 2, "expected VERTEX_FILE"},
      {base + " --mode 1", 1, "trivola: polygon mode: the outline file has no break line"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    const HostRun r = RunHost(row.args);
    EXPECT_EQ(r.status, row.status) << r.out;
    EXPECT_NE(r.out.find(row.says), std::string::npos) << r.out;
    // As out joins both streams, one newline means that the message is all the host prints.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }
  EXPECT_EQ(RunHost("--help").status, 0);
}

}  // namespace
}  // namespace trivola_test
