// Picture box on two raster surfaces (see picture_box.h).
#include "platform/activex/picture_box.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/metafile.h"
#include "platform/gdi/raster_surface.h"

namespace activex {
namespace {

// Draws lines, circles and text through device contexts onto one of two equally sized bitmaps,
// chosen by AutoRedraw at each call. Setters store a value and push it into both contexts, so
// switching the target keeps the same pen, font and colours. Scale units become pixels just before
// drawing and measured sizes are converted back. Refresh brings the screen bitmap up to date from
// the persistent one, in full when the two may have diverged and by changes otherwise.
std::int32_t NextWindowHandle() {
  static std::int32_t next = 0x1000;
  return next += 4;
}

}  // namespace

gdi::COLORREF TranslateColor(std::uint32_t color) {
  // Without the high bit the value is a plain colour and its top byte is dropped; with it, the low
  // byte is a table index, so 0x8000000F gives (240, 240, 240).
  if ((color & 0x80000000u) == 0) return color & 0xFFFFFFu;
  // The classic system colour table for the indices a control meets.
  switch (color & 0xFFu) {
    case 0x00: return gdi::RGB(200, 200, 200);  // scroll bars
    case 0x01: return gdi::RGB(0, 0, 0);        // desktop
    case 0x05: return gdi::RGB(255, 255, 255);  // window background
    case 0x06: return gdi::RGB(100, 100, 100);  // window frame
    case 0x08: return gdi::RGB(0, 0, 0);        // window text
    case 0x0F: return gdi::RGB(240, 240, 240);  // button face
    case 0x10: return gdi::RGB(160, 160, 160);  // button shadow
    case 0x12: return gdi::RGB(0, 0, 0);        // button text
    case 0x14: return gdi::RGB(255, 255, 255);  // button highlight
    default: return gdi::RGB(128, 128, 128);
  }
}

PictureBox::PictureBox(int width, int height)
    : hwnd_(NextWindowHandle()), width_(std::max(width, 1)), height_(std::max(height, 1)) {
  RemakeBitmaps(width_, height_);
}

namespace {

// Puts the stock pen and font back into DC and deletes the box's own, then the context.
void DropContext(gdi::HDC dc) {
  if (!dc) return;
  // SelectObject hands back the object it replaces, so the box's pen is out of the context by the
  // time it is deleted.
  gdi::DeleteObject(gdi::SelectObject(dc, gdi::GetStockObject(gdi::BLACK_PEN)));
  gdi::DeleteObject(gdi::SelectObject(dc, gdi::GetStockObject(gdi::SYSTEM_FONT)));
  gdi::DeleteDC(dc);
}

}  // namespace

PictureBox::~PictureBox() {
  // The handle stops resolving to the screen bitmap before the contexts go away.
  gdi::UnregisterWindowSurface(hwnd_);
  DropContext(persistentDC_);
  DropContext(screenDC_);
}

gdi::HDC PictureBox::hDC() const { return TargetDC(); }

void PictureBox::RemakeBitmaps(int width, int height) {
  auto persistent = std::make_shared<gdi::RasterSurface>(width, height, TranslateColor(backColor_));
  auto screen = std::make_shared<gdi::RasterSurface>(width, height, TranslateColor(backColor_));
  // Both new bitmaps start in the back colour, so whatever the old contents do not cover stays
  // cleared. In the constructor there is no old bitmap and nothing is copied.
  if (persistent_) persistent->CopyFrom(*persistent_);
  if (screen_) screen->CopyFrom(*screen_);
  DropContext(persistentDC_);
  DropContext(screenDC_);
  persistent_ = std::move(persistent);
  screen_ = std::move(screen);
  persistentDC_ = gdi::CreateSurfaceDC(persistent_, true);
  screenDC_ = gdi::CreateSurfaceDC(screen_, true);
  // Registering again under the same handle replaces the old screen bitmap after a resize.
  gdi::RegisterWindowSurface(hwnd_, screen_);  // what GetDC(hWnd) draws on
  width_ = width;
  height_ = height;
  // The new bitmaps share no record of changes, so the next Refresh with AutoRedraw on must copy
  // everything.
  screenDiverged_ = true;
  // Fresh contexts know nothing of the box's settings; without this they would draw with stock pen
  // and font.
  ApplyState(persistentDC_);
  ApplyState(screenDC_);
}

// The box's own settings as the device context carries them: draw mode and text colour. Pens
// and fonts are made per call, so the context keeps its stock pen and font between calls.
void PictureBox::ApplyState(gdi::HDC dc) const {
  gdi::SetROP2(dc, drawMode_ == vbInvert ? gdi::R2_NOT : gdi::R2_COPYPEN);
  gdi::SetTextColor(dc, TranslateColor(foreColor_));
  gdi::HPEN pen = gdi::CreatePen(drawStyle_, drawWidth_, TranslateColor(foreColor_));
  gdi::HGDIOBJ old = gdi::SelectObject(dc, pen);
  gdi::DeleteObject(old);  // refused for stock objects, done for the pen made before
  // Points to pixels at 96 per inch: the default 8.25 gives 8.25 * 96 / 72 = 11. The negative
  // height passed below asks for character height rather than cell height.
  int em = static_cast<int>(std::lround(fontSize_ * 96.0 / 72.0));
  gdi::HFONT font = gdi::CreateFontA(-em, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, fontName_.c_str());
  old = gdi::SelectObject(dc, font);
  gdi::DeleteObject(old);
}

void PictureBox::Resize(int width, int height) {
  RemakeBitmaps(std::max(width, 1), std::max(height, 1));
}

void PictureBox::SetScaleMode(int mode) {
  // Any other mode is ignored and the current one stays.
  if (mode == vbUser || mode == vbTwips || mode == vbPixels || mode == vbMillimeters) scaleMode_ = mode;
}

double PictureBox::PixelsPerUnit() const {
  switch (scaleMode_) {
    // An inch has 1440 twips, so one twip is 1/15 pixel and a box 320 pixels wide measures 4800
    // twips.
    case vbTwips: return 96.0 / 1440.0;
    case vbMillimeters: return 96.0 / 25.4;
    default: return 1.0;
  }
}

double PictureBox::ScaleWidth() const { return width_ / PixelsPerUnit(); }
double PictureBox::ScaleHeight() const { return height_ / PixelsPerUnit(); }

void PictureBox::SetAutoRedraw(bool on) {
  // Turning persistent drawing on starts the persistent bitmap from what the window shows.
  if (on && !autoRedraw_) {
    // Copies only on the change from off to on; repeating it while on would overwrite drawing that
    // Refresh has not shown yet.
    persistent_->CopyFrom(*screen_);
    screenDiverged_ = false;  // equal now; the copy left every pixel recorded as changed
  }
  autoRedraw_ = on;
}

void PictureBox::SetBackColor(std::uint32_t color) {
  backColor_ = color;
  Cls();
}

void PictureBox::SetForeColor(std::uint32_t color) {
  foreColor_ = color;
  ApplyState(persistentDC_);
  ApplyState(screenDC_);
}

void PictureBox::SetDrawMode(int mode) {
  // Every mode except vbInvert falls back to vbCopyPen.
  drawMode_ = mode == vbInvert ? vbInvert : vbCopyPen;
  ApplyState(persistentDC_);
  ApplyState(screenDC_);
}

void PictureBox::SetDrawWidth(int width) {
  drawWidth_ = std::max(width, 1);
  ApplyState(persistentDC_);
  ApplyState(screenDC_);
}

void PictureBox::SetDrawStyle(int style) {
  drawStyle_ = std::clamp(style, 0, 5);
  ApplyState(persistentDC_);
  ApplyState(screenDC_);
}

void PictureBox::SetFontName(std::string_view name) {
  fontName_ = std::string(name);
  ApplyState(persistentDC_);
  ApplyState(screenDC_);
}

void PictureBox::SetFontSize(double points) {
  // Zero or negative sizes leave the current size in place.
  if (points > 0) fontSize_ = points;
  ApplyState(persistentDC_);
  ApplyState(screenDC_);
}

void PictureBox::ZOrder(int position) {
  (void)position;
  ++zOrderCount_;
}

void PictureBox::ClearSurface(gdi::RasterSurface& surface) const {
  surface.Clear(TranslateColor(backColor_));
}

void PictureBox::Cls() {
  // With AutoRedraw on, the screen is cleared as well, so the box goes blank without waiting for
  // Refresh.
  if (autoRedraw_) {
    ClearSurface(*persistent_);
    ClearSurface(*screen_);
  } else {
    ClearSurface(*screen_);
    screenDiverged_ = true;
  }
  currentX_ = 0;
  currentY_ = 0;
}

void PictureBox::Refresh() {
  if (autoRedraw_) {
    // Copies only what changed since the last refresh unless the screen went its own way.
    if (screenDiverged_) {
      screen_->CopyFrom(*persistent_);
      persistent_->ForgetChanges();
      screenDiverged_ = false;
    } else {
      screen_->CopyChangesFrom(*persistent_);
    }
  }
  // Counted and reported with AutoRedraw off too; the observer runs after the copy and so sees the
  // updated screen.
  ++refreshCount_;
  if (refreshObserver_) refreshObserver_(*this);
}

void PictureBox::SetRefreshObserver(std::function<void(const PictureBox&)> observer) {
  refreshObserver_ = std::move(observer);
}

int PictureBox::ToPixelsX(double x) const {
  double p = std::nearbyint(x * PixelsPerUnit());
  // The clamp keeps the cast within int and leaves room for Circle's sums: 1e9 + 1e9 + 1 still
  // fits in 32 bits.
  return static_cast<int>(std::clamp(p, -1e9, 1e9));
}

int PictureBox::ToPixelsY(double y) const { return ToPixelsX(y); }

void PictureBox::Line(double x1, double y1, double x2, double y2, std::int64_t color, bool box,
                      bool fill) {
  // The 64-bit colour lets a system colour such as 0x80000005 stay positive, leaving negative
  // values free to mean ForeColor.
  gdi::COLORREF c = color < 0 ? TranslateColor(foreColor_)
                              : TranslateColor(static_cast<std::uint32_t>(color));
  gdi::HDC dc = TargetDC();
  int px1 = ToPixelsX(x1), py1 = ToPixelsY(y1), px2 = ToPixelsX(x2), py2 = ToPixelsY(y2);
  gdi::HPEN pen = gdi::CreatePen(drawStyle_, drawWidth_, c);
  gdi::HGDIOBJ oldPen = gdi::SelectObject(dc, pen);
  if (!box) {
    gdi::MoveToEx(dc, px1, py1, nullptr);
    gdi::LineTo(dc, px2, py2);
    // The box draws the end point too, unlike a bare LineTo.
    if (drawWidth_ <= 1 && drawStyle_ == gdi::PS_SOLID && drawMode_ == vbCopyPen)
      gdi::SetPixel(dc, px2, py2, c);
  } else {
    if (fill) {
      // A region excludes its right and bottom edges, hence the + 1; min and max accept the
      // corners in any order.
      gdi::HRGN rgn = gdi::CreateRectRgn(std::min(px1, px2), std::min(py1, py2),
                                         std::max(px1, px2) + 1, std::max(py1, py2) + 1);
      gdi::HBRUSH brush = gdi::CreateSolidBrush(c);
      gdi::FillRgn(dc, rgn, brush);
      gdi::DeleteObject(brush);
      gdi::DeleteObject(rgn);
    }
    const gdi::POINT corners[4] = {{px1, py1}, {px2, py1}, {px2, py2}, {px1, py2}};
    gdi::Polygon(dc, corners, 4);
  }
  // The pen must leave the context before it can be deleted, and the box's own pen returns for
  // later callers of hDC.
  gdi::SelectObject(dc, oldPen);
  gdi::DeleteObject(pen);
  currentX_ = x2;
  currentY_ = y2;
}

void PictureBox::Circle(double x, double y, double radius, std::int64_t color) {
  gdi::COLORREF c = color < 0 ? TranslateColor(foreColor_)
                              : TranslateColor(static_cast<std::uint32_t>(color));
  gdi::HDC dc = TargetDC();
  int cx = ToPixelsX(x), cy = ToPixelsY(y), r = ToPixelsX(radius);
  gdi::HPEN pen = gdi::CreatePen(drawStyle_, drawWidth_, c);
  gdi::HGDIOBJ oldPen = gdi::SelectObject(dc, pen);
  // The bounding box excludes its right and bottom edges, so + 1 centres the circle: cx = 50 and r
  // = 10 span pixels 40 to 60.
  gdi::Ellipse(dc, cx - r, cy - r, cx + r + 1, cy + r + 1);
  gdi::SelectObject(dc, oldPen);
  gdi::DeleteObject(pen);
  currentX_ = x;
  currentY_ = y;
}

void PictureBox::Print(std::string_view text) {
  gdi::HDC dc = TargetDC();
  // The current position is the text's top left, whatever alignment a user of hDC left behind; the
  // old alignment and colour are restored afterwards.
  unsigned oldAlign = gdi::SetTextAlign(dc, gdi::TA_LEFT | gdi::TA_TOP);
  gdi::COLORREF oldColor = gdi::SetTextColor(dc, TranslateColor(foreColor_));
  gdi::TextOutA(dc, ToPixelsX(currentX_), ToPixelsY(currentY_), text.data(),
                static_cast<int>(text.size()));
  gdi::SetTextAlign(dc, oldAlign);
  gdi::SetTextColor(dc, oldColor);
  // TextHeight is already in scale units, like currentY_, so no conversion is needed here.
  currentY_ += TextHeight(text);
  currentX_ = 0;
}

double PictureBox::TextWidth(std::string_view text) const {
  gdi::SIZE size;
  gdi::GetTextExtentPoint32A(TargetDC(), text.data(), static_cast<int>(text.size()), &size);
  return size.cx / PixelsPerUnit();
}

double PictureBox::TextHeight(std::string_view text) const {
  gdi::SIZE size;
  gdi::GetTextExtentPoint32A(TargetDC(), text.data(), static_cast<int>(text.size()), &size);
  return size.cy / PixelsPerUnit();
}

gdi::COLORREF PictureBox::ScreenPixel(int x, int y) const { return screen_->GetPixel(x, y); }
gdi::COLORREF PictureBox::PersistentPixel(int x, int y) const { return persistent_->GetPixel(x, y); }

bool PictureBox::SaveScreenPng(const std::string& path, std::string* error) const {
  return screen_->WritePng(path, error);
}

}  // namespace activex
