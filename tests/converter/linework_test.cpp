// Line work: plan features, parcels, point lists, codes, standalone lines and curves.
#include <gtest/gtest.h>

#include <cmath>

#include "conversion.h"

namespace sorvan {
namespace {

using namespace sorvan::testing;

struct Converted {
  RunResult run;
  testjson::Value dump;
};

Converted ConvertLineWork(const std::string& body, const std::string& unit = "meter") {
  TempDir dir;
  std::string file = dir.Write("a.xml", Doc(body, unit));
  std::string job = dir.File("job.gpkg");
  CallOptions options;
  options.window = true;
  Converted c;
  c.run = Convert(job, file.c_str(), options);
  EXPECT_EQ(c.run.result, 0) << c.run.errors;
  c.dump = Dump(job);
  return c;
}

std::vector<std::string> Kinds(const testjson::Value& feature) {
  std::vector<std::string> kinds;
  for (const testjson::Value& s : feature["segments"].array) kinds.push_back(s["kind"].string);
  return kinds;
}

const std::string kKerbGeometry =
    "<CoordGeom>"
    "<Line><Start>0 0</Start><End>0 10</End></Line>"
    "<Curve rot=\"ccw\" radius=\"10\"><Start>0 10</Start><Center>10 10</Center><End>10 20</End></Curve>"
    "<IrregularLine><PntList2D>10 20 20 20 20 30 30 30</PntList2D></IrregularLine>"
    "</CoordGeom>";

TEST(LineWork, PlanFeatureAndParcelCollectTheirSegments) {
  struct Row {
    const char* element;
    const char* geometry;
  };
  for (const Row& row : {Row{"PlanFeature", "polyline"}, Row{"Parcel", "area"}}) {
    SCOPED_TRACE(row.element);
    Converted c = ConvertLineWork(std::string("<Group><") + row.element + " name=\"Kerb\">" + kKerbGeometry +
                                  "</" + row.element + "></Group>");
    const testjson::Value& features = c.dump["features"];
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0]["id"].string, "Kerb");
    EXPECT_EQ(features[0]["geometry"].string, row.geometry);
    EXPECT_EQ(Kinds(features[0]), (std::vector<std::string>{"line", "arc", "line", "line", "line"}));
    EXPECT_EQ(c.run.counters[1009], " 1");  // Lines Read
  }
}

TEST(LineWork, PointListsGiveOneSegmentLessThanTuples) {
  struct Row {
    const char* list;
    std::size_t segments;
  };
  const Row rows[] = {
      {"<PntList3D>1 2 3 4 5 6</PntList3D>", 1},
      {"<PntList2D>1 2 3 4</PntList2D>", 1},            // the short last pair is read
      {"<PntList2D>1 2 3 4 5</PntList2D>", 1},          // a lone trailing number is not a pair
      {"<PntList3D>1 2 3 4 5</PntList3D>", 1},          // a last pair ends the list
      {"<PntList3D>1 2 3 4 5 6 7 8</PntList3D>", 2},
      {"<PntList2D>1 2</PntList2D>", 0},
      {"<PntList2D>none</PntList2D>", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.list);
    Converted c = ConvertLineWork(std::string("<PlanFeatures><PlanFeature name=\"F\"><CoordGeom><IrregularLine>") +
                                  row.list + "</IrregularLine></CoordGeom></PlanFeature></PlanFeatures>");
    const testjson::Value& features = c.dump["features"];
    ASSERT_EQ(features.size(), 1u);
    const testjson::Value& segments = features[0]["segments"];
    ASSERT_EQ(segments.size(), row.segments);
    for (std::size_t i = 0; i < segments.size(); ++i) {
      EXPECT_TRUE(segments[i]["from"][2].IsNull());  // heights are never kept in line work
      EXPECT_TRUE(segments[i]["to"][2].IsNull());
    }
    if (row.segments > 0) {
      EXPECT_EQ(segments[0]["from"][0].number, 2);  // easting is the second number
      EXPECT_EQ(segments[0]["from"][1].number, 1);
    }
  }
}

