// Entities of newer drawings, one generated drawing per kind: ezdxf (Debian python3-ezdxf)
// writes them (tests/viewer/newer_cases.py), the control loads each with NewerEntities True
// and False, and the rows, extents and pixels are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/viewer/viewer_util.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace {

using namespace viewer_test;
using pictor::DrawingStore;
using pictor::DXF;

constexpr float kNone = NAN;

struct NewerCase {
  const char* file;
  bool newer;
  // Row counts; -1: at least one.
  int lines, polys, circles, solids, hatches, texts;
  // Extents Left, Bottom, Right, Top (kNone: not checked), to within 1e-3 of the drawing.
  float left, bottom, right, top;
  // Further checks of the store.
  std::function<void(const DrawingStore&)> check;
  // A drawing point and whether its pixel is drawn (not background) at the extents view.
  float px = kNone, py = kNone;
  bool drawn = false;
};

std::string g_dir;
bool g_written = false;

class NewerEntities : public ::testing::TestWithParam<NewerCase> {
 public:
  static void SetUpTestSuite() {
    static Scratch scratch;
    g_dir = scratch.Dir().string();
    const std::string script = std::string(GEO_TEST_DATA) + "/../viewer/newer_cases.py";
    const std::string cmd = "/usr/bin/python3 '" + script + "' '" + g_dir + "' > /dev/null 2>&1";
    g_written = std::system(cmd.c_str()) == 0;
  }
};

void ExpectCount(const char* what, int want, std::int32_t got) {
  SCOPED_TRACE(what);
  if (want < 0) {
    EXPECT_GE(got, 1);
  } else {
    EXPECT_EQ(got, want);
  }
}

TEST_P(NewerEntities, LoadsIntoRowsExtentsAndPixels) {
  const NewerCase& c = GetParam();
  if (!g_written) GTEST_SKIP() << "python3-ezdxf is not installed";
  DXF dxf;
  dxf.Resize(400, 300);
  dxf.NewerEntities(c.newer);
  dxf.filename(g_dir + "/" + c.file + ".dxf");
  dxf.Regen(pictor::dxfMergeNew);
  const DrawingStore& s = dxf.Store();
  EXPECT_EQ(const_cast<DrawingStore&>(s).ValidateStore(), "");
  ExpectCount("lines", c.lines, s.gLineCount);
  ExpectCount("polyline segments", c.polys, s.gPolyCount);
  ExpectCount("circles", c.circles, s.gCircleCount);
  ExpectCount("solids", c.solids, s.gSolidCount);
  ExpectCount("filled regions", c.hatches, s.gHatchCount);
  ExpectCount("texts", c.texts, s.gTextCount);
  auto near = [](float want, float got, const char* what) {
    if (!std::isnan(want)) {
      EXPECT_NEAR(got, want, 1e-3) << what;
    }
  };
  near(c.left, s.gExtents.Left, "left");
  near(c.bottom, s.gExtents.Bottom, "bottom");
  near(c.right, s.gExtents.Right, "right");
  near(c.top, s.gExtents.Top, "top");
  if (c.check) c.check(s);
  if (!std::isnan(c.px)) {
    const int x = dxf.View().CvtX(c.px), y = dxf.View().CvtY(c.py);
    const gdi::COLORREF at = dxf.View().picPictor.ScreenPixel(x, y);
    EXPECT_EQ(at != 0xFFFFFFu, c.drawn) << "pixel " << x << "," << y << " is " << std::hex << at;
  }
}

std::int32_t Skipped(const DrawingStore& s, const char* kind) {
  const auto it = s.gSkipped.find(kind);
  return it == s.gSkipped.end() ? 0 : it->second;
}

