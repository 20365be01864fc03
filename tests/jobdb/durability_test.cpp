// Durability of the job database under faults and a second writer: ids taken inside the
// write transaction, rollbacks that touch only their own rows, and writes that fail (a full
// disk, through a fault-injecting VFS) with and without grouped commits.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>

#include "faulty_vfs.h"
#include "query.h"
#include "jobdb_fixture.h"

namespace {

using jobdb_test::FaultyVfs;
using jobdb_test::TempDir;

std::int64_t Count(const std::string& path, const std::string& sql) { return jobdb_test::QueryNumber(path, sql); }

std::string Point(int i) { return "P" + std::to_string(i); }

void Write(ODM::DbDatabaseC& db, int i) {
  const std::string id = Point(i);
  const std::wstring wid(id.begin(), id.end());
  jobdb_test::WritePoint(db, wid.c_str(), 100.0 + i, 200.0 + i, 1.0, L"CODE", L"", i);
}

bool Kept(const std::string& path, int i) {
  return Count(path, "SELECT count(*) FROM abstract_points a JOIN points p ON p.abstract_point_id = a.id "
                     "WHERE a.point_id = '" + Point(i) + "'") == 1;
}

// Two connections writing one job in turns (five points each, one group with grouping): every id is new, nothing of the other's is touched.
TEST(Durability, TwoConnectionsNeverShareIds) {
  for (const wchar_t* interval : {L"0", L"100000"}) {
    SCOPED_TRACE(interval[0] == L'0' ? "one SQLite transaction each" : "grouped commits");
    TempDir dir;
    const std::string path = dir.file("job.gpkg");
    ODM::DbDatabaseC a, b;
    a.Open(path.c_str(), 3);
    jobdb_test::PrepareJob(a, L"Two", 0);
    b.Open(path.c_str(), 2);
    a.SetSpecificParameter("CommitInterval", interval);
    b.SetSpecificParameter("CommitInterval", interval);
    for (int i = 0; i < 40; ++i) {
      try {
        Write((i / 5) % 2 ? b : a, i);
      } catch (const ODM::DbErrorC& e) {
        ADD_FAILURE() << Point(i) << ": " << e.GetErrorString();
      }
      if (i % 5 == 4) ((i / 5) % 2 ? b : a).CommitPending();  // the other writer's turn
    }
    {  // a rollback of one writer leaves the other's rows alone
      ODM::DbTransactionC t(b);
      t.Begin(true, false);
      ODM::DbAbstractPointC::CreateAbstractPoint(b)->SetPointId(L"rolled back");
      t.Rollback();
    }
    a.Close();
    b.Close();
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(Kept(path, i)) << Point(i);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM abstract_points"), 40);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM code_instances"), 40);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM points p LEFT JOIN abstract_points a ON a.id = p.abstract_point_id "
                          "WHERE a.id IS NULL"), 0);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM code_instances c LEFT JOIN abstract_points a ON a.id = c.owner_id "
                          "WHERE a.id IS NULL"), 0);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM code_descriptors WHERE code_id = 'CODE'"), 1);
  }
}