// A point list longer than one read is taken in pieces, its segments going to the feature as
// they are read; when the pieces turn out not to be the list's text (a ">" in it, which the
// whole text would not have been read as a list either), the feature gives them back.
TEST(LineWork, LongListsReadInPiecesAndTakenBack) {
  std::string tuples;
  for (int i = 0; i < 200000; ++i) tuples += std::to_string(1000 + i) + ".25 " + std::to_string(2000 + i % 100) + ".5\n";
  struct Row {
    const char* name;
    const char* container;
    const char* element;
    bool gt;
    int segments;
  };
  const Row rows[] = {
      {"a long list", "PlanFeatures", "PlanFeature", false, 2 + 199999},
      {"a '>' in a long list", "PlanFeatures", "PlanFeature", true, 2},
      {"a '>' in a parcel's long list", "Parcels", "Parcel", true, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string list = tuples;
    if (row.gt) list.insert(list.size() - 1000, " > ");
    const std::string open = std::string("<") + row.element, close = std::string("</") + row.element + ">";
    const std::string body = std::string("<") + row.container + ">" + open + " name=\"A\"><CoordGeom>" +
                             "<IrregularLine><PntList2D>0 0 1 1 2 2</PntList2D></IrregularLine>" +
                             "<IrregularLine><PntList2D>" + list + "</PntList2D></IrregularLine></CoordGeom>" + close +
                             open + " name=\"B\"><CoordGeom><IrregularLine><PntList2D>5 5 6 6</PntList2D>" +
                             "</IrregularLine></CoordGeom>" + close + "</" + row.container + ">";
    TempDir dir;
    const std::string file = dir.Write("a.xml", Doc(body));
    const std::string job = dir.File("job.gpkg");
    const RunResult run = Convert(job, file.c_str());
    EXPECT_EQ(run.result, 0) << run.errors;
    const jobdb::JobSummary summary = jobdb::ReadSummary(job);
    ASSERT_EQ(summary.featureList.size(), 2u);
    EXPECT_EQ(summary.featureList[0].id, "A");
    EXPECT_EQ(summary.featureList[0].segments, row.segments);
    EXPECT_EQ(summary.featureList[1].segments, 1);
  }
}

TEST(LineWork, IdsCodesAndStandaloneLines) {
  Converted c = ConvertLineWork(
      "<CgPoints><CgPoint>1 2 3</CgPoint></CgPoints>"
      "<Alignments><Alignment name=\"A\"><CoordGeom><Line><Start>0 0</Start><End>1 1</End></Line></CoordGeom>"
      "<CoordGeom name=\"Named\"/></Alignment></Alignments>"
      "<PlanFeatures>"
      "<PlanFeature><CoordGeom><Feature code=\"Layer\">WALLS</Feature></CoordGeom>"
      "<CoordGeom><Feature code=\"Other\">X</Feature></CoordGeom></PlanFeature>"
      "<PlanFeature name=\"Loose\"><Line><Start>0 0</Start><End>5 5</End></Line>"
      "<Line name=\"Half\"><Start>0 0</Start></Line></PlanFeature>"
      "</PlanFeatures>");
  EXPECT_EQ(c.dump["points"][0]["id"].string, "L_0");
  const testjson::Value& f = c.dump["features"];
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0]["id"].string, "P_0");    // CoordGeom of an alignment
  EXPECT_EQ(f[0]["segments"].size(), 1u);
  EXPECT_EQ(f[1]["id"].string, "Named");  // a self-closing CoordGeom is written, empty
  EXPECT_EQ(f[1]["segments"].size(), 0u);
  EXPECT_EQ(f[2]["id"].string, "P_1");    // unnamed plan feature
  EXPECT_EQ(f[2]["code"]["codeId"].string, "WALLS");
  EXPECT_EQ(f[2]["code"]["description"].string, "DXF Layer");
  EXPECT_EQ(f[3]["id"].string, "P_2");    // its second CoordGeom is a feature of its own
  EXPECT_TRUE(f[3]["code"].IsNull());
  // A line outside any CoordGeom (L_0 went to the alignment's unnamed line); the half line is not
  // written.
  EXPECT_EQ(f[4]["id"].string, "L_1");
  EXPECT_EQ(f[4]["geometry"].string, "polyline");
  EXPECT_EQ(f[4]["segments"].size(), 1u);
  EXPECT_TRUE(f[4]["code"].IsNull());
  EXPECT_EQ(c.run.counters[1009], " 5");
}

TEST(LineWork, PointReferencesAndListsOutsideCoordGeom) {
  Converted c = ConvertLineWork(
      "<CgPoints><CgPoint name=\"a\">100 200 5</CgPoint><CgPoint name=\"b\">110 210</CgPoint>"
      "<CgPoint name=\"c\">100 220</CgPoint></CgPoints>"
      "<Surfaces><Surface name=\"S\"><SourceData><Breaklines><Breakline>"
      "<PntList3D>1 2 3 4 5 6</PntList3D></Breakline></Breaklines></SourceData></Surface></Surfaces>"
      "<PlanFeatures><PlanFeature name=\"R\"><CoordGeom>"
      "<Line><Start pntRef=\"a\"/><End pntRef=\"b\"></End></Line>"
      "<Line><Start pntRef=\"b\">1 1</Start><End pntRef=\"missing\"/></Line>"
      "<Curve rot=\"cw\" radius=\"10\"><Start pntRef=\"b\"/><Center pntRef=\"a\"/><End pntRef=\"c\"/></Curve>"
      "</CoordGeom></PlanFeature></PlanFeatures>");
  const testjson::Value& f = c.dump["features"];
  ASSERT_EQ(f.size(), 1u);  // the break line's list went to no feature
  const testjson::Value& s = f[0]["segments"];
  ASSERT_EQ(s.size(), 2u);  // the second line misses its end point
  EXPECT_EQ(s[0]["from"][0].number, 200);
  EXPECT_EQ(s[0]["from"][1].number, 100);
  EXPECT_EQ(s[0]["from"][2].number, 5);
  EXPECT_EQ(s[0]["to"][0].number, 210);
  EXPECT_EQ(s[1]["kind"].string, "arc");
  EXPECT_EQ(s[1]["to"][0].number, 220);
}

