// Zoom tools and mouse interaction: the drag tools driven by the host's mouse handlers, the
// one-click zoom about a point, the previous-zoom stack and the mouse events.
//
// A drag is a small state machine on mZoomTools.gZoomInProgress:
//   idle --ZoomInitiate--> dragging: persistent drawing off, anchor = end = the point
//   dragging --ZoomFeedback--> dragging: the rubber band of the tool is drawn again (which
//       erases it, invert mode) and drawn to the new end point
//   dragging --ZoomEnd--> idle: the tool's action (window, pan, redline line or circle)
// ZoomFeedback does nothing while idle; ZoomEnd does not look at the state and acts on the
// points last stored.
#include <cmath>
#include <limits>

#include "platform/activex/host.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace pictor {

namespace {

// An Integer difference of two Integers; Overflow (6) outside the range.
std::int16_t IntegerDifference(std::int32_t a, std::int32_t b) {
  // The subtraction is done in 32 bits so that the range test sees the true result: 20000 less
  // -20000 gives 40000, which raises instead of wrapping.
  const std::int32_t d = a - b;
  if (d < std::numeric_limits<std::int16_t>::min() || d > std::numeric_limits<std::int16_t>::max())
    vb::Raise(vb::errOverflow);
  return static_cast<std::int16_t>(d);
}

// One collapsed axis is enough. The tools test this before calling Zoom, so they do not draw a
// window that is only a line.
bool ZeroSized(const ZoomRect& w) { return w.Left - w.Right == 0.0f || w.Bottom - w.Top == 0.0f; }

}  // namespace

std::int16_t DXF::ZoomInitiate(float X, float Y) {
  try {
    // With AutoRedraw off the rubber band goes straight to the screen and not into the persistent
    // picture.
    View().picPictor.SetAutoRedraw(false);
    // Both coordinates are converted before the band is written, so a failed conversion leaves the
    // stored points as they were.
    const std::int16_t x = vb::CInt(X);
    const std::int16_t y = vb::CInt(Y);
    mZoomTools.gRubberBand.AnchorX = x;
    mZoomTools.gRubberBand.AnchorY = y;
    // The end starts on the anchor so that the first ZoomFeedback does not try to erase the band
    // of an earlier drag.
    mZoomTools.gRubberBand.EndX = x;
    mZoomTools.gRubberBand.EndY = y;
    mZoomTools.gZoomInProgress = true;
    return kTrue;
  } catch (...) {
    Fail("ZoomInitiate");
  }
}

void DXF::ZoomFeedback(float X, float Y) {
  try {
    if (!mZoomTools.gZoomInProgress) return;
    const std::int16_t x = vb::CInt(X);
    const std::int16_t y = vb::CInt(Y);
    ZoomToolState::RubberBand& b = mZoomTools.gRubberBand;
    switch (gZoomFunction) {
      // These three tools share one call because DrawRubberLine itself chooses the shape from
      // gZoomFunction.
      case dxfWindow:
      case dxfPan:
      case dxfRedLineLine:
        DrawRubberLine(b.AnchorX, b.AnchorY, b.EndX, b.EndY);
        DrawRubberLine(b.AnchorX, b.AnchorY, x, y);
        break;
      case dxfRedLineCircle:
        DrawRubberCircle(b.AnchorX, b.AnchorY, b.EndX, b.EndY);
        DrawRubberCircle(b.AnchorX, b.AnchorY, x, y);
        break;
      default:
        break;
    }
    // Stored only after drawing: the erasing call above needs the old end point, and ZoomEnd acts
    // on the last one stored here.
    b.EndX = x;
    b.EndY = y;
  } catch (...) {
    Fail("ZoomFeedback");
  }
}

void DXF::DrawRubberLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  // The mode is put back at the end; otherwise later drawing on the picture box would be inverted
  // too.
  const int saved = View().picPictor.DrawMode();
  View().picPictor.SetDrawMode(activex::vbInvert);
  if (gZoomFunction == dxfWindow) {
    View().picPictor.Line(x1, y1, x2, y2, -1, true);
  } else if (gZoomFunction == dxfPan || gZoomFunction == dxfRedLineLine) {
    View().picPictor.Line(x1, y1, x2, y2);
  }
  View().picPictor.SetDrawMode(saved);
}

