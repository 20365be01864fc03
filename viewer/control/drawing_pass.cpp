// The drawing pass: the control's only renderer. One call fits a window to a target (the
// picture box, the printer or a metafile context), walks the drawing-order table once in file
// order and draws each entity whose layer is on and whose pixel box meets the target.
//
// Resources: the view region and the screen context a pass takes are released on every exit
// of the pass, error exits included (PassResources), so repeated passes never accumulate them.
#include "viewer/control/drawing_pass.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/activex/host.h"
#include "platform/gdi/gdi.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"
#include "viewer/control/region_fill.h"
#include "viewer/control/view_transforms.h"

namespace pictor {
namespace {

enum class TargetKind { Screen, Printer, Metafile };

constexpr const char* kOutOfRange = "Zoom out of range";

// What one pass made and must give back, whichever way it ends.
class PassResources {
 public:
  explicit PassResources(ControlView& control) : control_(control) {}
  ~PassResources() {
    if (region_ != 0) {
      gdi::DeleteObject(region_);
      if (control_.gViewRegion == region_) control_.gViewRegion = 0;
    }
    if (window_ != 0) gdi::ReleaseDC(window_, dc_);
  }
  PassResources(const PassResources&) = delete;
  PassResources& operator=(const PassResources&) = delete;

  void TakeRegion(gdi::HRGN region) { region_ = region; }
  // The screen context is handed back to its window at the end.
  void TakeScreenDC(std::int32_t window, gdi::HDC dc) {
    window_ = window;
    dc_ = dc;
  }

