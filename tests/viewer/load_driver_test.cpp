// Load driver: file check, line endings, the keyword rule, LoadEntity, progress, failures.
#include "platform/vb/files.h"
#include "tests/viewer/viewer_util.h"

namespace {

using namespace viewer_test;
using pictor::DXF;

// Feeds small hand-written DXF texts to the control and checks what a load leaves in the store,
// the view and the status bar. The drawings are built from group code and value pairs and written
// to a scratch directory. Tests of good files go through Load, while tests of failing files set
// filename and call Regen themselves, so that the whole error text with its trace can be compared.
// Store rows are read from index 1. kLine, a line from (1, 2) to (3, 4) on layer 0, is the entity
// several tests share.
const std::string kLine = Pairs({{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}});

TEST(LoadDriver, FileCheckNeedsALineReadingSection) {
  Scratch s;
  DXF dxf;
  // SECTION with blanks around it passes; the rest of the file decides nothing.
  Load(dxf, s, "  SECTION  \r\n" + Pairs({{2, "ENTITIES"}}) + kLine + Pairs({{0, "EOF"}}));
  EXPECT_EQ(dxf.Store().gLineCount, 1);
  // An empty file, a file without SECTION, and SECTION behind a tab are all refused: blanks around
  // the keyword are ignored, but a tab is not.
  for (const std::string& text : {std::string(), std::string("  0\r\nEOF\r\n"), std::string("\tSECTION\r\n")}) {
    SCOPED_TRACE(text);
    DXF other;
    const std::string path = s.File("bad.dxf", text);
    other.filename(path);
    // The message comes first, then one trace entry per procedure, innermost first. The failed
    // load must also leave the drawing marked incomplete and the mouse pointer back at its
    // default.
    EXPECT_EQ(ErrorOf([&] { other.Regen(pictor::dxfMergeNew); }),
              path + " does not appear to be a DXF file.\n ->  LoadDXF.\n ->  Regen.");
    EXPECT_EQ(other.giDXFComplete, pictor::kFalse);
    EXPECT_EQ(activex::MousePointer(), activex::vbDefault);
  }
}

TEST(LoadDriver, MissingFileReportsTheSystemMessageWithTheTrace) {
  DXF dxf;
  dxf.filename("/nonexistent/drawing.dxf");
  EXPECT_EQ(ErrorOf([&] { dxf.Regen(pictor::dxfMergeNew); }), "File not found\n ->  LoadDXF.\n ->  Regen.");
}

TEST(LoadDriver, EveryLineEndingLoadsTheSameDrawing) {
  Scratch s;
  for (const char* eol : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(std::string(eol).size());
    DXF dxf;
    Load(dxf, s, Drawing(Pairs({{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}}, eol), "", eol));
    ASSERT_EQ(dxf.Store().gLineCount, 1);
    // X2 and Y2 come from the last pairs of the entity, so they are right only if every line
    // before them was split correctly.
    EXPECT_EQ(dxf.Store().gLines[1].X2, 3);
    EXPECT_EQ(dxf.Store().gLines[1].Y2, 4);
    EXPECT_EQ(dxf.giDXFComplete, pictor::kTrue);
  }
}

TEST(LoadDriver, KeywordsCountOnlyAfterTheirGroupCode) {
  Scratch s;
  DXF dxf;
  // An LWPOLYLINE on layer TEXT, a HATCH with pattern SOLID, a dictionary entry TEXT and a
  // block record named CIRCLE are skipped line by line and start no reader.
  const std::string body =
      Pairs({{0, "LWPOLYLINE"}, {8, "TEXT"}, {90, "2"}, {10, "0"}, {20, "0"}, {10, "5"}, {20, "5"}}) +
      Pairs({{0, "HATCH"}, {8, "0"}, {2, "SOLID"}, {70, "1"}}) +
      Pairs({{0, "DICTIONARY"}, {3, "TEXT"}, {350, "1F"}}) +
      Pairs({{0, "BLOCK_RECORD"}, {2, "CIRCLE"}}) + Pairs({{0, "ELLIPSE"}, {8, "LINE"}}) + kLine;
  Load(dxf, s, Drawing(body));
  // The ELLIPSE has LINE as its layer name directly before the real LINE of kLine. Counts of 1
  // show that only the keyword after code 0 started the reader.
  EXPECT_EQ(dxf.Store().gSeqCount, 1);
  EXPECT_EQ(dxf.Store().gLineCount, 1);
  EXPECT_EQ(dxf.Store().ValidateStore(), "");
}

TEST(LoadDriver, LoadEntityReadsPaddedCodesAndDropsExtendedData) {
  Scratch s;
  DXF dxf;
  // The end point (codes 11 and 21) follows the comment, the extended data and a negative code, so
  // X2 and Y2 are found only if the reader drops those pairs and keeps reading the same entity.
  const std::string body = "  0\r\nLINE\r\n  8\r\nL1\r\n999\r\ncomment\r\n   10\r\n7.5\r\n 20\r\n1\r\n"
                           "1001\r\nAPP\r\n1040\r\n3.5\r\n-5\r\nneg\r\n11\r\n2\r\n21\r\n3\r\n";
  Load(dxf, s, Drawing(body));
  ASSERT_EQ(dxf.Store().gLineCount, 1);
  EXPECT_EQ(dxf.Store().gLines[1].X1, 7.5f);
  EXPECT_EQ(dxf.Store().gLines[1].Y2, 3);
  EXPECT_EQ(dxf.Layers().Item(1).LayerName, "L1");
}

TEST(LoadDriver, ProgressBarMovesInStepsOfFivePercent) {
  Scratch s;
  std::string body;
  for (int i = 0; i < 400; ++i) body += kLine;
  DXF dxf;
  // The cast to a reference throws if the status bar is of another type, so the test cannot go on
  // with a wrong box.
  auto& status = dynamic_cast<pictor::PictureStatusBox&>(dxf.picStatusBar());
  activex::PictureBox& box = status.Box();
  std::vector<int> barEnds;  // right edge of the blue bar at each refresh
  // The observer must be in place before Load, because the bar is refreshed only while the file is
  // being read.
  box.SetRefreshObserver([&](const activex::PictureBox& b) {
    EXPECT_TRUE(b.Visible());
    int end = 0;
    for (int x = 0; x < b.PixelWidth(); ++x) {
      // Pixel values hold blue in the high byte, so 0xFF0000 is pure blue. The scan runs along the
      // middle row and keeps one past the last blue pixel, or 0 if there is none.
      if (b.ScreenPixel(x, b.PixelHeight() / 2) == 0xFF0000) end = x + 1;
    }
    barEnds.push_back(end);
  });
  Load(dxf, s, Drawing(body));
  // Steps of 5, 10 and so on up to 95 percent make 19 refreshes; there is none at 100 percent,
  // where the box is hidden instead.
  ASSERT_EQ(barEnds.size(), 19u);
  for (std::size_t i = 1; i < barEnds.size(); ++i) EXPECT_GT(barEnds[i], barEnds[i - 1]);
  EXPECT_NEAR(barEnds.back(), 0.95 * box.PixelWidth(), 3);
  EXPECT_FALSE(box.Visible());
}

TEST(LoadDriver, HeaderExtentsWinOverEntities) {
  Scratch s;
  const std::string header = Section("HEADER", Pairs({{9, "$EXTMIN"}, {10, "-5"}, {20, "-6"}, {30, "0"},
                                                      {9, "$EXTMAX"}, {10, "50"}, {20, "60"}, {30, "0"}}));
  DXF dxf;
  // The circle reaches x = 1005, far outside the header's box, so Right would not stay 50 if
  // entities were merged into header extents.
  Load(dxf, s, Drawing(Pairs({{0, "CIRCLE"}, {8, "0"}, {10, "1000"}, {20, "0"}, {40, "5"}}), header));
  EXPECT_EQ(dxf.Store().gExtentsFromHeader, pictor::kTrue);
  EXPECT_EQ(dxf.Store().gExtents.Left, -5);
  EXPECT_EQ(dxf.Store().gExtents.Bottom, -6);
  EXPECT_EQ(dxf.Store().gExtents.Right, 50);
  EXPECT_EQ(dxf.Store().gExtents.Top, 60);
  // The load also copies the extents into the view's earlier zoom windows; slot 3 is checked here,
  // slot 0 in the table test below.
  EXPECT_EQ(dxf.View().gPrevZoom[3].Right, 50);

  // Without a header: a circle gives its square, a point nothing.
  DXF other;
  Load(other, s, Drawing(Pairs({{0, "CIRCLE"}, {8, "0"}, {10, "10"}, {20, "10"}, {40, "5"}}) +
                         Pairs({{0, "POINT"}, {8, "0"}, {10, "500"}, {20, "500"}})));
  EXPECT_EQ(other.Store().gExtentsFromHeader, pictor::kFalse);
  // The circle gives 10 - 5 = 5 and 10 + 5 = 15 on both axes. Had the point counted, Right and Top
  // would be 500.
  EXPECT_EQ(other.Store().gExtents.Left, 5);
  EXPECT_EQ(other.Store().gExtents.Bottom, 5);
  EXPECT_EQ(other.Store().gExtents.Right, 15);
  EXPECT_EQ(other.Store().gExtents.Top, 15);
}

// Header extents that are the empty-drawing marker or a single point give way to the extents
// of the entities read; valid ones keep winning.
TEST(LoadDriver, UnusableHeaderExtentsGiveWayToTheEntities) {
  struct Row {
    const char* name;
    const char *minX, *minY, *maxX, *maxY;
    bool fromHeader;
    // The expected box is in the order left, top, right, bottom, unlike the header's minimum and
    // maximum pairs: in the valid row minY -2 becomes bottom and maxY 30 becomes top.
    float left, top, right, bottom;
  };
  // The drawing holds one line from (0, 0) to (10, 5), hence 0, 5, 10, 0 wherever the header is
  // rejected. One inverted axis rejects the whole box, but zero width alone does not, as the
  // vertical line shows.
  const Row rows[] = {
      {"empty-drawing marker", "1e20", "1e20", "-1e20", "-1e20", false, 0, 5, 10, 0},
      {"empty on one axis", "0", "1e20", "100", "-1e20", false, 0, 5, 10, 0},
      {"a single point", "0", "0", "0", "0", false, 0, 5, 10, 0},
      {"valid", "-1", "-2", "20", "30", true, -1, 30, 20, -2},
      {"a vertical line", "3", "-2", "3", "30", true, 3, 30, 3, -2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Scratch s;
    const std::string header = Section("HEADER", Pairs({{9, "$EXTMIN"}, {10, r.minX}, {20, r.minY}, {30, "0"},
                                                        {9, "$EXTMAX"}, {10, r.maxX}, {20, r.maxY}, {30, "0"}}));
    DXF dxf;
    Load(dxf, s, Drawing(Pairs({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "5"}}), header));
    EXPECT_EQ(dxf.Store().gExtentsFromHeader != 0, r.fromHeader);
    EXPECT_EQ(dxf.Store().gExtents.Left, r.left);
    EXPECT_EQ(dxf.Store().gExtents.Top, r.top);
    EXPECT_EQ(dxf.Store().gExtents.Right, r.right);
    EXPECT_EQ(dxf.Store().gExtents.Bottom, r.bottom);
    EXPECT_EQ(dxf.View().gPrevZoom[0].Right, r.right);
  }
}

// Entities that all give one point leave no window: it reaches the tallest text's height
// (or one unit) beyond the point, so the drawing is drawn instead of refused.
TEST(LoadDriver, DrawingOfOnePointGetsAWindowAroundIt) {
  Scratch s;
  DXF text;
  Load(text, s, Drawing(Pairs({{0, "TEXT"}, {8, "0"}, {10, "5"}, {20, "5"}, {40, "3"}, {1, "lone"}})));
  // The text at (5, 5) is 3 high, so the window runs from 5 - 3 = 2 to 5 + 3 = 8 on both axes.
  EXPECT_EQ(text.Store().gExtents.Left, 2);
  EXPECT_EQ(text.Store().gExtents.Top, 8);
  EXPECT_EQ(text.Store().gExtents.Right, 8);
  EXPECT_EQ(text.Store().gExtents.Bottom, 2);
  EXPECT_EQ(text.DXFRefresh(), pictor::kTrue);
  DXF point;
  Load(point, s, Drawing(Pairs({{0, "LINE"}, {8, "0"}, {10, "7"}, {20, "7"}, {11, "7"}, {21, "7"}})));
  // Without any text the reach is one unit, so the line of no length at (7, 7) gives 6 and 8.
  EXPECT_EQ(point.Store().gExtents.Left, 6);
  EXPECT_EQ(point.Store().gExtents.Top, 8);
}

TEST(LoadDriver, TruncatedPolylineFailsTheLoadAndLeavesNothingOpen) {
  Scratch s;
  DXF dxf;
  // Spool files go into the scratch directory, where Entries can count them.
  dxf.TmpFileNamePath(s.Dir().string());
  // Block B is complete, so it is spooled before the load fails. The text then breaks off in the
  // second VERTEX, after its X value and before any Y.
  const std::string text = Section("BLOCKS", Pairs({{0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"}}) + kLine +
                                                 Pairs({{0, "ENDBLK"}})) +
                           Pairs({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POLYLINE"}, {8, "0"}, {0, "VERTEX"},
                                  {8, "0"}, {10, "1"}, {20, "1"}, {0, "VERTEX"}, {10, "2"}});
  const std::string path = s.File("t.dxf", text);
  dxf.filename(path);
  // Counted after the drawing is written and before the load, so any difference afterwards is a
  // file the load left behind.
  const std::size_t before = s.Entries();
  // LoadEntity is named inside the message itself; the trace proper starts at its caller, DXFPoly.
  EXPECT_EQ(ErrorOf([&] { dxf.Regen(pictor::dxfMergeNew); }),
            "Input past end of file. Error in LoadEntity.\n ->  DXFPoly.\n ->  LoadDXF.\n ->  Regen.");
  EXPECT_EQ(s.Entries(), before);  // the spool file of B is gone
  EXPECT_EQ(dxf.Store().gDXFFile, 0);
  EXPECT_EQ(dxf.Store().gBlockFile, 0);
  // The drawing file is closed: it can be opened for output again.
  const int h = vb::FreeFile();
  vb::Open(path, vb::FileMode::Append, h);
  vb::Close(h);
}

}  // namespace
