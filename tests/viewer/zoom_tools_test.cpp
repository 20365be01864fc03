// Zoom tools and mouse interaction: the drag tools, rubber bands in invert mode, the one-click
// zoom, the previous-zoom stack and the mouse events.
#include <vector>

#include "tests/viewer/viewer_util.h"
#include "viewer/control/control_view.h"
#include "viewer/store/drawing_store.h"

namespace {

using namespace viewer_test;
using pictor::DXF;
using pictor::ZoomRect;

// Extents (0,0)-(400,300) on an 800 x 600 picture box: two pixels a drawing unit.
std::string Plan() {
  // 400 units on 800 pixels and 300 on 600 give the same scale, so the loaded view equals the
  // extents and the tests can work with exact coordinates.
  const std::string header = Section("HEADER", Pairs({{9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {30, "0"},
                                                     {9, "$EXTMAX"}, {10, "400"}, {20, "300"}, {30, "0"}}));
  return Drawing(Pairs({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "400"}, {21, "300"},
                        {0, "CIRCLE"}, {8, "0"}, {10, "200"}, {20, "150"}, {40, "50"}}),
                 header);
}

// A control with Plan loaded. The recorder is declared first, so it already exists when the
// constructor loads the drawing and it outlives the control.
struct Loaded {
  activex::MessageBoxRecorder boxes;
  Scratch scratch;
  DXF dxf;
  explicit Loaded(int width = 800, int height = 600) {
    // The size comes before the load because the first view is fitted to the picture box.
    dxf.Resize(static_cast<float>(width), static_cast<float>(height));
    Load(dxf, scratch, Plan());
  }
  ZoomRect Current() const {
    ZoomRect z;
    dxf.GetCurrentZoom(z.Left, z.Top, z.Right, z.Bottom);
    return z;
  }
  // Runs one whole drag in the order the tools need: choose the tool, set the anchor, move the
  // band, finish. ZoomEnd takes no point and works with the one from the last feedback.
  std::int16_t Drag(pictor::ZoomFunctionEnum tool, float x1, float y1, float x2, float y2) {
    dxf.ZoomFunction(tool);
    dxf.ZoomInitiate(x1, y1);
    dxf.ZoomFeedback(x2, y2);
    return dxf.ZoomEnd();
  }
};

// Reads the screen row by row, rubber bands included, so two boxes of equal size can be compared
// with ==.
std::vector<gdi::COLORREF> Screen(const activex::PictureBox& box) {
  std::vector<gdi::COLORREF> pixels;
  for (int y = 0; y < box.PixelHeight(); ++y)
    for (int x = 0; x < box.PixelWidth(); ++x) pixels.push_back(box.ScreenPixel(x, y));
  return pixels;
}

void ExpectRect(const ZoomRect& z, float l, float t, float r, float b) {
  EXPECT_FLOAT_EQ(z.Left, l);
  EXPECT_FLOAT_EQ(z.Top, t);
  EXPECT_FLOAT_EQ(z.Right, r);
  EXPECT_FLOAT_EQ(z.Bottom, b);
}

// All four slots start as the extents, so stepping back further than the user has zoomed ends at
// the whole drawing.
TEST(ZoomTools, LoadFillsThePreviousStackWithTheExtents) {
  Loaded l;
  for (int i = 0; i <= 3; ++i) ExpectRect(l.dxf.View().gPrevZoom[static_cast<std::size_t>(i)], 0, 300, 400, 0);
}

TEST(ZoomTools, WindowZoomSpansTheDraggedPixels) {
  Loaded l;
  EXPECT_EQ(l.Drag(pictor::dxfWindow, 10, 10, 200, 150), pictor::kTrue);
  // Pixels 10..200 across and 10..150 down of the old view at two pixels a unit.
  ExpectRect(l.Current(), 5, 295, 100, 225);
  // Slot 0 holds the view now shown; the view before it moves to slot 1.
  ExpectRect(l.dxf.View().gPrevZoom[0], 5, 295, 100, 225);
  ExpectRect(l.dxf.View().gPrevZoom[1], 0, 300, 400, 0);
  EXPECT_TRUE(l.dxf.View().picPictor.AutoRedraw());
  EXPECT_FALSE(l.dxf.ZoomTools().gZoomInProgress);
  // Dragged the other way round, the box is the same.
  Loaded m;
  // The corners are put in order first, so the direction of the drag does not matter.
  m.Drag(pictor::dxfWindow, 200, 150, 10, 10);
  ExpectRect(m.Current(), 5, 295, 100, 225);
}

TEST(ZoomTools, TooSmallWindowIsRefusedWithTheZoomAreaMessage) {
  struct Row {
    float x2, y2;
    bool zooms;
  };
  // From the anchor (10, 10) a drag is refused when both sides are at most 2 pixels. One longer
  // side is enough: 3 across and 0 down zooms, and so does 1 across and 70 down.
  const Row rows[] = {{11, 12, false}, {12, 12, false}, {13, 10, true}, {11, 80, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.x2 << "," << row.y2);
    Loaded l;
    const ZoomRect before = l.Current();
    const std::int16_t result = l.Drag(pictor::dxfWindow, 10, 10, row.x2, row.y2);
    if (row.zooms) {
      EXPECT_EQ(result, pictor::kTrue);
      EXPECT_TRUE(l.boxes.calls.empty());
      EXPECT_NE(l.Current().Left, before.Left);
    } else {
      EXPECT_EQ(result, pictor::kFalse);
      ASSERT_EQ(l.boxes.calls.size(), 1u);
      EXPECT_EQ(l.boxes.calls[0].prompt, "Rectangle selected is too small - please select a larger window");
      EXPECT_EQ(l.boxes.calls[0].title, "Zoom area");
      EXPECT_EQ(l.boxes.calls[0].buttons, activex::vbExclamation);
      // A refusal must leave both the view and the stack as they were.
      ExpectRect(l.Current(), before.Left, before.Top, before.Right, before.Bottom);
      ExpectRect(l.dxf.View().gPrevZoom[0], 0, 300, 400, 0);
    }
  }
}

// After five zooms the four slots hold views 4, 3, 2 and 1; view 0 and the extents have dropped
// out. Each step back discards slot 0 and leaves the extents at the far end, so the fourth step
// shows the extents, not view 0.
TEST(ZoomTools, FiveWindowZoomsThenFivePrevious) {
  Loaded l;
  std::vector<ZoomRect> views;
  for (int i = 0; i < 5; ++i) {
    l.Drag(pictor::dxfWindow, 100, 100, 700, 500);
    views.push_back(l.Current());
  }
  // Back through the last three earlier views, then the extents.
  const ZoomRect expected[] = {views[3], views[2], views[1], {0, 300, 400, 0}, {0, 300, 400, 0}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(l.dxf.ZoomPrevious(), pictor::kTrue);
    ExpectRect(l.dxf.View().gPrevZoom[0], expected[i].Left, expected[i].Top, expected[i].Right, expected[i].Bottom);
    // Left and Bottom are the sides that fitting keeps when it makes a window taller or wider.
    EXPECT_FLOAT_EQ(l.Current().Left, expected[i].Left);
    EXPECT_FLOAT_EQ(l.Current().Bottom, expected[i].Bottom);
  }
}

TEST(ZoomTools, ZoomExtentsLeavesTheStackAlone) {
  Loaded l;
  l.Drag(pictor::dxfWindow, 100, 100, 700, 500);
  const ZoomRect first = l.Current();
  l.Drag(pictor::dxfWindow, 100, 100, 700, 500);
  EXPECT_TRUE(l.dxf.ZoomExtents());
  ExpectRect(l.Current(), 0, 300, 400, 0);
  // Slot 0 still holds the second zoom because ZoomExtents pushed nothing, so one step back gives
  // the first zoom.
  l.dxf.ZoomPrevious();
  ExpectRect(l.dxf.View().gPrevZoom[0], first.Left, first.Top, first.Right, first.Bottom);
}

// The clicked point keeps its place in the window while the size is divided by the percentage.
// Pixel (400, 300) is the point (200, 150); at 50 % the width 400 becomes 800, which gives -200 to
// 600.
TEST(ZoomTools, OnTheSpotZoomAboutThePoint) {
  struct Row {
    const char* name;
    // Button 0 uses the left percentage, as the corner row shows.
    std::int16_t button;
    float x, y;
    ZoomRect expected;
  };
  const Row rows[] = {
      // Right button, 50 %: the width doubles about the centre.
      {"right at the centre", 2, 400, 300, {-200, 450, 600, -150}},
      // Left button, 200 %: halves it; the clicked point stays under the cursor.
      {"left at the centre", 1, 400, 300, {100, 225, 300, 75}},
      {"left at a corner", 0, 0, 0, {0, 300, 200, 150}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Loaded l;
    EXPECT_EQ(l.dxf.OnTheSpotZoom(row.x, row.y, row.button), pictor::kTrue);
    ExpectRect(l.dxf.View().gPrevZoom[0], row.expected.Left, row.expected.Top, row.expected.Right, row.expected.Bottom);
    ExpectRect(l.Current(), row.expected.Left, row.expected.Top, row.expected.Right, row.expected.Bottom);
  }
  Loaded l;
  // Zero is accepted here and fails only when the zoom divides by it. The call below names no
  // button and so uses the left percentage.
  l.dxf.OnTheSpotZoomPctLeft(0);
  EXPECT_EQ(ErrorOf([&] { l.dxf.OnTheSpotZoom(1, 1); }),
            "Division by zero\n ->  StationaryZoom.\n ->  OnTheSpotZoom.");
}

TEST(ZoomTools, PanMovesTheDrawingWithTheMouse) {
  Loaded l;
  // Dragging 40 pixels right and 20 down moves the window 20 units left and 10 units up, so
  // the drawing follows the mouse.
  EXPECT_EQ(l.Drag(pictor::dxfPan, 100, 100, 140, 120), pictor::kTrue);
  ExpectRect(l.Current(), -20, 310, 380, 10);
  ExpectRect(l.dxf.View().gPrevZoom[0], -20, 310, 380, 10);
  EXPECT_TRUE(l.dxf.View().picPictor.AutoRedraw());
  // A pixel difference beyond the Integer range.
  Loaded m;
  // The points lie 65535 pixels apart, above the 16-bit limit of 32767. The error names only
  // ZoomEnd, so the feedback before it must cope with these points.
  EXPECT_EQ(ErrorOf([&] { m.Drag(pictor::dxfPan, -32768, 0, 32767, 0); }), "Overflow\n ->  ZoomEnd.");
}

// Nothing is loaded, so no scale exists to turn pixels into units; ZoomEnd must return false
// without raising an error.
TEST(ZoomTools, WithoutAScaleWindowAndPanRefuse) {
  DXF dxf;
  for (const auto tool : {pictor::dxfWindow, pictor::dxfPan}) {
    dxf.ZoomFunction(tool);
    dxf.ZoomInitiate(10, 10);
    dxf.ZoomFeedback(100, 100);
    EXPECT_EQ(dxf.ZoomEnd(), pictor::kFalse);
  }
}

TEST(ZoomTools, RedlineLineAndCircleTools) {
  Loaded l;
  const std::int32_t lines = l.dxf.Store().gLineCount, circles = l.dxf.Store().gCircleCount;
  EXPECT_EQ(l.Drag(pictor::dxfRedLineLine, 10, 20, 110, 20), pictor::kTrue);
  ASSERT_EQ(l.dxf.Store().gLineCount, lines + 1);
  // The count is also the index of the newest record, because the records are numbered from 1.
  const pictor::LineRec& line = l.dxf.Store().gLines[l.dxf.Store().gLineCount];
  EXPECT_FLOAT_EQ(line.X1, 55);  // the end point is stored first
  EXPECT_FLOAT_EQ(line.X2, 5);
  EXPECT_EQ(l.dxf.Layers().Item(line.LayerID).LayerName, "REDLINE");
  EXPECT_EQ(l.Drag(pictor::dxfRedLineCircle, 50, 50, 53, 54), pictor::kTrue);
  ASSERT_EQ(l.dxf.Store().gCircleCount, circles + 1);
  // The radius is the length of the drag: 3 across and 4 down is 5 pixels, or 2.5 units.
  EXPECT_FLOAT_EQ(l.dxf.Store().gCircles[l.dxf.Store().gCircleCount].Radius, 2.5f);
  EXPECT_FALSE(l.dxf.ZoomTools().gZoomInProgress);
}

// ZoomEnd adds no entity and redraws nothing for this tool; it leaves the two points in
// gRubberBand, in pixels.
TEST(ZoomTools, RedlineTextToolChangesOnlyThePointsAndPersistentDrawing) {
  Loaded l;
  const auto before = Screen(l.dxf.View().picPictor);
  const ZoomRect view = l.Current();
  const std::int32_t entries = l.dxf.Store().gSeqCount;
  EXPECT_EQ(l.Drag(pictor::dxfRedLineText, 10, 10, 200, 150), pictor::kTrue);
  EXPECT_EQ(Screen(l.dxf.View().picPictor), before);
  ExpectRect(l.Current(), view.Left, view.Top, view.Right, view.Bottom);
  EXPECT_EQ(l.dxf.Store().gSeqCount, entries);
  EXPECT_EQ(l.dxf.ZoomTools().gRubberBand.AnchorX, 10);
  EXPECT_EQ(l.dxf.ZoomTools().gRubberBand.EndY, 150);
  // Unlike the window and pan tools, this one ends with AutoRedraw still off.
  EXPECT_FALSE(l.dxf.View().picPictor.AutoRedraw());
}

// A rubber band drawn again erases itself: after moving it from P to Q the screen equals the
// screen with only the band to Q, and the band to Q differs from the picture.
TEST(ZoomTools, RubberBandsInvertAndRestoreTheScreen) {
  for (const auto tool : {pictor::dxfWindow, pictor::dxfPan, pictor::dxfRedLineLine, pictor::dxfRedLineCircle}) {
    SCOPED_TRACE(tool);
    // Two equal controls: one band goes through a middle position, the other straight to the end,
    // so a trace left by the middle band would show as a difference.
    Loaded moved(200, 150), direct(200, 150);
    const auto picture = Screen(moved.dxf.View().picPictor);
    for (Loaded* l : {&moved, &direct}) {
      l->dxf.ZoomFunction(tool);
      l->dxf.ZoomInitiate(20, 30);
    }
    moved.dxf.ZoomFeedback(150, 100);
    EXPECT_NE(Screen(moved.dxf.View().picPictor), picture);
    moved.dxf.ZoomFeedback(60, 70);
    direct.dxf.ZoomFeedback(60, 70);
    EXPECT_EQ(Screen(moved.dxf.View().picPictor), Screen(direct.dxf.View().picPictor));
    EXPECT_NE(Screen(direct.dxf.View().picPictor), picture);
    // Back onto the anchor's own band twice: the second band erases the first.
    direct.dxf.ZoomFeedback(60, 70);
    // Feedback at an unchanged point erases the band and draws it again, so exactly one band
    // remains.
    EXPECT_EQ(Screen(direct.dxf.View().picPictor), Screen(moved.dxf.View().picPictor));
    // The inverting mode must not outlast a feedback call, or later drawing would invert the
    // picture too.
    EXPECT_EQ(moved.dxf.View().picPictor.DrawMode(), activex::vbCopyPen);
  }
}

// Once ZoomEnd has run, a late mouse move must change neither the screen nor the stored end point.
TEST(ZoomTools, FeedbackAfterEndDrawsNothing) {
  Loaded l(200, 150);
  l.Drag(pictor::dxfRedLineLine, 10, 10, 100, 100);
  const auto after = Screen(l.dxf.View().picPictor);
  l.dxf.ZoomFeedback(150, 20);
  EXPECT_EQ(Screen(l.dxf.View().picPictor), after);
  EXPECT_EQ(l.dxf.ZoomTools().gRubberBand.EndX, 100);
}

// A listener that notes each event as text. The call is recorded before the optional throw, so a
// failing listener still leaves its entry.
struct RecordingEvents : pictor::DXFEvents {
  std::vector<std::string> calls;
  bool fail = false;
  void Record(const char* name, std::int16_t b, std::int16_t s, float x, float y) {
    calls.push_back(std::string(name) + " " + std::to_string(b) + " " + std::to_string(s) + " " +
                    std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)));
    if (fail) throw vb::Error(5, "Invalid procedure call or argument");
  }
  void MouseDown(std::int16_t b, std::int16_t s, float x, float y) override { Record("down", b, s, x, y); }
  void MouseMove(std::int16_t b, std::int16_t s, float x, float y) override { Record("move", b, s, x, y); }
  void MouseUp(std::int16_t b, std::int16_t s, float x, float y) override { Record("up", b, s, x, y); }
};