// A rollback inside a group returns to the group's savepoint and writes the group again from
// its redo log: every row once (a statement reset twice before its values must not run twice).
TEST(Durability, ARollbackInAGroupWritesTheGroupAgainExactly) {
  TempDir dir;
  const std::string path = dir.file("job.gpkg");
  {
    ODM::DbDatabaseC db;
    db.Open(path.c_str(), 3);
    db.SetSpecificParameter("CommitInterval", L"100000");
    jobdb_test::PrepareJob(db, L"Redo", 0);
    GMP::Polyline2DC line;
    for (int i = 0; i < 5; ++i) line.AddSegment(GMP::LineC(GMP::Point3DC(i, 0, 0), GMP::Point3DC(i + 1, 0, 0)));
    jobdb_test::WriteFeature(db, L"Kerb", line, L"K", 1.0);
    GMP::RefCountPtrC<GMP::TerrainModelC> model = jobdb_test::StartSurface(db, L"Ground");
    ASSERT_TRUE(model);
    // 20 triangles: rows that go in several to a statement and rows that go one at a time.
    for (int i = 0; i < 20; ++i) model->AddTriangle(jobdb_test::Tri(i, 0, 1, i + 1, 0, 1, i, 1, 1));
    jobdb_test::WriteSurface(db, L"Ground", model.get(), 2.0);
    Write(db, 1);
    {
      ODM::DbTransactionC t(db);
      t.Begin(true, false);
      ODM::DbAbstractPointC::CreateAbstractPoint(db)->SetPointId(L"rolled back");
      t.Checkpoint();
      ODM::DbAbstractPointC::CreateAbstractPoint(db)->SetPointId(L"also rolled back");
      ODM::DbAbstractPointC::CreateAbstractPoint(db)->SetPointId(L"x");
      t.Checkpoint();  // written: the rollback returns to this checkpoint and keeps "x"
      ODM::DbAbstractPointC::CreateAbstractPoint(db)->SetPointId(L"y");
      t.Checkpoint();
      ODM::DbAbstractPointC::CreateAbstractPoint(db)->SetPointId(L"z");
      db.GetJobObject();  // a search flushes "z"
      ODM::DbFeatureExtentC extent(db, true);
      ODM::DbFeatureSortCriterionC crit(1, 1);
      ODM::DbFeatureIteratorC it;
      ODM::DbFeatureC templ;
      templ.SetFeatureId(L"Kerb");
      EXPECT_TRUE(extent.Find(it, templ, crit, 1, nullptr));
      t.Rollback();
    }
    Write(db, 2);
  }
  EXPECT_EQ(Count(path, "SELECT count(*) FROM feature_segments"), 5);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM line_work"), 1);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM tin_triangles"), 20);
  EXPECT_EQ(Count(path, "SELECT count(DISTINCT geom) FROM tin_triangles WHERE fid BETWEEN 1 AND 20"), 20);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM features"), 2);
  EXPECT_TRUE(Kept(path, 1));
  EXPECT_TRUE(Kept(path, 2));
  EXPECT_EQ(Count(path, "SELECT count(*) FROM abstract_points WHERE point_id IN ('rolled back', 'also rolled back', 'x')"), 3);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM abstract_points WHERE point_id IN ('y', 'z')"), 1);
}

// Ids that rolled-back transactions took are not given again, and the rows written after them
// keep the ids their references name: many points in a group (their inserts run many rows a
// statement), with unused ids before, between and after them, with and without grouping. The
// points between the rollbacks have no code, so that nothing (no descriptor search) runs their
// inserts before the group ends.
TEST(Durability, IdsLeftUnusedKeepEveryReference) {
  for (const wchar_t* interval : {L"0", L"100000"}) {
    SCOPED_TRACE(interval[0] == L'0' ? "one SQLite transaction each" : "grouped commits");
    TempDir dir;
    const std::string path = dir.file("job.gpkg");
    {
      ODM::DbDatabaseC db;
      db.Open(path.c_str(), 3);
      db.SetSpecificParameter("CommitInterval", interval);
      jobdb_test::PrepareJob(db, L"Gaps", 0);
      auto rolledBack = [&db](int points) {
        ODM::DbTransactionC t(db);
        t.Begin(true, false);
        for (int k = 0; k < points; ++k) ODM::DbAbstractPointC::CreateAbstractPoint(db)->SetPointId(L"gone");
        t.Rollback();
      };
      auto uncoded = [&db](int i) {
        const std::wstring id = L"P" + std::to_wstring(i);
        jobdb_test::WritePoint(db, id.c_str(), 100.0 + i, 200.0 + i, 1.0, L"", L"", i);
      };
      rolledBack(1);
      for (int i = 0; i < 100; ++i) {
        uncoded(i);
        if (i == 40) rolledBack(3);
        if (i == 70) rolledBack(1);
      }
      rolledBack(2);
      for (int i = 100; i < 140; ++i) Write(db, i);
    }
    EXPECT_EQ(Count(path, "SELECT count(*) FROM abstract_points WHERE point_id = 'gone'"), 0);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM abstract_points"), 140);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM points p JOIN abstract_points a ON a.id = p.abstract_point_id "
                          "AND a.point_id = p.point_id"), 140);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM code_instances c JOIN abstract_points a ON a.id = c.owner_id"), 40);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM code_instances c JOIN code_descriptors d ON d.id = c.descriptor_id"),
              40);
  }
}

