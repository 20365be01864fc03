// View transforms of the control: drawing units to pixels of the current pass and back,
// fitting a window to a target, the visibility test and the two scrolling methods. The
// picture-box operations of the shell and the loader live here too.
#include "viewer/control/view_transforms.h"

#include <cmath>
#include <limits>

#include "platform/activex/host.h"
#include "platform/gdi/gdi.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace pictor {
namespace {

// Nearest Long of VALUE, halves to even; false when it does not fit or is not a number.
bool NearestLong(double value, std::int32_t& out) {
  if (!std::isfinite(value)) return false;
  double r = std::nearbyint(value);  // the default rounding mode rounds halves to even
  if (r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return false;
  out = static_cast<std::int32_t>(r);
  return true;
}

// A Single result of drawing arithmetic; Overflow (6) when it does not fit.
float ToSingle(double value) {
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
    vb::Raise(vb::errOverflow);
  return static_cast<float>(value);
}

// Moves both edges of the window on one axis (first, then second) by percent of span, the
// extents' size on that axis.
void PanWindow(float& first, float& second, double percent, double span) {
  const double shift = percent / 100.0 * span;
  first = ToSingle(first + shift);
  second = ToSingle(second + shift);
}

}  // namespace

FitResult FitWindow(const ZoomRect& window, std::int32_t pixelWidth, std::int32_t pixelHeight) {
  FitResult fit;
  fit.window = window;
  float w = std::fabs(window.Right - window.Left);
  float h = std::fabs(window.Top - window.Bottom);
  if (w == 0.0f && h == 0.0f) {
    fit.status = FitResult::ZeroWidth;
    return fit;
  }
  if (pixelHeight == 0) vb::Raise(vb::errDivisionByZero);
  const float targetAspect = static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight);
  // A window of zero height has an infinite aspect: it is made taller, never divided by.
  const bool taller = h == 0.0f || targetAspect < w / h;
  if (taller) {
    if (targetAspect == 0.0f) vb::Raise(vb::errDivisionByZero);
    h = w / targetAspect;
    // A line's window grows about the line, which would otherwise lie on the excluded
    // bottom pixel row; every other window keeps its Bottom.
    if (window.Top == window.Bottom) fit.window.Bottom = window.Bottom - h / 2;
    fit.window.Top = fit.window.Bottom + h;
  } else {
    w = h * targetAspect;
    if (window.Right == window.Left) fit.window.Left = window.Left - w / 2;
    fit.window.Right = fit.window.Left + w;
  }
  if (w == 0.0f) vb::Raise(vb::errDivisionByZero);
  fit.scale = static_cast<float>(pixelWidth) / w;
  if (!(fit.scale <= 1000000.0f && fit.scale >= 0.000001f)) fit.status = FitResult::OutOfRange;
  return fit;
}

PixelRect MakeTestRect(const PixelRect& box) {
  // Long arithmetic: a corner at the end of the range overflows (6), which skips the entity.
  auto step = [](std::int32_t from, std::int32_t other) {
    const std::int64_t up = std::int64_t{from} + 1;
    const std::int64_t v = up == other ? std::int64_t{from} - 1 : up;
    if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
      vb::Raise(vb::errOverflow);
    return static_cast<std::int32_t>(v);
  };
  PixelRect r = box;
  r.Left = step(box.Left, box.Right);
  r.Top = step(box.Top, box.Bottom);
  return r;
}

std::int32_t ControlView::CvtX(float X) {
  std::int32_t out = 0;
  if (!NearestLong((static_cast<double>(X) - gOriginX) * static_cast<double>(gScale), out)) {
    activex::SetMousePointer(activex::vbDefault);
    throw PixelRangeError("Error in CvtX.");
  }
  return out;
}

std::int32_t ControlView::CvtY(float Y) {
  std::int32_t out = 0;
  if (!NearestLong(static_cast<double>(gPixelHeight) -
                       (static_cast<double>(Y) - gOriginY) * static_cast<double>(gScale),
                   out)) {
    activex::SetMousePointer(activex::vbDefault);
    throw PixelRangeError("Error in CvtY.");
  }
  return out;
}

