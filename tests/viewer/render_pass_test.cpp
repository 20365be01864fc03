// The drawing pass on the picture box: what lands on the bitmap, the display rules, the
// progress refreshes, the error classes and the resources a pass gives back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/activex/host.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/raster_surface.h"
#include "platform/gdi/surface.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"
#include "viewer/control/primitives.h"

namespace {

using namespace pictor;

constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr gdi::COLORREF kRed = gdi::RGB(255, 0, 0);

// A control with an empty store on a 200 x 100 white picture box; extents 0..200 x 0..100, so
// drawing units are pixels and drawing Y = 100 - row.
class Pass : public ::testing::Test {
 protected:
  void SetUp() override {
    c.Resize(200, 100);
    c.Store().InitDB(true);
    c.giDXFComplete = kTrue;
    layer = c.Store().SetLayerID("0");
    c.Store().gExtents = {0, 100, 200, 0};
  }
  LineRec Line(float x1, float y1, float x2, float y2, std::int32_t colour = 0xFF,
               std::int32_t style = 0) {
    LineRec r;
    r.X1 = x1;
    r.Y1 = y1;
    r.X2 = x2;
    r.Y2 = y2;
    r.LayerID = layer;
    r.Color = colour;
    r.LineType = style;
    return r;
  }
  void AddLine(float x1, float y1, float x2, float y2, std::int32_t colour = 0xFF,
               std::int32_t style = 0) {
    ASSERT_TRUE(c.Store().AppendLine(Line(x1, y1, x2, y2, colour, style), pictor::DrawingStore::Growth::Reading));
  }
  TextRec Text(float x, float y, float height, std::string_view text) {
    TextRec t;
    t.X = x;
    t.Y = y;
    t.Height = height;
    t.Text = text;
    t.FontName = "Arial";
    t.FontScalar = 1;
    t.LayerID = layer;
    t.Color = 0xFF;
    return t;
  }
  bool Draw() {
    c.View().PicturePrepare();
    bool result = c.View().Zoom(c.Store().gExtents);
    c.View().PictureRefresh();
    return result;
  }
  gdi::COLORREF At(int x, int y) const { return c.View().picPictor.ScreenPixel(x, y); }
  int Lit(gdi::COLORREF background = 0xFFFFFF) const {
    int n = 0;
    for (int y = 0; y < c.View().picPictor.PixelHeight(); ++y)
      for (int x = 0; x < c.View().picPictor.PixelWidth(); ++x)
        if (At(x, y) != background) ++n;
    return n;
  }

