// Conversion of points and codes, job preparation, the scratch database and the error path.
#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <filesystem>

#include "conversion.h"
#include "converter/jobdb/DataBaseZeno_007.h"

namespace sorvan {
namespace {

using namespace sorvan::testing;

// Runs one document through the conversion and compares the dumped points, in document order, with
// a table of expected rows. It covers generated names, cut names, missing heights, codes and
// points that must be left out.
TEST(ConvertPoints, WritesPointsWithIdsOrdinatesAndCodes) {
  TempDir dir;
  // Eight points lie inside CgPoints, one of them without numbers. The points 99 and 98 lie
  // outside it and must not be converted.
  std::string file = dir.Write("points.xml", Doc(
      "<CgPoints>\n"
      "<CgPoint name=\"12\" code=\"TREE\">5000 3000 120</CgPoint>\n"
      "<CgPoint name=\"13\" code=\"TREE\" desc=\"DXF Block OAK\">5001 3001 121</CgPoint>\n"
      "<CgPoint>5002 3002</CgPoint>\n"
      "<CgPoint>no numbers</CgPoint>\n"
      "<CgPoint desc=\"name=&quot;x&quot;\">5003 3003 1</CgPoint>\n"
      "<CgPoint name=\"ABCDEFGHIJKLMNOPQRST\" desc=\"0123456789012345678901234567890123456789\">1 2 3</CgPoint>\n"
      "<CgPoint name=\"\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9\xC3\xA8\xC3\xAA\xC3\xAB\xC3\xA0\xC3\xA1\xC3\xA2\xC3\xA3\xC3\xA5\xC3\xA6\">4 5 6</CgPoint>\n"
      "<CgPoint name=\"codeX\" code=\"R&amp;D\">7 8 9</CgPoint>\n"
      "</CgPoints>\n"
      "<Other><CgPoint name=\"99\">1 2 3</CgPoint></Other>\n"
      "<CgPoint name=\"98\">1 2 3</CgPoint>"));
  std::string job = dir.File("job.gpkg");
  RunResult run = Convert(job, file.c_str());
  ASSERT_EQ(run.result, 0) << run.errors;
  EXPECT_TRUE(run.boxes.empty());

  testjson::Value dump = Dump(job);
  const testjson::Value& points = dump["points"];
  // Eight points less the unreadable one. This must hold before the loop below indexes the dump by
  // row.
  ASSERT_EQ(points.size(), 7u);
  struct Row {
    const char* id;
    double ord1, ord2, ord3;  // NaN: null
    int heightKind, subClass;
    const char* codeId;  // null: no code
    const char* group;
    const char* description;
  };
  // NaN marks a height expected to be null. It never compares equal, not even to itself, so the
  // loop tests it with isnan.
  const double nan = std::nan("");
  // Names are cut to 16 characters, not bytes: the accented name has 17 letters and keeps 16,
  // which take 32 bytes in UTF-8. Only unnamed points use up an L_ number, so the first is L_0
  // although two named points precede it. A description of the form "DXF Block OAK" replaces the
  // code TREE by OAK but keeps the group TREE. A description without a code gives no code at all.
  const Row rows[] = {
      {"12", 5000, 3000, 120, 2, 10, "TREE", "TREE", "DXF Layer"},
      {"13", 5001, 3001, 121, 2, 10, "OAK", "TREE", "DXF Block"},
      {"L_0", 5002, 3002, nan, 0, 9, nullptr, nullptr, nullptr},
      {"L_2", 5003, 3003, 1, 2, 10, nullptr, nullptr, nullptr},  // L_1 went to the unreadable one
      {"ABCDEFGHIJKLMNOP", 1, 2, 3, 2, 10, nullptr, nullptr, nullptr},
      {"\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9\xC3\xA8\xC3\xAA\xC3\xAB\xC3\xA0\xC3\xA1\xC3\xA2\xC3\xA3\xC3\xA5",
       4, 5, 6, 2, 10, nullptr, nullptr, nullptr},
      {"codeX", 7, 8, 9, 2, 10, "R&D", "R&D", "DXF Layer"},
  };
  double lastStamp = 0.0;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.id);
    const testjson::Value& p = points[i];
    EXPECT_EQ(p["id"].string, row.id);
    EXPECT_EQ(p["ord1"].number, row.ord1);
    EXPECT_EQ(p["ord2"].number, row.ord2);
    if (std::isnan(row.ord3)) {
      EXPECT_TRUE(p["ord3"].IsNull());
    } else {
      EXPECT_EQ(p["ord3"].number, row.ord3);
    }
    EXPECT_EQ(p["heightKind"].number, row.heightKind);
    EXPECT_EQ(p["subClass"].number, row.subClass);
    // Time stamps rise strictly from point to point, so two points with an equal stamp would fail.
    EXPECT_GT(p["timeStamp"].number, lastStamp);
    lastStamp = p["timeStamp"].number;
    if (row.codeId == nullptr) {
      EXPECT_TRUE(p["code"].IsNull());
    } else {
      // Stops the test here if the code is missing, before its fields are read.
      ASSERT_FALSE(p["code"].IsNull());
      EXPECT_EQ(p["code"]["codeId"].string, row.codeId);
      EXPECT_EQ(p["code"]["group"].string, row.group);
      EXPECT_EQ(p["code"]["description"].string, row.description);
    }
  }
  testjson::Value summary = Summary(job);
  // Each converted point produces one abstract and one technical point, hence the two equal
  // counts.
  EXPECT_EQ(summary["abstractPoints"].number, 7);
  EXPECT_EQ(summary["technicalPoints"].number, 7);
  EXPECT_EQ(summary["codeGroups"].number, 2);       // TREE, R&D
  EXPECT_EQ(summary["codeDescriptors"].number, 3);  // TREE, OAK, R&D
  // One instance per coded point: 12, 13 and codeX.
  EXPECT_EQ(summary["codeInstances"].number, 3);
}

