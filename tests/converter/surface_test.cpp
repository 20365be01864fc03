// Surfaces: TIN definitions into terrain models, their points and faces, refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <map>
#include <vector>

#include "conversion.h"
#include "converter/SurfaceReader.h"

namespace sorvan {
namespace {

using namespace sorvan::testing;

// Name, points and faces go into the markup as they are, so a caller passes text that is already
// well formed. A call makes its own Surfaces element, which lets tests put several surfaces in one
// body by joining results with +.
std::string Tin(const std::string& name, const std::string& points, const std::string& faces,
                const std::string& type = "TIN") {
  return "<Surfaces><Surface name=\"" + name + "\"><Definition surfType=\"" + type + "\"><Pnts>" + points +
         "</Pnts><Faces>" + faces + "</Faces></Definition></Surface></Surfaces>";
}

// The four corners go round the square in order, so faces 1 2 3 and 1 3 4 share the diagonal 1-3
// and cover it without overlap. Tests that add a point use id 5 or 6, or repeat an id on purpose.
const std::string kSquare =
    "<P id=\"1\">0 0 1</P><P id=\"2\">0 10 2</P><P id=\"3\">10 10 3</P><P id=\"4\">10 0 4</P>";

struct Converted {
  RunResult run;
  testjson::Value summary;
  std::string job;
};

// Runs one conversion and reads the finished job back. The caller owns the directory, so the job
// file can still be opened after the return.
Converted ConvertSurface(const TempDir& dir, const std::string& body, bool window = true,
                         const std::string& unit = "meter") {
  std::string file = dir.Write("s.xml", Doc(body, unit));
  Converted c;
  c.job = dir.File("job.gpkg");
  // A test may convert twice in one directory under the same file name. Without this, the second
  // run would find the job of the first.
  std::remove(c.job.c_str());
  CallOptions options;
  options.mode = 1;
  options.window = window;
  c.run = Convert(c.job, file.c_str(), options);
  // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile in a
  // function that returns Converted.
  EXPECT_EQ(c.run.result, 0) << c.run.errors;
  c.summary = Summary(c.job);
  return c;
}

TEST(Surfaces, PointsAndFacesBecomeATerrainModel) {
  struct Row {
    const char* name;
    std::string body;
    double triangles;      // of the one surface
    const char* points;    // dialog texts ("" when the counter never moved)
    const char* read;
    const char* skipped;
  };
  // The points text counts P elements, not stored vertices: the unreadable point and the repeated
  // id still give 5. A face with a missing id and an invisible face count neither as read nor as
  // skipped. In the last row 3 2 1 repeats the corners of 1 2 3, 1 1 2 uses a corner twice, and 1
  // 6 2 lies on one line through (0,0), (0,5) and (0,10). That makes 2 read and 3 skipped.
  const Row rows[] = {
      {"two faces", Tin("Ground", kSquare, "<F>1 2 3</F><F>1 3 4</F>"), 2, " 4", " 2", ""},
      {"a face naming a missing id is dropped", Tin("Ground", kSquare, "<F>1 2 3</F><F>1 3 9</F>"), 1, " 4", " 1", ""},
      {"an invisible face is left out", Tin("Ground", kSquare, "<F>1 2 3</F><F i=\"1\">1 3 4</F>"), 1, " 4", " 1", ""},
      {"a point whose content does not parse is not inserted",
       Tin("Ground", kSquare + "<P id=\"5\">none</P>", "<F>1 2 3</F><F>1 3 5</F>"), 1, " 5", " 1", ""},
      {"the first of two points with one id is kept",
       Tin("Ground", kSquare + "<P id=\"3\">0 5 9</P>", "<F>1 2 3</F>"), 1, " 5", " 1", ""},
      {"refused faces are counted",
       Tin("Ground", kSquare + "<P id=\"6\">0 5 1</P>", "<F>1 2 3</F><F>3 2 1</F><F>1 1 2</F><F>1 6 2</F><F>1 3 4</F>"),
       2, " 5", " 2", " 3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    Converted c = ConvertSurface(dir, row.body);
    // ASSERT, because the next lines index the first surface.
    ASSERT_EQ(c.summary["surfaces"].size(), 1u);
    EXPECT_EQ(c.summary["surfaces"][0]["name"].string, "Ground");
    EXPECT_EQ(c.summary["surfaces"][0]["triangles"].number, row.triangles);
    EXPECT_EQ(c.summary["terrainModels"].number, 1);
    EXPECT_EQ(c.summary["job"]["subKind"].number, 7);
    EXPECT_EQ(c.run.counters[1007], row.points);
    EXPECT_EQ(c.run.counters[1010], row.read);
    EXPECT_EQ(c.run.counters[1008], row.skipped);
    std::size_t attention = 0;
    for (const auto& box : c.run.boxes) {
      if (box.caption != "Attention") continue;
      ++attention;
      // The text is fixed because only the last row skips faces, and it skips three. A new row
      // with another skip count needs its own text here.
      EXPECT_EQ(box.text, "Skipped triangles 3");
      EXPECT_EQ(box.type, win32::MB_ICONWARNING);
    }
    // One box sums up all refused faces of a run, so three refusals still give 1, and a run
    // without refusals gives 0.
    EXPECT_EQ(attention, row.skipped[0] != '\0' ? 1u : 0u);
  }
}

TEST(Surfaces, WithoutAWindowNothingIsCountedOrReported) {
  TempDir dir;
  // The second face is refused as a repeat of the first, which would raise the box if there were a
  // window. The count of 1 shows that the refusal itself does not depend on the window.
  Converted c = ConvertSurface(dir, Tin("Ground", kSquare, "<F>1 2 3</F><F>3 2 1</F>"), false);
  EXPECT_TRUE(c.run.boxes.empty());
  EXPECT_EQ(c.summary["surfaces"][0]["triangles"].number, 1);
}

TEST(Surfaces, OnlyTinDefinitionsDeepEnoughAreRead) {
  TempDir dir;
  // A grid definition after a TIN: no feature, and its faces do not reach the TIN's model.
  Converted c = ConvertSurface(dir, Tin("A", kSquare, "<F>1 2 3</F>") + Tin("B", kSquare, "<F>1 3 4</F>", "grid"));
  ASSERT_EQ(c.summary["surfaces"].size(), 1u);
  EXPECT_EQ(c.summary["surfaces"][0]["name"].string, "A");
  EXPECT_EQ(c.summary["surfaces"][0]["triangles"].number, 1);
  EXPECT_EQ(c.run.counters[1007], " 4");

  // Pnts at depth 3: ignored (the surface has a feature with an empty model).
  std::string shallow = "<Surface name=\"S\"><Definition surfType=\"TIN\"><Pnts>" + kSquare +
                        "</Pnts><Faces><F>1 2 3</F></Faces></Definition></Surface>";
  // The body lacks the Surfaces element that Tin adds, so all its elements sit one level higher.
  Converted d = ConvertSurface(dir, shallow);
  // Asks whether the key exists, since an index lookup would not tell a missing counter from an
  // empty text.
  EXPECT_EQ(d.run.counters.count(1007), 0u);
  ASSERT_EQ(d.summary["surfaces"].size(), 1u);
  EXPECT_EQ(d.summary["surfaces"][0]["triangles"].number, 0);
}

TEST(Surfaces, ASecondSurfaceOfTheSameNameAddsToTheFirst) {
  TempDir dir;
  // The second G brings a different face on purpose: a repeated one would be refused and leave the
  // count at 1. H then takes that same face, which shows that its model is separate from G's.
  Converted c = ConvertSurface(dir, Tin("G", kSquare, "<F>1 2 3</F>") + Tin("G", kSquare, "<F>1 3 4</F>") +
                                        Tin("H", kSquare, "<F>1 3 4</F>"));
  ASSERT_EQ(c.summary["surfaces"].size(), 2u);
  EXPECT_EQ(c.summary["surfaces"][0]["triangles"].number, 2);
  EXPECT_EQ(c.summary["surfaces"][1]["name"].string, "H");
  EXPECT_EQ(c.summary["surfaces"][1]["triangles"].number, 1);
}

TEST(Surfaces, CoordinatesTakeTheLinearUnitAndOgrinfoSeesThem) {
  TempDir dir;
  Converted c = ConvertSurface(dir, Tin("Ground", kSquare, "<F>1 2 3</F><F>1 3 4</F>"), true, "foot");
  ASSERT_EQ(c.summary["surfaces"][0]["triangles"].number, 2);
  // A separate program reads the layer, so the check does not rest on the project's own reader.
  // Its error output is dropped, so a missing program leaves the text empty and the test is
  // skipped further down.
  FILE* pipe = popen(("ogrinfo -ro -so '" + c.job + "' tin_triangles 2>/dev/null").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  if (out.empty()) GTEST_SKIP() << "ogrinfo is not installed";
  EXPECT_NE(out.find("Feature Count: 2"), std::string::npos) << out;
  // Ten feet times 0.3048 give 3.048 on both axes.
  EXPECT_NE(out.find("Extent: (0.000000, 0.000000) - (3.048000, 3.048000)"), std::string::npos) << out;
}

}  // namespace
}  // namespace sorvan

namespace sorvan {
namespace {

// The vertex set against a plain map, for numberings that keep it dense, make it sparse on
// the way (the hash takes over with what it holds) or never let it be dense.
TEST(VertexSet, FindsEveryIdOnceWhateverTheNumbering) {
  struct Row {
    const char* name;
    std::vector<std::int32_t> ids;
  };
  // The ids are computed in 32 bits, so from + step * k must fit. The widest row ends at 1048576 *
  // 1499 = 1571815424, still below the maximum.
  auto range = [](std::int32_t from, std::int32_t step, int count) {
    std::vector<std::int32_t> ids;
    for (int k = 0; k < count; ++k) ids.push_back(from + step * k);
    return ids;
  };
  auto join = [](std::vector<std::int32_t> a, const std::vector<std::int32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const Row rows[] = {
      {"rising from 1", range(1, 1, 5000)},
      {"falling", range(5000, -1, 5000)},
      {"negative and rising through 0", range(-2500, 1, 5000)},
      {"every third", range(7, 3, 3000)},
      {"dense, then one far away, then dense again", join(join(range(1, 1, 3000), {1000000000}), range(3001, 1, 3000))},
      {"wide steps from the start", range(0, 1 << 20, 1500)},
      {"the ends of the range", {kMin, kMax, 0, kMin + 1, kMax - 1}},
      {"repeats keep the first", join(range(1, 1, 2000), join(range(1, 1, 2000), range(1500, 1, 2000)))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VertexSetC set;
    std::map<std::int32_t, double> expected;  // id -> x of the first vertex of the id
    for (std::size_t k = 0; k < row.ids.size(); ++k) {
      GMP::VertexC v;
      v.SetID(row.ids[k]);
      // x records the place in the insertion order, so repeats of an id carry different values. Id
      // 1500 in the last row comes at k = 1499, 3499 and 4000, and the set must still give 1499.
      v.SetX(static_cast<double>(k));
      // emplace keeps the first entry and reports whether the id was new, which is the contract
      // Insert is held to.
      EXPECT_EQ(set.Insert(v), expected.emplace(row.ids[k], static_cast<double>(k)).second) << row.ids[k];
    }
    EXPECT_EQ(set.Size(), expected.size());
    // Lookups start after the last insert, so they also cover vertices stored before the set grew
    // or changed its storage.
    for (const auto& [id, x] : expected) {
      const GMP::VertexC* found = set.Find(id);
      ASSERT_NE(found, nullptr) << id;
      EXPECT_EQ(found->GetID(), id);
      EXPECT_EQ(found->GetX(), x);
    }
    // These ids lie just outside the rows' ranges or next to a stored extreme, such as 999999999
    // beside 1000000000. Some rows do hold one of them, 0 for example, hence the test against the
    // map first.
    for (std::int32_t absent : {-3000, 0, 5001, 999999999, kMin + 2, kMax - 2}) {
      if (expected.count(absent) == 0) {
        EXPECT_EQ(set.Find(absent), nullptr) << absent;
      }
    }
    set.Clear();
    EXPECT_EQ(set.Size(), 0u);
    EXPECT_EQ(set.Find(row.ids.front()), nullptr);
  }
}

}  // namespace
}  // namespace sorvan