  DXF c;
  std::int16_t layer = 0;
  activex::MessageBoxRecorder boxes;
};

TEST_F(Pass, HorizontalLineLandsOnItsPixelRow) {
  AddLine(20, 30, 120, 30);
  ASSERT_TRUE(Draw());
  EXPECT_FLOAT_EQ(c.View().gScale, 1);
  for (int x = 20; x < 120; ++x) EXPECT_EQ(At(x, 70), kRed) << x;
  EXPECT_EQ(At(50, 69), 0xFFFFFFu);
  EXPECT_EQ(At(50, 71), 0xFFFFFFu);
  EXPECT_EQ(Lit(), 100);
  EXPECT_EQ(activex::MousePointer(), activex::vbDefault);
}

TEST_F(Pass, ZoomExtentsRedrawsTheWholeDrawingAndKeepsThePreviousZooms) {
  AddLine(0, 0, 200, 100);
  c.View().gPrevZoom[1] = {1, 2, 3, 4};
  c.View().picPictor.SetAutoRedraw(false);
  c.View().picPictor.SetScaleMode(activex::vbMillimeters);
  c.View().PicturePrepare();
  ASSERT_TRUE(c.View().Zoom({50, 60, 60, 50}));  // a window of the drawing first
  c.View().PictureRefresh();
  const int before = c.View().picPictor.RefreshCount();
  ASSERT_TRUE(c.ZoomExtents());
  EXPECT_EQ(c.View().picPictor.ScaleMode(), activex::vbPixels);
  EXPECT_TRUE(c.View().picPictor.AutoRedraw());
  EXPECT_EQ(c.View().picPictor.RefreshCount(), before + 1);
  EXPECT_FLOAT_EQ(c.View().gCurrentZoom.Right, 200);
  EXPECT_FLOAT_EQ(c.View().gCurrentZoom.Top, 100);
  EXPECT_FLOAT_EQ(c.View().gPrevZoom[1].Left, 1);
  EXPECT_EQ(At(1, 99), kRed);  // the diagonal from corner to corner (row 100 lies outside)
  EXPECT_EQ(At(199, 0), kRed);
  DXF empty;
  EXPECT_FALSE(empty.ZoomExtents());
}

TEST_F(Pass, DashedLineHasTheCosmeticPattern) {
  AddLine(0, 50, 96, 50, 0xFF, 1);
  ASSERT_TRUE(Draw());
  for (int x = 0; x < 96; ++x) EXPECT_EQ(At(x, 50) == kRed, x % 24 < 18) << x;
}

TEST_F(Pass, LayerSwitchedOffLeavesThePictureEmpty) {
  AddLine(0, 0, 200, 100);
  TextRec t = Text(10, 10, 20, "Off");
  c.Store().AppendText(t, pictor::DrawingStore::Growth::Reading);
  c.Layers().Item(layer).LayerOn = kFalse;
  // On a layer that is off even a coordinate beyond the pixel range does not fail the pass.
  AddLine(0, 0, 3e12f, 1);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(Lit(), 0);
  EXPECT_TRUE(c.View().LayerIsOn(0));
  EXPECT_TRUE(c.View().LayerIsOn(99));
}

TEST_F(Pass, ColourZeroTakesTheLayerColourWithContrastCorrections) {
  struct Row {
    std::int32_t backColor;
    std::int32_t layerColor;
    std::int32_t entityColor;
    bool printAllBlack;
    gdi::COLORREF drawn;
  };
  const Row rows[] = {
      {0, 0, 0, false, 0xFFFFFF},                           // black on black -> white
      {kWhite, kWhite, 0, false, 0},                        // white on white -> black
      {kWhite, kWhite, kWhite, false, 0xFFFFFF},            // explicit white stays (invisible)
      {kSystemWindowBackground, 0, 0, false, 0},            // system colour: no correction
      {0, 0x00FF00, 0, false, 0x00FF00},                    // the layer's colour
      {0, 0x00FF00, 0xFF, true, 0},                         // everything black
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.backColor);
    DXF d;
    d.Resize(50, 20);
    d.Store().InitDB(true);
    d.giDXFComplete = kTrue;
    d.BackColor(row.backColor);
    d.PrintAllBlack(row.printAllBlack);
    const std::int16_t id = d.Store().SetLayerID("L");
    d.Layers().Item(id).LayerColor = row.layerColor;
    LineRec r;
    r.X1 = 0;
    r.Y1 = 10;
    r.X2 = 50;
    r.Y2 = 10;
    r.LayerID = id;
    r.Color = row.entityColor;
    d.Store().AppendLine(r, pictor::DrawingStore::Growth::Reading);
    d.Store().gExtents = {0, 20, 50, 0};
    ASSERT_TRUE(d.ZoomExtents());
    EXPECT_EQ(d.View().picPictor.ScreenPixel(25, 10), row.drawn);
  }
}

TEST_F(Pass, TextsBelowTwoPixelsAndHiddenAttributesAreNotDrawn) {
  c.Store().AppendText(Text(10, 50, 1, "Tiny"), pictor::DrawingStore::Growth::Reading);  // pixel height 1
  AttribRec a;
  a.X = 10;
  a.Y = 20;
  a.Height = 15;
  a.Text = "ATTR";
  a.FontName = "Arial";
  a.FontScalar = 1;
  a.LayerID = layer;
  a.Color = 0xFF;
  c.Store().AppendAttrib(a);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(Lit(), 0);
  c.DisplayAttributes(dxfAttribsOn);  // redraws once a drawing is shown
  c.View().gDrawingShown = true;
  c.DisplayAttributes(dxfAttribsOn);
  EXPECT_GT(Lit(), 20);
}