// Groups and descriptors are looked up before they are created, while instances and points are
// added on every run. The test converts the same file twice into one job to show both.
TEST(ConvertPoints, DescriptorsAreSharedAndReusedAcrossRuns) {
  TempDir dir;
  std::string job = dir.File("job.gpkg");
  std::string file = dir.Write("a.xml", Doc(
      "<CgPoints><CgPoint name=\"1\" code=\"TREE\">1 2 3</CgPoint>"
      "<CgPoint name=\"2\" code=\"TREE\">1 2 3</CgPoint></CgPoints>"
      "<PlanFeatures><PlanFeature name=\"F\"><CoordGeom><Feature code=\"Layer\">TREE</Feature>"
      "<Line><Start>0 0</Start><End>1 1</End></Line></CoordGeom></PlanFeature>"
      "<PlanFeature name=\"G\"><CoordGeom><Feature code=\"Layer\">TREE</Feature>"
      "</CoordGeom></PlanFeature></PlanFeatures>"));
  ASSERT_EQ(Convert(job, file.c_str()).result, 0);
  testjson::Value summary = Summary(job);
  // One group TREE; the point descriptor (use 3) and the feature descriptor (use 4) differ.
  EXPECT_EQ(summary["codeGroups"].number, 1);
  EXPECT_EQ(summary["codeDescriptors"].number, 2);
  // Two points and two features carry the code. Feature G counts although it has no line.
  EXPECT_EQ(summary["codeInstances"].number, 4);
  ASSERT_EQ(Convert(job, file.c_str()).result, 0);
  summary = Summary(job);
  // The second run finds the group and both descriptors again, so their counts stay. Instances go
  // from 4 to 8, and points from 2 to 4 even though their names repeat.
  EXPECT_EQ(summary["codeGroups"].number, 1);
  EXPECT_EQ(summary["codeDescriptors"].number, 2);
  EXPECT_EQ(summary["codeInstances"].number, 8);
  EXPECT_EQ(summary["abstractPoints"].number, 4);
}

// With CgPoints as the root element there is no parent around it. The call still succeeds with
// result 0 but writes no point.
TEST(ConvertPoints, OutermostCgPointsIsNotHandled) {
  TempDir dir;
  std::string file = dir.Write("root.xml", "<CgPoints><CgPoint name=\"1\">1 2 3</CgPoint></CgPoints>");
  std::string job = dir.File("job.gpkg");
  ASSERT_EQ(Convert(job, file.c_str()).result, 0);
  EXPECT_EQ(Summary(job)["abstractPoints"].number, 0);
}

