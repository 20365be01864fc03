// The pictor host's info command: its JSON keys, the entity list, failures and usage errors.
#include "tests/viewer/pictor_run.h"
#include "tests/viewer/viewer_util.h"

namespace {

using namespace viewer_test;

using Output = PictorOutput;

TEST(PictorInfo, JsonCarriesTheCountsLayersExtentsAndEntities) {
  Scratch s;
  const std::string file = s.File(
      "a.dxf", Drawing(Pairs({{0, "LINE"}, {8, "WALLS"}, {62, "1"}, {10, "0"}, {20, "0"}, {11, "4"}, {21, "3"}}) +
                           Pairs({{0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "2"}, {1, "A \"q\" %%c"}})));
  const Output out = RunPictor("info '" + file + "' --json --entities");
  ASSERT_EQ(out.status, 0) << out.text;
  for (const char* key : {"\"lines\": 1", "\"polys\": 0", "\"texts\": 1", "\"circles\": 0", "\"solids\": 0",
                          "\"points\": 0", "\"attribs\": 0", "\"seq\": 2", "\"blocks\": 0",
                          "{\"name\": \"WALLS\", \"color\": 0, \"on\": true, \"new\": true}",
                          "\"extents\": {\"left\": 0, \"top\": 3, \"right\": 4, \"bottom\": 0, \"fromHeader\": false}",
                          "\"redlineTextHeight\": 2",
                          "{\"type\": 1, \"row\": 1, \"X1\": 0, \"Y1\": 0, \"X2\": 4, \"Y2\": 3, \"LayerID\": 1, \"Color\": 255",
                          // The text without its padding; quotes became apostrophes, 216 is U+00D8.
                          "\"Text\": \"A ''q'' \u00d8\""}) {
    EXPECT_NE(out.text.find(key), std::string::npos) << key << "\n" << out.text;
  }
  const Output plain = RunPictor("info '" + file + "'");
  EXPECT_EQ(plain.status, 0);
  EXPECT_NE(plain.text.find("from the entities"), std::string::npos) << plain.text;
}

TEST(PictorInfo, FailuresAndUsage) {
  Scratch s;
  const std::string bad = s.File("bad.dxf", "not a drawing\r\n");
  const Output failed = RunPictor("info '" + bad + "'");
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.text.find(bad + " does not appear to be a DXF file.\n ->  LoadDXF.\n ->  Regen."),
            std::string::npos)
      << failed.text;
  EXPECT_EQ(RunPictor("info").status, 2);
  EXPECT_EQ(RunPictor("info a b").status, 2);
  EXPECT_EQ(RunPictor("info --bogus x").status, 2);
  EXPECT_EQ(RunPictor("frobnicate").status, 2);
  EXPECT_EQ(RunPictor("--help").status, 0);
  EXPECT_EQ(RunPictor("info --help").status, 0);
}

}  // namespace

namespace {

// Newer entities are read unless --r12 is given; the skipped kinds are listed either way.
TEST(PictorInfo, NewerEntitiesUnlessR12AndTheSkippedKinds) {
  Scratch s;
  const std::string file = s.File(
      "n.dxf", Drawing(Pairs({{0, "LWPOLYLINE"}, {8, "0"}, {90, "2"}, {70, "0"}, {10, "0"}, {20, "0"},
                              {10, "5"}, {20, "0"}}) +
                       Pairs({{0, "XLINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}})));
  const Output newer = RunPictor("info '" + file + "' --json");
  ASSERT_EQ(newer.status, 0) << newer.text;
  EXPECT_NE(newer.text.find("\"polys\": 1"), std::string::npos) << newer.text;
  EXPECT_NE(newer.text.find("\"skipped\": {\"XLINE\": 1}"), std::string::npos) << newer.text;
  const Output r12 = RunPictor("info '" + file + "' --json --r12");
  ASSERT_EQ(r12.status, 0) << r12.text;
  EXPECT_NE(r12.text.find("\"polys\": 0"), std::string::npos) << r12.text;
  EXPECT_NE(r12.text.find("\"skipped\": {\"LWPOLYLINE\": 1, \"XLINE\": 1}"), std::string::npos) << r12.text;
  EXPECT_EQ(r12.text.find("hatches"), std::string::npos) << r12.text;
  const Output plain = RunPictor("info '" + file + "' --r12");
  EXPECT_NE(plain.text.find("skipped (not drawn): LWPOLYLINE 1, XLINE 1"), std::string::npos) << plain.text;
}

}  // namespace