TEST_F(Pass, TextIsTrimmedInTheStoreAndDrawnOnItsBaseline) {
  TextRec t = Text(50, 50, 20, "   Hi  ");
  t.FontName = "  Arial";
  c.Store().AppendText(t, pictor::DrawingStore::Growth::Reading);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(c.Store().gTexts[1].Text.trimmed(), "Hi");
  EXPECT_EQ(c.Store().gTexts[1].FontName.trimmed(), "Arial");
  int lit = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (At(x, y) != 0xFFFFFFu) {
        ++lit;
        EXPECT_LT(y, 50);  // above the baseline row 50
        EXPECT_GE(x, 49);
      }
  EXPECT_GT(lit, 20);
}

TEST_F(Pass, EmptyStoreAndZeroExtentsDrawNothing) {
  activex::SetMousePointer(activex::vbHourglass);
  DXF empty;
  EXPECT_FALSE(empty.View().Zoom(empty.Store().gExtents));
  EXPECT_EQ(activex::MousePointer(), activex::vbDefault);
  EXPECT_TRUE(boxes.calls.empty());
  AddLine(5, 5, 5, 5);
  c.Store().gExtents = {5, 5, 5, 5};
  EXPECT_FALSE(Draw());
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].title, "Viewport error in routine Zoom");
  EXPECT_EQ(boxes.calls[0].prompt,
            "The drawing gExtents were not read in correctly. The redrawing cannot continue.");
  EXPECT_EQ(boxes.calls[0].buttons, activex::vbCritical);
  EXPECT_EQ(Lit(), 0);
  EXPECT_EQ(activex::MousePointer(), activex::vbDefault);
}

TEST_F(Pass, DrawingOfOneHorizontalLineIsShown) {
  AddLine(0, 7, 100, 7);
  c.Store().gExtents = {0, 7, 100, 7};
  ASSERT_TRUE(Draw());
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_EQ(At(50, 50), kRed);  // the line runs through the middle of the fitted window
}

TEST_F(Pass, TinyWindowPrintsOutOfRange) {
  AddLine(0, 0, 10, 10);
  c.View().PicturePrepare();
  EXPECT_FALSE(c.View().Zoom({0, 1e-7f, 1e-7f, 0}));
  c.View().PictureRefresh();
  EXPECT_GT(Lit(), 20);  // the notice
  EXPECT_FLOAT_EQ(c.View().gCurrentZoom.Left, 0);  // the fitted window is kept
  EXPECT_EQ(activex::MousePointer(), activex::vbDefault);
}

TEST_F(Pass, ProgressRefreshesBeforeEntities501And1001) {
  // Entity i is a line on pixel row i - 1, so a refresh sees how many entities were drawn.
  c.Resize(20, 1100);
  c.Store().gExtents = {0, 1100, 20, 0};
  for (int i = 0; i < 1100; ++i) {
    const float y = static_cast<float>(1099.75 - i);
    AddLine(0, y, 20, y);
  }
  std::vector<int> drawnAtRefresh;
  c.View().picPictor.SetRefreshObserver([&](const activex::PictureBox& box) {
    int rows = 0;
    for (int y = 0; y < box.PixelHeight(); ++y)
      if (box.PersistentPixel(10, y) != 0xFFFFFFu) ++rows;
    drawnAtRefresh.push_back(rows);
  });
  c.View().PicturePrepare();
  ASSERT_TRUE(c.View().Zoom(c.Store().gExtents));
  EXPECT_EQ(drawnAtRefresh, (std::vector<int>{500, 1000}));
}