TEST(ConvertJob, PreparesAnUnnamedJobOnlyOnce) {
  struct Row {
    const char* name;
    const wchar_t* jobName;
    int mode;
    const char* expectedName;
    int subKind;
  };
  // An empty and a null name both fall back to JobTest. Mode 1 is the one row that gives subKind
  // 7. The long name keeps 26 letters and 5 digits, which makes 31 characters.
  const Row rows[] = {
      {"empty name, mode 2", L"", 2, "JobTest", 0},
      {"null name", nullptr, 2, "JobTest", 0},
      {"mode 1", L"Survey", 1, "Survey", 7},
      {"mode 3", L"Other", 3, "Other", 0},
      {"long name cut to 31", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 2,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new folder for each row, so that the first call always meets a job that does not exist
    // yet.
    TempDir dir;
    std::string job = dir.File("job.gpkg");
    std::string file = dir.Write("a.xml", Doc("<CgPoints><CgPoint>1 2 3</CgPoint></CgPoints>"));
    CallOptions options;
    options.mode = row.mode;
    options.jobName = row.jobName;
    RunResult run = Convert(job, file.c_str(), options);
    ASSERT_EQ(run.result, 0) << run.errors;
    testjson::Value summary = Summary(job);
    EXPECT_EQ(summary["job"]["name"].string, row.expectedName);
    EXPECT_EQ(summary["job"]["subKind"].number, row.subKind);
    // Mode 3 converts nothing; only mode 2 writes the point.
    EXPECT_EQ(summary["abstractPoints"].number, row.mode == 2 ? 1 : 0);
    // A second call keeps the name and the settings.
    options.mode = 1;
    // On an unprepared job this call would set the name Renamed and subKind 7. Finding the old
    // values shows that preparation is skipped once the job has a name.
    options.jobName = L"Renamed";
    ASSERT_EQ(Convert(job, file.c_str(), options).result, 0);
    summary = Summary(job);
    EXPECT_EQ(summary["job"]["name"].string, row.expectedName);
    EXPECT_EQ(summary["job"]["subKind"].number, row.subKind);
  }
}

// Each failure must give result -1, one line starting with ERROR and one message box. The rows
// fail on the input file, and the last part fails on the database.
TEST(ConvertErrors, EndWithOneErrorLineOneBoxAndMinusOne) {
  TempDir dir;
  std::string good = dir.Write("good.xml", Doc("<CgPoints><CgPoint name=\"1\">1 2 3</CgPoint></CgPoints>"));
  std::string missing = dir.File("missing.xml");
  std::string folder = dir.File("folder.xml");
  // The path exists but is a folder, so this row gets past a mere check for existence and fails on
  // reading.
  std::filesystem::create_directory(folder);
  struct Row {
    const char* name;
    const char* file;
    const char* mentions;  // text the error line names
  };
  const Row rows[] = {
      {"missing file", missing.c_str(), "missing.xml"},
      {"null file name", nullptr, "(null)"},
      {"a folder cannot be read", folder.c_str(), "folder.xml"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The row name serves as the file name, so each failure is checked against a job of its own.
    std::string job = dir.File(std::string(row.name) + ".gpkg");
    RunResult run = Convert(job, row.file);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.errorLines(), 1u) << run.errors;
    EXPECT_NE(run.errors.find(row.mentions), std::string::npos) << run.errors;
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, "Error");
    EXPECT_EQ(run.boxes[0].type, win32::MB_ICONINFORMATION);
    // The job preparation made before stays.
    EXPECT_EQ(Summary(job)["job"]["name"].string, "JobTest");
  }
  // A database error in a writer: the job (named by a first run) is opened read-only.
  std::string job = dir.File("readonly.gpkg");
  // This run names the job and writes one point. The read-only call then has no preparation left
  // to do, and its first write is that of the point.
  ASSERT_EQ(Convert(job, good.c_str()).result, 0);
  CallOptions readOnly;
  readOnly.openMode = ODM::kOpenReadOnly;
  RunResult run = Convert(job, good.c_str(), readOnly);
  EXPECT_EQ(run.result, -1);
  EXPECT_EQ(run.errorLines(), 1u) << run.errors;
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].caption, "Error");
  // Still the single point of the first run: the failed call added nothing.
  EXPECT_EQ(Summary(job)["abstractPoints"].number, 1);
}

TEST(ConvertScratch, RecreatesTestDbUnderTheMappedRoot) {
  TempDir dir;
  // The scratch root lies under TMPDIR: this run's own folder, so that suites running at once
  // do not share one TestDB.
  const char* previous = std::getenv("TMPDIR");
  // Copied because the setenv that follows may invalidate the pointer from getenv.
  const std::string kept = previous ? previous : "";
  ::setenv("TMPDIR", dir.File("").c_str(), 1);
  // Puts TMPDIR back on every way out, including the early return of a failed ASSERT. It is
  // declared after dir and so runs before the folder is removed.
  struct Restore {
    bool had;
    std::string value;
    ~Restore() {
      if (had) ::setenv("TMPDIR", value.c_str(), 1); else ::unsetenv("TMPDIR");
    }
  } restore{previous != nullptr, kept};
  std::string file = dir.Write("a.xml", Doc("<CgPoints><CgPoint name=\"7\">1 2 3</CgPoint></CgPoints>"));
  // Must come after TMPDIR is set, because the mapped root depends on it.
  std::string root = ODM::DbConnectionC::MapRoot("c:\\Temp\\GeoData");
  std::string scratch = root + "/TestDB.gpkg";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ::testing::internal::CaptureStderr();
    // With a null database the conversion opens the scratch job itself. The second round meets the
    // file left by the first.
    int result = ConvertLandXmlToOrvex(0, 2, file.c_str(), nullptr, L"Scratch");
    std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, 0) << errors;
    ASSERT_TRUE(std::filesystem::exists(scratch)) << scratch;
    testjson::Value summary = Summary(scratch);
    EXPECT_EQ(summary["job"]["name"].string, "Scratch");
    EXPECT_EQ(summary["abstractPoints"].number, 1);  // re-created, not appended to
  }
  // The part before /c/ is the scratch root itself. Its owner has full access, and group and
  // others have none.
  EXPECT_EQ(std::filesystem::status(root.substr(0, root.find("/c/"))).permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace sorvan
