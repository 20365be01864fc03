// The PDF back end (see pdf_surface.h).
#include "platform/gdi/pdf_surface.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gdi/cairo_text.h"
#include "platform/gdi/raster.h"

namespace gdi {
namespace {

// Draws surface calls as vector paths on one Cairo PDF context, scaled so that a user unit is one
// device pixel. The shape methods build a path, fill it when there is a brush and outline it
// through Stroke. They all share the context, where path, colour, dash and fill rule persist
// between calls, so each method sets what it depends on and leaves no path behind. NewPage
// separates pages; Finish emits the last one and writes the document, so drawing has to come
// before it.
void SetSource(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Keeps coordinates inside what a PDF reader places exactly.
bool Placeable(double v) { return std::fabs(v) < 1e7; }

}  // namespace

PdfSurface::PdfSurface(const std::string& path, int width, int height, double dpi)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), dpi_(dpi > 0 ? dpi : 72) {
  // Cairo sizes PDF pages in points, 72 to the inch: 2480 pixels at 300 dpi make 595.2 points. The
  // clamped members are used, not the raw arguments.
  surface_ = cairo_pdf_surface_create(path.c_str(), width_ * 72.0 / dpi_, height_ * 72.0 / dpi_);
  cr_ = cairo_create(surface_);
  cairo_scale(cr_, 72.0 / dpi_, 72.0 / dpi_);
}

// Finish still needs the context and the surface, so it runs before they are released; after an
// explicit Finish it does nothing.
PdfSurface::~PdfSurface() {
  Finish(nullptr);
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void PdfSurface::Stroke(const DrawState& state) {
  const LOGPEN& pen = state.pen;
  SetSource(cr_, pen.color);
  // A pen of width 0 still draws one pixel wide.
  cairo_set_line_width(cr_, std::max(pen.width, 1));
  const detail::DashPattern& dash = detail::PatternOf(pen.style);
  // Only pens up to one pixel wide are dashed; wider ones come out solid. Butt caps keep the run
  // lengths: round caps would stretch a 3-pixel dash at width 1 to 4 pixels and shrink its gap to
  // 2.
  if (pen.width <= 1 && dash.count > 0) {
    double runs[6];
    for (int i = 0; i < dash.count; ++i) runs[i] = dash.runs[i];
    cairo_set_dash(cr_, runs, dash.count, 0);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  } else {
    cairo_set_dash(cr_, nullptr, 0, 0);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  }
  cairo_stroke(cr_);
}

void PdfSurface::Line(const DrawState& state, POINT a, POINT b) {
  if (state.pen.style == PS_NULL || a == b) return;
  if (!Placeable(a.x) || !Placeable(a.y) || !Placeable(b.x) || !Placeable(b.y)) return;
  // Adding 0.5 runs the line through pixel centres rather than along their edges.
  cairo_move_to(cr_, a.x + 0.5, a.y + 0.5);
  cairo_line_to(cr_, b.x + 0.5, b.y + 0.5);
  Stroke(state);
}

void PdfSurface::Ellipse(const DrawState& state, RECT box) {
  double cx = (static_cast<double>(box.left) + box.right) / 2;
  double cy = (static_cast<double>(box.top) + box.bottom) / 2;
  // BOX excludes its right and bottom edges. For left 0 and right 11, cx is 5.5 and rx is 5, so
  // the rim runs from 0.5 to 10.5, the centres of the first and last pixel columns.
  double rx = (static_cast<double>(box.right) - box.left - 1) / 2;
  double ry = (static_cast<double>(box.bottom) - box.top - 1) / 2;
  if (rx <= 0 || ry <= 0 || !Placeable(cx) || !Placeable(cy) || !Placeable(rx) || !Placeable(ry))
    return;
  cairo_new_path(cr_);  // no line from the current point (a text's end) to the rim
  cairo_save(cr_);
  cairo_translate(cr_, cx, cy);
  cairo_scale(cr_, rx, ry);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * std::numbers::pi);
  // The path keeps its elliptical shape, while restoring the scale first keeps the pen from being
  // stretched by rx and ry.
  cairo_restore(cr_);
  if (state.brush.style != BS_NULL) {
    SetSource(cr_, state.brush.color);
    cairo_fill_preserve(cr_);
  }
  if (state.pen.style != PS_NULL) Stroke(state);
  cairo_new_path(cr_);
}

void PdfSurface::Arc(const DrawState& state, RECT box, POINT start, POINT end) {
  if (state.pen.style == PS_NULL) return;
  double cx = (static_cast<double>(box.left) + box.right) / 2;
  double cy = (static_cast<double>(box.top) + box.bottom) / 2;
  double rx = (static_cast<double>(box.right) - box.left - 1) / 2;
  double ry = (static_cast<double>(box.bottom) - box.top - 1) / 2;
  if (rx <= 0 || ry <= 0 || !Placeable(cx) || !Placeable(cy) || !Placeable(rx) || !Placeable(ry))
    return;
  // Angles in the unit circle of the box; counter-clockwise as seen runs towards smaller
  // angles in Cairo's Y-down space.
  double a0 = std::atan2((start.y + 0.5 - cy) / ry, (start.x + 0.5 - cx) / rx);
  double a1 = std::atan2((end.y + 0.5 - cy) / ry, (end.x + 0.5 - cx) / rx);
  // Puts the end below the start so that the sweep runs towards smaller angles. A start at 0 and
  // an end at pi/2 sweep to -3 pi/2; equal angles give the whole ellipse.
  if (a1 >= a0) a1 -= 2 * std::numbers::pi;
  cairo_new_path(cr_);
  cairo_save(cr_);
  cairo_translate(cr_, cx, cy);
  cairo_scale(cr_, rx, ry);
  cairo_arc_negative(cr_, 0, 0, 1, a0, a1);
  cairo_restore(cr_);
  Stroke(state);
}

void PdfSurface::Polygon(const DrawState& state, std::span<const POINT> points) {
  if (points.size() < 2) return;
  // One vertex out of range drops the whole polygon, since leaving out just that point would
  // change its shape.
  for (POINT p : points)
    if (!Placeable(p.x) || !Placeable(p.y)) return;
  cairo_move_to(cr_, points[0].x + 0.5, points[0].y + 0.5);
  for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].x + 0.5, points[i].y + 0.5);
  cairo_close_path(cr_);
  if (state.brush.style != BS_NULL) {
    SetSource(cr_, state.brush.color);
    // The rule stays set on the context, so every fill of a shape that can cross itself chooses it
    // anew.
    cairo_set_fill_rule(cr_, state.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING
                                                           : CAIRO_FILL_RULE_EVEN_ODD);
    // Keeps the path for the outline, which is drawn over the fill.
    cairo_fill_preserve(cr_);
  }
  if (state.pen.style != PS_NULL) Stroke(state);
  cairo_new_path(cr_);
}

