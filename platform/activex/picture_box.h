// Picture box: the drawing surface a control is built from. It keeps two bitmaps of its pixel
// size: the persistent one (drawing goes there while AutoRedraw is on) and the screen one (what
// the window shows; drawing goes straight there while AutoRedraw is off). Refresh copies the
// persistent bitmap onto the screen bitmap. Coordinates of Line, Circle, CurrentX/Y and the
// scale sizes are in the scale mode's units (pixels or millimetres at 96 pixels per inch).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gdi/gdi.h"

namespace gdi {
class RasterSurface;
}

namespace activex {

// Scale modes of the picture box.
enum ScaleModeConstants : int {
  vbUser = 0,
  vbTwips = 1,
  vbPixels = 3,
  vbMillimeters = 6,
};

// Draw modes (the foreground mix of the pen).
enum DrawModeConstants : int {
  vbInvert = 6,
  vbCopyPen = 13,
};

// System colours as a control stores them (high bit set, index in the low byte).
constexpr std::uint32_t vbWindowBackground = 0x80000005u;
constexpr std::uint32_t vbWindowText = 0x80000008u;
constexpr std::uint32_t vbButtonFace = 0x8000000Fu;

// RGB value of a colour that may be a system colour (0x800000nn).
gdi::COLORREF TranslateColor(std::uint32_t color);

class PictureBox {
 public:
  // A picture box of WIDTH x HEIGHT pixels, cleared to its back colour.
  PictureBox(int width = 320, int height = 240);
  ~PictureBox();
  PictureBox(const PictureBox&) = delete;
  PictureBox& operator=(const PictureBox&) = delete;

  // Window handle (an opaque number, never 0) and the device context of the bitmap that
  // drawing currently goes to (persistent while AutoRedraw is on, screen otherwise).
  std::int32_t hWnd() const { return hwnd_; }
  gdi::HDC hDC() const;

  // Pixel size; Resize keeps the top-left part of both bitmaps and clears the rest.
  int PixelWidth() const { return width_; }
  int PixelHeight() const { return height_; }
  void Resize(int width, int height);

  // Client rectangle in pixels (0, 0, width, height).
  gdi::RECT ClientRect() const { return {0, 0, width_, height_}; }

  int ScaleMode() const { return scaleMode_; }
  void SetScaleMode(int mode);
  // Size of the drawing area in scale units.
  double ScaleWidth() const;
  double ScaleHeight() const;
  // Pixels per scale unit along X and Y.
  double PixelsPerUnit() const;

  bool AutoRedraw() const { return autoRedraw_; }
  void SetAutoRedraw(bool on);

  std::uint32_t BackColor() const { return backColor_; }
  // Sets the back colour and clears (as the picture box does).
  void SetBackColor(std::uint32_t color);
  std::uint32_t ForeColor() const { return foreColor_; }
  void SetForeColor(std::uint32_t color);

  int DrawMode() const { return drawMode_; }
  void SetDrawMode(int mode);
  int DrawWidth() const { return drawWidth_; }
  void SetDrawWidth(int width);
  int DrawStyle() const { return drawStyle_; }
  void SetDrawStyle(int style);

  const std::string& FontName() const { return fontName_; }
  void SetFontName(std::string_view name);
  // Font size in points (96 pixels per inch).
  double FontSize() const { return fontSize_; }
  void SetFontSize(double points);

  double CurrentX() const { return currentX_; }
  double CurrentY() const { return currentY_; }
  void SetCurrentX(double x) { currentX_ = x; }
  void SetCurrentY(double y) { currentY_ = y; }

  bool Visible() const { return visible_; }
  void SetVisible(bool on) { visible_ = on; }
  // Brings the box to the front of its siblings (counted; there is one box per window here).
  void ZOrder(int position = 0);

  // Cls: clears the bitmap drawing goes to (both when AutoRedraw is on) to the back colour and
  // moves the current position to (0, 0).
  void Cls();
  // Copies the persistent bitmap onto the screen bitmap when AutoRedraw is on, then tells the
  // refresh observer. Counted for tests.
  void Refresh();
  int RefreshCount() const { return refreshCount_; }
  void SetRefreshObserver(std::function<void(const PictureBox&)> observer);

  // Line (x1, y1)-(x2, y2) in COLOR (ForeColor when negative); BOX draws the rectangle
  // outline, FILL fills it too (the "B" and "BF" forms). The current position moves to (x2, y2).
  void Line(double x1, double y1, double x2, double y2, std::int64_t color = -1,
            bool box = false, bool fill = false);
  // Circle of RADIUS (scale units along X) about (x, y).
  void Circle(double x, double y, double radius, std::int64_t color = -1);
  // Prints TEXT (Windows-1252) with its top left at the current position, then moves the
  // position to the start of the next line, as Print does.
  void Print(std::string_view text);
  // Width and height of TEXT in the box's font, in scale units.
  double TextWidth(std::string_view text) const;
  double TextHeight(std::string_view text) const;

  // Colour of a pixel of the screen or the persistent bitmap.
  gdi::COLORREF ScreenPixel(int x, int y) const;
  gdi::COLORREF PersistentPixel(int x, int y) const;
  // Writes the screen bitmap as a PNG file; false with a reason in ERROR when it cannot.
  bool SaveScreenPng(const std::string& path, std::string* error = nullptr) const;

  gdi::RasterSurface& ScreenSurface() {
    screenDiverged_ = true;
    return *screen_;
  }
  gdi::RasterSurface& PersistentSurface() { return *persistent_; }
  // The screen bitmap for showing it (reading it does not count as drawing on it).
  const gdi::RasterSurface& Screen() const { return *screen_; }

 private:
  void ApplyState(gdi::HDC dc) const;
  void ClearSurface(gdi::RasterSurface& surface) const;
  // The context drawing goes to; handing out the screen's marks it as drawn on directly.
  gdi::HDC TargetDC() const {
    if (!autoRedraw_) screenDiverged_ = true;
    return autoRedraw_ ? persistentDC_ : screenDC_;
  }
  int ToPixelsX(double x) const;
  int ToPixelsY(double y) const;
  void RemakeBitmaps(int width, int height);

  std::int32_t hwnd_;
  int width_;
  int height_;
  std::shared_ptr<gdi::RasterSurface> persistent_;
  std::shared_ptr<gdi::RasterSurface> screen_;
  gdi::HDC persistentDC_ = 0;
  gdi::HDC screenDC_ = 0;
  int scaleMode_ = vbPixels;
  bool autoRedraw_ = false;
  std::uint32_t backColor_ = vbWindowBackground;
  std::uint32_t foreColor_ = vbWindowText;
  int drawMode_ = vbCopyPen;
  int drawWidth_ = 1;
  int drawStyle_ = 0;
  std::string fontName_ = "Arial";
  double fontSize_ = 8.25;
  double currentX_ = 0;
  double currentY_ = 0;
  bool visible_ = true;
  int zOrderCount_ = 0;
  int refreshCount_ = 0;
  // True when the screen bitmap was drawn on by itself since the last full copy, so that the
  // next Refresh copies all of the persistent bitmap instead of its changes.
  mutable bool screenDiverged_ = true;
  std::function<void(const PictureBox&)> refreshObserver_;
};

}  // namespace activex
