// View transforms: conversions, fitting a window to a target, the test box, scrolling.
#include <gtest/gtest.h>

#include <string>

#include "platform/activex/host.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"
#include "viewer/control/view_transforms.h"

namespace {

using pictor::DXF;
using pictor::FitResult;
using pictor::FitWindow;
using pictor::PixelRect;
using pictor::ZoomRect;

// With origin row 100, left edge 10 and scale 2, x becomes (x - 10) * 2, rounded to a whole pixel.
// A tie goes to the even neighbour, so 0.5 and 2.5 go down while 1.5 goes up.
TEST(ViewTransforms, CvtRoundsHalvesToEven) {
  DXF c;
  c.View().SetTransform(100, 10, 0, 2);
  EXPECT_EQ(c.CvtX(10.25f), 0);  // 0.5 -> 0
  EXPECT_EQ(c.CvtX(10.75f), 2);  // 1.5 -> 2
  EXPECT_EQ(c.CvtX(11.25f), 2);  // 2.5 -> 2
  EXPECT_EQ(c.CvtY(0), 100);
  EXPECT_EQ(c.CvtY(50), 0);  // origin + pixel height / scale
  // 100 - 0.25 * 2 is 99.5, a tie between 99 and 100 that goes to the even 100.
  EXPECT_EQ(c.CvtY(0.25f), 100);
}

// 3e9 * 1000 is far outside a 32-bit Long, so the conversion must raise the control's error
// instead of wrapping.
TEST(ViewTransforms, CvtBeyondTheLongRangeFailsWithItsOwnText) {
  DXF c;
  c.View().SetTransform(100, 0, 0, 1000);
  // Set beforehand so that the check after the first failure proves the error path put the default
  // pointer back.
  activex::SetMousePointer(activex::vbHourglass);
  try {
    c.CvtX(3e9f);
    FAIL() << "no error";
  } catch (const pictor::ControlError& e) {
    EXPECT_EQ(e.number(), pictor::kControlErrorNumber);
    EXPECT_EQ(e.description(), "Error in CvtX.");
  }
  EXPECT_EQ(activex::MousePointer(), activex::vbDefault);
  try {
    c.CvtY(-3e9f);
    FAIL() << "no error";
  } catch (const pictor::ControlError& e) {
    EXPECT_EQ(e.description(), "Error in CvtY.");
  }
}

// The smaller of the two scales wins: 100 x 10 units on 200 x 100 pixels allows 2 across and 10
// down, so 2 is used and the height becomes 100 / 2 = 50. In the first two rows Left and Bottom
// stay and Top or Right grows; a side of zero length grows evenly both ways, as 5 becomes 30 and
// -20.
TEST(ViewTransforms, FitWindowTable) {
  struct Row {
    const char* name;
    ZoomRect window;  // Left, Top, Right, Bottom
    int w, h;
    FitResult::Status status;
    ZoomRect fitted;
    float scale;
  };
  const Row rows[] = {
      {"made taller", {0, 10, 100, 0}, 200, 100, FitResult::Fitted, {0, 50, 100, 0}, 2},
      {"made wider", {0, 100, 10, 0}, 200, 100, FitResult::Fitted, {0, 100, 200, 0}, 1},
      {"too small", {0, 1e-7f, 1e-7f, 0}, 100, 100, FitResult::OutOfRange, {}, 0},
      {"too large", {0, 1e12f, 1e12f, 0}, 100, 100, FitResult::OutOfRange, {}, 0},
      // A drawing that is one horizontal line: zero height, made taller about the line.
      {"horizontal line", {0, 5, 100, 5}, 200, 100, FitResult::Fitted, {0, 30, 100, -20}, 2},
      // One vertical line: zero width, made wider about the line.
      {"vertical line", {5, 100, 5, 0}, 200, 100, FitResult::Fitted, {-95, 100, 105, 0}, 1},
      {"a point", {5, 5, 5, 5}, 200, 100, FitResult::ZeroWidth, {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const FitResult fit = FitWindow(row.window, row.w, row.h);
    EXPECT_EQ(fit.status, row.status);
    // Only a fitted result has a window and scale to compare; the other rows leave those columns
    // empty.
    if (row.status != FitResult::Fitted) continue;
    EXPECT_FLOAT_EQ(fit.window.Left, row.fitted.Left);
    EXPECT_FLOAT_EQ(fit.window.Top, row.fitted.Top);
    EXPECT_FLOAT_EQ(fit.window.Right, row.fitted.Right);
    EXPECT_FLOAT_EQ(fit.window.Bottom, row.fitted.Bottom);
    EXPECT_FLOAT_EQ(fit.scale, row.scale);
  }
  // A target without height is reported by a raised error, not by a status.
  try {
    FitWindow({0, 10, 10, 0}, 100, 0);
    FAIL() << "no error for a target of zero height";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number(), vb::errDivisionByZero);
  }
}

// For a box 1 wide and 4 high, Left moves out by one and Top moves in by one; for 4 wide and 1
// high it is the reverse. Right and Bottom stay.
TEST(ViewTransforms, MakeTestRect) {
  const PixelRect a = pictor::MakeTestRect({5, 5, 6, 9});
  EXPECT_EQ(a.Left, 4);
  EXPECT_EQ(a.Top, 6);
  EXPECT_EQ(a.Right, 6);
  EXPECT_EQ(a.Bottom, 9);
  const PixelRect b = pictor::MakeTestRect({5, 5, 9, 6});
  EXPECT_EQ(b.Left, 6);
  EXPECT_EQ(b.Top, 4);
  EXPECT_EQ(b.Right, 9);
  EXPECT_EQ(b.Bottom, 6);
}

TEST(ViewTransforms, IntToRealUsesTheScreenWindowAndFailsBeforeAnyPass) {
  DXF c;
  try {
    c.IntToRealX(3);
    FAIL() << "no error";
  } catch (const pictor::ControlError& e) {
    // The procedure name is appended to the text of the underlying error, so only that tail is
    // checked.
    EXPECT_NE(e.description().find("\n ->  IntToRealX."), std::string::npos) << e.description();
  }
  c.View().gCurrentZoom = {10, 60, 110, 10};
  // Agrees with the window above: 50 units of height at scale 2 are 100 pixels.
  c.View().SetTransform(100, 10, 10, 2);
  for (float x : {10.0f, 33.3f, 57.9f, 109.0f}) {
    // CvtX rounds to a whole pixel, so the way back can be off by half a pixel, 0.25 units at
    // scale 2, plus a little float error.
    EXPECT_NEAR(c.IntToRealX(c.CvtX(x)), x, 0.5 / 2 + 1e-4) << x;
  }
  for (float y : {10.0f, 27.1f, 59.0f}) {
    EXPECT_NEAR(c.IntToRealY(c.CvtY(y)), y, 0.5 / 2 + 1e-4) << y;
  }
}

// A scroll position is a percentage: 10 of a height of 200 moves the window down 20 units.
TEST(ViewTransforms, ScrollingMeasuresFromTheLastPosition) {
  DXF c;
  c.Store().gExtents = {0, 200, 100, 0};
  c.View().gCurrentZoom = {0, 200, 100, 0};
  EXPECT_EQ(c.VerticalScroll(10), pictor::kTrue);
  EXPECT_FLOAT_EQ(c.View().gCurrentZoom.Top, 180);
  EXPECT_FLOAT_EQ(c.View().gCurrentZoom.Bottom, -20);
  // The same position again is a difference of zero, so the window must stay where it is.
  c.VerticalScroll(10);
  EXPECT_FLOAT_EQ(c.View().gCurrentZoom.Top, 180);
  EXPECT_EQ(c.HorizontalScroll(50), 0);
  EXPECT_FLOAT_EQ(c.View().gCurrentZoom.Left, 50);
  EXPECT_FLOAT_EQ(c.View().gCurrentZoom.Right, 150);
  float l, t, r, b;
  EXPECT_TRUE(c.GetCurrentZoom(l, t, r, b));
  EXPECT_FLOAT_EQ(l, 50);
  EXPECT_FLOAT_EQ(b, -20);
}

}  // namespace