// A reference resolves wherever its CgPoint stands, also after the feature (read once: the
// feature waits for its points); one that never resolves is left out and named.
TEST(LineWork, PointReferencesResolveAfterTheFeature) {
  Converted c = ConvertLineWork(
      "<Parcels><Parcel name=\"Lot\"><CoordGeom>"
      "<Line><Start pntRef=\"a\"/><End pntRef=\"b\"/></Line>"
      "<Line><Start>210 110</Start><End pntRef=\"c\"/></Line>"
      "<Curve rot=\"ccw\" radius=\"10\"><Start pntRef=\"b\"/><Center pntRef=\"m\"/><End pntRef=\"a\"/></Curve>"
      "<Line><Start pntRef=\"a\"/><End pntRef=\"nowhere\"/></Line>"
      "</CoordGeom></Parcel></Parcels>"
      "<PlanFeatures><PlanFeature name=\"Early\"><CoordGeom><Line><Start>0 0</Start><End>1 1</End></Line>"
      "</CoordGeom></PlanFeature></PlanFeatures>"
      "<Line name=\"Alone\"><Start pntRef=\"b\"/><End pntRef=\"c\"/></Line>"
      "<CgPoints><CgPoint name=\"a\">100 200</CgPoint><CgPoint name=\"b\">110 210</CgPoint>"
      "<CgPoint name=\"m\">100 210</CgPoint><CgPoint name=\"c\">110 220 4</CgPoint></CgPoints>");
  const testjson::Value& f = c.dump["features"];
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0]["id"].string, "Early");  // written as read
  EXPECT_EQ(f[1]["id"].string, "Alone");  // when its last point came
  EXPECT_EQ(f[2]["id"].string, "Lot");    // at the end of the file: one point never came
  const testjson::Value& s = f[2]["segments"];
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0]["from"][0].number, 200);
  EXPECT_EQ(s[0]["to"][1].number, 110);
  EXPECT_EQ(s[1]["to"][0].number, 220);
  EXPECT_EQ(s[2]["kind"].string, "arc");
  EXPECT_EQ(s[2]["to"][0].number, 200);
  EXPECT_EQ(f[1]["segments"].size(), 1u);
  ASSERT_EQ(c.run.boxes.size(), 1u);
  EXPECT_EQ(c.run.boxes[0].caption, "Attention");
  EXPECT_NE(c.run.boxes[0].text.find("1 point reference to no CgPoint of the file, left out: \"nowhere\" (line 4)"),
            std::string::npos)
      << c.run.boxes[0].text;
}