TEST_F(Pass, OverflowSkipsTheEntityAndSubscriptErrorStopsQuietly) {
  PolySegRec wide;
  wide.X1 = 0;
  wide.Y1 = 50;
  wide.X2 = 200;
  wide.Y2 = 50;
  wide.Width = 40000;  // 40000 pixels: beyond an Integer
  wide.LayerID = layer;
  wide.Color = 0xFF;
  c.Store().AppendPoly(wide, pictor::DrawingStore::Growth::Reading);
  PolySegRec thin = wide;
  thin.Y1 = thin.Y2 = 20;
  thin.Width = 0;  // one pixel
  c.Store().AppendPoly(thin, pictor::DrawingStore::Growth::Reading);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(At(100, 50), 0xFFFFFFu);
  EXPECT_EQ(At(100, 80), kRed);
  EXPECT_EQ(Lit(), 200);
  // An index beyond its table: the pass stops, answers False and raises nothing.
  c.Store().gSeqArray[c.Store().gSeqCount].Index = 999;
  activex::SetMousePointer(activex::vbHourglass);
  EXPECT_FALSE(Draw());
  EXPECT_EQ(activex::MousePointer(), activex::vbDefault);
}

TEST_F(Pass, EntityBeyondTheLongRangeIsSkippedAndThePassGoesOn) {
  // One stray line to x = 3e12 (and an arc whose ends lie there): skipped like an entity
  // whose pixel box overflows; the entities after them are drawn.
  AddLine(0, 0, 3e12f, 1);
  CircleRec arc;
  arc.X = 3e12f;
  arc.Y = 50;
  arc.Radius = 10;
  arc.EndAngle = 90;
  arc.LayerID = layer;
  c.Store().AppendCircle(arc, pictor::DrawingStore::Growth::Reading);
  AddLine(0, 50, 200, 50);
  activex::SetMousePointer(activex::vbDefault);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(At(100, 50), kRed);
  EXPECT_EQ(activex::MousePointer(), activex::vbDefault);
  // The public conversion still raises its own error.
  try {
    c.CvtX(3e12f);
    ADD_FAILURE() << "no error";
  } catch (const ControlError& e) {
    EXPECT_EQ(e.description(), "Error in CvtX.");
  }
}

TEST_F(Pass, CirclesAndArcs) {
  CircleRec full;
  full.X = 50;
  full.Y = 50;
  full.Radius = 20;
  full.LayerID = layer;
  full.Color = 0xFF;
  c.Store().AppendCircle(full, pictor::DrawingStore::Growth::Reading);
  CircleRec quarter = full;
  quarter.X = 150;
  quarter.EndAngle = 90;  // from 0 to 90 degrees: upper right
  c.Store().AppendCircle(quarter, pictor::DrawingStore::Growth::Reading);
  CircleRec dot = full;
  dot.X = 100;
  dot.StartAngle = 10;
  dot.EndAngle = 10.00001f;  // both ends on one pixel: nothing
  c.Store().AppendCircle(dot, pictor::DrawingStore::Growth::Reading);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(At(69, 50), kRed);  // the box's right and bottom edges are exclusive
  EXPECT_EQ(At(30, 50), kRed);
  EXPECT_EQ(At(50, 30), kRed);
  int right = 0, other = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 101; x < 200; ++x)
      if (At(x, y) == kRed) (x >= 150 && y <= 50 ? right : other)++;
  EXPECT_GT(right, 20);
  EXPECT_EQ(other, 0);
  for (int y = 0; y < 100; ++y)
    for (int x = 75; x <= 125; ++x) EXPECT_NE(At(x, y), kRed);
}

TEST_F(Pass, ShapesReachingTheEndsOfThePixelRangeStayDrawable) {
  CircleRec huge;  // a rim 2e9 pixels from its centre: the box spans the whole Long range
  huge.X = 100;
  huge.Y = 50;
  huge.Radius = 1.07e9f;
  huge.LayerID = layer;
  huge.Color = 0xFF;
  c.Store().AppendCircle(huge, pictor::DrawingStore::Growth::Reading);
  CircleRec arc = huge;
  arc.StartAngle = 0;
  arc.EndAngle = 90;
  c.Store().AppendCircle(arc, pictor::DrawingStore::Growth::Reading);
  TextRec edge = Text(2147483520.0f, 50, 20, "Edge");  // its box's right edge beyond a Long
  c.Store().AppendText(edge, pictor::DrawingStore::Growth::Reading);
  AddLine(0, 50, 200, 50);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(At(100, 50), kRed);  // the entities after them are drawn
}