 private:
  ControlView& control_;
  gdi::HRGN region_ = 0;
  std::int32_t window_ = 0;
  gdi::HDC dc_ = 0;
};

std::string Trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

// UTF-8 (valid, as the store keeps it) to UTF-16.
std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t c = b;
    std::size_t n = 1;
    if (b >= 0xF0) {
      c = b & 0x07u; n = 4;
    } else if (b >= 0xE0) {
      c = b & 0x0Fu; n = 3;
    } else if (b >= 0xC0) {
      c = b & 0x1Fu; n = 2;
    }
    if (i + n > s.size()) break;
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace

ControlView::ControlView(DXF& control) : control_(control), store_(control.Store()) {}

bool ControlView::Zoom(const ZoomRect& window, std::intptr_t metafileDC, std::int16_t printerFlag) {
  if (store_.gSeqCount == 0) {
    activex::SetMousePointer(activex::vbDefault);
    return false;
  }
  try {
    ZoomRect win = window;
    activex::SetMousePointer(activex::vbHourglass);
    PassResources resources(*this);

    // Prepare the target.
    const TargetKind kind = metafileDC != 0   ? TargetKind::Metafile
                            : printerFlag != 0 ? TargetKind::Printer
                                               : TargetKind::Screen;
    gdi::HDC dc = 0;
    std::int32_t pixelWidth = 0, pixelHeight = 0;
    switch (kind) {
      case TargetKind::Metafile: {
        const gdi::RECT client = picPictor.ClientRect();
        pixelWidth = client.right - client.left;
        pixelHeight = client.bottom - client.top;
        dc = static_cast<gdi::HDC>(metafileDC);
        break;
      }
      case TargetKind::Printer: {
        if (gPrinter == nullptr) throw vb::Error(91, "Object variable or With block variable not set");
        gPrinter->SetScaleMode(activex::vbPixels);
        gPrinter->Print("");
        dc = gPrinter->hDC();
        const float w = std::fabs(win.Right - win.Left);
        const float h = std::fabs(win.Top - win.Bottom);
        win.Bottom -= 0.05f * h;
        win.Top += 0.05f * h;
        win.Left -= 0.05f * w;
        win.Right += 0.05f * w;
        pixelWidth = vb::CLng(gPrinter->ScaleWidth());
        pixelHeight = vb::CLng(gPrinter->ScaleHeight());
        break;
      }
      case TargetKind::Screen: {
        dc = picPictor.hDC();
        resources.TakeScreenDC(picPictor.hWnd(), dc);
        pixelWidth = vb::CLng(picPictor.ScaleWidth());
        pixelHeight = vb::CLng(picPictor.ScaleHeight());
        break;
      }
    }
    gPixelWidth = pixelWidth;
    gPixelHeight = pixelHeight;

    // Fit the window to the target.
    const FitResult fit = FitWindow(win, pixelWidth, pixelHeight);
    if (fit.status == FitResult::ZeroWidth) {
      activex::MsgBox(
          "The drawing gExtents were not read in correctly. The redrawing cannot continue.",
          activex::vbCritical, "Viewport error in routine Zoom");
      activex::SetMousePointer(activex::vbDefault);
      return false;
    }
    if (kind == TargetKind::Screen) gCurrentZoom = fit.window;
    if (fit.status == FitResult::OutOfRange) {
      picPictor.SetCurrentX((picPictor.ScaleWidth() - picPictor.TextWidth(kOutOfRange)) / 2);
      picPictor.SetCurrentY(picPictor.ScaleHeight() / 2);
      picPictor.Print(kOutOfRange);
      activex::SetMousePointer(activex::vbDefault);
      return false;
    }
    gScale = fit.scale;
    SetTransform(pixelHeight, fit.window.Left, fit.window.Bottom, fit.scale);
    const gdi::HRGN region = gdi::CreateRectRgn(0, 0, gPixelWidth, gPixelHeight);
    resources.TakeRegion(region);
    gViewRegion = region;

    // Walk the drawing order. The picture is refreshed before entities 501, 1001, 1501 ...:
    // i / count * 100 exceeds k * (50000 / count) exactly when i exceeds 500 k, which is the
    // form used here so that rounding cannot move a refresh by one entity.
    const bool measure = kind != TargetKind::Metafile;
    std::int64_t nextRefreshAfter = 500;
    for (std::int32_t i = 1; i <= store_.gSeqCount; ++i) {
      if (i > nextRefreshAfter) {
        nextRefreshAfter += 500;
        picPictor.Refresh();
      }
      try {
        const SeqEntry& entry = store_.gSeqArray[i];
        DrawEntity(dc, entry.EntityType, entry.Index, measure);
      } catch (const PixelRangeError&) {
        // A point of this entity lies beyond the pixel range: the entity is abandoned, as
        // one whose pixel box overflows.
        activex::SetMousePointer(activex::vbHourglass);
        continue;
      } catch (const vb::Error& e) {
        if (e.number() == vb::errOverflow) continue;  // this entity is abandoned
        if (e.number() == vb::errSubscriptOutOfRange) {
          activex::SetMousePointer(activex::vbDefault);
          return false;
        }
        throw;
      }
    }

    // Clean-up of a complete drawing.
    if (control_.giDXFComplete != kFalse) {
      if (kind == TargetKind::Printer) {
        gPrinter->EndDoc();
        control_.DXFRefresh();
      } else if (kind == TargetKind::Metafile) {
        const gdi::HGDIOBJ metafile = gdi::CloseMetaFile(dc);
        if (metafile != 0) gdi::DeleteMetaFile(metafile);
        control_.DXFRefresh();
      }
    }
    activex::SetMousePointer(activex::vbDefault);
    return true;
  } catch (...) {
    control_.Fail("Zoom");
  }
}

void ControlView::DrawEntity(gdi::HDC dc, std::int32_t entityType, std::int32_t index, bool measure) {
  switch (entityType) {
    case kLine: {
      const LineRec& r = store_.gLines[index];
      if (!LayerIsOn(r.LayerID)) return;
      const PixelRect box{CvtX(r.X1), CvtY(r.Y1), CvtX(r.X2), CvtY(r.Y2)};
      if (!BoxIsVisible(box)) return;
      DrawLine(dc, box.Left, box.Top, box.Right, box.Bottom, 1, EntityColour(r.LayerID, r.Color),
               r.LineType);
      return;
    }
    case kPolySeg: {
      const PolySegRec& r = store_.gPolys[index];
      if (!LayerIsOn(r.LayerID)) return;
      const PixelRect box{CvtX(r.X1), CvtY(r.Y1), CvtX(r.X2), CvtY(r.Y2)};
      if (!BoxIsVisible(box)) return;
      std::int32_t width = vb::CInt(static_cast<double>(r.Width) * gScale);
      if (width < 1) width = 1;
      DrawLine(dc, box.Left, box.Top, box.Right, box.Bottom, width,
               EntityColour(r.LayerID, r.Color), gdi::PS_SOLID);
      return;
    }
    case kText:
    case kAttrib: {
      if (entityType == kAttrib && control_.DisplayAttributes() == dxfAttribsOff) return;
      // Both records carry the same drawing fields.
      float x0, y0, height, rotation, scalar;
      std::int32_t layer, colour, align;
      std::string text, font;
      auto take = [&](auto& r) {
        x0 = r.X;
        y0 = r.Y;
        height = r.Height;
        rotation = r.Rotation;
        scalar = r.FontScalar;
        layer = r.LayerID;
        colour = r.Color;
        align = r.HorzAlign;
      };
      TextRec* t = nullptr;
      AttribRec* a = nullptr;
      if (entityType == kText) {
        t = &store_.gTexts[index];
        take(*t);
      } else {
        a = &store_.gAttribs[index];
        take(*a);
      }
      if (!LayerIsOn(layer)) return;
      const std::int32_t h = TextPixelHeight(scalar, height);
      if (h == 50000 || h < 2) return;
      const std::int32_t x = CvtX(x0), y = CvtY(y0);
      // The stored fields lose their blanks on both sides, written back left-aligned.
      if (t != nullptr) {
        text = Trimmed(t->Text.view());
        font = Trimmed(t->FontName.view());
        t->Text = text;
        t->FontName = font;
      } else {
        text = Trimmed(a->Text.view());
        font = Trimmed(a->FontName.view());
        a->Text = text;
        a->FontName = font;
      }
      std::int16_t w = 0, th = 0;
      if (measure) TextExtent(dc, text, w, th);
      // Long arithmetic: a box beyond the range overflows (6), which skips the entity.
      const std::int64_t right = std::int64_t{x} + w, bottom = std::int64_t{y} + th;
      if (right > INT32_MAX || bottom > INT32_MAX) vb::Raise(vb::errOverflow);
      const PixelRect box{x, y, static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
      if (!BoxIsVisible(box)) return;
      // A text with characters outside Windows-1252 is drawn from its Unicode form.
      std::u16string unicode;
      if (t != nullptr && t->Unicode >= 1 &&
          static_cast<std::size_t>(t->Unicode) <= store_.gUnicodeTexts.size()) {
        unicode = Utf8ToUtf16(Trimmed(store_.gUnicodeTexts[static_cast<std::size_t>(t->Unicode - 1)]));
      }
      DrawTextAt(dc, text, x, y, h, rotation, align, EntityColour(layer, colour), font, unicode);
      return;
    }
    case kCircle: {
      const CircleRec& r = store_.gCircles[index];
      if (!LayerIsOn(r.LayerID)) return;
      const PixelRect box{CvtX(r.X - r.Radius), CvtY(r.Y + r.Radius), CvtX(r.X + r.Radius),
                          CvtY(r.Y - r.Radius)};
      if (!BoxIsVisible(box)) return;
      const std::int32_t c = EntityColour(r.LayerID, r.Color);
      if (r.StartAngle == r.EndAngle) {
        DrawEllipse(dc, box, c, r.LineType);
        return;
      }
      // The angles are turned into radians with 3.14159, as the control always did.
      const double a0 = static_cast<double>(r.StartAngle) * 2 * 3.14159 / 360;
      const double a1 = static_cast<double>(r.EndAngle) * 2 * 3.14159 / 360;
      const std::int32_t xs = CvtX(static_cast<float>(r.X + r.Radius * std::cos(a0)));
      const std::int32_t ys = CvtY(static_cast<float>(r.Y + r.Radius * std::sin(a0)));
      const std::int32_t xe = CvtX(static_cast<float>(r.X + r.Radius * std::cos(a1)));
      const std::int32_t ye = CvtY(static_cast<float>(r.Y + r.Radius * std::sin(a1)));
      if (xs != xe || ys != ye) DrawArc(dc, box, xs, ys, xe, ye, c, r.LineType);
      return;
    }
    case kSolid: {
      const SolidRec& r = store_.gSolids[index];
      if (!LayerIsOn(r.LayerID)) return;
      const gdi::POINT corners[4] = {{CvtX(r.X1), CvtY(r.Y1)},
                                     {CvtX(r.X2), CvtY(r.Y2)},
                                     {CvtX(r.X3), CvtY(r.Y3)},
                                     {CvtX(r.X4), CvtY(r.Y4)}};
      FillSolid(dc, corners, EntityColour(r.LayerID, r.Color));
      return;
    }
    case kHatch: {
      const HatchRec& r = store_.gHatches[index];
      if (!LayerIsOn(r.LayerID)) return;
      mRegionPoints.clear();
      PixelRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
      for (std::size_t i = 0; i + 1 < r.XY.size(); i += 2) {
        const gdi::POINT p{CvtX(r.XY[i]), CvtY(r.XY[i + 1])};
        box.Left = std::min(box.Left, p.x);
        box.Right = std::max(box.Right, p.x);
        box.Top = std::min(box.Top, p.y);
        box.Bottom = std::max(box.Bottom, p.y);
        mRegionPoints.push_back(p);
      }
      if (mRegionPoints.empty() || !BoxIsVisible(box)) return;
      FillRings(dc, mRegionPoints, r.RingSizes, EntityColour(r.LayerID, r.Color), mRegionScratch);
      return;
    }
    case kPoint: {
      const PointRec& r = store_.gPoints[index];
      if (!LayerIsOn(r.LayerID)) return;
      DrawPoint(dc, CvtX(r.X), CvtY(r.Y), EntityColour(r.LayerID, r.Color));
      return;
    }
    default:
      return;  // not a drawable type
  }
}

}  // namespace pictor
