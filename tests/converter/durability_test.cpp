// The converter on a job database that fails or is shared: a disk that fills up during a run
// (fault-injecting VFS) in both modes, with and without grouped commits, and two `sorvan
// convert` processes importing into one job at the same time.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../jobdb/faulty_vfs.h"
#include "../jobdb/query.h"
#include "conversion.h"
#include "converter/ProgressDialog.h"

namespace sorvan {
namespace {

using namespace sorvan::testing;
using jobdb_test::FaultyVfs;

// Checks that a job stays consistent when its writes fail part-way and when two processes import
// into it at once. PointsDoc and SurfaceDoc generate inputs of a known size. The disk test
// measures the writes of an undisturbed run and then lets a second run fail half-way through that
// number; the other test forks two sorvan processes onto a job that already exists. Both finish by
// querying the file through Count, with DanglingReferences and SQLite's integrity check in common,
// and they do so only after the database is closed or both children have ended.
std::int64_t Count(const std::string& path, const std::string& sql) { return jobdb_test::QueryNumber(path, sql); }

// References between the object tables that point at nothing (0 in a sound job).
std::int64_t DanglingReferences(const std::string& job) {
  // Adds one count per kind of reference. Counts are not negative and cannot cancel out, so 0
  // means that none of them dangles, though a larger sum does not tell which table is at fault.
  // The two references that may be null are tested for it first. A new table that refers to
  // another needs its own term here.
  return Count(job,
               "SELECT (SELECT count(*) FROM points p WHERE p.abstract_point_id IS NOT NULL AND NOT EXISTS "
               "(SELECT 1 FROM abstract_points a WHERE a.id = p.abstract_point_id)) + "
               "(SELECT count(*) FROM code_instances c WHERE c.owner_kind = 1 AND NOT EXISTS "
               "(SELECT 1 FROM abstract_points a WHERE a.id = c.owner_id)) + "
               "(SELECT count(*) FROM code_instances c WHERE c.owner_kind = 2 AND NOT EXISTS "
               "(SELECT 1 FROM features f WHERE f.id = c.owner_id)) + "
               "(SELECT count(*) FROM code_instances c WHERE NOT EXISTS "
               "(SELECT 1 FROM code_descriptors d WHERE d.id = c.descriptor_id)) + "
               "(SELECT count(*) FROM code_descriptors d WHERE d.group_id IS NOT NULL AND NOT EXISTS "
               "(SELECT 1 FROM code_groups g WHERE g.id = d.group_id)) + "
               "(SELECT count(*) FROM feature_segments s WHERE NOT EXISTS "
               "(SELECT 1 FROM features f WHERE f.id = s.feature_ref)) + "
               "(SELECT count(*) FROM line_work l WHERE NOT EXISTS "
               "(SELECT 1 FROM features f WHERE f.id = l.feature_ref)) + "
               "(SELECT count(*) FROM tin_triangles t WHERE NOT EXISTS "
               "(SELECT 1 FROM features f WHERE f.id = t.feature_ref))");
}

// n coded points named prefix1..prefixN and a plan feature over the first two of them.
std::string PointsDoc(const std::string& prefix, int n) {
  std::string body = "<CgPoints>\n";
  for (int i = 1; i <= n; ++i) {
    // Point 8 of prefix P becomes name P8, code C1, at 1008 2008 5. The remainder by 7 makes the
    // points share seven codes, and the first coordinate keeps every point distinct.
    body += "<CgPoint name=\"" + prefix + std::to_string(i) + "\" code=\"C" + std::to_string(i % 7) + "\">" +
            std::to_string(1000 + i) + " " + std::to_string(2000 + i % 97) + " 5</CgPoint>\n";
  }
  // The feature follows the points, so both references name points already read; n must be at
  // least 2 for them to exist.
  body += "</CgPoints>\n<PlanFeatures><PlanFeature name=\"" + prefix + "F\"><CoordGeom><Line><Start pntRef=\"" +
          prefix + "1\"/><End pntRef=\"" + prefix + "2\"/></Line></CoordGeom></PlanFeature></PlanFeatures>\n";
  return Doc(body);
}

// Builds a strip of n squares, each split into two triangles: n + 1 rows of two points and 2n
// faces. SurfaceDoc(2000) therefore has 4002 points and 4000 faces.
std::string SurfaceDoc(int n) {
  std::string pnts, faces;
  for (int i = 0; i <= n; ++i) {
    pnts += "<P id=\"" + std::to_string(2 * i + 1) + "\">0 " + std::to_string(i) + " 1</P>";
    pnts += "<P id=\"" + std::to_string(2 * i + 2) + "\">1 " + std::to_string(i) + " 2</P>";
  }
  for (int i = 0; i < n; ++i) {
    // Row i holds the ids 2i + 1 and 2i + 2. For i = 0 the faces are 1 2 3 and 2 4 3, which share
    // the edge 2-3 and turn the same way.
    const int a = 2 * i + 1;
    faces += "<F>" + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 2) + "</F>";
    faces += "<F>" + std::to_string(a + 1) + " " + std::to_string(a + 3) + " " + std::to_string(a + 2) + "</F>";
  }
  return Doc("<Surfaces><Surface name=\"Ground\"><Definition surfType=\"TIN\"><Pnts>" + pnts + "</Pnts><Faces>" +
             faces + "</Faces></Definition></Surface></Surfaces>");
}

// One case of the disk test. The name becomes part of the gtest test name, so it must be unique
// and made of letters and digits.
struct FaultRow {
  const char* name;
  int mode;
  bool grouped;
  FaultyVfs::Mode fault;
};

class ConverterFullDisk : public ::testing::TestWithParam<FaultRow> {};

// The disk fills half-way through the run's writes: the run reports one error (or, when the
// fault was absorbed by writing the group again, none) and every point the progress dialog
// counted as written, and the job preparation, are in the job afterwards.
TEST_P(ConverterFullDisk, EveryPointCountedIsKept) {
  const FaultRow& row = GetParam();
  TempDir dir;
  const std::string input = dir.Write("in.xml", row.mode == 2 ? PointsDoc("P", 3000) : SurfaceDoc(2000));
  // The measuring run and the failing run go through the same steps, so the number of writes found
  // by the first can place the fault in the second.
  auto run = [&](const std::string& job, FaultyVfs* vfs, long allowed) {
    ODM::DbDatabaseC database;
    database.Open(job.c_str(), ODM::kOpenReadWriteCreate);
    if (row.grouped) database.SetSpecificParameter("CommitInterval", L"2");
    // Armed once the database is open, so the fault falls into the run or the closing and not into
    // the opening.
    if (vfs) vfs->Arm(row.fault, allowed);
    win32::MessageBoxRecorder boxes;
    RunResult r;
    std::string closeError;
    const win32::HWND window = win32::CreateHostWindow("test", [&r](const win32::WindowEvent& e) {
      if (e.kind == win32::WindowEventKind::TextChanged) {
        // Each change overwrites the one before, so the map ends with the last text shown. The
        // callback holds r by reference, which is why the window is destroyed before r is
        // returned.
        r.counters[win32::GetDlgCtrlID(e.window)] = win32::GetWindowTextA(e.window);
      }
    });
    ::testing::internal::CaptureStderr();
    r.result = ConvertLandXmlToOrvex(window, row.mode, input.c_str(), &database, L"Full");
    win32::DestroyWindow(window);
    const std::string shown = r.counters[kIdPointsValue];
    // An empty text counts as 0, since stoul would throw on it.
    const std::uint32_t counted = shown.empty() ? 0u : static_cast<std::uint32_t>(std::stoul(shown));
    try {
      database.Close();
    } catch (const ODM::DbErrorC& e) {
      // A run that claimed success but failed on closing turns into -2, which the test refuses; a
      // failure already reported keeps its own result.
      r.result = r.result == 0 ? -2 : r.result;  // a second, separate report
      closeError = e.GetErrorString();
    }
    r.errors = ::testing::internal::GetCapturedStderr() + closeError;
    // Disarmed after Close, so that writes made while closing are exposed to the fault as well.
    if (vfs) vfs->Disarm();
    return std::pair{r, counted};
  };
  FaultyVfs vfs;
  const long before = vfs.Writes();
  // A budget of 2^40 writes is more than the run can use, so the fault does not strike while its
  // writes are counted.
  auto [dry, total] = run(dir.File("dry.gpkg"), &vfs, 1L << 40);
  ASSERT_EQ(dry.result, 0) << dry.errors;
  const long writes = vfs.Writes() - before;
  // With at least three writes, half of them is 1 or more, so the fault leaves room for a write
  // before it and strikes before the end.
  ASSERT_GT(writes, 2);
  const std::string job = dir.File("job.gpkg");
  auto [r, counted] = run(job, &vfs, writes / 2);
  // Without this check the test could pass although the fault was never reached.
  EXPECT_GE(vfs.Failures(), 1);
  EXPECT_NE(r.result, -2) << "an error after the run's own report: " << r.errors;
  EXPECT_LE(r.errorLines(), 1u) << r.errors;
  if (r.result != 0) {
    EXPECT_EQ(r.errorLines(), 1u) << r.errors;
    EXPECT_NE(r.errors.find(job), std::string::npos) << "the error names the job file: " << r.errors;
  }
  EXPECT_EQ(Count(job, "SELECT count(*) FROM job WHERE name = 'Full'"), 1) << "the job preparation";
  if (row.mode == 2) {
    EXPECT_LE(counted, total);
    // More points may be stored than the dialog had shown when the run stopped. Fewer would mean
    // that a point reported as written was lost.
    EXPECT_GE(Count(job, "SELECT count(*) FROM points"), static_cast<std::int64_t>(counted));
  }
  EXPECT_EQ(DanglingReferences(job), 0);
  EXPECT_EQ(Count(job, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
}

// The grouped rows use the transient fault only, while writing at each commit meets both kinds for
// points and the persistent one for surfaces.
INSTANTIATE_TEST_SUITE_P(
    Faults, ConverterFullDisk,
    ::testing::Values(FaultRow{"PointsEachCommitPersistent", 2, false, FaultyVfs::Mode::Persistent},
                      FaultRow{"PointsEachCommitTransient", 2, false, FaultyVfs::Mode::Transient},
                      FaultRow{"PointsGroupedTransient", 2, true, FaultyVfs::Mode::Transient},
                      FaultRow{"SurfaceEachCommitPersistent", 1, false, FaultyVfs::Mode::Persistent},
                      FaultRow{"SurfaceGroupedTransient", 1, true, FaultyVfs::Mode::Transient}),
    [](const ::testing::TestParamInfo<FaultRow>& row) { return std::string(row.param.name); });

// Two hosts import two files into one job at once: both finish with every point of both
// files, or the second stops with the database error while the first keeps everything; no
// reference points at nothing either way.
TEST(ConcurrentImport, TwoProcessesIntoOneJob) {
  const std::string sorvan = std::string(GEO_BIN_DIR) + "/sorvan";
  if (access(sorvan.c_str(), X_OK) != 0) GTEST_SKIP() << "sorvan not built";
  TempDir dir;
  const std::string job = dir.File("job.gpkg");
  const std::string a = dir.Write("a.xml", PointsDoc("A", 20000));
  const std::string b = dir.Write("b.xml", PointsDoc("B", 20000));
  // This first import creates the job, so the two processes do not race to create it. Its ten
  // points are counted again at the end to show that the others left them alone.
  ASSERT_EQ(std::system(("'" + sorvan + "' convert '" + dir.Write("c.xml", PointsDoc("C", 10)) + "' '" + job +
                         "' --quiet 2>/dev/null").c_str()), 0);
  auto start = [&](const std::string& input) {
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string log = input + ".log";
      // The redirection survives exec, so what the process reports goes to a log beside its input.
      std::freopen(log.c_str(), "w", stderr);
      execl(sorvan.c_str(), "sorvan", "convert", input.c_str(), job.c_str(), "--quiet", static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit skips the exit handlers and buffers the child
      // inherited from the test program, and 127 fails the check for 0 or 1 below.
      _exit(127);
    }
    return pid;
  };
  // Both are started before either is waited for; otherwise the imports would run one after the
  // other.
  const pid_t pa = start(a), pb = start(b);
  auto wait = [](pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const int ra = wait(pa), rb = wait(pb);
  EXPECT_TRUE(ra == 0 || rb == 0) << ra << " " << rb;
  EXPECT_TRUE((ra == 0 || ra == 1) && (rb == 0 || rb == 1)) << ra << " " << rb;
  for (auto [prefix, result] : {std::pair{"A", ra}, std::pair{"B", rb}}) {
    const std::int64_t kept = Count(job, std::string("SELECT count(*) FROM abstract_points WHERE point_id LIKE '") +
                                              prefix + "%'");
    // An import that stopped may have kept part of its points, so its exact count is checked only
    // after success.
    if (result == 0) {
      EXPECT_EQ(kept, 20000) << prefix;
      EXPECT_EQ(Count(job, std::string("SELECT count(*) FROM features WHERE feature_id = '") + prefix + "F'"), 1);
    }
  }
  EXPECT_EQ(Count(job, "SELECT count(*) FROM abstract_points WHERE point_id LIKE 'C%'"), 10);
  // Holds after a stopped import too: no abstract point may be left without its row in points, or
  // the other way round.
  EXPECT_EQ(Count(job, "SELECT count(*) FROM points"), Count(job, "SELECT count(*) FROM abstract_points"));
  EXPECT_EQ(DanglingReferences(job), 0);
  EXPECT_EQ(Count(job, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
}

}  // namespace
}  // namespace sorvan