TEST_F(Pass, SolidIsFilledInsideThePictureBoxPen) {
  SolidRec s;
  s.X1 = 10;
  s.Y1 = 10;
  s.X2 = 60;
  s.Y2 = 10;
  s.X3 = 60;
  s.Y3 = 60;
  s.X4 = 10;
  s.Y4 = 60;
  s.LayerID = layer;
  s.Color = 0xFF;
  c.Store().AppendSolid(s, pictor::DrawingStore::Growth::Reading);
  PointRec p;
  p.X = 150;
  p.Y = 50;
  p.LayerID = layer;
  p.Color = 0xFF00;
  c.Store().AppendPoint(p, pictor::DrawingStore::Growth::Reading);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(At(30, 70), kRed);
  EXPECT_EQ(At(10, 70), kRed);  // the region covers the outline's left and top edges
  EXPECT_EQ(At(60, 70), 0u);    // outline in the box's black pen on the right
  EXPECT_EQ(At(150, 50), 0x00FF00u);
}

TEST_F(Pass, PassesGiveBackEveryObjectTheyMake) {
  AddLine(0, 0, 200, 100, 0xFF, 2);
  c.Store().AppendText(Text(10, 50, 12, "Text"), pictor::DrawingStore::Growth::Reading);
  CircleRec circle;
  circle.X = 100;
  circle.Y = 50;
  circle.Radius = 30;
  circle.LayerID = layer;
  circle.StartAngle = 45;
  circle.EndAngle = 300;
  c.Store().AppendCircle(circle, pictor::DrawingStore::Growth::Reading);
  ASSERT_TRUE(Draw());
  const int objects = gdi::LiveObjectCount(), contexts = gdi::LiveDCCount();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Draw());
  c.giDXFComplete = kFalse;  // the clean-up steps are skipped, the resources still go back
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Draw());
  AddLine(0, 0, 3e12f, 1);  // skipped: the pass goes on
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Draw());
  // The walk stops early at an entry beyond its table.
  c.Store().gSeqArray[c.Store().gSeqCount].Index = 999;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Draw());
  EXPECT_EQ(gdi::LiveObjectCount(), objects);
  EXPECT_EQ(gdi::LiveDCCount(), contexts);
  EXPECT_EQ(c.View().gViewRegion, 0);
}

// A printer that prints onto a raster surface.
class RasterPrinter : public PassPrinter {
 public:
  RasterPrinter()
      : surface(std::make_shared<gdi::RasterSurface>(400, 300)), dc(gdi::CreateSurfaceDC(surface, true)) {}
  ~RasterPrinter() override { gdi::DeleteDC(dc); }
  void SetScaleMode(int mode) override { scaleMode = mode; }
  void Print(std::string_view) override { ++pages; }
  gdi::HDC hDC() override { return dc; }
  double ScaleWidth() const override { return 400; }
  double ScaleHeight() const override { return 300; }
  void EndDoc() override { ++ended; }

  std::shared_ptr<gdi::RasterSurface> surface;
  gdi::HDC dc;
  int scaleMode = 0, pages = 0, ended = 0;
};

