// The end-of-run report: one "Attention" box whose lines name what the run could not take as
// the file has it (a damaged element, a truncated file, surfaces of another mode, a surface
// already in the job), and points whose numbers are not finite.
#include <gtest/gtest.h>

#include <string>

#include "conversion.h"

namespace sorvan {
namespace {

using namespace sorvan::testing;

std::string Points(int first, int last) {
  std::string s;
  for (int i = first; i <= last; ++i) s += "<CgPoint name=\"" + std::to_string(i) + "\">1 2</CgPoint>\n";
  return s;
}

const std::string kTin =
    "<Surfaces><Surface name=\"G\"><Definition surfType=\"TIN\"><Pnts><P id=\"1\">0 0 1</P><P id=\"2\">0 10 1</P>"
    "<P id=\"3\">10 0 1</P></Pnts><Faces><F>1 2 3</F></Faces></Definition></Surface></Surfaces>";

TEST(Report, NamesWhatTheRunCouldNotTake) {
  struct Row {
    const char* name;
    std::string doc;
    int mode;
    std::size_t points;     // written in mode 2
    const char* attention;  // the box's last line; "" when there is no box
  };
  const std::string quote = Doc("<CgPoints>\n" + Points(1, 10) + "<CgPoint name=\"11\" desc=\"12\" PIPE\">1 2</CgPoint>\n" +
                                Points(12, 61) + "</CgPoints>");
  const Row rows[] = {
      {"an inch mark in a value loses that point only", quote, 2, 60,
       "1 element dropped at a quote without its end (line 15)"},
      {"a truncated file keeps what was read",
       "<?xml version=\"1.0\"?>\n<LandXML>\n<CgPoints>\n" + Points(1, 3) + "<CgPoint name=\"4\">1 ", 2, 3,
       "input ended inside <CgPoint>"},
      {"surfaces in the points mode", Doc("<CgPoints>" + Points(1, 2) + "</CgPoints>" + kTin + kTin), 2, 2,
       "the file holds 2 surfaces, which mode 1 imports"},
      {"a surface read twice", Doc(kTin + kTin), 1, 0,
       "surface \"G\" is already in the job: its triangles were added to it"},
      {"a well-formed file", Doc("<CgPoints>" + Points(1, 3) + "</CgPoints>"), 2, 3, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string file = dir.Write("in.xml", row.doc);
    CallOptions options;
    options.mode = row.mode;
    RunResult run = Convert(dir.File("job.gpkg"), file.c_str(), options);
    EXPECT_EQ(run.result, 0) << run.errors;
    EXPECT_EQ(Dump(dir.File("job.gpkg"))["points"].size(), row.points);
    std::string text;
    for (const auto& box : run.boxes) {
      if (box.caption == "Attention") text = box.text;
    }
    if (*row.attention == '\0') {
      EXPECT_EQ(text, "");
    } else {
      const std::size_t last = text.rfind('\n');
      EXPECT_EQ(last == std::string::npos ? text : text.substr(last + 1), row.attention) << text;
    }
  }
}

// A point whose northing or easting is not finite is not written; a height that is not
// finite is unknown (no infinite ordinate reaches the job or its points layer).
TEST(Report, NonFiniteNumbersAreNotWritten) {
  TempDir dir;
  const std::string file = dir.Write(
      "in.xml", Doc("<CgPoints><CgPoint name=\"a\">1e400 2 3</CgPoint><CgPoint name=\"b\">1 inf 3</CgPoint>"
                    "<CgPoint name=\"c\">1 2 1e400</CgPoint><CgPoint name=\"d\">1 2 nan</CgPoint></CgPoints>"
                    "<PlanFeatures><PlanFeature name=\"L\"><CoordGeom><IrregularLine>"
                    "<PntList2D>0 0 1 1 1e400 2 3 3</PntList2D></IrregularLine></CoordGeom></PlanFeature>"
                    "</PlanFeatures>"));
  RunResult run = Convert(dir.File("job.gpkg"), file.c_str());
  ASSERT_EQ(run.result, 0) << run.errors;
  testjson::Value dump = Dump(dir.File("job.gpkg"));
  ASSERT_EQ(dump["points"].size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(dump["points"][i]["id"].string, i == 0 ? "c" : "d");
    EXPECT_TRUE(dump["points"][i]["ord3"].IsNull());
  }
  ASSERT_EQ(dump["features"].size(), 1u);
  EXPECT_EQ(dump["features"][0]["segments"].size(), 1u);  // the list ends at the unreadable tuple
}

}  // namespace
}  // namespace sorvan