// Many points in groups that end by their size too (their inserts run from the redo log
// when the group ends). The disk fills before the last group is written: with the fault
// transient, that group is written again and every point is kept; with it persistent, nothing
// more can be written, the error says so, and every group before is kept whole (the points
// kept are the first ones, without a gap).
TEST(Durability, AFullDiskAtTheLastGroupKeepsEveryGroupBefore) {
  for (FaultyVfs::Mode mode : {FaultyVfs::Mode::Transient, FaultyVfs::Mode::Persistent}) {
    const bool transient = mode == FaultyVfs::Mode::Transient;
    SCOPED_TRACE(transient ? "transient" : "persistent");
    TempDir dir;
    const std::string path = dir.file("job.gpkg");
    FaultyVfs vfs;
    std::string message;
    constexpr int kPoints = 30000;
    {
      ODM::DbDatabaseC db;
      db.Open(path.c_str(), 3);
      db.SetSpecificParameter("CommitInterval", L"100000000");
      jobdb_test::PrepareJob(db, L"Large", 0);
      for (int i = 0; i < 10; ++i) Write(db, i);
      db.CommitPending();
      for (int i = 10; i < kPoints; ++i) Write(db, i);
      vfs.Arm(mode, 0);
      try {
        db.CommitPending();
      } catch (const ODM::DbErrorC& e) {
        message = e.GetErrorString();
      }
      vfs.Disarm();
      db.Close();
    }
    EXPECT_GE(vfs.Failures(), 1);
    EXPECT_EQ(message.empty(), transient) << message;
    if (!transient) {
      EXPECT_NE(message.find("could not be written"), std::string::npos) << message;
    }
    const std::int64_t kept = Count(path, "SELECT count(*) FROM abstract_points");
    if (transient) {
      EXPECT_EQ(kept, kPoints);
    } else {
      EXPECT_GE(kept, 10);
      EXPECT_LT(kept, kPoints);
    }
    for (int i : {0, 9}) EXPECT_TRUE(Kept(path, i)) << Point(i);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM abstract_points WHERE CAST(substr(point_id, 2) AS INTEGER) < " +
                              std::to_string(kept)), kept) << "the points kept are the first ones";
    EXPECT_EQ(Count(path, "SELECT count(*) FROM points"), kept);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM code_instances"), kept);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM points p JOIN abstract_points a ON a.id = p.abstract_point_id "
                          "AND a.point_id = p.point_id"), kept);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
  }
}

// Writes fail on a full disk. Points 1-5 are written and their group ended; 6-9 follow; then
// the disk fills before point 10, whose commit (with grouping: after the interval, so that its
// commit ends the group) meets the error. Each row: grouped or not, the fault transient (one
// write fails) or persistent (every later write fails).
struct FaultRow {
  const char* name;
  bool grouped;
  FaultyVfs::Mode mode;
  bool keepsGroup;  // points 6-9 survive
};

class FullDisk : public ::testing::TestWithParam<FaultRow> {};