TEST_F(Pass, PrinterPassWidensTheWindowAndRedrawsTheScreen) {
  AddLine(0, 50, 100, 50);
  c.Store().gExtents = {0, 100, 100, 0};
  RasterPrinter printer;
  c.View().gPrinter = &printer;
  c.View().gCurrentZoom = c.Store().gExtents;
  ASSERT_TRUE(c.View().Zoom(c.Store().gExtents, 0, 1));
  EXPECT_EQ(printer.scaleMode, activex::vbPixels);
  EXPECT_EQ(printer.pages, 1);
  EXPECT_EQ(printer.ended, 1);
  // The printer's line: the window ran from -5 to 105 in X on 400 pixels.
  int lit = 0;
  for (int x = 0; x < 400; ++x)
    if (printer.surface->GetPixel(x, 150) == kRed) ++lit;
  EXPECT_NEAR(lit, 100 * 300 / 110.0, 2);  // fitted by height: 300 pixels for 110 units
  EXPECT_EQ(printer.surface->GetPixel(5, 150), 0xFFFFFFu);
  // The screen redraw put the screen's view back.
  EXPECT_FLOAT_EQ(c.View().gOriginX, 0);
  EXPECT_EQ(c.View().gPixelWidth, 200);
  c.View().gPrinter = nullptr;
}

// A filled region (a solid HATCH) on the screen and on the printer: its rings fill together,
// the island stays open, no outline, and a layer turned off hides it.
TEST_F(Pass, FilledRegionsOnScreenAndPrinter) {
  HatchRec h;
  h.LayerID = layer;
  h.Color = 0xFF;
  h.XY = {10, 10, 90, 10, 90, 90, 10, 90, 40, 40, 60, 40, 60, 60, 40, 60};
  h.RingSizes = {4, 4};
  ASSERT_TRUE(c.Store().AppendHatch(h, pictor::DrawingStore::Growth::Reading));
  EXPECT_EQ(c.Store().ValidateStore(), "");
  ASSERT_TRUE(Draw());
  EXPECT_EQ(c.View().picPictor.ScreenPixel(20, 100 - 20), kRed);
  EXPECT_EQ(c.View().picPictor.ScreenPixel(50, 100 - 50), 0xFFFFFFu);  // the island
  EXPECT_EQ(c.View().picPictor.ScreenPixel(150, 50), 0xFFFFFFu);
  RasterPrinter printer;
  c.View().gPrinter = &printer;
  c.View().gCurrentZoom = c.Store().gExtents;
  ASSERT_TRUE(c.View().Zoom(c.Store().gExtents, 0, 1));
  int lit = 0;
  for (int x = 0; x < 400; ++x)
    if (printer.surface->GetPixel(x, 150) == kRed) ++lit;
  EXPECT_GT(lit, 0);
  c.View().gPrinter = nullptr;
  c.Layers().Item(layer).LayerOn = kFalse;
  ASSERT_TRUE(Draw());
  EXPECT_EQ(c.View().picPictor.ScreenPixel(20, 100 - 20), 0xFFFFFFu);
}

// A printer that fails when its document ends: the pass raises and gives back its region.
class FailingPrinter : public RasterPrinter {
 public:
  void EndDoc() override { throw vb::Error(482, "Printer error"); }
};

TEST_F(Pass, PassThatRaisesGivesBackItsObjects) {
  AddLine(0, 50, 100, 50);
  FailingPrinter printer;
  const int objects = gdi::LiveObjectCount();
  c.View().gPrinter = &printer;
  for (int i = 0; i < 3; ++i) EXPECT_THROW(c.View().Zoom(c.Store().gExtents, 0, 1), ControlError);
  c.View().gPrinter = nullptr;
  EXPECT_EQ(gdi::LiveObjectCount(), objects);
  EXPECT_EQ(c.View().gViewRegion, 0);
}

// A metafile recorder's stand-in: counts what it is asked to draw and closes into a handle.
class CountingMetafile : public gdi::Surface {
 public:
  int Width() const override { return 1000; }
  int Height() const override { return 1000; }
  void Line(const gdi::DrawState&, gdi::POINT, gdi::POINT) override { ++lines; }
  void Ellipse(const gdi::DrawState&, gdi::RECT) override {}
  void Arc(const gdi::DrawState&, gdi::RECT, gdi::POINT, gdi::POINT) override {}
  void Polygon(const gdi::DrawState&, std::span<const gdi::POINT>) override {}
  void FillRegion(const gdi::DrawState&, const gdi::Region&, gdi::COLORREF) override {}
  void SetPixel(const gdi::DrawState&, int, int, gdi::COLORREF) override {}
  gdi::COLORREF GetPixel(int, int) const override { return gdi::CLR_INVALID; }
  void Text(const gdi::DrawState&, int, int, std::string_view) override { ++texts; }
  gdi::SIZE TextExtent(const gdi::LOGFONT&, std::string_view) override {
    ++measured;
    return {10, 10};
  }
  gdi::HGDIOBJ CloseMetaFile() override {
    ++closed;
    return gdi::RegisterMetaFile(std::make_shared<int>(1));
  }
  int lines = 0, texts = 0, measured = 0, closed = 0;
};

