// The PDF back end: pages of a Cairo PDF surface, addressed in device pixels of a chosen
// resolution (a printer that prints to PDF files). Everything, one-pixel pens included, is
// drawn as vector paths; dash patterns keep their pixel lengths.
#pragma once

#include <string>

#include "platform/gdi/surface.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace gdi {

class PdfSurface final : public Surface {
 public:
  // A document at PATH whose pages are WIDTH x HEIGHT device pixels at DPI pixels per inch.
  PdfSurface(const std::string& path, int width, int height, double dpi);
  ~PdfSurface() override;
  PdfSurface(const PdfSurface&) = delete;
  PdfSurface& operator=(const PdfSurface&) = delete;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  double Dpi() const { return dpi_; }

  void Line(const DrawState& state, POINT a, POINT b) override;
  void Ellipse(const DrawState& state, RECT box) override;
  void Arc(const DrawState& state, RECT box, POINT start, POINT end) override;
  void Polygon(const DrawState& state, std::span<const POINT> points) override;
  void FillRegion(const DrawState& state, const Region& region, COLORREF color) override;
  void SetPixel(const DrawState& state, int x, int y, COLORREF color) override;
  COLORREF GetPixel(int x, int y) const override { (void)x; (void)y; return CLR_INVALID; }
  void Text(const DrawState& state, int x, int y, std::string_view text) override;
  void TextW(const DrawState& state, int x, int y, std::u16string_view text) override;
  SIZE TextExtent(const LOGFONT& font, std::string_view text) override;

  // Ends the current page and starts the next one.
  void NewPage();
  // Ends the document and writes the file; false with a reason in ERROR.
  bool Finish(std::string* error = nullptr);
  int PageCount() const { return pages_; }

 private:
  void Stroke(const DrawState& state);
  int width_;
  int height_;
  double dpi_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
  int pages_ = 1;
  bool finished_ = false;
};

}  // namespace gdi
