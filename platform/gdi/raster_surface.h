// The raster back end: a 24-bit Cairo image surface. One-pixel cosmetic pens (lines, ellipse,
// arc and polygon outlines) are drawn by our own integer rasteriser straight into the pixel
// buffer, because Cairo's non-antialiased hairlines miss the pixels the Windows graphics
// interface lights (92% of random lines differed in a measurement on this machine) and are
// slower. Wide pens, fills, regions and text go through Cairo with anti-aliasing off.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/surface.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace gdi {

class RasterSurface final : public Surface {
 public:
  RasterSurface(int width, int height, COLORREF background = RGB(255, 255, 255));
  ~RasterSurface() override;
  RasterSurface(const RasterSurface&) = delete;
  RasterSurface& operator=(const RasterSurface&) = delete;

  int Width() const override { return width_; }
  int Height() const override { return height_; }

  void Line(const DrawState& state, POINT a, POINT b) override;
  void Ellipse(const DrawState& state, RECT box) override;
  void Arc(const DrawState& state, RECT box, POINT start, POINT end) override;
  void Polygon(const DrawState& state, std::span<const POINT> points) override;
  void FillRegion(const DrawState& state, const Region& region, COLORREF color) override;
  void SetPixel(const DrawState& state, int x, int y, COLORREF color) override;
  COLORREF GetPixel(int x, int y) const override;
  void Text(const DrawState& state, int x, int y, std::string_view text) override;
  void TextW(const DrawState& state, int x, int y, std::u16string_view text) override;
  SIZE TextExtent(const LOGFONT& font, std::string_view text) override;

  // Fills every pixel with COLOR.
  void Clear(COLORREF color);
  // Copies the pixels of SOURCE (same size or not: the overlapping top-left part).
  void CopyFrom(const RasterSurface& source);
  // Copies only the pixels SOURCE changed since its last CopyChangesFrom (or since it was
  // made), then forgets them: a picture box refreshed every 500 entities copies what those
  // entities drew, not the whole bitmap. THIS must have matched SOURCE after the last copy.
  void CopyChangesFrom(RasterSurface& source);
  // Forgets the changes recorded so far (after a full CopyFrom of this surface elsewhere).
  void ForgetChanges();
  // Writes the bitmap as PNG; false with a reason in ERROR.
  bool WritePng(const std::string& path, std::string* error = nullptr) const;
  // Pixel rows as 0x00RRGGBB words, STRIDE words apart (for tests and blitting).
  const std::uint32_t* Pixels() const;
  int StrideWords() const;

 private:
  // Draws UTF8 (CHARACTERS long) as Text does.
  void ShowUtf8(const DrawState& state, int x, int y, const std::string& utf8, std::size_t characters);
  void Plot(int x, int y, std::uint32_t rgb, bool invert);
  // Records that the pixels x0..x1 (inclusive) of rows y0..y1 may have changed (clipped).
  void Touch(double x0, double y0, double x1, double y1);
  void TouchAll();
  static void TouchPolygon(RasterSurface& surface,
                           const std::vector<std::pair<double, double>>& points);
  void OutlinePixels(const DrawState& state, std::vector<POINT>& pixels);
  cairo_t* BeginCairo(const DrawState& state);
  void EndCairo();

  int width_;
  int height_;
  cairo_surface_t* surface_;
  std::uint32_t* data_;
  int stride_;
  cairo_t* cr_ = nullptr;
  std::vector<POINT> scratch_;
  // Changed pixels since the last CopyChangesFrom, by tiles of 16 x 16 pixels: a row span
  // would not do, as the few long lines a windowed pass draws between two refreshes cross
  // every row at both sides of the picture.
  static constexpr int kTileShift = 4;
  int tilesX_ = 0;
  int tilesY_ = 0;
  std::vector<std::uint8_t> dirtyTiles_;
  bool anyDirty_ = false;
};

}  // namespace gdi