const NewerCase kCases[] = {
    // file, newer, lines, polys, circles, solids, hatches, texts, extents L B R T
    {"lwpolyline", true, 0, 3, 1, 0, 0, 0, 0, 0, 10, 15,
     [](const DrawingStore& s) {
       const pictor::CircleRec& a = s.gCircles[1];
       EXPECT_FLOAT_EQ(a.X, 5);
       EXPECT_FLOAT_EQ(a.Y, 10);
       EXPECT_FLOAT_EQ(a.Radius, 5);
       EXPECT_NEAR(a.StartAngle, 0, 1e-4);
       EXPECT_NEAR(a.EndAngle, 180, 1e-4);
       EXPECT_EQ(s.gPolys[1].Color, 0x0000FF);  // layer RED
       EXPECT_EQ(Skipped(s, "LWPOLYLINE"), 0);
     }},
    {"lwpolyline", false, 0, 0, 0, 0, 0, 0, kNone, kNone, kNone, kNone,
     [](const DrawingStore& s) { EXPECT_EQ(Skipped(s, "LWPOLYLINE"), 1); }},
    {"lwpolyline_wide", true, 0, 2, 0, 0, 0, 0, 0, 0, 10, 10,
     [](const DrawingStore& s) { EXPECT_FLOAT_EQ(s.gPolys[2].Width, 0.5f); }},
    // A wide bulged segment: a half circle in steps of at most 2 degrees, then a straight one.
    {"lwpolyline_wide_bulge", true, 0, -1, 0, 0, 0, 0, 0, -5, 20, 0,
     [](const DrawingStore& s) {
       EXPECT_GE(s.gPolyCount, 91);
       EXPECT_FLOAT_EQ(s.gPolys[1].Width, 2);
     }},
    {"lwpolyline_mirrored", true, 0, 2, 0, 0, 0, 0, -10, 0, -2, 5,
     [](const DrawingStore& s) {
       EXPECT_FLOAT_EQ(s.gPolys[1].X1, -2);
       EXPECT_FLOAT_EQ(s.gPolys[1].X2, -10);
     }},
    {"polyline_bulge", true, 0, 0, 1, 0, 0, 0, kNone, kNone, kNone, kNone,
     [](const DrawingStore& s) { EXPECT_FLOAT_EQ(s.gCircles[1].Radius, 5); }},
    {"polyline_bulge", false, 0, 1, 0, 0, 0, 0, kNone, kNone, kNone, kNone,
     [](const DrawingStore& s) { EXPECT_FLOAT_EQ(s.gPolys[1].Bulge, 1); }},
    {"ellipse", true, 0, -1, 0, 0, 0, 0, -10, -5, 10, 5, nullptr, 10, 0, true},
    {"ellipse", false, 0, 0, 0, 0, 0, 0, kNone, kNone, kNone, kNone,
     [](const DrawingStore& s) { EXPECT_EQ(Skipped(s, "ELLIPSE"), 1); }},
    {"ellipse_arc", true, 0, -1, 0, 0, 0, 0, -10, 0, 10, 5, nullptr},
    {"spline_fit", true, 0, -1, 0, 0, 0, 0, 0, kNone, 30, kNone, nullptr},
    {"spline_control", true, 0, -1, 0, 0, 0, 0, 0, kNone, 30, kNone, nullptr},
    {"trace", true, 0, 0, 0, 1, 0, 0, 0, 0, 10, 5,
     [](const DrawingStore& s) {
       const pictor::SolidRec& r = s.gSolids[1];
       EXPECT_FLOAT_EQ(r.X3, 10);
       EXPECT_FLOAT_EQ(r.Y3, 5);
       EXPECT_FLOAT_EQ(r.X4, 0);
       EXPECT_FLOAT_EQ(r.Y4, 5);
     }, 5, 2.5, true},
    // A solid fill with an island: one region of two rings, the island stays open.
    {"hatch_solid_island", true, 0, 0, 0, 0, 1, 0, 0, 0, 10, 10,
     [](const DrawingStore& s) {
       EXPECT_EQ(s.gHatches[1].RingSizes.size(), 2u);
       EXPECT_EQ(s.gHatches[1].Color, 0x00FF00);
     }, 1.5, 1.5, true},
    {"hatch_solid_island", true, 0, 0, 0, 0, 1, 0, 0, 0, 10, 10, nullptr, 5, 5, false},
    {"hatch_solid_island", false, 0, 0, 0, 0, 0, 0, kNone, kNone, kNone, kNone,
     [](const DrawingStore& s) { EXPECT_EQ(Skipped(s, "HATCH"), 1); }},
    // A pattern fill: its boundary outline.
    {"hatch_pattern", true, 0, 4, 0, 0, 0, 0, 0, 0, 10, 10, nullptr, 5, 5, false},
    {"hatch_edges", true, 0, 0, 0, 0, 1, 0, 0, 0, 15, 10, nullptr, 13, 5, true},
    // The edges after a spline edge belong to the ring too.
    {"hatch_spline_edge", true, 0, 0, 0, 0, 1, 0, 0, kNone, 20, 10, nullptr, 19, 1, true},
    {"hatch_bulge", true, 0, 0, 0, 0, 1, 0, 0, 0, 15, 10, nullptr, 13, 5, true},
    // Object coordinate systems: extrusion (0, 0, -1) mirrors X.
    {"ocs_mirrored", true, 0, 0, 2, 0, 0, 1, kNone, kNone, kNone, kNone,
     [](const DrawingStore& s) {
       EXPECT_FLOAT_EQ(s.gCircles[1].X, -5);
       EXPECT_FLOAT_EQ(s.gCircles[1].StartAngle, 0);
       EXPECT_FLOAT_EQ(s.gCircles[1].EndAngle, 0);
       EXPECT_FLOAT_EQ(s.gCircles[2].X, -5);
       EXPECT_NEAR(s.gCircles[2].StartAngle, 90, 1e-4);
       EXPECT_NEAR(s.gCircles[2].EndAngle, 180, 1e-4);
       EXPECT_FLOAT_EQ(s.gTexts[1].X, -5);
       EXPECT_NEAR(s.gTexts[1].Rotation, 150, 1e-3);
     }},
    {"ocs_mirrored", false, 0, 0, 2, 0, 0, 1, kNone, kNone, kNone, kNone,
     [](const DrawingStore& s) { EXPECT_FLOAT_EQ(s.gCircles[1].X, 5); }},
    // True colours win over colour numbers, of entities and of layers.
    {"true_colour", true, 4, 0, 0, 0, 0, 0, 0, 0, 10, 5,
     [](const DrawingStore& s) {
       EXPECT_EQ(s.gLines[1].Color, 0x0080FF);
       EXPECT_EQ(s.gLines[2].Color, 0xFF8000);
       EXPECT_EQ(s.gLines[3].Color, 0);  // layer of colour 7 with true colour white
       EXPECT_EQ(s.gLines[4].Color, 0);  // colour 7 with true colour white
     }, 5, 2, true},
    {"true_colour", false, 4, 0, 0, 0, 0, 0, kNone, kNone, kNone, kNone,
     [](const DrawingStore& s) {
       EXPECT_EQ(s.gLines[1].Color, 0x0000FF);
       EXPECT_EQ(s.gLines[2].Color, 0);
     }},
    // Texts: UTF-8 of an R2018 file kept as Unicode where Windows-1252 lacks a character.
    {"text_unicode", true, 0, 0, 0, 0, 0, 2, kNone, kNone, kNone, kNone,
     [](const DrawingStore& s) {
       const pictor::TextRec& t = s.gTexts[1];
       ASSERT_GE(t.Unicode, 1);
       EXPECT_EQ(s.gUnicodeTexts[static_cast<std::size_t>(t.Unicode - 1)], "\xCE\xA9 = 5 \xC3\xA4");
       EXPECT_EQ(std::string(t.Text.trimmed()), "? = 5 \xE4");
       EXPECT_EQ(s.gTexts[2].Unicode, 0);
     }},
    {"text_escape_r12", true, 0, 0, 0, 0, 0, 1, kNone, kNone, kNone, kNone,
     [](const DrawingStore& s) {
       ASSERT_GE(s.gTexts[1].Unicode, 1);
       EXPECT_EQ(s.gUnicodeTexts[static_cast<std::size_t>(s.gTexts[1].Unicode - 1)], "\xCE\xA9 ohm");
     }},
    {"text_escape_r12", false, 0, 0, 0, 0, 0, 1, kNone, kNone, kNone, kNone,
     [](const DrawingStore& s) { EXPECT_EQ(std::string(s.gTexts[1].Text.trimmed()), "\\U+03A9 ohm"); }},
    // MTEXT: a paragraph break makes a second line; formatting codes are not shown.
    {"mtext_paragraphs", true, 0, 0, 0, 0, 0, 2, kNone, kNone, kNone, kNone,
     [](const DrawingStore& s) {
       EXPECT_EQ(std::string(s.gTexts[1].Text.trimmed()), "first");
       EXPECT_EQ(std::string(s.gTexts[2].Text.trimmed()), "second 1/2");
       EXPECT_LT(s.gTexts[2].Y, s.gTexts[1].Y);
     }},
    // MINSERT: 3 columns and 2 rows of the block.
    {"minsert", true, 6, 0, 0, 0, 0, 0, 0, 0, 21, 5, nullptr},
    {"minsert", false, 1, 0, 0, 0, 0, 0, kNone, kNone, kNone, kNone, nullptr},
    // Newer rows go through the block spool file: an arc, a segment, a filled region and a
    // Unicode text, all placed.
    {"block_newer", true, 0, 1, 1, 0, 1, 1, 100, kNone, kNone, kNone,
     [](const DrawingStore& s) {
       EXPECT_FLOAT_EQ(s.gCircles[1].Radius, 10);  // 5, scaled by 2
       EXPECT_FLOAT_EQ(s.gCircles[1].X, 120);
       EXPECT_EQ(s.gHatches[1].RingSizes.size(), 1u);
       EXPECT_FLOAT_EQ(s.gHatches[1].XY[2], 110);  // (5, 0) placed
       ASSERT_GE(s.gTexts[1].Unicode, 1);
       EXPECT_EQ(s.gUnicodeTexts[static_cast<std::size_t>(s.gTexts[1].Unicode - 1)], "\xCE\xA9 block");
       EXPECT_FLOAT_EQ(s.gTexts[1].Height, 2);
     }, 105, 5, true},
    // An attribute of a UTF-8 file in the store's code page.
    {"attrib_utf8", true, 0, 0, 0, 0, 0, 0, kNone, kNone, kNone, kNone,
     [](const DrawingStore& s) {
       ASSERT_EQ(s.gAttribCount, 1);
       EXPECT_EQ(std::string(s.gAttribs[1].Text.trimmed()), "W\xE4nde");
     }},
    {"attrib_ocs", true, 0, 0, 0, 0, 0, 0, kNone, kNone, kNone, kNone,
     [](const DrawingStore& s) {
       ASSERT_EQ(s.gAttribCount, 1);
       EXPECT_FLOAT_EQ(s.gAttribs[1].X, -5);
       EXPECT_NEAR(s.gAttribs[1].Rotation, 150, 1e-3);
     }},
    {"skipped", true, 1, 0, 0, 0, 0, 0, kNone, kNone, kNone, kNone,
     [](const DrawingStore& s) {
       EXPECT_EQ(Skipped(s, "XLINE"), 1);
       EXPECT_EQ(Skipped(s, "RAY"), 2);
       EXPECT_EQ(Skipped(s, "LINE"), 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Generated, NewerEntities, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NewerCase>& row) {
                           return std::string(row.param.file) + (row.param.newer ? "_newer" : "_r12") +
                                  "_" + std::to_string(row.index);
                         });

}  // namespace

namespace {

// Values no writer makes end the entity's reading promptly and leave a valid store: huge
// ellipse parameters and arc angles, huge hatch counts, a multiple insert of an empty or an
// undefined block with the largest row and column counts.
TEST(NewerEntitiesHostile, HugeValuesLoadPromptly) {
  const std::string emptyBlock =
      Section("BLOCKS", Pairs({{0, "BLOCK"}, {8, "0"}, {2, "E"}, {70, "0"}, {10, "0"}, {20, "0"},
                               {0, "ENDBLK"}, {8, "0"}}));
  const struct {
    const char* name;
    std::string before, body;
  } rows[] = {
      {"ellipse parameters", "", Pairs({{0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "5"},
                                        {21, "0"}, {40, "0.5"}, {41, "1e300"}, {42, "-1e300"}})},
      {"tilted arc angles", "", Pairs({{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "-1e30"},
                                       {51, "1e30"}, {210, "1"}, {220, "0"}, {230, "0"}})},
      {"hatch counts", "", Pairs({{0, "HATCH"}, {8, "0"}, {70, "1"}, {91, "1e300"}, {92, "2"}, {72, "0"},
                                  {73, "1"}, {93, "1e300"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "0"},
                                  {10, "1"}, {20, "1"}})},
      {"spline degree", "", Pairs({{0, "SPLINE"}, {8, "0"}, {71, "1e300"}, {10, "0"}, {20, "0"}, {10, "1"},
                                   {20, "1"}})},
      {"minsert of an empty block", emptyBlock,
       Pairs({{0, "INSERT"}, {8, "0"}, {2, "E"}, {10, "0"}, {20, "0"}, {70, "32767"}, {71, "32767"},
              {44, "1"}, {45, "1"}})},
      {"minsert of an undefined block", "",
       Pairs({{0, "INSERT"}, {8, "0"}, {2, "NONE"}, {10, "0"}, {20, "0"}, {70, "32767"}, {71, "32767"},
              {44, "1"}, {45, "1"}})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Scratch s;
    DXF dxf;
    dxf.NewerEntities(true);
    Load(dxf, s, Drawing(row.body, row.before));
    EXPECT_EQ(dxf.Store().ValidateStore(), "");
    EXPECT_LE(dxf.Store().gPendingInsertCount, 1);
  }
}

}  // namespace