TEST(ZoomTools, MouseEventsAreRaisedUnchanged) {
  DXF dxf;
  // Without a sink the event is dropped and no error is raised.
  dxf.picPictor_MouseDown(1, 0, 5, 6);  // nobody listens
  RecordingEvents events;
  dxf.SetEventSink(&events);
  // Button and shift differ, so passing them on in the wrong order would show in the text.
  dxf.picPictor_MouseDown(1, 2, 10, 20);
  dxf.picPictor_MouseMove(1, 0, 11, 21);
  dxf.picPictor_MouseUp(2, 1, 12, 22);
  EXPECT_EQ(events.calls, (std::vector<std::string>{"down 1 2 10 20", "move 1 0 11 21", "up 2 1 12 22"}));
  events.fail = true;
  // ErrorOf also checks the number: the listener's error 5 must come out as the control's own,
  // with the description kept and a procedure name added. That name is MouseDown here but the full
  // picPictor_ name for the other two events.
  EXPECT_EQ(ErrorOf([&] { dxf.picPictor_MouseDown(1, 0, 0, 0); }),
            "Invalid procedure call or argument\n ->  MouseDown.");
  EXPECT_EQ(ErrorOf([&] { dxf.picPictor_MouseMove(1, 0, 0, 0); }),
            "Invalid procedure call or argument\n ->  picPictor_MouseMove.");
  EXPECT_EQ(ErrorOf([&] { dxf.picPictor_MouseUp(1, 0, 0, 0); }),
            "Invalid procedure call or argument\n ->  picPictor_MouseUp.");
}

TEST(ZoomTools, OnTheSpotPercentagesPersistUnderTheirBagNames) {
  DXF a;
  // 300 and 25 differ from the defaults and from each other, so a lost or swapped value cannot
  // pass.
  a.OnTheSpotZoomPctLeft(300);
  a.OnTheSpotZoomPctRight(25);
  activex::PropertyBag bag;
  a.WriteProperties(bag);
  DXF b;
  b.ReadProperties(bag);
  EXPECT_EQ(b.OnTheSpotZoomPctLeft(), 300);
  EXPECT_EQ(b.OnTheSpotZoomPctRight(), 25);
  DXF c;
  // An empty bag gives the defaults, 200 for the left button and 50 for the right.
  c.ReadProperties(activex::PropertyBag());
  EXPECT_EQ(c.OnTheSpotZoomPctLeft(), 200);
  EXPECT_EQ(c.OnTheSpotZoomPctRight(), 50);
}

}  // namespace