void PdfSurface::FillRegion(const DrawState& state, const Region& region, COLORREF color) {
  (void)state;
  if (!region.isPolygon) {
    // No half-pixel shift here: a region covers whole pixels, so left 2 and right 5 fill exactly
    // columns 2 to 4.
    cairo_rectangle(cr_, region.rect.left, region.rect.top, region.rect.right - region.rect.left,
                    region.rect.bottom - region.rect.top);
  } else {
    for (POINT p : region.points)
      if (!Placeable(p.x) || !Placeable(p.y)) return;
    cairo_move_to(cr_, region.points[0].x, region.points[0].y);
    for (std::size_t i = 1; i < region.points.size(); ++i)
      cairo_line_to(cr_, region.points[i].x, region.points[i].y);
    cairo_close_path(cr_);
  }
  SetSource(cr_, color);
  cairo_set_fill_rule(cr_, region.fillMode == WINDING ? CAIRO_FILL_RULE_WINDING
                                                      : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr_);
}

void PdfSurface::SetPixel(const DrawState& state, int x, int y, COLORREF color) {
  (void)state;
  cairo_rectangle(cr_, x, y, 1, 1);
  SetSource(cr_, color);
  cairo_fill(cr_);
}

void PdfSurface::Text(const DrawState& state, int x, int y, std::string_view text) {
  if (!Placeable(x) || !Placeable(y)) return;
  SetSource(cr_, state.textColor);
  detail::ShowText(cr_, state.font, state.textAlign, x, y, text, true);
  // Showing text leaves a current point at its end, from which a later arc would draw a joining
  // line.
  cairo_new_path(cr_);
}

void PdfSurface::TextW(const DrawState& state, int x, int y, std::u16string_view text) {
  if (!Placeable(x) || !Placeable(y)) return;
  SetSource(cr_, state.textColor);
  // Converts to UTF-8 first; otherwise the steps are those of Text.
  detail::ShowTextUtf8(cr_, state.font, state.textAlign, x, y, Utf16ToUtf8(text), true);
  cairo_new_path(cr_);
}

// Measures in device pixels through the drawing context and rounds to the nearest whole pixel.
SIZE PdfSurface::TextExtent(const LOGFONT& font, std::string_view text) {
  double w = 0, h = 0;
  detail::MeasureText(cr_, font, text, &w, &h);
  return {static_cast<std::int32_t>(std::lround(w)), static_cast<std::int32_t>(std::lround(h))};
}

void PdfSurface::NewPage() {
  if (finished_) return;
  // Emits the current page and leaves a blank one. pages_ starts at 1, so one call makes the count
  // 2.
  cairo_show_page(cr_);
  ++pages_;
}

bool PdfSurface::Finish(std::string* error) {
  if (finished_) return true;
  finished_ = true;
  // The last page is emitted here, so NewPage belongs between pages and not after the last one;
  // calling it there would add a blank page.
  cairo_show_page(cr_);
  cairo_surface_finish(surface_);
  // Cairo surface errors are sticky, so a failure from creating the file at construction also
  // shows up here.
  cairo_status_t status = cairo_surface_status(surface_);
  if (status != CAIRO_STATUS_SUCCESS) {
    if (error) *error = cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace gdi