TEST(LineWork, NamesThatOnlyBeginLikeAnElementAreNotReadAsIt) {
  // "Curv", "Star" and "PntList2" take the kinds Curve, Start and PntList2D from the tag list,
  // but the builders read only the exact names: the curve has no radius, the line no start,
  // and the list is not read in pairs.
  struct Row {
    const char* name;
    const char* geometry;
    std::size_t segments;
  };
  const Row rows[] = {
      {"Curv", "<Curv rot=\"cw\" radius=\"10\"><Start>0 10</Start><Center>0 0</Center><End>10 0</End></Curv>", 0},
      {"Star", "<Line><Star>0 0</Star><End>1 1</End></Line>", 0},
      {"PntList2", "<IrregularLine><PntList2>1 2 3 4 5 6</PntList2></IrregularLine>", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Converted c = ConvertLineWork(std::string("<PlanFeatures><PlanFeature name=\"F\"><CoordGeom>") + row.geometry +
                                  "</CoordGeom></PlanFeature></PlanFeatures>");
    ASSERT_EQ(c.dump["features"].size(), 1u);
    const testjson::Value& s = c.dump["features"][0]["segments"];
    ASSERT_EQ(s.size(), row.segments);
    if (row.segments == 1) {  // read as triples: (2, 1) to (5, 4)
      EXPECT_EQ(s[0]["from"][0].number, 2);
      EXPECT_EQ(s[0]["to"][0].number, 5);
      EXPECT_EQ(s[0]["to"][1].number, 4);
    }
  }
}

TEST(Curves, SweepSplitAndDirection) {
  struct Row {
    const char* name;
    const char* curve;
    std::size_t arcs;
    double midEasting, midNorthing;  // end of the first arc
    bool clockwise;
  };
  const double r = 7.0710678118654755;
  const Row rows[] = {
      {"quarter counterclockwise", "<Curve rot=\"ccw\" radius=\"10\"><Start>0 10</Start><Center>0 0</Center><End>10 0</End></Curve>", 1, 0, 10, false},
      {"three quarters clockwise", "<Curve rot=\"cw\" radius=\"10\"><Start>0 10</Start><Center>0 0</Center><End>10 0</End></Curve>", 2, -r, -r, true},
      {"half circle is not split", "<Curve radius=\"10\"><Start>0 10</Start><Center>0 0</Center><End>0 -10</End></Curve>", 1, -10, 0, false},
      {"no radius: dropped", "<Curve rot=\"cw\"><Start>0 10</Start><Center>0 0</Center><End>10 0</End></Curve>", 0, 0, 0, false},
      {"no end: dropped", "<Curve radius=\"10\"><Start>0 10</Start><Center>0 0</Center></Curve>", 0, 0, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Converted c = ConvertLineWork(std::string("<PlanFeatures><PlanFeature name=\"C\"><CoordGeom>") + row.curve +
                                  "</CoordGeom></PlanFeature></PlanFeatures>");
    const testjson::Value& s = c.dump["features"][0]["segments"];
    ASSERT_EQ(s.size(), row.arcs);
    if (row.arcs == 0) continue;
    EXPECT_EQ(s[0]["from"][0].number, 10);
    EXPECT_NEAR(s[0]["to"][0].number, row.midEasting, 1e-9);
    EXPECT_NEAR(s[0]["to"][1].number, row.midNorthing, 1e-9);
    EXPECT_EQ(s[0]["radius"].number, 10);
    EXPECT_EQ(s[0]["clockwise"].boolean, row.clockwise);
    if (row.arcs == 2) {
      EXPECT_EQ(s[1]["from"][0].number, s[0]["to"][0].number);  // the halves share the middle
      EXPECT_EQ(s[1]["to"][0].number, 0);
      EXPECT_EQ(s[1]["to"][1].number, 10);
      EXPECT_EQ(s[1]["clockwise"].boolean, true);
    }
  }
}

// A half circle whose radius the file rounded is kept; a curve without a Center takes the arc
// its ends and radius make, also far from the origin (projected coordinates).
TEST(Curves, RoundedHalfCirclesAndCurvesWithoutCenter) {
  struct Row {
    const char* name;
    const char* curve;
    std::size_t arcs;
    double radius;
  };
  const Row rows[] = {
      {"radius 9.999 on a chord of 20", "<Curve rot=\"cw\" radius=\"9.999\"><Start>0 10</Start><End>0 -10</End></Curve>", 1, 10},
      {"radius 10.0 on a chord of 20.1", "<Curve radius=\"10.0\"><Start>0 10</Start><End>0 -10.1</End></Curve>", 1, 10.05},
      {"radius 9.97 on a chord of 20: beyond its rounding", "<Curve radius=\"9.97\"><Start>0 10</Start><End>0 -10</End></Curve>", 0, 0},
      {"counterclockwise, no Center, projected",
       "<Curve rot=\"ccw\" radius=\"10\"><Start>6000010 500000</Start><End>6000000 500010</End></Curve>", 1, 10},
      {"clockwise, no Center, projected",
       "<Curve rot=\"cw\" radius=\"10\"><Start>6000010 500000</Start><End>6000000 500010</End></Curve>", 1, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Converted c = ConvertLineWork(std::string("<PlanFeatures><PlanFeature name=\"C\"><CoordGeom>") + row.curve +
                                  "</CoordGeom></PlanFeature></PlanFeatures>");
    const testjson::Value& s = c.dump["features"][0]["segments"];
    ASSERT_EQ(s.size(), row.arcs);
    if (row.arcs == 0) continue;
    EXPECT_EQ(s[0]["kind"].string, "arc");
    EXPECT_NEAR(s[0]["radius"].number, row.radius, 1e-9);
  }
}

TEST(Curves, RadiusTakesTheLinearUnit) {
  Converted c = ConvertLineWork(
      "<PlanFeatures><PlanFeature name=\"C\"><CoordGeom><Curve rot=\"ccw\" radius=\"100\">"
      "<Start>0 100</Start><Center>0 0</Center><End>100 0</End></Curve></CoordGeom></PlanFeature></PlanFeatures>",
      "USSurveyFoot");
  const testjson::Value& s = c.dump["features"][0]["segments"];
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0]["radius"].number, 30.480060960152887);
  EXPECT_EQ(s[0]["from"][0].number, 30.480060960152887);
}

}  // namespace
}  // namespace sorvan