void ControlView::SetTransform(std::int32_t pixelHeight, float originX, float originY, float scale) {
  gPixelHeight = pixelHeight;
  gOriginX = originX;
  gOriginY = originY;
  gScale = scale;
}

bool ControlView::BoxIsVisible(const PixelRect& box) const {
  const PixelRect t = MakeTestRect(box);
  const gdi::RECT r{t.Left, t.Top, t.Right, t.Bottom};
  return gdi::RectInRegion(static_cast<gdi::HRGN>(gViewRegion), &r) != 0;
}

// --- picPictor operations of the shell and the loader ------------------------------------

void ControlView::PictureCls() { picPictor.Cls(); }

void ControlView::PicturePrepare() {
  picPictor.Cls();
  picPictor.SetScaleMode(activex::vbPixels);
  picPictor.SetAutoRedraw(true);
}

void ControlView::PictureBringToFront() { picPictor.ZOrder(0); }

void ControlView::PictureRefresh() { picPictor.Refresh(); }

void ControlView::PictureBackColorChanged() { picPictor.SetBackColor(static_cast<std::uint32_t>(control_.BackColor())); }

void ControlView::PictureResize(float width, float height) {
  picPictor.Resize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
}

// --- The control's public conversions, scrolling and ZoomExtents ------------------------

std::int32_t DXF::CvtX(float X) { return mView->CvtX(X); }

std::int32_t DXF::CvtY(float Y) { return mView->CvtY(Y); }

float DXF::IntToRealX(double XPixel) {
  try {
    const ControlView& v = *mView;
    if (v.gScale == 0) vb::Raise(vb::errDivisionByZero);
    return ToSingle(static_cast<double>(v.gCurrentZoom.Left) + XPixel / v.gScale);
  } catch (...) {
    Fail("IntToRealX");
  }
}

float DXF::IntToRealY(double YPixel) {
  try {
    const ControlView& v = *mView;
    if (v.gScale == 0) vb::Raise(vb::errDivisionByZero);
    return ToSingle(static_cast<double>(v.gCurrentZoom.Bottom) - (YPixel - v.gPixelHeight) / v.gScale);
  } catch (...) {
    Fail("IntToRealY");
  }
}

bool DXF::GetCurrentZoom(float& Left, float& top, float& right, float& bottom) const {
  const ControlView& v = *mView;
  Left = v.gCurrentZoom.Left;
  top = v.gCurrentZoom.Top;
  right = v.gCurrentZoom.Right;
  bottom = v.gCurrentZoom.Bottom;
  return true;
}

std::int16_t DXF::VerticalScroll(float DeltaY) {
  try {
    ControlView& v = *mView;
    const ZoomRect& e = mStore->gExtents;
    // The window moves against the bar here, with it in HorizontalScroll.
    const double percent = static_cast<double>(v.gScrollLastV) - DeltaY;
    v.gScrollLastV = DeltaY;
    PanWindow(v.gCurrentZoom.Top, v.gCurrentZoom.Bottom, percent,
              static_cast<double>(e.Top) - e.Bottom);
    DXFRefresh();
    return kTrue;
  } catch (...) {
    Fail("VerticalScroll");
  }
}

std::int16_t DXF::HorizontalScroll(float DeltaX) {
  try {
    ControlView& v = *mView;
    const ZoomRect& e = mStore->gExtents;
    const double percent = static_cast<double>(DeltaX) - v.gScrollLastH;
    v.gScrollLastH = DeltaX;
    PanWindow(v.gCurrentZoom.Left, v.gCurrentZoom.Right, percent,
              static_cast<double>(e.Right) - e.Left);
    DXFRefresh();
    return kFalse;
  } catch (...) {
    Fail("HorizontalScroll");
  }
}

bool DXF::ZoomExtents() {
  try {
    mView->PictureBringToFront();
    mView->PicturePrepare();
    const bool result = mView->Zoom(mStore->gExtents);
    mView->PictureRefresh();
    return result;
  } catch (...) {
    Fail("ZoomExtents");
  }
}

}  // namespace pictor