TEST_F(Pass, MetafilePassDrawsWithoutMeasuringAndClosesTheMetafile) {
  AddLine(0, 50, 100, 50);
  c.Store().AppendText(Text(10, 50, 12, "Meta"), pictor::DrawingStore::Growth::Reading);
  auto metafile = std::make_shared<CountingMetafile>();
  const gdi::HDC dc = gdi::CreateSurfaceDC(metafile);
  c.View().gCurrentZoom = c.Store().gExtents;
  ASSERT_TRUE(c.View().Zoom(c.View().gCurrentZoom, dc, 0));
  EXPECT_EQ(metafile->lines, 1);
  EXPECT_EQ(metafile->texts, 1);
  EXPECT_EQ(metafile->measured, 0);  // the text's box shrinks to its insertion point
  EXPECT_EQ(metafile->closed, 1);
  EXPECT_EQ(gdi::SurfaceOf(dc), nullptr);  // closing the metafile ended its context
  EXPECT_GT(Lit(), 100);                   // and the screen was drawn again
}

TEST(PrimitiveRules, AlignmentAndEscapement) {
  EXPECT_EQ(TextAlignOf(0), 24u);
  EXPECT_EQ(TextAlignOf(1), 30u);
  EXPECT_EQ(TextAlignOf(2), 26u);
  EXPECT_EQ(TextAlignOf(3), 24u);
  EXPECT_EQ(TextAlignOf(4), 30u);
  EXPECT_EQ(TextAlignOf(5), 24u);
  EXPECT_EQ(EscapementOf(44.5f), 440);
  EXPECT_EQ(EscapementOf(45.5f), 460);
  EXPECT_EQ(EscapementOf(-90), -900);
}

TEST(PrimitiveRules, TextPixelHeightOverflowAnswersZero) {
  DXF c;
  c.View().SetTransform(100, 0, 0, 2);
  EXPECT_EQ(c.View().TextPixelHeight(1, 2.25f), 4);  // 4.5 -> 4
  EXPECT_EQ(c.View().TextPixelHeight(1, 2.75f), 6);  // 5.5 -> 6
  EXPECT_EQ(c.View().TextPixelHeight(1e20f, 1e20f), 0);
}

TEST(RenderRegen, LoadedDrawingIsDrawnAtItsExtents) {
  const std::string path = ::testing::TempDir() + "render_regen_test.dxf";
  {
    std::ofstream out(path, std::ios::binary);
    const char* lines[] = {"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "WALLS", "62", "1",
                           "10", "0", "20", "0", "11", "100", "21", "50", "0", "LINE", "8",
                           "WALLS", "62", "1", "10", "0", "20", "50", "11", "100", "21", "0",
                           "0", "ENDSEC", "0", "EOF"};
    for (const char* l : lines) out << l << "\r\n";
  }
  DXF c;
  c.Resize(201, 101);
  c.filename(path);
  EXPECT_NE(c.Regen(dxfMergeNew), 0);
  EXPECT_EQ(c.Store().gSeqCount, 2);
  int lit = 0;
  for (int y = 0; y < 101; ++y)
    for (int x = 0; x < 201; ++x)
      if (c.View().picPictor.ScreenPixel(x, y) != 0xFFFFFFu) ++lit;
  EXPECT_GT(lit, 300);  // two diagonals across the box
  std::remove(path.c_str());
}

}  // namespace
