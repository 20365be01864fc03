// The pictor host's info command: its JSON keys, the entity list, failures and usage errors.
#include "tests/converter/json.h"
#include "tests/viewer/pictor_run.h"
#include "tests/viewer/viewer_util.h"

namespace {

using namespace viewer_test;

using Output = PictorOutput;

// The layer table holds RED alone and the line lies on WALLS, so the output shows both a layer
// from the table and one added while the entities are read. The same file then goes through the
// plain listing.
TEST(PictorInfo, JsonCarriesTheCountsLayersExtentsAndEntities) {
  Scratch s;
  const std::string file = s.File(
      "a.dxf", Drawing(Pairs({{0, "LINE"}, {8, "WALLS"}, {62, "1"}, {10, "0"}, {20, "0"}, {11, "4"}, {21, "3"}}) +
                           Pairs({{0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "2"}, {1, "A \"q\" %%c"}}),
                       LayerTable(Layer("RED", 1))));
  const Output out = RunPictor("info '" + file + "' --json --entities");
  ASSERT_EQ(out.status, 0) << out.text;
  // The captured text includes standard error, so a stray warning would break the JSON. The status
  // is asserted first so that a failed run shows the host's message instead of a parse error.
  const testjson::Value j = testjson::Parser(out.text).Parse();
  // The line and the text take one sequence number each, hence seq 2; redlineTextHeight is the
  // text's group 40.
  const std::pair<const char*, double> counts[] = {{"lines", 1}, {"polys", 0}, {"texts", 1}, {"circles", 0},
                                                   {"solids", 0}, {"points", 0}, {"attribs", 0}, {"seq", 2},
                                                   {"blocks", 0}, {"redlineTextHeight", 2}};
  for (const auto& [key, value] : counts) EXPECT_EQ(j[key].number, value) << key;
  // The JSON list counts from 0 and LayerID from 1: WALLS is element 1 here and LayerID 2 in the
  // line's own record.
  const testjson::Value& walls = j["layers"][1];
  EXPECT_EQ(walls["name"].string, "WALLS");
  // The line's colour 1 does not pass to the layer it brings in: WALLS keeps 0 while the line
  // stores 255.
  EXPECT_EQ(walls["color"].number, 0);
  EXPECT_TRUE(walls["on"].boolean);
  EXPECT_TRUE(walls["new"].boolean);
  EXPECT_EQ(j["layers"][0]["color"].number, 255);  // the stored number: red in the low byte
  const testjson::Value& e = j["extents"];
  // The line sets the box, 0..4 by 0..3. The text's point (1,1) lies inside, and its height of 2
  // does not push the left edge out to -1.
  EXPECT_EQ(e["left"].number, 0);
  EXPECT_EQ(e["top"].number, 3);
  EXPECT_EQ(e["right"].number, 4);
  EXPECT_EQ(e["bottom"].number, 0);
  EXPECT_FALSE(e["fromHeader"].boolean);
  const testjson::Value& line = j["entities"][0];
  for (const auto& [key, value] : std::initializer_list<std::pair<const char*, double>>{
           {"type", 1}, {"row", 1}, {"X1", 0}, {"Y1", 0}, {"X2", 4}, {"Y2", 3}, {"LayerID", 2}, {"Color", 255}}) {
    EXPECT_EQ(line[key].number, value) << key;
  }
  // The text without its padding; quotes became apostrophes, 216 is U+00D8.
  EXPECT_EQ(j["entities"][1]["Text"].string, "A ''q'' \u00d8");
  const Output plain = RunPictor("info '" + file + "'");
  EXPECT_EQ(plain.status, 0);
  EXPECT_NE(plain.text.find("from the entities"), std::string::npos) << plain.text;
  // Colours in the listing as RRGGBB, the order --back-color takes.
  EXPECT_NE(plain.text.find("RED                      colour FF0000"), std::string::npos) << plain.text;
}

TEST(PictorInfo, FailuresAndUsage) {
  Scratch s;
  const std::string bad = s.File("bad.dxf", "not a drawing\r\n");
  const Output failed = RunPictor("info '" + bad + "'");
  EXPECT_EQ(failed.status, 1);
  // The search string spans the message and both trace lines, so their order and line breaks are
  // checked too.
  EXPECT_NE(failed.text.find(bad + " does not appear to be a DXF file.\n ->  LoadDXF.\n ->  Regen."),
            std::string::npos)
      << failed.text;
  // Status 2 means the command line itself is wrong, 1 that the drawing could not be read. Two
  // file names are therefore a usage error, though one missing file would give 1.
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
  const testjson::Value n = testjson::Parse(newer.text);
  // polys counts segments, not polylines: the two vertices (0,0) and (5,0) make one.
  EXPECT_EQ(n["polys"].number, 1) << newer.text;
  EXPECT_EQ(n["skipped"].object.size(), 1u) << newer.text;
  EXPECT_EQ(n["skipped"]["XLINE"].number, 1) << newer.text;
  const Output r12 = RunPictor("info '" + file + "' --json --r12");
  ASSERT_EQ(r12.status, 0) << r12.text;
  const testjson::Value r = testjson::Parse(r12.text);
  EXPECT_EQ(r["polys"].number, 0) << r12.text;
  // With --r12 the LWPOLYLINE moves from polys to the skipped kinds, so the count there grows from
  // 1 to 2.
  EXPECT_EQ(r["skipped"].object.size(), 2u) << r12.text;
  EXPECT_EQ(r["skipped"]["LWPOLYLINE"].number, 1) << r12.text;
  EXPECT_EQ(r["skipped"]["XLINE"].number, 1) << r12.text;
  EXPECT_EQ(r12.text.find("hatches"), std::string::npos) << r12.text;
  const Output plain = RunPictor("info '" + file + "' --r12");
  EXPECT_NE(plain.text.find("skipped (not drawn): LWPOLYLINE 1, XLINE 1"), std::string::npos) << plain.text;
  // A text beyond Windows-1252 lists its Unicode form beside the code-page one.
  const std::string text = s.File(
      "u.dxf", Drawing(Pairs({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "\\U+03A9 x"}})));
  const Output entities = RunPictor("info '" + text + "' --entities");
  // Omega has no Windows-1252 code, so the code-page form shows a question mark in its place.
  EXPECT_NE(entities.text.find("\"Text\": \"? x\""), std::string::npos) << entities.text;
  EXPECT_NE(entities.text.find("\"Unicode\": \"\u03a9 x\""), std::string::npos) << entities.text;
}

}  // namespace
