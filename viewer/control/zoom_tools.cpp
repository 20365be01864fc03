// Zoom tools and mouse interaction: the drag tools driven by the host's mouse handlers, the
// one-click zoom about a point, the previous-zoom stack and the mouse events.
//
// A drag is a small state machine on gZoomInProgress:
//   idle --ZoomInitiate--> dragging: persistent drawing off, anchor = end = the point
//   dragging --ZoomFeedback--> dragging: the rubber band of the tool is drawn again (which
//       erases it, invert mode) and drawn to the new end point
//   dragging --ZoomEnd--> idle: the tool's action (window, pan, redline line or circle)
// ZoomFeedback does nothing while idle; ZoomEnd does not look at the state and acts on the
// points last stored.
#include <cmath>
#include <limits>

#include "platform/activex/host.h"
#include "viewer/control/dxf.h"

namespace pictor {

namespace {

// An Integer difference of two Integers; Overflow (6) outside the range.
std::int16_t IntegerDifference(std::int32_t a, std::int32_t b) {
  const std::int32_t d = a - b;
  if (d < std::numeric_limits<std::int16_t>::min() || d > std::numeric_limits<std::int16_t>::max())
    vb::Raise(vb::errOverflow);
  return static_cast<std::int16_t>(d);
}

bool ZeroSized(const ZoomRect& w) { return w.Left - w.Right == 0.0f || w.Bottom - w.Top == 0.0f; }

}  // namespace

std::int16_t DXF::ZoomInitiate(float X, float Y) {
  try {
    picPictor.SetAutoRedraw(false);
    const std::int16_t x = vb::CInt(X);
    const std::int16_t y = vb::CInt(Y);
    gRubberBand.AnchorX = x;
    gRubberBand.AnchorY = y;
    gRubberBand.EndX = x;
    gRubberBand.EndY = y;
    gZoomInProgress = true;
    return kTrue;
  } catch (...) {
    Fail("ZoomInitiate");
  }
}

void DXF::ZoomFeedback(float X, float Y) {
  try {
    if (!gZoomInProgress) return;
    const std::int16_t x = vb::CInt(X);
    const std::int16_t y = vb::CInt(Y);
    RubberBand& b = gRubberBand;
    switch (gZoomFunction) {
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
    b.EndX = x;
    b.EndY = y;
  } catch (...) {
    Fail("ZoomFeedback");
  }
}

void DXF::DrawRubberLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  const int saved = picPictor.DrawMode();
  picPictor.SetDrawMode(activex::vbInvert);
  if (gZoomFunction == dxfWindow) {
    picPictor.Line(x1, y1, x2, y2, -1, true);
  } else if (gZoomFunction == dxfPan || gZoomFunction == dxfRedLineLine) {
    picPictor.Line(x1, y1, x2, y2);
  }
  picPictor.SetDrawMode(saved);
}

void DXF::DrawRubberCircle(std::int16_t cx, std::int16_t cy, std::int16_t rx, std::int16_t ry) {
  const std::int16_t dx = IntegerDifference(rx, cx);
  const std::int16_t dy = IntegerDifference(ry, cy);
  const double radius = std::nearbyint(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  const int saved = picPictor.DrawMode();
  picPictor.SetDrawMode(activex::vbInvert);
  picPictor.Circle(cx, cy, radius);
  picPictor.SetDrawMode(saved);
}

std::int16_t DXF::ZoomEnd() {
  try {
    const RubberBand& b = gRubberBand;
    switch (gZoomFunction) {
      case dxfWindow: {
        picPictor.SetAutoRedraw(true);
        gZoomInProgress = false;
        const std::int32_t minX = std::min(b.AnchorX, b.EndX), maxX = std::max(b.AnchorX, b.EndX);
        const std::int32_t minY = std::min(b.AnchorY, b.EndY), maxY = std::max(b.AnchorY, b.EndY);
        if (maxX - minX < 3 && maxY - minY < 3) {
          activex::MsgBox("Rectangle selected is too small - please select a larger window",
                          activex::vbExclamation, "Zoom area");
          return kFalse;
        }
        if (gScale == 0) return kFalse;
        const double h = picPictor.ScaleHeight();
        gNewZoom.Left = static_cast<float>(gCurrentZoom.Left + minX / static_cast<double>(gScale));
        gNewZoom.Right = static_cast<float>(gCurrentZoom.Left + maxX / static_cast<double>(gScale));
        gNewZoom.Top = static_cast<float>(gCurrentZoom.Bottom + (h - minY) / gScale);
        gNewZoom.Bottom = static_cast<float>(gCurrentZoom.Bottom + (h - maxY) / gScale);
        PictureCls();
        if (!ZeroSized(gNewZoom)) {
          gDrawingShown = Zoom(gNewZoom);
          PictureRefresh();
        }
        gCurrentZoom = gNewZoom;
        AddToPrevZoomStack(gNewZoom);
        return kTrue;
      }
      case dxfPan: {
        const std::int16_t dx = IntegerDifference(b.AnchorX, b.EndX);
        const std::int16_t dy = IntegerDifference(b.EndY, b.AnchorY);
        if (gScale == 0) return kFalse;
        const double mx = dx / static_cast<double>(gScale);
        const double my = dy / static_cast<double>(gScale);
        gNewZoom.Left = static_cast<float>(gCurrentZoom.Left + mx);
        gNewZoom.Right = static_cast<float>(gCurrentZoom.Right + mx);
        gNewZoom.Top = static_cast<float>(gCurrentZoom.Top + my);
        gNewZoom.Bottom = static_cast<float>(gCurrentZoom.Bottom + my);
        picPictor.SetAutoRedraw(true);
        gZoomInProgress = false;
        PictureCls();
        if (!ZeroSized(gNewZoom)) {
          gDrawingShown = Zoom(gNewZoom);
          PictureRefresh();
        }
        gCurrentZoom = gNewZoom;
        AddToPrevZoomStack(gNewZoom);
        return kTrue;
      }
      case dxfRedLineLine:
        gZoomInProgress = false;
        DXFAddLine(b.AnchorX, b.AnchorY, b.EndX, b.EndY, "REDLINE");
        return kTrue;
      case dxfRedLineCircle:
        gZoomInProgress = false;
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
    const float pct = Button == 2 ? OnTheSpotZoomPctRight() : OnTheSpotZoomPctLeft();
    return StationaryZoom(X, Y, vb::CInt(pct), picPictor) ? kTrue : kFalse;
  } catch (...) {
    Fail("OnTheSpotZoom");
  }
}

bool DXF::StationaryZoom(float X, float Y, std::int16_t percent, activex::PictureBox& target) {
  try {
    if (percent == 0) vb::Raise(vb::errDivisionByZero);
    if (gScale == 0) vb::Raise(vb::errDivisionByZero);
    const ZoomRect& cz = gCurrentZoom;
    const double cx = cz.Left + X / static_cast<double>(gScale);
    const double cy = cz.Bottom - (Y - static_cast<double>(gPixelHeight)) / gScale;
    const double factor = 100.0 / percent;
    const double newWidth = factor * (static_cast<double>(cz.Right) - cz.Left);
    const double fx = X / target.ScaleWidth();
    gNewZoom.Left = static_cast<float>(cx - fx * newWidth);
    gNewZoom.Right = static_cast<float>(cx + (1 - fx) * newWidth);
    const double newHeight = factor * (static_cast<double>(cz.Top) - cz.Bottom);
    const double fy = Y / target.ScaleHeight();
    gNewZoom.Top = static_cast<float>(cy + fy * newHeight);
    gNewZoom.Bottom = static_cast<float>(cy - (1 - fy) * newHeight);
    target.Cls();
    AddToPrevZoomStack(gNewZoom);
    bool result = false;
    if (!ZeroSized(gNewZoom)) {
      result = Zoom(gNewZoom);
      target.Refresh();
    }
    gCurrentZoom = gNewZoom;
    activex::SetMousePointer(activex::vbDefault);
    return result;
  } catch (...) {
    Fail("StationaryZoom");
  }
}

void DXF::AddToPrevZoomStack(const ZoomRect& window) {
  try {
    gPrevZoom[3] = gPrevZoom[2];
    gPrevZoom[2] = gPrevZoom[1];
    gPrevZoom[1] = gPrevZoom[0];
    gPrevZoom[0] = window;
  } catch (...) {
    Fail("AddToPrevZoomStack");
  }
}

std::int16_t DXF::ZoomPrevious() {
  try {
    gPrevZoom[0] = gPrevZoom[1];
    gPrevZoom[1] = gPrevZoom[2];
    gPrevZoom[2] = gPrevZoom[3];
    gPrevZoom[3] = gExtents;
    PictureCls();
    const bool result = Zoom(gPrevZoom[0]);
    gDrawingShown = result;
    PictureRefresh();
    return result ? kTrue : kFalse;
  } catch (...) {
    Fail("ZoomPrevious");
  }
}

// --- Mouse events: raised to the host unchanged -------------------------------------------

void DXF::picPictor_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) {
  try {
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
