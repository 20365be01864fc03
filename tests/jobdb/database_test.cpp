// The job database on SQLite: scratch database and its root, transactions, the job, points
// with codes, line-work features, surfaces with the duplicate-feature rule, reading back,
// and the GeoPackage as ogrinfo sees it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <sstream>

#include "jobdb_fixture.h"
#include "platform/jobdb/job_report.h"

namespace {

using jobdb_test::TempDir;
using jobdb_test::Tri;
// Stands for an unknown height. It is written as null in the dump, and since NaN isn't equal to
// itself, heights can't be compared with == in these tests.
const double kNaN = std::nan("");

// Runs f and turns a thrown database error into its kind; 0 means nothing was thrown. Other
// exception types pass through and fail the test, so they can't be mistaken for a database error.
template <class F>
std::int32_t KindOf(F&& f) {
  try {
    f();
  } catch (const ODM::DbErrorC& e) {
    return e.GetKind();
  }
  return 0;
}

// Runs a query on a connection of its own, so it sees what has been committed to the file and not
// what an open database object still holds back. It returns -1 when there is no row or the
// statement doesn't compile, a value count(*) can't give.
std::int64_t Scalar(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sql;
  std::int64_t v = -1;
  if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return v;
}

std::string Dump(const std::string& path) {
  std::ostringstream o;
  jobdb::WriteDumpJson(path, o);
  return o.str();
}

// Points TMPDIR at a test's folder and puts the old value back at the end. Declare it after the
// TempDir it uses: it is then destroyed first, and the variable doesn't go on naming a removed
// folder.
class TmpDirEnv {
 public:
  explicit TmpDirEnv(const std::string& dir) {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    // Copied before the variable is set, because setenv may invalidate the pointer getenv
    // returned.
    if (old) old_ = old;
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TmpDirEnv() {
    if (had_) ::setenv("TMPDIR", old_.c_str(), 1); else ::unsetenv("TMPDIR");
  }

 private:
  // Tells an unset variable from one set to an empty string, so that the destructor can unset it
  // in the first case.
  bool had_ = false;
  std::string old_;
};

// --- scratch database -----------------------------------------------------------------------

TEST(ScratchDatabase, RootMapsToPrivateFolderAndTestDbIsRecreated) {
  TempDir dir;
  TmpDirEnv env(dir.path());
  // The first run finds no database to remove and the second finds the one the first left, so both
  // answers of RemoveDatabase are covered and the second creation starts from nothing.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ODM::DbConnectionC conn;
    conn.SelectStorageType("Vantor_Tessel4");
    conn.Connect("c:\\Temp\\GeoData");
    const std::int32_t kind = KindOf([&] { conn.RemoveDatabase("TestDB"); });
    EXPECT_EQ(kind, run == 0 ? ODM::DbErrorC::kNoSuchDatabase : 0);
    conn.CreateDatabase("TestDB");
    EXPECT_EQ(KindOf([&] { conn.CreateDatabase("TestDB"); }), ODM::DbErrorC::kDatabaseExists);
    auto db = std::make_unique<ODM::DbDatabaseC>();
    db->UseConnection(conn);
    db->Open("TestDB", 3);
    ODM::DbTransactionC t(*db);
    EXPECT_FALSE(t.Is_active());
    t.Begin(true, false);
    ODM::DbEllipsoidRefC ell(ODM::DbEllipsoidC::CreateEllipsoid(*db));
    ell->SetName(L"WGS 1984");
    ell->SetSemiMajorAxis(6378137.0);
    ell->SetFlattening(0.0033528106647474805);
    ell->mark_modified();
    ell->ModifyStatus(1, 0);
    // A checkpoint doesn't end the transaction. The ellipsoid created before it and the
    // transformation set created after it belong to the same one.
    t.Checkpoint();
    EXPECT_TRUE(t.Is_active());
    ODM::DbTransformationSetRefC ts(ODM::DbTransformationSetC::CreateTransformationSet(*db));
    ts->SetKind(0);
    ts->SetName(L"<None>");
    ts->ModifyStatus(1, 0);
    ts->mark_modified();
    ts->SetTargetDatum(0);
    // The reference is set after both the status call and mark_modified. The join further down
    // shows that a change made this late is still written.
    ts->SetReferenceEllipsoid(ell);
    jobdb_test::PrepareJob(*db, L"JobTest", 0, &t);  // the run's transaction is still active: kept
    // PrepareJob ends the transaction it was handed. The rows found below show that it was
    // committed, with the ellipsoid and the transformation set, and not rolled back.
    EXPECT_FALSE(t.Is_active());
    const std::string path = db->GetFilePath();
    // The drive letter becomes a folder and the backslashes separators, below a folder carrying
    // the user's id: c:\Temp\GeoData turns into orvex-<uid>/c/Temp/GeoData. Two users with the
    // same TMPDIR therefore get different roots.
    EXPECT_EQ(path, dir.path() + "/orvex-" + std::to_string(::geteuid()) + "/c/Temp/GeoData/TestDB.gpkg");
    db->Close();
    conn.Disconnect();
    // Compares the flattening for equality, not within a tolerance: the double must come back from
    // the file with each of its digits.
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM ellipsoids WHERE name = 'WGS 1984' AND flattening = 0.0033528106647474805"), 1);
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM transformation_sets t JOIN ellipsoids e ON e.id = t.ellipsoid_id "
                           "WHERE t.name = '<None>'"), 1);
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM job WHERE name = 'JobTest'"), 1);
  }
  struct stat st {};
  // lstat doesn't follow links, so this looks at the root entry itself. The mode checked next
  // gives rights to the owner alone.
  ASSERT_EQ(::lstat((dir.path() + "/orvex-" + std::to_string(::geteuid())).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(ScratchDatabase, RefusesUnsafeRootsAndNames) {
  TempDir dir;
  TmpDirEnv env(dir.path());
  const std::string root = dir.path() + "/orvex-" + std::to_string(::geteuid());
  TempDir elsewhere;
  // The link leads to a folder the user owns, so the owner check alone would pass it. Connect has
  // to notice that the root is a link.
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), root.c_str()), 0);
  ODM::DbConnectionC conn;
  EXPECT_EQ(KindOf([&] { conn.Connect("c:\\Temp\\GeoData"); }), ODM::DbErrorC::kUnsafeRoot);
  ASSERT_EQ(::unlink(root.c_str()), 0);
  // The umask may take away some of these rights, so the folder isn't surely open to everyone
  // here. The check after Connect asks for exactly 0700 either way.
  ASSERT_EQ(::mkdir(root.c_str(), 0777), 0);
  if (::geteuid() == 0) {  // only root can give a folder away to test the owner check
    ASSERT_EQ(::chown(root.c_str(), 4242, 4242), 0);
    EXPECT_EQ(KindOf([&] { conn.Connect("c:\\Temp\\GeoData"); }), ODM::DbErrorC::kUnsafeRoot);
    // Given back before the next Connect, which must succeed. Without this the test would end
    // differently when run as root.
    ASSERT_EQ(::chown(root.c_str(), ::geteuid(), ::getegid()), 0);
  }
  conn.Connect("c:\\Temp\\GeoData");  // our own folder with wide rights is narrowed
  struct stat st {};
  ASSERT_EQ(::stat(root.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // An empty name, the two dot names and names with either kind of separator are refused. Both
  // separators matter, because paths are given in the Windows form and mapped to folders here.
  for (const char* bad : {"", "..", "a/b", "..\\x", "."}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(KindOf([&] { conn.CreateDatabase(bad); }), ODM::DbErrorC::kBadName);
  }
  EXPECT_EQ(KindOf([&] { conn.SelectStorageType("Other"); }), ODM::DbErrorC::kUnknownStorageType);
  // A connection that never called Connect has no root to look in. That must be reported as its
  // own error, not as a missing database.
  ODM::DbConnectionC idle;
  EXPECT_EQ(KindOf([&] { idle.RemoveDatabase("TestDB"); }), ODM::DbErrorC::kNotConnected);
}

// --- database, transactions, job ------------------------------------------------------------

TEST(Database, OpenModesAndForeignFiles) {
  TempDir dir;
  ODM::DbDatabaseC db;
  // The modes as these tests use them: 1 opens for reading, 2 opens an existing file, 3 also
  // creates a missing one. Other numbers are refused as an invalid argument.
  EXPECT_EQ(KindOf([&] { db.Open(dir.file("none.gpkg").c_str(), 2); }), ODM::DbErrorC::kNoSuchDatabase);
  EXPECT_EQ(KindOf([&] { db.Open(dir.file("x.gpkg").c_str(), 7); }), ODM::DbErrorC::kInvalidArgument);
  std::ofstream(dir.file("text.gpkg")) << "not a database";
  // Any error kind will do here. The exact kind for this same file is checked below with mode 3.
  EXPECT_NE(KindOf([&] { db.Open(dir.file("text.gpkg").c_str(), 2); }), 0);
  EXPECT_NE(KindOf([&] { jobdb::ReadSummary(dir.file("text.gpkg")); }), 0);
  EXPECT_EQ(KindOf([&] { jobdb::ReadSummary(dir.file("none.gpkg")); }), ODM::DbErrorC::kNoSuchDatabase);
  {  // an SQLite file of someone else's
    sqlite3* other = nullptr;
    sqlite3_open(dir.file("other.db").c_str(), &other);
    sqlite3_exec(other, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  }
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Taken before the first Open, so that the later comparison shows whether a refused Open changed
  // even one byte.
  const std::string before = bytes(dir.file("other.db"));
  EXPECT_EQ(KindOf([&] { db.Open(dir.file("other.db").c_str(), 2); }), ODM::DbErrorC::kNotJobDatabase);
  EXPECT_EQ(KindOf([&] { db.Open(dir.file("other.db").c_str(), 3); }), ODM::DbErrorC::kNotJobDatabase);
  EXPECT_EQ(KindOf([&] { db.Open(dir.file("text.gpkg").c_str(), 3); }), ODM::DbErrorC::kNotJobDatabase);
  // Refused before anything touched it: same bytes, still in its own journal mode, no log.
  EXPECT_EQ(bytes(dir.file("other.db")), before);
  // Switching a database to write-ahead logging creates a -wal file beside it, so its absence
  // shows that the journal mode was left alone.
  EXPECT_FALSE(std::filesystem::exists(dir.file("other.db-wal")));
  EXPECT_EQ(bytes(dir.file("text.gpkg")), "not a database");
  EXPECT_EQ(KindOf([&] { jobdb::ReadSummary(dir.file("other.db")); }), ODM::DbErrorC::kNotJobDatabase);
  EXPECT_FALSE(db.IsOpen());
  EXPECT_EQ(KindOf([&] { db.GetJobObject(); }), ODM::DbErrorC::kNotOpen);
  // The same object is used again after all the refused calls: a failed Open must leave it closed
  // and ready for another.
  db.Open(dir.file("job.gpkg").c_str(), 3);
  EXPECT_TRUE(db.GetJobObject()->GetName().IsEmpty());  // an unnamed job has an empty name
  db.Close();
  db.Open(dir.file("job.gpkg").c_str(), 1);
  ODM::DbTransactionC t(db);
  // Opening for reading and creating the transaction both succeed; the error comes when Begin asks
  // to write, which its first argument does.
  EXPECT_EQ(KindOf([&] { t.Begin(true, false); }), ODM::DbErrorC::kReadOnly);
}

TEST(Database, JobPreparedOnceAndKept) {
  TempDir dir;
  const std::string path = dir.file("job.gpkg");
  {
    // The block closes this database before the file is opened again, so the values checked
    // afterwards come from the file and not from objects in memory.
    ODM::DbDatabaseC db;
    db.Open(path.c_str(), 3);
    jobdb_test::PrepareJob(db, L"Site A", 7);
    jobdb_test::PrepareJob(db, L"Other", 0);  // named already: left as it is
    db.SetSpecificParameter("SecurityLevel", L"LOW");
    EXPECT_TRUE(db.GetSpecificParameter("SecurityLevel") == L"LOW");
  }
  ODM::DbDatabaseC db;
  db.Open(path.c_str(), 2);
  ODM::DbJobRefC job = db.GetJobObject();
  EXPECT_TRUE(job->GetName() == L"Site A");
  EXPECT_EQ(job->GetSubKind(), 7);
  EXPECT_EQ(job->GetAvgLimitHgt(), 0.075f);
  // The limits are floats. The summary below must print 0.07 and not the digits of the widened
  // value, 0.0700000002980232.
  EXPECT_EQ(job->GetAbsDiffLimit(5), 0.07f);
  EXPECT_EQ(job->GetDatumForAveraging(), 3u);
  const jobdb::JobSummary s = jobdb::ReadSummary(path);
  EXPECT_EQ(s.name, "Site A");
  EXPECT_EQ(s.subKind, 7);
  EXPECT_NE(jobdb::SummaryJson(s).find("\"job\":{\"name\":\"Site A\",\"kind\":0,\"subKind\":7,\"creator\":\"\","
                                       "\"client\":\"\",\"comment\":\"\",\"averagingMode\":0,\"avgLimitPos\":0.05,"
                                       "\"avgLimitHgt\":0.075,\"absDiffLimits\":[0.07,0.07,0.07,0.07,0.07,0.07]}"),
            std::string::npos)
      << jobdb::SummaryJson(s);
  EXPECT_NE(jobdb::SummaryText(s).find("limits position 0.05 height 0.075, absolute differences 0.07 0.07"),
            std::string::npos)
      << jobdb::SummaryText(s);
}

TEST(Transaction, StatesAndRollback) {
  TempDir dir;
  const std::string path = dir.file("job.gpkg");
  ODM::DbDatabaseC db;
  db.Open(path.c_str(), 3);
  // Creating an object needs an active transaction on the database. Without one the call throws
  // and nothing is left behind.
  EXPECT_EQ(KindOf([&] { ODM::DbAbstractPointC::CreateAbstractPoint(db); }), ODM::DbErrorC::kNoTransaction);
  ODM::DbTransactionC a(db), b(db);
  EXPECT_EQ(KindOf([&] { a.Commit(); }), ODM::DbErrorC::kNoTransaction);
  a.Begin(true, false);
  a.Begin(true, false);  // kept
  // One transaction at a time: while a is active, b on the same database is refused. After the
  // rollback, c and then b can begin.
  EXPECT_EQ(KindOf([&] { b.Begin(true, false); }), ODM::DbErrorC::kTransactionActive);
  ODM::DbAbstractPointRefC kept(ODM::DbAbstractPointC::CreateAbstractPoint(db));
  kept->SetPointId(L"gone");
  // No reference is kept to this point, while the one before it has one. The rollback has to deal
  // with both: the first lives on through its reference, this one through nothing but the
  // database.
  ODM::DbAbstractPointC::CreateAbstractPoint(db)->SetPointId(L"gone too");
  a.Rollback();
  EXPECT_FALSE(a.Is_active());
  EXPECT_TRUE(kept->GetPointId() == L"gone");  // detached but usable
  {
    // Leaves scope without Commit or Rollback. The destructor must roll back, or the final count
    // would be 2.
    ODM::DbTransactionC c(db);
    c.Begin(true, false);
    ODM::DbAbstractPointC::CreateAbstractPoint(db)->SetPointId(L"dropped by the destructor");
  }
  b.Begin(true, false);
  ODM::DbAbstractPointC::CreateAbstractPoint(db)->SetPointId(L"stays");
  b.Commit();
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM abstract_points"), 1);
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM abstract_points WHERE point_id = 'stays'"), 1);
}

// --- points and codes --------------------------------------------------------------------------

TEST(Points, WrittenWithCodesAndDumped) {
  TempDir dir;
  const std::string path = dir.file("job.gpkg");
  {
    ODM::DbDatabaseC db;
    db.Open(path.c_str(), 3);
    jobdb_test::PrepareJob(db, L"Pts", 0);
    jobdb_test::WritePoint(db, L"12", 5000, 3000, 120, L"TREE", L"", 60000.0);
    // The block text makes a different code: OAK becomes the code's id, and TREE, the layer, stays
    // as its group. The dump below shows both.
    jobdb_test::WritePoint(db, L"13", 5001, 3001, kNaN, L"TREE", L"DXF Block OAK", 60000.1);
    jobdb_test::WritePoint(db, L"14", 5002, 3002, 1.5, L"TREE", L"", 60000.2);
    // Neither layer nor block, so this point gets no code instance and its code is null in the
    // dump.
    jobdb_test::WritePoint(db, L"L_0", 5003, 3003, kNaN, L"", L"", 60000.3);
    GMP::Polyline2DC pl;
    jobdb_test::WriteFeature(db, L"Wall", pl, L"TREE", 60000.4);  // same code, other use
  }
  const jobdb::JobSummary s = jobdb::ReadSummary(path);
  EXPECT_EQ(s.abstractPoints, 4);
  EXPECT_EQ(s.technicalPoints, 4);
  EXPECT_EQ(s.codeGroups, 1);       // TREE, shared by points and the feature
  EXPECT_EQ(s.codeDescriptors, 3);  // TREE (points), OAK (block), TREE (features)
  // Points 12, 13 and 14 and the wall have one instance each; L_0 has none.
  EXPECT_EQ(s.codeInstances, 4);
  const std::string dump = Dump(path);
  EXPECT_NE(dump.find("{\"id\":\"12\",\"ord1\":5000,\"ord2\":3000,\"ord3\":120,\"northing\":5000,\"easting\":3000,\"height\":120,\"heightKind\":2,\"subClass\":10,"
                      "\"timeStamp\":60000,\"code\":{\"codeId\":\"TREE\",\"group\":\"TREE\",\"description\":\"DXF Layer\"}}"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("{\"id\":\"13\",\"ord1\":5001,\"ord2\":3001,\"ord3\":null,\"northing\":5001,\"easting\":3001,\"height\":null,\"heightKind\":0,\"subClass\":9,"),
            std::string::npos);
  EXPECT_NE(dump.find("\"code\":{\"codeId\":\"OAK\",\"group\":\"TREE\",\"description\":\"DXF Block\"}"), std::string::npos);
  EXPECT_NE(dump.find("{\"id\":\"L_0\",\"ord1\":5003,\"ord2\":3003,\"ord3\":null,\"northing\":5003,\"easting\":3003,\"height\":null,\"heightKind\":0,\"subClass\":9,"
                      "\"timeStamp\":60000.3,\"code\":null}"),
            std::string::npos);
  // The dump has to list points in the order they were written. Ids may repeat or not be numbers,
  // so they can't serve as the order.
  EXPECT_LT(dump.find("\"id\":\"12\""), dump.find("\"id\":\"13\""));  // writing order
  // The points layer: x easting, y northing, POINT Z only where the height is known.
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM points WHERE length(geom) = 8 + 29"), 2);
  // A geometry is an 8-byte GeoPackage header without envelope and then WKB: 1 byte of byte order,
  // 4 of type and 8 for each ordinate. That makes 29 bytes with a height (points 12 and 14) and 21
  // without (13 and L_0).
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM points WHERE length(geom) = 8 + 21"), 2);
}

TEST(Codes, ExistingDescriptorIsReusedUnchanged) {
  TempDir dir;
  const std::string path = dir.file("job.gpkg");
  ODM::DbDatabaseC db;
  db.Open(path.c_str(), 3);
  {
    ODM::DbTransactionC t(db);
    t.Begin(true, false);
    ODM::DbCodeGroupC templ;
    templ.SetName(L"Host");
    // The template is a plain object outside the database and just lends its name. The returned
    // group is the one that is stored, and the descriptor below is attached to it.
    ODM::DbCodeGroupC* g = ODM::DbCodeGroupC::CreateCodeGroup(db, templ);
    EXPECT_TRUE(g->GetName() == L"Host");  // takes the template's name
    ODM::DbCodeDescriptorC* d = ODM::DbCodeDescriptorC::CreateCodeDescriptor(db);
    d->SetCodeId(L"TREE");
    d->SetDescription(L"host's own");
    // The intended use is part of what a descriptor is searched by: the same code for points and
    // for features gives two descriptors. This value must match the one WritePoint looks for, or a
    // second descriptor would appear and the count of 1 would fail.
    d->SetIntendedUse(3);
    d->SetCodeGroup(g);
    t.Commit();
  }
  jobdb_test::WritePoint(db, L"1", 1, 2, 3, L"TREE", L"", 1.0);
  db.Close();
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM code_descriptors"), 1);
  // The doubled quote is SQL's way to write one quote inside a string. The text must still be the
  // first one, not the description WritePoint gives to descriptors it makes itself.
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM code_descriptors WHERE description = 'host''s own'"), 1);
  // The reused descriptor stays in its group Host, so no group named TREE is added.
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM code_groups"), 1);
}

// Descriptor searches are answered from memory between transactions: the answer must follow a
// rolled-back creation and a descriptor added by another connection (grouped or not).
TEST(Codes, DescriptorSearchSeesRollbackAndOtherConnections) {
  for (const wchar_t* interval : {L"0", L"50"}) {
    SCOPED_TRACE(interval[0] == L'0' ? "one commit each" : "grouped commits");
    TempDir dir;
    const std::string path = dir.file("job.gpkg");
    ODM::DbDatabaseC db;
    db.Open(path.c_str(), 3);
    db.SetSpecificParameter("CommitInterval", interval);
    // Looks a code up in a transaction of its own, as a separate caller would. It returns the
    // object id, 0 when nothing is found and -1 when a match is reported without an element, so
    // the two failures can be told apart.
    auto find = [&db](const wchar_t* code) -> std::int64_t {
      ODM::DbTransactionC t(db);
      t.Begin(true, false);
      ODM::DbCodeDescriptorExtentC extent(db, true);
      ODM::DbCodeDescriptorSortCriterionC criterion(1, 1);
      ODM::DbCodeDescriptorIteratorC it;
      ODM::DbCodeDescriptorC templ;
      templ.SetCodeId(code);
      templ.SetIntendedUse(1);
      extent.SetupIterator(criterion, it);
      std::int64_t id = 0;
      if (extent.Find(it, templ, criterion, 1, nullptr)) {
        ODM::DbCodeDescriptorRefC found = it.GetElement();
        id = found ? found->GetObjectId() : -1;
      }
      t.Commit();
      return id;
    };
    auto create = [&db](const wchar_t* code, bool commit) {
      ODM::DbTransactionC t(db);
      t.Begin(true, false);
      ODM::DbCodeDescriptorC* d = ODM::DbCodeDescriptorC::CreateCodeDescriptor(db);
      d->SetCodeId(code);
      d->SetIntendedUse(1);
      const std::int64_t id = d->GetObjectId();
      // The checkpoint comes before the end of the transaction, so the descriptor has been through
      // a checkpoint before later searches look for it.
      t.Checkpoint();
      if (commit) t.Commit(); else t.Rollback();
      return id;
    };
    const std::int64_t first = create(L"TREE", true);
    EXPECT_EQ(find(L"TREE"), first);
    EXPECT_EQ(find(L"TREE"), first);  // from memory
    // A search without result may be remembered too. The block below creates this very code, so a
    // stale "not there" would show in its Find.
    EXPECT_EQ(find(L"BUSH"), 0);
    {
      // Found inside a transaction that is then rolled back back to its beginning.
      ODM::DbTransactionC t(db);
      t.Begin(true, false);
      ODM::DbCodeDescriptorC* d = ODM::DbCodeDescriptorC::CreateCodeDescriptor(db);
      d->SetCodeId(L"BUSH");
      d->SetIntendedUse(1);
      ODM::DbCodeDescriptorExtentC extent(db, true);
      ODM::DbCodeDescriptorSortCriterionC criterion(1, 1);
      ODM::DbCodeDescriptorIteratorC it;
      ODM::DbCodeDescriptorC templ;
      templ.SetCodeId(L"BUSH");
      templ.SetIntendedUse(1);
      extent.SetupIterator(criterion, it);
      // The search runs inside the creating transaction and must see the descriptor although it
      // isn't committed. This also gives the memory an answer that the rollback then makes wrong.
      EXPECT_TRUE(extent.Find(it, templ, criterion, 1, nullptr));
      t.Rollback();
    }
    EXPECT_EQ(find(L"BUSH"), 0);
    const std::int64_t second = create(L"TREE", true);
    // Two descriptors may share a code and a use. The answer remembered for the first must give
    // way to the newer one.
    EXPECT_EQ(find(L"TREE"), second);  // newest first
    // Needed before another connection writes: with grouped commits this database may still hold
    // its transaction open, and SQLite allows one writer at a time. The insert below would then
    // wait out its 5 seconds and fail.
    db.CommitPending();
    {
      sqlite3* other = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
      sqlite3_busy_timeout(other, 5000);
      EXPECT_EQ(sqlite3_exec(other,
                             "INSERT INTO code_descriptors (id, code_id, description, intended_use) "
                             "VALUES (100, 'TREE', 'other', 1)",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
      sqlite3_close(other);
    }
    // The id 100 is above those given so far, so this row counts as the newest. Nothing in this
    // process announced it, so the search has to notice the change in the file itself.
    EXPECT_EQ(find(L"TREE"), 100);
    db.Close();
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM code_descriptors WHERE code_id = 'BUSH'"), 0);
  }
}

// --- features ----------------------------------------------------------------------------------

GMP::Polyline2DC KerbSegments() {
  // Five segments that close on themselves: a line to (10,0), a quarter circle to (20,10) and
  // three lines by (20,20) and (10,20) back to the start. The same segments can therefore serve as
  // a line and as an area's boundary.
  GMP::Polyline2DC pl;
  GMP::LineC l;
  // This segment alone has heights. The rest use NaN, so the dump must show numbers and nulls
  // within one feature.
  l.SetFromPoint(GMP::Point3DC(0, 0, 10));
  l.SetToPoint(GMP::Point3DC(10, 0, 11));
  pl.AddSegment(l);
  GMP::CircularArcC arc;
  // Radius 10, not clockwise, with its centre at (10,10). The dump and the reading back both rely
  // on these numbers.
  arc.Create(GMP::Point3DC(10, 0, kNaN), GMP::Point3DC(20, 10, kNaN), 10, false);
  pl.AddSegment(arc);
  const double pts[][2] = {{20, 10}, {20, 20}, {10, 20}, {0, 0}};
  // Four points make three lines, so the loop stops one short of the last point.
  for (int i = 0; i + 1 < 4; ++i) {
    GMP::LineC s;
    s.SetFromPoint(GMP::Point3DC(pts[i][0], pts[i][1], kNaN));
    s.SetToPoint(GMP::Point3DC(pts[i + 1][0], pts[i + 1][1], kNaN));
    pl.AddSegment(s);
  }
  return pl;
}

TEST(Features, PolylineAndAreaKeepExactSegments) {
  TempDir dir;
  const std::string path = dir.file("job.gpkg");
  {
    ODM::DbDatabaseC db;
    db.Open(path.c_str(), 3);
    const GMP::Polyline2DC pl = KerbSegments();
    jobdb_test::WriteFeature(db, L"Kerb", pl, L"WALLS", 1.0);
    GMP::Area2DC area;
    // The area takes over the segments one by one in the same order, so both features come from
    // identical input and differ in kind alone.
    for (int i = 0; i < pl.GetSegmentCount(); ++i) area.AddSegment(pl.GetSegment(i));
    jobdb_test::WriteFeature(db, L"Lot 1", area, L"", 2.0);
    jobdb_test::WriteFeature(db, L"Lot 1", GMP::Polyline2DC(), L"WALLS", 3.0);  // ids may repeat
    // A standalone line in a heap polyline (shared with the feature).
    GMP::RefCountPtrC<GMP::Polyline2DC> single(new GMP::Polyline2DC());
    // The polyline lives on the heap under a reference count and is passed on as a plain
    // reference. It must outlive the call through its own pointer, whatever the feature keeps.
    single->AddSegment(GMP::LineC(GMP::Point3DC(1, 1, kNaN), GMP::Point3DC(2, 2, kNaN)));
    jobdb_test::WriteFeature(db, L"L_0", *single, L"", 4.0);
  }
  const jobdb::JobSummary s = jobdb::ReadSummary(path);
  EXPECT_EQ(s.features, 4);
  EXPECT_EQ(s.polylines, 3);
  EXPECT_EQ(s.areas, 1);
  ASSERT_EQ(s.featureList.size(), 4u);
  EXPECT_EQ(s.featureList[0].segments, 5);
  EXPECT_EQ(s.featureList[1].geometry, "area");
  EXPECT_EQ(s.featureList[2].segments, 0);
  EXPECT_EQ(s.codeDescriptors, 1);
  // Kerb and the second Lot 1 both use WALLS: one descriptor with two instances. The area and the
  // single line have no code.
  EXPECT_EQ(s.codeInstances, 2);
  EXPECT_NE(jobdb::SummaryText(s).find("Kerb  line [1]  5 segments"), std::string::npos);
  const std::string dump = Dump(path);
  EXPECT_NE(dump.find("{\"id\":\"Kerb\",\"geometry\":\"polyline\",\"segments\":[{\"kind\":\"line\",\"from\":[0,0,10],"
                      "\"to\":[10,0,11],\"start\":{\"northing\":0,\"easting\":0,\"height\":10},"
                      "\"end\":{\"northing\":0,\"easting\":10,\"height\":11}},{\"kind\":\"arc\",\"from\":[10,0,null],"
                      "\"to\":[20,10,null],\"start\":{\"northing\":0,\"easting\":10,\"height\":null},"
                      "\"end\":{\"northing\":10,\"easting\":20,\"height\":null},\"radius\":10,"
                      "\"clockwise\":false},"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\"triangles\":0,\"code\":{\"codeId\":\"WALLS\",\"group\":\"WALLS\",\"description\":\"DXF Layer\"}"),
            std::string::npos);
  // Layers: a densified line (the arc every 5 degrees: 18 points for its quarter circle), a
  // polygon for the parcel, a row with no geometry for the feature without segments.
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM line_work"), 3);
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM line_work WHERE geom IS NULL"), 1);
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM parcels WHERE geom IS NOT NULL"), 1);
  const std::int64_t kerbBytes = Scalar(path, "SELECT length(geom) FROM line_work WHERE feature_id = 'Kerb'");
  // 8 bytes of header, 32 of envelope, 9 for the collection and 9 for its one line string, then 16
  // a point. The points are the start, 1 for the first line, 18 for the arc (90 degrees / 5) and 3
  // for the other lines: 23 points, 426 bytes in all.
  EXPECT_EQ(kerbBytes, 8 + 32 + 9 + 9 + 16 * (1 + 1 + 18 + 3));
  // Read back through the library: the segments come back exactly.
  ODM::DbDatabaseC db;
  db.Open(path.c_str(), 2);
  ODM::DbTransactionC t(db);
  // A first argument of false begins a transaction for reading, which is enough to find objects
  // and load their geometry.
  t.Begin(false, false);
  ODM::DbFeatureRefC f = jobdb_test::FindFeature(db, L"Kerb");
  ASSERT_TRUE(f);
  auto g = f->GetGeometry();
  ASSERT_TRUE(g);
  // The kind must be asserted before the cast below, which is static and wouldn't notice an area
  // or a terrain model.
  ASSERT_EQ(g->GetGeometryKind(), GMP::GeometryKindT::polyline);
  const auto& back = static_cast<const GMP::Polyline2DC&>(*g);
  ASSERT_EQ(back.GetSegmentCount(), 5);
  const GMP::PolylineSegmentC second = back.GetSegment(1);
  ASSERT_NE(second.GetArc(), nullptr);
  const GMP::CircularArcC& arc = *second.GetArc();
  EXPECT_EQ(arc.GetRadius(), 10);
  // The centre is compared within a tolerance, unlike the radius, because working it out from end
  // points and radius may cost the last digits.
  EXPECT_NEAR(arc.GetCenter().GetX(), 10, 1e-12);
  EXPECT_NEAR(arc.GetCenter().GetY(), 10, 1e-12);
  t.Commit();
}

// The blob of a line: a MULTILINESTRING (envelope, runs) of the polyline's densified
// segments, a new run wherever a segment does not start where the last one ended.
void ExpectLineBlob(const std::string& path, const char* featureId, const GMP::Polyline2DC& pl) {
  std::vector<std::vector<GMP::Point3DC>> runs;
  std::vector<GMP::Point3DC> dense;
  // Starting from the infinities lets the first point set all four limits without a special case.
  double minx = INFINITY, miny = INFINITY, maxx = -INFINITY, maxy = -INFINITY;
  for (int i = 0; i < pl.GetSegmentCount(); ++i) {
    const GMP::PolylineSegmentC s = pl.GetSegment(i);
    const GMP::Point3DC& a = s.GetFromPoint();
    // Compares plan coordinates exactly and leaves out the height, which is mostly NaN and would
    // never be equal. The check for empty comes first, as back() has no element before the first
    // run.
    if (runs.empty() || runs.back().back().GetX() != a.GetX() || runs.back().back().GetY() != a.GetY()) {
      runs.push_back({a});
    }
    dense.clear();
    s.Densify(dense);
    // Densify gives the points after the segment's start, so the start is added once, when a run
    // begins, and joints aren't doubled.
    runs.back().insert(runs.back().end(), dense.begin(), dense.end());
  }
  for (const auto& run : runs) {
    for (const auto& q : run) {
      minx = std::min(minx, q.GetX()); maxx = std::max(maxx, q.GetX());
      miny = std::min(miny, q.GetY()); maxy = std::max(maxy, q.GetY());
    }
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT geom, segments FROM line_work WHERE feature_id = ?1", -1, &st, nullptr),
            SQLITE_OK);
  sqlite3_bind_text(st, 1, featureId, -1, SQLITE_STATIC);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(st, 1), pl.GetSegmentCount());
  // The pointer belongs to the statement and stays valid until it is stepped or finalized. All
  // reading of the blob is therefore done before the finalize at the end.
  const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
  const std::size_t size = static_cast<std::size_t>(sqlite3_column_bytes(st, 0));
  std::size_t at = 0;
  // memcpy is used because the numbers aren't aligned in the blob: the first coordinate pair
  // begins at byte 58. Each call moves on the shared position, so the order of the calls below is
  // the layout itself.
  auto u32 = [&] { std::uint32_t v; std::memcpy(&v, b + at, 4); at += 4; return v; };
  auto f64 = [&] { double v; std::memcpy(&v, b + at, 8); at += 8; return v; };
  std::size_t points = 0;
  for (const auto& run : runs) points += run.size();
  ASSERT_EQ(size, 8 + 32 + 9 + 9 * runs.size() + 16 * points);
  // The length is given because the third byte is NUL. The flags byte 3 means little-endian
  // numbers and an envelope of x and y.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 4), std::string("GP\0\x03", 4));
  at = 4;
  EXPECT_EQ(static_cast<std::int32_t>(u32()), -1);
  // A GeoPackage envelope goes min x, max x, min y, max y, not corner by corner. Each read is a
  // statement of its own, which fixes their order.
  EXPECT_EQ(f64(), minx); EXPECT_EQ(f64(), maxx); EXPECT_EQ(f64(), miny); EXPECT_EQ(f64(), maxy);
  EXPECT_EQ(b[at++], 1);
  EXPECT_EQ(u32(), 5u);
  ASSERT_EQ(u32(), runs.size());
  // Mismatches are counted and reported once. With tens of thousands of points, one message a
  // point would bury the result.
  int wrong = 0;
  for (const auto& run : runs) {
    EXPECT_EQ(b[at++], 1);
    EXPECT_EQ(u32(), 2u);
    ASSERT_EQ(u32(), run.size());
    for (const auto& q : run) {
      const double x = f64(), y = f64();
      wrong += x != q.GetX() || y != q.GetY();
    }
  }
  EXPECT_EQ(wrong, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// A line of `count` segments: lines with a gap every 997 and an arc every 31 (a half circle
// each when halfCircles, so that the blob is large for its segments).
GMP::Polyline2DC LongLine(int count, bool halfCircles) {
  GMP::Polyline2DC pl;
  double x = 0.0;
  for (int i = 0; i < count; ++i) {
    // True for i = 0 as well, so the line starts at x = 3. Later each 997th step moves x on
    // without a segment, which must begin a new run in the blob.
    if (i % 997 == 0) x += 3.0;
    // The end height of one segment is the start height of the next, for i = 6 going from 3.0 back
    // to 0, so segments join exactly except at the gaps.
    const double y0 = halfCircles ? 0.0 : (i % 7) * 0.5, y1 = halfCircles ? 0.0 : ((i + 1) % 7) * 0.5;
    const GMP::Point3DC a(x, y0, kNaN), b(x + 2.0, y1, kNaN);
    if (halfCircles || i % 31 == 0) {
      GMP::CircularArcC arc;
      // An arc exists only if its chord fits the diameter. Half circles have a chord of 2 and
      // radius 1. Otherwise the longest chord is the root of 2² + 3², about 3.61, against a
      // diameter of 5. The turning side alternates.
      EXPECT_EQ(arc.Create(a, b, halfCircles ? 1.0 : 2.5, i % 2 == 0), 0);
      pl.AddSegment(arc);
    } else {
      pl.AddSegment(GMP::LineC(a, b));
    }
    x += 2.0;
  }
  return pl;
}

// A line's blob is bound as a value when it is small, or when the grouped transaction's redo
// log has room for it; else it is inserted as zeros and written in pieces. Each way it is the
// same MULTILINESTRING, also in a job made before the geometry was line_work's last column.
TEST(Features, LongLinesBlobsAreWrittenInPiecesAlike) {
  struct Row {
    const char* name;
    bool grouped;
    int segments;
    bool halfCircles;
    bool olderTable;
  };
  // Rough blob sizes: 70 000 segments have at least one point each, so over 1.1 MB, while 50 000
  // half circles have 36 points each (180 degrees / 5), 28.8 MB. That is why fewer segments serve
  // to go beyond the redo log.
  const Row rows[] = {
      {"grouped, a short line: a value", true, 40, false, false},
      {"a commit a transaction, 70 000 segments: in pieces", false, 70000, false, false},
      {"grouped, 70 000 segments: a value of the redo log", true, 70000, false, false},
      {"grouped, half circles beyond the redo log: in pieces", true, 50000, true, false},
      {"an older job, geometry not the last column: in pieces", false, 70000, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string path = dir.file("job.gpkg");
    const GMP::Polyline2DC pl = LongLine(row.segments, row.halfCircles);
    if (row.olderTable) {
      { ODM::DbDatabaseC db; db.Open(path.c_str(), 3); }
      sqlite3* raw = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
      // The table is replaced while still empty, with the geometry as its second column. Rows are
      // then written by code that can't assume where the blob lies within the row.
      ASSERT_EQ(sqlite3_exec(raw,
                             "DROP TABLE line_work; CREATE TABLE line_work (fid INTEGER PRIMARY KEY, "
                             "geom MULTILINESTRING, feature_ref INTEGER NOT NULL, feature_id TEXT NOT NULL, "
                             "segments INTEGER NOT NULL)",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
      sqlite3_close(raw);
    }
    {
      ODM::DbDatabaseC db;
      db.Open(path.c_str(), 3);
      if (row.grouped) db.SetSpecificParameter("CommitInterval", L"50");
      jobdb_test::PrepareJob(db, L"Lines", 0);
      // A short feature goes in before and after the long one. The row after it shows that writing
      // in pieces leaves the connection fit for the next insert.
      jobdb_test::WriteFeature(db, L"Before", KerbSegments(), L"", 1.0);
      jobdb_test::WriteFeature(db, L"Long", pl, L"", 2.0);
      jobdb_test::WriteFeature(db, L"After", KerbSegments(), L"", 3.0);
      db.Close();
    }
    ExpectLineBlob(path, "Long", pl);
    ExpectLineBlob(path, "After", KerbSegments());
    // The long line's own segments and five for each of the two kerbs.
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM feature_segments"), row.segments + 10);
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM line_work"), 3);
  }
}

// The polygon of a long area boundary (more than 4000 segments): its densified points in file
// order, a point within 1e-6 of the last one kept dropped, the ring closed by the first point
// (after the last, or in place of a last one near it); no polygon under 4 points.
std::vector<std::array<double, 2>> FileOrderRing(const GMP::Polyline2DC& pl) {
  std::vector<std::array<double, 2>> r;
  auto near = [](const std::array<double, 2>& a, const std::array<double, 2>& b) {
    return std::fabs(a[0] - b[0]) <= 1e-6 && std::fabs(a[1] - b[1]) <= 1e-6;
  };
  auto add = [&](const GMP::Point3DC& q) {
    const std::array<double, 2> p{q.GetX(), q.GetY()};
    // The comparison is with the last point kept, not the last one seen. Many tiny steps in one
    // direction therefore do add up to a new point once they are more than 1e-6 away from it.
    if (r.empty() || !near(r.back(), p)) r.push_back(p);
  };
  std::vector<GMP::Point3DC> dense;
  for (int i = 0; i < pl.GetSegmentCount(); ++i) {
    const GMP::PolylineSegmentC s = pl.GetSegment(i);
    add(s.GetFromPoint());
    dense.clear();
    s.Densify(dense);
    for (const auto& q : dense) add(q);
  }
  // An open ring gets its first point added. The next line then covers a last point that is near
  // but not equal: it is replaced by the first, so the ring closes exactly without a tiny extra
  // edge.
  if (r.size() >= 3 && !near(r.front(), r.back())) r.push_back(r.front());
  if (r.size() >= 2 && near(r.front(), r.back())) r.back() = r.front();
  // A closed ring needs at least a triangle, which is three corners and the first one again.
  if (r.size() < 4) r.clear();
  return r;
}

// A long boundary's polygon is made without holding its ring (and written in pieces when it is
// large): the same polygon, envelope and layer extent as the rule above gives.
TEST(Features, LongBoundariesTakeTheirRingInFileOrder) {
  struct Row {
    const char* name;
    bool grouped;
    int segments;
    double closeBy;  // the last point's distance from the first (-1: an open boundary)
    bool degenerate;
  };
  const Row rows[] = {
      {"closed exactly", false, 5000, 0.0, false},
      {"ends 1e-7 from its start: the start in its place", true, 5000, 1e-7, false},
      {"open: closed by its start", false, 5000, -1.0, false},
      {"70 000 segments with arcs, in pieces", false, 70000, 0.0, false},
      {"70 000 segments with arcs, grouped: a value of the redo log", true, 70000, 0.0, false},
      {"every point within 1e-6: no polygon", false, 5000, 0.0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GMP::Area2DC area;
    const int n = row.segments;
    auto at = [&](int i) {
      // The points step between three places at most 2e-7 apart, all within 1e-6 of the first, so
      // one point is kept and the ring falls away.
      if (row.degenerate) return GMP::Point3DC(5.0 + (i % 3) * 1e-7, 5.0, kNaN);
      // The end point is set by hand because the sine of 2π isn't exactly 0 in floating point.
      // With closeBy 0 it then equals the first point, (1000, 0), to the last bit.
      if (i == n) {
        if (row.closeBy < 0) return GMP::Point3DC(-10.0, 0.0, kNaN);
        return GMP::Point3DC(1000.0 + row.closeBy, 0.0, kNaN);
      }
      const double t = 2.0 * std::numbers::pi * i / n;
      return GMP::Point3DC(1000.0 * std::cos(t), 1000.0 * std::sin(t), kNaN);
    };
    for (int i = 0; i < n; ++i) {
      const GMP::Point3DC a = at(i), b = at(i + 1);
      // The chords along the circle are short, about 1.26 at 5000 segments, so radius 400 fits
      // them. The open boundary's last chord is over 1000 long and wouldn't fit, but 4999 leaves 1
      // when divided by 17, so that segment is a line.
      if (!row.degenerate && i % 17 == 0) {
        GMP::CircularArcC arc;
        ASSERT_EQ(arc.Create(a, b, 400.0, i % 2 == 0), 0);
        area.AddSegment(arc);
      } else {
        area.AddSegment(GMP::LineC(a, b));
      }
      // Now and then a segment shorter than 1e-6 (its end is dropped as near the last point).
      if (i % 13 == 0) area.AddSegment(GMP::LineC(b, GMP::Point3DC(b.GetX() + 1e-7, b.GetY(), kNaN)));
    }
    TempDir dir;
    const std::string path = dir.file("job.gpkg");
    {
      ODM::DbDatabaseC db;
      db.Open(path.c_str(), 3);
      if (row.grouped) db.SetSpecificParameter("CommitInterval", L"50");
      jobdb_test::PrepareJob(db, L"Parcels", 0);
      jobdb_test::WriteFeature(db, L"Lot", area, L"", 1.0);
      db.Close();
    }
    // The expected ring is taken from the area's own boundary, so it includes the tiny extra
    // segments just as the database received them.
    const std::vector<std::array<double, 2>> ring = FileOrderRing(area.GetBoundary());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT geom, segments FROM parcels", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The count covers the segments as given, including those whose end points are dropped from
    // the polygon.
    EXPECT_EQ(sqlite3_column_int64(st, 1), area.GetBoundary().GetSegmentCount());
    const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
    const std::size_t size = static_cast<std::size_t>(sqlite3_column_bytes(st, 0));
    double minx = INFINITY, miny = INFINITY, maxx = -INFINITY, maxy = -INFINITY;
    for (const auto& p : ring) {
      minx = std::min(minx, p[0]); maxx = std::max(maxx, p[0]);
      miny = std::min(miny, p[1]); maxy = std::max(maxy, p[1]);
    }
    if (ring.empty()) {
      // A null pointer here means the geometry column holds NULL. The row itself must exist, as
      // the step above has shown, and the layer then has no extent.
      EXPECT_EQ(b, nullptr);
      EXPECT_EQ(Scalar(path, "SELECT count(*) FROM gpkg_contents WHERE table_name = 'parcels' AND min_x IS NULL"), 1);
    } else {
      // The 13 bytes are the byte order (1), the type (4), the number of rings (4) and the number
      // of points (4). The point count is therefore 9 bytes after the envelope.
      ASSERT_EQ(size, 8 + 32 + 13 + 16 * ring.size());
      std::size_t p = 8;
      auto f64 = [&] { double v; std::memcpy(&v, b + p, 8); p += 8; return v; };
      EXPECT_EQ(f64(), minx); EXPECT_EQ(f64(), maxx); EXPECT_EQ(f64(), miny); EXPECT_EQ(f64(), maxy);
      std::uint32_t count;
      std::memcpy(&count, b + p + 9, 4);
      EXPECT_EQ(count, ring.size());
      p += 13;
      int wrong = 0;
      for (const auto& q : ring) {
        const double x = f64(), y = f64();
        wrong += x != q[0] || y != q[1];
      }
      EXPECT_EQ(wrong, 0);
      sqlite3_stmt* e = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT min_x, max_x, min_y, max_y FROM gpkg_contents WHERE table_name = 'parcels'",
                                   -1, &e, nullptr), SQLITE_OK);
      ASSERT_EQ(sqlite3_step(e), SQLITE_ROW);
      // The parcel is the layer's single row, so the extent kept in gpkg_contents must equal the
      // polygon's envelope exactly.
      EXPECT_EQ(sqlite3_column_double(e, 0), minx);
      EXPECT_EQ(sqlite3_column_double(e, 1), maxx);
      EXPECT_EQ(sqlite3_column_double(e, 2), miny);
      EXPECT_EQ(sqlite3_column_double(e, 3), maxy);
      sqlite3_finalize(e);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
}

// --- surfaces ----------------------------------------------------------------------------------

TEST(Surfaces, ModelHeldByDatabaseAndDuplicateSurfaceTolerated) {
  TempDir dir;
  const std::string path = dir.file("job.gpkg");
  {
    ODM::DbDatabaseC db;
    db.Open(path.c_str(), 3);
    jobdb_test::PrepareJob(db, L"Tin", 7);
    // Starts as true so that the check after the call shows StartSurface setting it to false and
    // not merely leaving it.
    bool dup = true;
    auto model = jobdb_test::StartSurface(db, L"Ground", &dup);
    EXPECT_FALSE(dup);
    ASSERT_TRUE(model);
    {  // within a transaction the database hands out the same feature and model again
      ODM::DbTransactionC t(db);
      t.Begin(true, false);
      // The reference returned is a temporary and is gone after this statement. The raw pointer
      // stays usable because the database keeps the object during the transaction, which is what
      // the next checks rely on.
      ODM::DbFeatureC* f = jobdb_test::FindFeature(db, L"Ground").Ptr();
      auto g = f->GetGeometry();
      EXPECT_EQ(jobdb_test::FindFeature(db, L"Ground").Ptr(), f);
      EXPECT_EQ(f->GetGeometry().get(), g.get());
      t.Commit();
    }
    // Nine numbers: three corners with x, y and z. AddTriangle answers 0 when the triangle was
    // taken.
    EXPECT_EQ(model->AddTriangle(Tri(0, 0, 1, 10, 0, 2, 10, 10, 3)), 0);
    EXPECT_EQ(model->AddTriangle(Tri(0, 0, 1, 10, 10, 3, 0, 10, 4)), 0);
    jobdb_test::WriteSurface(db, L"Ground", model.get(), 5.0);
    // A second surface of the same name: the creation's commit raises 40004, the transaction is
    // rolled back, and the search finds the first surface and its model.
    auto second = jobdb_test::StartSurface(db, L"Ground", &dup);
    EXPECT_TRUE(dup);
    ASSERT_TRUE(second);
    // The model handed out for the clashing name is the first surface's, with its triangles
    // already in it, so new ones are added to that surface.
    EXPECT_EQ(second->GetTriangleCount(), 2);
    // The same three corners as the second triangle, starting from another one. A triangle is
    // recognised whichever corner comes first.
    EXPECT_NE(second->AddTriangle(Tri(0, 10, 4, 0, 0, 1, 10, 10, 3)), 0);  // already there
    EXPECT_EQ(second->AddTriangle(Tri(10, 0, 2, 20, 0, 2, 10, 10, 3)), 0);
    jobdb_test::WriteSurface(db, L"Ground", second.get(), 6.0);
    // A line-work feature of that name does not clash with the surface.
    jobdb_test::WriteFeature(db, L"Ground", GMP::Polyline2DC(), L"", 7.0);
    // Nor with a later surface of a name an older line-work feature has: found newest first.
    jobdb_test::WriteFeature(db, L"Kerb", GMP::Polyline2DC(), L"", 8.0);
    // An older feature named Kerb exists, but it is line-work. The search has to come to the new
    // surface first, or no terrain model would be returned here.
    auto kerb = jobdb_test::StartSurface(db, L"Kerb");
    ASSERT_TRUE(kerb);
    kerb->AddTriangle(Tri(0, 0, 1, 1, 0, 1, 0, 1, 1));
    jobdb_test::WriteSurface(db, L"Kerb", kerb.get(), 9.0);
    auto other = jobdb_test::StartSurface(db, L"Rock");
    ASSERT_TRUE(other);
    // Rock stays without triangles. It must still appear in the summary, with a count of 0.
    EXPECT_EQ(other->GetTriangleCount(), 0);
  }
  const jobdb::JobSummary s = jobdb::ReadSummary(path);
  EXPECT_EQ(s.terrainModels, 3);
  EXPECT_EQ(s.polylines, 2);
  ASSERT_EQ(s.surfaces.size(), 3u);
  EXPECT_EQ(s.surfaces[0].name, "Ground");
  EXPECT_EQ(s.surfaces[0].triangles, 3);
  EXPECT_EQ(s.surfaces[1].triangles, 1);
  EXPECT_EQ(s.surfaces[2].triangles, 0);
  // Three for Ground and one for Kerb. The refused duplicate left no row.
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM tin_triangles"), 4);
  EXPECT_NE(jobdb::SummaryJson(s).find("\"surfaces\":[{\"name\":\"Ground\",\"triangles\":3},{\"name\":\"Kerb\","
                                       "\"triangles\":1},{\"name\":\"Rock\",\"triangles\":0}]"),
            std::string::npos);
  EXPECT_NE(Dump(path).find("{\"id\":\"Ground\",\"geometry\":\"terrainModel\",\"segments\":[],\"triangles\":3,\"code\":null}"),
            std::string::npos);
  // After reopening, the model is loaded from the triangles layer.
  ODM::DbDatabaseC db;
  db.Open(path.c_str(), 2);
  auto model = jobdb_test::StartSurface(db, L"Ground");
  ASSERT_TRUE(model);
  EXPECT_EQ(model->GetTriangleCount(), 3);
  GMP::Point3DC c[3];
  // Index 2 is the third triangle, added through the second surface: (10,0,2), (20,0,2),
  // (10,10,3). Its middle corner shows that the order of triangles and of corners both survive the
  // reopening.
  model->GetTriangle(2, c);
  EXPECT_EQ(c[1].GetX(), 20);
  EXPECT_EQ(c[1].GetZ(), 2);
}

// --- the GeoPackage as GDAL sees it ------------------------------------------------------------

std::string Shell(const std::string& cmd) {
  std::string out;
  // The pipe is closed by pclose on each way out of the function. The command's exit status isn't
  // looked at: callers judge by the text, and a pipe that can't be opened gives an empty string.
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(cmd.c_str(), "r"), ::pclose);
  if (!p) return out;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p.get())) > 0) out.append(buf.data(), n);
  return out;
}

TEST(GeoPackage, OgrinfoListsTheLayersWithTheirCounts) {
  // The tool is optional on a build machine, so its absence skips the test and doesn't fail it.
  if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "ogrinfo not on PATH";
  TempDir dir;
  const std::string path = dir.file("job.gpkg");
  {
    ODM::DbDatabaseC db;
    db.Open(path.c_str(), 3);
    jobdb_test::PrepareJob(db, L"Ogr", 0);
    for (int i = 0; i < 25; ++i) {
      // Points with an odd number have no height, and each third one has a code, so the layer
      // mixes geometries with and without z.
      jobdb_test::WritePoint(db, std::to_wstring(i).c_str(), 100.0 + i, 200.0 + i, i % 2 ? kNaN : 5.0,
                             i % 3 ? L"" : L"TREE", L"", 1.0 + i);
    }
    const GMP::Polyline2DC pl = KerbSegments();
    jobdb_test::WriteFeature(db, L"Kerb", pl, L"", 1.0);
    jobdb_test::WriteFeature(db, L"Kerb 2", pl, L"", 1.0);
    GMP::Area2DC area;
    for (int i = 0; i < pl.GetSegmentCount(); ++i) area.AddSegment(pl.GetSegment(i));
    jobdb_test::WriteFeature(db, L"Lot", area, L"", 2.0);
    auto model = jobdb_test::StartSurface(db, L"Ground");
    model->AddTriangle(Tri(0, 0, 1, 10, 0, 2, 10, 10, 3));
    model->AddTriangle(Tri(0, 0, 1, 10, 10, 3, 0, 10, 4));
    jobdb_test::WriteSurface(db, L"Ground", model.get(), 5.0);
  }
  // Error output is joined to the normal output so that the searches for ERROR and Warning below
  // can find it.
  const std::string out = Shell("ogrinfo -ro -so -al '" + path + "' 2>&1");
  auto count = [&](const std::string& layer) -> long {
    // The line break after the name keeps one layer's name from matching the start of a longer
    // one. A missing layer gives -1, which differs from an empty layer's 0.
    const auto at = out.find("Layer name: " + layer + "\n");
    if (at == std::string::npos) return -1;
    const auto fc = out.find("Feature Count: ", at);
    // 15 is the length of "Feature Count: "; stol reads the digits that follow and stops at the
    // end of the line.
    return fc == std::string::npos ? -1 : std::stol(out.substr(fc + 15));
  };
  EXPECT_EQ(count("points"), 25) << out;
  EXPECT_EQ(count("line_work"), 2) << out;
  EXPECT_EQ(count("parcels"), 1) << out;
  EXPECT_EQ(count("tin_triangles"), 2) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
  const std::string tin = Shell("ogrinfo -ro -q '" + path + "' tin_triangles 2>&1");
  // A triangle is written as a closed ring, so its first corner comes again as the fourth point.
  EXPECT_NE(tin.find("POLYGON Z ((0 0 1,10 0 2,10 10 3,0 0 1))"), std::string::npos) << tin;
  const std::string pts = Shell("ogrinfo -ro -q -where \"point_id = '0'\" '" + path + "' points 2>&1");
  // WritePoint took 100 as northing and 200 as easting. In the layer x is the easting, so 200
  // comes first.
  EXPECT_NE(pts.find("POINT Z (200 100 5)"), std::string::npos) << pts;
  const std::string lot = Shell("ogrinfo -ro -q '" + path + "' parcels 2>&1");
  EXPECT_NE(lot.find("POLYGON ((0 0,10 0,"), std::string::npos) << lot;
}

}  // namespace

namespace {

TEST(Transaction, CommitIntervalGroupsCommitsButKeepsEachTransaction) {
  TempDir dir;
  const std::string path = dir.file("job.gpkg");
  ODM::DbDatabaseC db;
  db.Open(path.c_str(), 3);
  // An interval this large isn't reached during the test, so the commits are held until
  // CommitPending or Close writes them.
  db.SetSpecificParameter("CommitInterval", L"100000");
  jobdb_test::WritePoint(db, L"1", 1, 2, 3, L"A", L"", 1.0);
  {
    ODM::DbTransactionC t(db);
    t.Begin(true, false);
    ODM::DbAbstractPointC::CreateAbstractPoint(db)->SetPointId(L"rolled back");
    // The rollback falls between two held commits. It must undo its own point and leave the point
    // written before it, or the count after CommitPending wouldn't be 2.
    t.Rollback();
  }
  jobdb_test::WritePoint(db, L"2", 1, 2, 3, L"A", L"", 2.0);
  // Another connection does not see the held commits yet; after CommitPending it does.
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM abstract_points"), 0);
  db.CommitPending();
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM abstract_points"), 2);
  jobdb_test::WritePoint(db, L"3", 1, 2, 3, L"B", L"", 3.0);
  db.Close();  // writes the held commit
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM abstract_points WHERE point_id IN ('1', '2', '3')"), 3);
  // The code A is shared by points 1 and 2, and B belongs to point 3. Finding A for the second
  // point has to work while its descriptor is still in the held commit.
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM code_descriptors"), 2);
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM code_instances"), 3);
}

TEST(Extents, IteratorWalksInCriterionOrder) {
  TempDir dir;
  ODM::DbDatabaseC db;
  db.Open(dir.file("job.gpkg").c_str(), 3);
  // Unsorted, with one id twice, so that both the ordering and the rule for equal keys can be
  // seen.
  for (const wchar_t* id : {L"b", L"a", L"c", L"a"}) jobdb_test::WriteFeature(db, id, GMP::Polyline2DC(), L"", 1.0);
  ODM::DbTransactionC t(db);
  t.Begin(false, false);
  ODM::DbFeatureExtentC extent(db, true);
  // Order 1 walks upwards and order 2 downwards.
  for (int order : {1, 2}) {
    SCOPED_TRACE(order);
    ODM::DbFeatureSortCriterionC crit(order, 1);
    ODM::DbFeatureIteratorC it;
    extent.SetupIterator(crit, it);
    std::wstring seen;
    for (; it.IsValid(); it.Next()) seen += it.GetElement()->GetFeatureId().str();
    EXPECT_EQ(seen, order == 1 ? L"aabc" : L"cbaa");
    ODM::DbFeatureC templ;
    templ.SetFeatureId(L"a");
    ASSERT_TRUE(extent.Find(it, templ, crit, 1, nullptr));
    const std::int64_t first = it.GetElement()->GetObjectId();
    ASSERT_TRUE(it.Next());
    // The two features named a come newest first when walking up and oldest first when walking
    // down: the second order is the exact reverse of the first, ties included.
    EXPECT_EQ(it.GetElement()->GetObjectId() < first, order == 1);  // equal keys: newest first
    // After Find the iterator stays within the matches. Walking up, b would come next, yet Next
    // ends here.
    EXPECT_FALSE(it.Next());
    templ.SetFeatureId(L"z");
    EXPECT_FALSE(extent.Find(it, templ, crit, 1, nullptr));
    // A failed search must not leave the iterator on the element of the search before it.
    EXPECT_FALSE(it.GetElement());
  }
  t.Commit();
}

}  // namespace

namespace {

// Plan area of the first ring of a parcels-layer polygon blob (header, xy envelope, WKB).
double RingArea(const std::string& path, const char* featureId, std::uint32_t* points) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT geom FROM parcels WHERE feature_id = ?1", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, featureId, -1, SQLITE_STATIC);
  // Stays -1 when there is no row or no polygon, a value no area can have. In that case *points
  // isn't touched.
  double area = -1;
  // 53 bytes are the 8 of the header, the 32 of the envelope and the 13 that lead up to the first
  // point. A blob no longer than that has no coordinates to read.
  if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_bytes(st, 0) > 53) {
    const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
    std::uint32_t n;
    std::memcpy(&n, b + 8 + 32 + 9, 4);
    *points = n;
    std::vector<double> xy(2 * n);
    std::memcpy(xy.data(), b + 8 + 32 + 13, 16 * n);
    double s = 0;
    // The shoelace sum over neighbouring points. The ring repeats its first point, so going to n -
    // 1 also covers the closing edge. A 10 by 10 square gives 200 or -200, halved to 100 without
    // its sign, since the direction of the ring doesn't matter here.
    for (std::uint32_t i = 0; i + 1 < n; ++i) s += xy[2 * i] * xy[2 * i + 3] - xy[2 * i + 2] * xy[2 * i + 1];
    area = std::fabs(s) / 2;
    EXPECT_EQ(xy[0], xy[2 * n - 2]);
    EXPECT_EQ(xy[1], xy[2 * n - 1]);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return area;
}

TEST(Features, ParcelRingChainsSegmentsInAnyOrderAndDirection) {
  TempDir dir;
  const std::string path = dir.file("job.gpkg");
  {
    ODM::DbDatabaseC db;
    db.Open(path.c_str(), 3);
    auto line = [](double x0, double y0, double x1, double y1) {
      return GMP::LineC(GMP::Point3DC(x0, y0, kNaN), GMP::Point3DC(x1, y1, kNaN));
    };
    // The ring has to be put together by matching ends: the first side, the third and the second
    // both reversed, then the fourth. Taken in the order given, the sides would cross and the area
    // wouldn't be 100.
    GMP::Area2DC square;  // 10 x 10, sides shuffled and two reversed
    square.AddSegment(line(0, 0, 10, 0));
    square.AddSegment(line(0, 10, 10, 10));
    square.AddSegment(line(10, 10, 10, 0));
    square.AddSegment(line(0, 10, 0, 0));
    jobdb_test::WriteFeature(db, L"square", square, L"", 1.0);
    GMP::Area2DC lens;  // half disc of radius 10: a diameter and an arc
    GMP::CircularArcC arc;
    // From (10,0) counter-clockwise to (-10,0) around the origin, which is the upper half. Its
    // ends meet those of the diameter.
    ASSERT_EQ(arc.Create(GMP::Point3DC(10, 0, kNaN), GMP::Point3DC(-10, 0, kNaN), 10, false), 0);
    lens.AddSegment(line(-10, 0, 10, 0));
    lens.AddSegment(arc);
    jobdb_test::WriteFeature(db, L"half disc", lens, L"", 2.0);
  }
  std::uint32_t n = 0;
  EXPECT_DOUBLE_EQ(RingArea(path, "square", &n), 100.0);
  EXPECT_EQ(n, 5u);
  const double half = RingArea(path, "half disc", &n);
  // Chords lie inside the circle, so the area comes out a little small: 36 triangles of 50 * sin
  // 5° make about 156.9 against 157.1. The tolerance of one per cent leaves room for that.
  EXPECT_NEAR(half, std::numbers::pi * 50, std::numbers::pi * 50 * 0.01);  // 5-degree chords
  // The start, 36 points for the arc (180 degrees / 5) and one for the diameter's other end. The
  // arc's last point is the start again and closes the ring.
  EXPECT_EQ(n, 1u + 36u + 1u);
}

}  // namespace

namespace {

TEST(Objects, ReferencesAcrossTransactionsAndObjectsInAnyOrder) {
  // Objects that refer to newer ones, objects kept by references and changed in later
  // transactions, and references that outlive the database: ASan checks that nothing is freed
  // twice or used after it went.
  TempDir dir;
  const std::string path = dir.file("job.gpkg");
  // Both references are declared outside the block so that they outlive the database. What they
  // point to must then be kept alive by the references alone.
  ODM::DbTechnicalPointRefC kept;
  ODM::DbAbstractPointRefC survivor;  // committed, held past Close
  {
    ODM::DbDatabaseC db;
    db.Open(path.c_str(), 3);
    for (int round = 0; round < 3; ++round) {
      ODM::DbTransactionC t(db);
      t.Begin(true, false);
      ODM::DbTechnicalPointC* tp = ODM::DbTechnicalPointC::CreateTechnicalPoint(db);
      ODM::DbAbstractPointC* ap = ODM::DbAbstractPointC::CreateAbstractPoint(db);  // newer than tp
      ap->SetPointId(std::to_wstring(round).c_str());
      // The technical point was created first but refers to an object created after it. Writing
      // objects simply in order of creation would meet a reference to a row that doesn't exist
      // yet.
      tp->SetAbstractPoint(ap);
      if (round == 0) kept = tp;
      if (round == 1) survivor = ap;
      if (round == 2) {
        // Changes an object stored two transactions earlier, so the rollback has to drop a change
        // as well as new objects. It also detaches this object, which the transaction after the
        // loop depends on.
        kept->SetTimeStamp(42.0);  // kept from the first round, changed now
        t.Rollback();              // drops round 2 and the change
        continue;
      }
      t.Checkpoint();
      t.Commit();
    }
    ODM::DbTransactionC t(db);
    t.Begin(true, false);
    kept->SetTimeStamp(7.0);  // detached by the rollback: not written
    t.Commit();
  }
  // The stored time is still 0: neither the 42 that was rolled back nor the 7 set on the detached
  // object has reached the file.
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM points WHERE fid = 1 AND time_stamp = 0"), 1);
  EXPECT_TRUE(kept->GetAbstractPoint()->GetPointId() == L"0");  // detached, still usable
  survivor->SetPointId(L"after close");  // detached by Close: usable, never written
  EXPECT_TRUE(survivor->GetPointId() == L"after close");
  // Gives up the last references by hand while the database is already gone, so that the objects
  // are freed without it.
  survivor = ODM::DbAbstractPointRefC();
  kept = ODM::DbTechnicalPointRefC();
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM points"), 2);
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM abstract_points"), 2);
  // Round 1's point has the second abstract point, which shows that the forward reference was
  // stored with the right id.
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM points WHERE point_id = '1' AND abstract_point_id = 2"), 1);
}

}  // namespace

namespace {

TEST(Transaction, RollbackReturnsToTheLastCheckpoint) {
  struct Row {
    const char* name;
    const wchar_t* interval;
    int checkpoints;      // objects written, each followed by a checkpoint
    bool writeAfter;      // one more object after the last checkpoint
    // How many points named "kept" must be in the file at the end. It equals the number of
    // checkpoints, since one such point is written before each.
    std::int64_t kept;
    bool update = false;  // and, after it, a change of a stored object (the job) and a new feature
  };
  const Row rows[] = {
      {"no checkpoint", L"0", 0, true, 0},
      {"checkpoint, then rollback", L"0", 1, false, 1},
      {"checkpoint, write, rollback", L"0", 1, true, 1},
      {"two checkpoints, write, rollback", L"0", 2, true, 2},
      {"grouped: no checkpoint", L"100000", 0, true, 0},
      {"grouped: checkpoint, then rollback", L"100000", 1, false, 1},
      {"grouped: two checkpoints, write, rollback", L"100000", 2, true, 2},
      {"grouped: inserts, update, rollback", L"100000", 0, true, 0, true},
      {"grouped: checkpoint, inserts, update, rollback", L"100000", 1, true, 1, true},
      {"inserts, update, rollback", L"0", 0, true, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string path = dir.file("job.gpkg");
    {
      ODM::DbDatabaseC db;
      db.Open(path.c_str(), 3);
      db.SetSpecificParameter("CommitInterval", row.interval);
      // Written in its own transaction before the one under test. With grouped commits it isn't in
      // the file yet, so the rollback could wrongly take it along.
      jobdb_test::WritePoint(db, L"before", 1, 2, 3, L"", L"", 1.0);  // committed earlier
      ODM::DbTransactionC t(db);
      t.Begin(true, false);
      for (int i = 0; i < row.checkpoints; ++i) {
        ODM::DbAbstractPointC::CreateAbstractPoint(db)->SetPointId(L"kept");
        t.Checkpoint();
      }
      if (row.writeAfter) {
        ODM::DbAbstractPointC::CreateAbstractPoint(db)->SetPointId(L"dropped");
        ODM::DbFeatureC templ;
        ODM::DbFeatureExtentC extent(db, true);
        ODM::DbFeatureSortCriterionC crit(1, 1);
        ODM::DbFeatureIteratorC it;
        // Nothing is done with the result. The search forces the pending object into the database,
        // so the rollback has rows to undo and not just objects in memory.
        extent.Find(it, templ, crit, 1, nullptr);  // a search writes what is pending
      }
      if (row.update) {
        ODM::DbFeatureC* f = ODM::DbFeatureC::CreateFeature(db);
        f->SetFeatureId(L"dropped");
        // A feature with geometry puts rows into several tables: the feature, its segments and the
        // line_work layer. The three counts at the end check that none of them is left.
        f->SetGeometry(KerbSegments());
        db.GetJobObject()->SetComment(L"dropped");  // written after the feature's rows
        ODM::DbFeatureC templ;
        ODM::DbFeatureExtentC extent(db, true);
        ODM::DbFeatureSortCriterionC crit(1, 1);
        ODM::DbFeatureIteratorC it;
        // Again a search to have the pending objects written, now with inserts followed by the
        // update of the job, so both kinds of change are in the database at the rollback.
        extent.Find(it, templ, crit, 1, nullptr);
      }
      t.Rollback();
      // One more point after the rollback: the database must be usable at once, and in the grouped
      // rows this point joins the same held commit as the one written before.
      jobdb_test::WritePoint(db, L"after", 1, 2, 3, L"", L"", 2.0);
    }
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM abstract_points WHERE point_id = 'kept'"), row.kept);
    // In the rows with writeAfter this point went in after the last checkpoint, or with no
    // checkpoint at all, and must be gone either way.
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM abstract_points WHERE point_id = 'dropped'"), 0);
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM abstract_points WHERE point_id IN ('before', 'after')"), 2);
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM job WHERE comment = 'dropped'"), 0);
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM features"), 0);
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM feature_segments"), 0);
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM line_work"), 0);
  }
}

}  // namespace