void DXF::DrawRubberCircle(std::int16_t cx, std::int16_t cy, std::int16_t rx, std::int16_t ry) {
  // RX and RY are a point on the rim, not radii. The differences are taken before the draw mode
  // changes, so an overflow leaves the mode alone.
  const std::int16_t dx = IntegerDifference(rx, cx);
  const std::int16_t dy = IntegerDifference(ry, cy);
  // The squares are summed as doubles because two full-range Integer squares can exceed 32 bits.
  // Offsets 3 and 4 give radius 5. The same points round to the same radius, so the second
  // inverted circle erases the first.
  const double radius = std::nearbyint(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  const int saved = View().picPictor.DrawMode();
  View().picPictor.SetDrawMode(activex::vbInvert);
  View().picPictor.Circle(cx, cy, radius);
  View().picPictor.SetDrawMode(saved);
}

std::int16_t DXF::ZoomEnd() {
  try {
    const ZoomToolState::RubberBand& b = mZoomTools.gRubberBand;
    switch (gZoomFunction) {
      case dxfWindow: {
        View().picPictor.SetAutoRedraw(true);
        mZoomTools.gZoomInProgress = false;
        // The drag may run in any direction, so the corners are sorted first.
        const std::int32_t minX = std::min(b.AnchorX, b.EndX), maxX = std::max(b.AnchorX, b.EndX);
        const std::int32_t minY = std::min(b.AnchorY, b.EndY), maxY = std::max(b.AnchorY, b.EndY);
        // Refused only when both sides are under 3 pixels: 2 by 2 is too small, 2 by 50 passes.
        if (maxX - minX < 3 && maxY - minY < 3) {
          activex::MsgBox("Rectangle selected is too small - please select a larger window",
                          activex::vbExclamation, "Zoom area");
          return kFalse;
        }
        if (View().gScale == 0) return kFalse;
        const double h = View().picPictor.ScaleHeight();
        // Pixels become drawing units through the scale, measured from the window's left edge and,
        // since pixel Y runs down, from its bottom. With Left 10, Bottom 0, scale 2 and height
        // 100, a box from (20, 40) to (60, 80) gives Left 20, Right 40, Top 30 and Bottom 10.
        mZoomTools.gNewZoom.Left = static_cast<float>(View().gCurrentZoom.Left + minX / static_cast<double>(View().gScale));
        mZoomTools.gNewZoom.Right = static_cast<float>(View().gCurrentZoom.Left + maxX / static_cast<double>(View().gScale));
        mZoomTools.gNewZoom.Top = static_cast<float>(View().gCurrentZoom.Bottom + (h - minY) / View().gScale);
        mZoomTools.gNewZoom.Bottom = static_cast<float>(View().gCurrentZoom.Bottom + (h - maxY) / View().gScale);
        View().PictureCls();
        if (!ZeroSized(mZoomTools.gNewZoom)) {
          View().gDrawingShown = View().Zoom(mZoomTools.gNewZoom);
          View().PictureRefresh();
        }
        // Assigned after Zoom, so the current window ends as the one selected, not one widened to
        // fit the target.
        View().gCurrentZoom = mZoomTools.gNewZoom;
        AddToPrevZoomStack(mZoomTools.gNewZoom);
        return kTrue;
      }
      case dxfPan: {
        // Anchor less end on X but end less anchor on Y, because pixel Y runs down. Dragging 50
        // pixels right at scale 2 moves the window 25 units left, so the drawing follows the
        // mouse.
        const std::int16_t dx = IntegerDifference(b.AnchorX, b.EndX);
        const std::int16_t dy = IntegerDifference(b.EndY, b.AnchorY);
        if (View().gScale == 0) return kFalse;
        const double mx = dx / static_cast<double>(View().gScale);
        const double my = dy / static_cast<double>(View().gScale);
        mZoomTools.gNewZoom.Left = static_cast<float>(View().gCurrentZoom.Left + mx);
        mZoomTools.gNewZoom.Right = static_cast<float>(View().gCurrentZoom.Right + mx);
        mZoomTools.gNewZoom.Top = static_cast<float>(View().gCurrentZoom.Top + my);
        mZoomTools.gNewZoom.Bottom = static_cast<float>(View().gCurrentZoom.Bottom + my);
        View().picPictor.SetAutoRedraw(true);
        mZoomTools.gZoomInProgress = false;
        View().PictureCls();
        if (!ZeroSized(mZoomTools.gNewZoom)) {
          View().gDrawingShown = View().Zoom(mZoomTools.gNewZoom);
          View().PictureRefresh();
        }
        View().gCurrentZoom = mZoomTools.gNewZoom;
        AddToPrevZoomStack(mZoomTools.gNewZoom);
        return kTrue;
      }
      case dxfRedLineLine:
        // Cleared before the add, so a failure there still ends the drag. The points are passed as
        // pixels; DXFAddLine converts them.
        mZoomTools.gZoomInProgress = false;
        DXFAddLine(b.AnchorX, b.AnchorY, b.EndX, b.EndY, "REDLINE");
        return kTrue;
      case dxfRedLineCircle:
        mZoomTools.gZoomInProgress = false;
        // The end point is passed as a point on the rim; DXFAddCircle works out the radius from
        // it.
        DXFAddCircle(b.AnchorX, b.AnchorY, b.EndX, b.EndY, "REDLINE");
        return kTrue;
      default:
        return kTrue;
    }
  } catch (...) {
    Fail("ZoomEnd");
  }
}

std::int16_t DXF::OnTheSpotZoom(float X, float Y, std::int16_t Button) {
  try {
    // Button 2 takes the right-hand percentage; every other value takes the left-hand one.
    const float pct = Button == 2 ? OnTheSpotZoomPctRight() : OnTheSpotZoomPctLeft();
    return StationaryZoom(X, Y, vb::CInt(pct), View().picPictor) ? kTrue : kFalse;
  } catch (...) {
    Fail("OnTheSpotZoom");
  }
}

// Zooms so that the drawing point under (X, Y) keeps its place on the target. That point is found
// first, then the new window is laid around it in the same proportions as before.
bool DXF::StationaryZoom(float X, float Y, std::int16_t percent, activex::PictureBox& target) {
  try {
    if (percent == 0) vb::Raise(vb::errDivisionByZero);
    if (View().gScale == 0) vb::Raise(vb::errDivisionByZero);
    const ZoomRect& cz = View().gCurrentZoom;
    const double cx = cz.Left + X / static_cast<double>(View().gScale);
    const double cy = cz.Bottom - (Y - static_cast<double>(View().gPixelHeight)) / View().gScale;
    // 200 percent gives 0.5, a window half as wide and high; 50 percent gives 2 and zooms out.
    const double factor = 100.0 / percent;
    const double newWidth = factor * (static_cast<double>(cz.Right) - cz.Left);
    // The share of the width left of the point. For a window 0 to 100 on 100 pixels, X 25 at 200
    // percent gives 12.5 to 62.5, and 25 is still a quarter of the way across.
    const double fx = X / target.ScaleWidth();
    mZoomTools.gNewZoom.Left = static_cast<float>(cx - fx * newWidth);
    mZoomTools.gNewZoom.Right = static_cast<float>(cx + (1 - fx) * newWidth);
    const double newHeight = factor * (static_cast<double>(cz.Top) - cz.Bottom);
    const double fy = Y / target.ScaleHeight();
    // FY is measured from the top of the target, so its share of the height lies above the point.
    mZoomTools.gNewZoom.Top = static_cast<float>(cy + fy * newHeight);
    mZoomTools.gNewZoom.Bottom = static_cast<float>(cy - (1 - fy) * newHeight);
    target.Cls();
    AddToPrevZoomStack(mZoomTools.gNewZoom);
    bool result = false;
    if (!ZeroSized(mZoomTools.gNewZoom)) {
      result = View().Zoom(mZoomTools.gNewZoom);
      target.Refresh();
    }
    View().gCurrentZoom = mZoomTools.gNewZoom;
    activex::SetMousePointer(activex::vbDefault);
    return result;
  } catch (...) {
    Fail("StationaryZoom");
  }
}

// Slot 0 is the newest window. The copies run from the oldest slot down, since the other order
// would spread one window over all four: A B C D with E added becomes E A B C.
void DXF::AddToPrevZoomStack(const ZoomRect& window) {
  try {
    View().gPrevZoom[3] = View().gPrevZoom[2];
    View().gPrevZoom[2] = View().gPrevZoom[1];
    View().gPrevZoom[1] = View().gPrevZoom[0];
    View().gPrevZoom[0] = window;
  } catch (...) {
    Fail("AddToPrevZoomStack");
  }
}

// Drops the newest window and draws the one before it. The extents fill the freed last slot, so E
// A B C becomes A B C and the extents, and from the fourth call in a row the full drawing is
// shown.
std::int16_t DXF::ZoomPrevious() {
  try {
    View().gPrevZoom[0] = View().gPrevZoom[1];
    View().gPrevZoom[1] = View().gPrevZoom[2];
    View().gPrevZoom[2] = View().gPrevZoom[3];
    View().gPrevZoom[3] = Store().gExtents;
    View().PictureCls();
    const bool result = View().Zoom(View().gPrevZoom[0]);
    View().gDrawingShown = result;
    View().PictureRefresh();
    return result ? kTrue : kFalse;
  } catch (...) {
    Fail("ZoomPrevious");
  }
}

// --- Mouse events: raised to the host unchanged -------------------------------------------

void DXF::picPictor_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) {
  try {
    // Without an event sink the event is dropped; an exception from the handler goes through Fail.
    if (mEvents != nullptr) mEvents->MouseDown(Button, Shift, X, Y);
  } catch (...) {
    Fail("MouseDown");
  }
}

void DXF::picPictor_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) {
  try {
    if (mEvents != nullptr) mEvents->MouseMove(Button, Shift, X, Y);
  } catch (...) {
    Fail("picPictor_MouseMove");
  }
}

void DXF::picPictor_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) {
  try {
    if (mEvents != nullptr) mEvents->MouseUp(Button, Shift, X, Y);
  } catch (...) {
    Fail("picPictor_MouseUp");
  }
}

}  // namespace pictor