TEST_P(FullDisk, OneErrorAndEverythingCommittedBeforeIsKept) {
  const FaultRow& row = GetParam();
  TempDir dir;
  const std::string path = dir.file("job.gpkg");
  FaultyVfs vfs;
  int errors = 0;
  std::string message;
  {
    ODM::DbDatabaseC db;
    db.Open(path.c_str(), 3);
    if (row.grouped) db.SetSpecificParameter("CommitInterval", L"20");
    jobdb_test::PrepareJob(db, L"Full", 0);
    for (int i = 1; i <= 5; ++i) Write(db, i);
    db.CommitPending();
    for (int i = 6; i <= 9; ++i) Write(db, i);
    if (row.grouped) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    vfs.Arm(row.mode, 0);
    try {
      Write(db, 10);
      db.Close();
    } catch (const ODM::DbErrorC& e) {
      ++errors;
      message = e.GetErrorString();
    }
    try {
      db.Close();
    } catch (const ODM::DbErrorC&) {
      ++errors;
    }
    vfs.Disarm();
  }
  EXPECT_EQ(errors, 1) << message;
  EXPECT_GE(vfs.Failures(), 1);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM job WHERE name = 'Full'"), 1) << "the job preparation";
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(Kept(path, i)) << Point(i);
  for (int i = 6; i <= 9; ++i) {
    EXPECT_EQ(Kept(path, i), row.keepsGroup) << Point(i);
  }
  EXPECT_FALSE(Kept(path, 10)) << "the point being written";
  if (!row.keepsGroup) {
    EXPECT_NE(message.find("could not be written"), std::string::npos) << message;
  }
  EXPECT_EQ(Count(path, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FullDisk,
    ::testing::Values(FaultRow{"EachCommitTransient", false, FaultyVfs::Mode::Transient, true},
                      FaultRow{"EachCommitPersistent", false, FaultyVfs::Mode::Persistent, true},
                      FaultRow{"GroupedTransient", true, FaultyVfs::Mode::Transient, true},
                      // Nothing can be written any more: the group that waited is lost, and
                      // the error says so; what earlier groups wrote is kept.
                      FaultRow{"GroupedPersistent", true, FaultyVfs::Mode::Persistent, false}),
    [](const ::testing::TestParamInfo<FaultRow>& row) { return std::string(row.param.name); });

// A long line (its blob of 29 MB inserted as zeros and written in pieces, its transaction
// not in the redo log) meets a full disk somewhere in its writes, found as a share of the
// writes it made in a run without the fault (the later half of them are the checkpoint after
// its commit). At most one error: with it nothing of the line is
// left, and what was committed before it is kept (a group that waited is lost only when
// nothing can be written any more); a fault that came after the line was written (a
// checkpoint's) costs nothing.
TEST(Durability, AFullDiskInALongLineKeepsWhatWasCommittedBefore) {
  const double nan = GMP::GetQuietNAN4Double();
  GMP::Polyline2DC line;
  for (int i = 0; i < 50000; ++i) {
    GMP::CircularArcC half;  // 36 points of its blob a segment
    ASSERT_EQ(half.Create(GMP::Point3DC(2.0 * i, 0, nan), GMP::Point3DC(2.0 * i + 2.0, 0, nan), 1.0, i % 2 == 0), 0);
    line.AddSegment(half);
  }
  struct Row {
    const char* name;
    bool grouped;
    FaultyVfs::Mode mode;
  };
  const Row rows[] = {{"each commit, transient", false, FaultyVfs::Mode::Transient},
                      {"each commit, persistent", false, FaultyVfs::Mode::Persistent},
                      {"grouped, transient", true, FaultyVfs::Mode::Transient},
                      {"grouped, persistent", true, FaultyVfs::Mode::Persistent}};
  for (const Row& row : rows) {
    long lineWrites = 0;
    int failedRuns = 0;
    std::int64_t blobBytes = 0;
    // -1: the run without the fault; then in the zero blob's insert, in the writes of its
    // pieces, in the checkpoint.
    for (double share : {-1.0, 0.2, 0.45, 0.9}) {
      SCOPED_TRACE(std::string(row.name) + ", fault at " + std::to_string(share));
      TempDir dir;
      const std::string path = dir.file("job.gpkg");
      FaultyVfs vfs;
      int errors = 0;
      std::string message;
      {
        ODM::DbDatabaseC db;
        db.Open(path.c_str(), 3);
        if (row.grouped) db.SetSpecificParameter("CommitInterval", L"100000");
        jobdb_test::PrepareJob(db, L"Long", 0);
        for (int i = 1; i <= 5; ++i) Write(db, i);
        db.CommitPending();
        for (int i = 6; i <= 9; ++i) Write(db, i);
        const long before = vfs.Writes();
        if (share >= 0) vfs.Arm(row.mode, static_cast<long>(share * static_cast<double>(lineWrites)));
        try {
          jobdb_test::WriteFeature(db, L"Long", line, L"", 10.0);
          db.CommitPending();
        } catch (const ODM::DbErrorC& e) {
          ++errors;
          message = e.GetErrorString();
        }
        if (share < 0) lineWrites = vfs.Writes() - before;
        try {
          db.Close();
        } catch (const ODM::DbErrorC& e) {
          ++errors;
          message = e.GetErrorString();
        }
        vfs.Disarm();
      }
      if (share < 0) {
        ASSERT_EQ(errors, 0) << message;
        ASSERT_GT(lineWrites, 100);
        EXPECT_EQ(Count(path, "SELECT segments FROM line_work WHERE feature_id = 'Long'"), 50000);
        blobBytes = Count(path, "SELECT length(geom) FROM line_work WHERE feature_id = 'Long'");
        EXPECT_GT(blobBytes, 28000000);
        continue;
      }
      EXPECT_LE(errors, 1) << message;
      EXPECT_GE(vfs.Failures(), 1);
      failedRuns += errors;
      for (int i = 1; i <= 5; ++i) EXPECT_TRUE(Kept(path, i)) << Point(i);
      const bool groupLost = errors > 0 && row.grouped && row.mode == FaultyVfs::Mode::Persistent;
      for (int i = 6; i <= 9; ++i) EXPECT_EQ(Kept(path, i), !groupLost) << Point(i);
      const std::int64_t kept = errors > 0 ? 0 : 1;
      EXPECT_EQ(Count(path, "SELECT count(*) FROM features WHERE feature_id = 'Long'"), kept) << message;
      EXPECT_EQ(Count(path, "SELECT count(*) FROM line_work WHERE length(geom) = " + std::to_string(blobBytes)), kept);
      EXPECT_EQ(Count(path, "SELECT count(*) FROM feature_segments"), 50000 * kept);
      EXPECT_EQ(Count(path, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
    }
    EXPECT_GE(failedRuns, 2) << "the fault came after the line in most runs";
  }
}

}  // namespace
