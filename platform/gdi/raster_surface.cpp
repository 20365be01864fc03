// The raster back end (see raster_surface.h).
#include "platform/gdi/raster_surface.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gdi/cairo_text.h"
#include "platform/gdi/raster.h"

namespace gdi {
namespace {

// Draws lines, figures, regions and text into one memory bitmap that two writers share: Plot
// stores pixel words directly, while wide lines, polygon and region fills and text go through a
// Cairo context on the same memory. Cairo drawing sits between BeginCairo, which announces the
// direct writes, and EndCairo, which flushes Cairo's output back. Both routes mark 16 x 16 tiles
// as dirty, Plot for its own pixel and the Cairo callers through Touch beforehand, so
// CopyChangesFrom can carry just those tiles to another surface. Wide lines and polygon fills are
// clipped near the bitmap before Cairo sees them.
std::uint32_t ToPixel(COLORREF c) {
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// A COLORREF keeps red in its low byte, a pixel word keeps it in bits 16 to 23, so the two
// converters swap the ends: RGB(255, 128, 0) is 0x0080FF as a COLORREF and 0xFF8000 as a pixel.
COLORREF FromPixel(std::uint32_t p) {
  return RGB((p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu);
}

void SetSource(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Sets the colour and operator of a pen or brush fill: R2_NOT inverts the destination, which
// DIFFERENCE with white does exactly (drawing the figure twice restores every byte).
void SetMix(cairo_t* cr, int rop2, COLORREF c) {
  if (rop2 == R2_NOT) {
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
  } else {
    // Every mix mode other than R2_NOT is drawn as a plain overwrite.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    SetSource(cr, c);
  }
}

// Cairo keeps coordinates in 24.8 fixed point; paths are clipped to a margin around the surface
// first so that far-away points cannot wrap around.
constexpr double kMargin = 64.0;

// Clips the segment to the box [lo, hi]^2 (Liang-Barsky); false when nothing is left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double xlo, double ylo,
                 double xhi, double yhi) {
  // The point at parameter t is inside edge i while t * p[i] <= q[i]. Negative p means the segment
  // enters there and raises t0; positive p means it leaves and lowers t1. With a box from 0 to 10
  // and x running from -10 to 30, t0 becomes 10/40 = 0.25 and t1 becomes 20/40 = 0.5, which gives
  // x from 0 to 10.
  double t0 = 0, t1 = 1, dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - xlo, xhi - x0, y0 - ylo, yhi - y0};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: there is no crossing to compute and the division would be by zero, so
    // the segment is either wholly outside or unaffected. A zero-length segment takes this branch
    // for all four edges and survives if it lies in the box.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // The parameters are references, so both new ends are computed from the old start before any of
  // them is overwritten.
  double ax = x0 + t0 * dx, ay = y0 + t0 * dy, bx = x0 + t1 * dx, by = y0 + t1 * dy;
  x0 = ax; y0 = ay; x1 = bx; y1 = by;
  return true;
}

// Sutherland-Hodgman against the box: keeps the winding number of every point inside it, so
// alternate and winding fills are unchanged there.
std::vector<std::pair<double, double>> ClipPolygon(std::span<const POINT> points, double xlo,
                                                   double ylo, double xhi, double yhi) {
  // Each pass cuts poly against one edge into next and swaps the two, so the following edge works
  // on the result of the one before. The outcome may be empty or have fewer than three points;
  // callers check that before filling.
  std::vector<std::pair<double, double>> poly, next;
  for (POINT p : points) poly.push_back({p.x, p.y});
  for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
    auto inside = [&](const std::pair<double, double>& v) {
      switch (edge) {
        case 0: return v.first >= xlo;
        case 1: return v.first <= xhi;
        case 2: return v.second >= ylo;
        default: return v.second <= yhi;
      }
    };
    // Called only when one end is inside the edge and the other outside, so the two coordinates
    // differ and the divisor is never zero.
    auto cross = [&](const std::pair<double, double>& a, const std::pair<double, double>& b) {
      double t;
      switch (edge) {
        case 0: t = (xlo - a.first) / (b.first - a.first); break;
        case 1: t = (xhi - a.first) / (b.first - a.first); break;
        case 2: t = (ylo - a.second) / (b.second - a.second); break;
        default: t = (yhi - a.second) / (b.second - a.second); break;
      }
      return std::pair<double, double>{a.first + t * (b.first - a.first),
                                       a.second + t * (b.second - a.second)};
    };
    next.clear();
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const auto& cur = poly[i];
      // Adding the size before subtracting 1 keeps the unsigned index from wrapping at i = 0,
      // where the predecessor is the last vertex and closes the outline.
      const auto& prev = poly[(i + poly.size() - 1) % poly.size()];
      if (inside(cur)) {
        // On the way in, the crossing goes before the vertex to keep the outline in order. For xlo
        // = -64, prev (-100, 0) and cur (0, 50), t is 0.36 and the point added is (-64, 18).
        if (!inside(prev)) next.push_back(cross(prev, cur));
        next.push_back(cur);
      } else if (inside(prev)) {
        next.push_back(cross(prev, cur));
      }
    }
    poly.swap(next);
  }
  return poly;
}

}  // namespace

RasterSurface::RasterSurface(int width, int height, COLORREF background)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
  data_ = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface_));
  // Cairo gives the stride in bytes; everything here indexes 32-bit words.
  stride_ = cairo_image_surface_get_stride(surface_) / 4;
  cr_ = cairo_create(surface_);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  // Rounded up so that a partial tile at the edge is counted: a width of 100 gives 115 >> 4 = 7
  // tiles, the last one 4 pixels wide.
  tilesX_ = (width_ + (1 << kTileShift) - 1) >> kTileShift;
  tilesY_ = (height_ + (1 << kTileShift) - 1) >> kTileShift;
  dirtyTiles_.assign(static_cast<std::size_t>(tilesX_) * static_cast<std::size_t>(tilesY_), 0);
  // Must follow the tile allocation, since it marks every tile. The first CopyChangesFrom of a new
  // surface therefore copies the whole bitmap.
  Clear(background);
}

void RasterSurface::Touch(double x0, double y0, double x1, double y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // Nothing visible was touched. Past this test the clamped ranges below cannot be reversed, so
  // the fill count is at least 1.
  if (x1 < 0 || y1 < 0 || x0 >= width_ || y0 >= height_) return;
  // Rounds outward and clamps while still in double, so huge coordinates never reach the integer
  // cast. With a width of 100, x from 14.5 to 40.2 becomes pixels 14 to 41, that is tiles 0 to 2.
  const int left = static_cast<int>(std::max(0.0, std::floor(x0))) >> kTileShift;
  const int right = static_cast<int>(std::min(width_ - 1.0, std::ceil(x1))) >> kTileShift;
  const int top = static_cast<int>(std::max(0.0, std::floor(y0))) >> kTileShift;
  const int bottom = static_cast<int>(std::min(height_ - 1.0, std::ceil(y1))) >> kTileShift;
  for (int ty = top; ty <= bottom; ++ty)
    std::fill_n(dirtyTiles_.begin() + ty * tilesX_ + left, right - left + 1, std::uint8_t{1});
  anyDirty_ = true;
}

void RasterSurface::TouchAll() { Touch(0, 0, width_ - 1, height_ - 1); }

// Equal sizes mean equal tile grids, which is why this surface's tile counts can index the
// source's flags. With different sizes it falls back to copying the overlap.
void RasterSurface::CopyChangesFrom(RasterSurface& source) {
  if (source.width_ != width_ || source.height_ != height_) {
    CopyFrom(source);
  } else if (source.anyDirty_) {
    const int tile = 1 << kTileShift;
    for (int ty = 0; ty < tilesY_; ++ty) {
      const std::uint8_t* flags = source.dirtyTiles_.data() + ty * tilesX_;
      const int y0 = ty * tile, y1 = std::min(height_, y0 + tile);
      for (int tx = 0; tx < tilesX_;) {
        if (!flags[tx]) {
          ++tx;
          continue;
        }
        int end = tx;  // a run of dirty tiles is copied row by row in one piece
        while (end < tilesX_ && flags[end]) ++end;
        // Flags 0, 1, 1, 0 give one run from x = 16 up to but not including 48, cut to the width
        // when the run includes a partial last tile.
        const int x0 = tx * tile, x1 = std::min(width_, end * tile);
        for (int y = y0; y < y1; ++y) {
          const auto row = static_cast<std::size_t>(y);
          std::copy_n(source.data_ + row * static_cast<std::size_t>(source.stride_) + static_cast<std::size_t>(x0),
                      x1 - x0, data_ + row * static_cast<std::size_t>(stride_) + static_cast<std::size_t>(x0));
        }
        tx = end;
      }
    }
    cairo_surface_mark_dirty(surface_);
    // Marks this whole surface as changed, not just the copied tiles, so a surface that follows
    // this one copies everything.
    TouchAll();
  }
  // There is one change record per source, cleared here for all readers: a second surface
  // following the same source would miss these changes.
  source.ForgetChanges();
}

// Skipping the fill relies on anyDirty_ being set wherever a tile flag is set, as Plot and Touch
// do.
void RasterSurface::ForgetChanges() {
  if (anyDirty_) std::fill(dirtyTiles_.begin(), dirtyTiles_.end(), std::uint8_t{0});
  anyDirty_ = false;
}

RasterSurface::~RasterSurface() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

// Pair each call with EndCairo. Colour, line width, cap and fill rule stay in the context from one
// drawing to the next, so set whatever the new figure depends on.
cairo_t* RasterSurface::BeginCairo(const DrawState& state) {
  (void)state;
  cairo_surface_mark_dirty(surface_);
  return cr_;
}

void RasterSurface::EndCairo() {
  // A context in an error state draws nothing ever after: start a fresh one.
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr_);
    cr_ = cairo_create(surface_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  }
  // Pending Cairo output must reach the memory before Plot, GetPixel or a copy uses it directly.
  cairo_surface_flush(surface_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  cairo_new_path(cr_);
}

// Does no bounds check: x and y must already lie inside the bitmap, or both the pixel and the tile
// index run out of range. Inverting flips the 24 colour bits, 0x102030 to 0xEFDFCF, the same
// result as SetMix gives through Cairo.
void RasterSurface::Plot(int x, int y, std::uint32_t rgb, bool invert) {
  std::uint32_t& p = data_[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_) +
                           static_cast<std::size_t>(x)];
  p = invert ? (p ^ 0xFFFFFFu) : rgb;
  dirtyTiles_[static_cast<std::size_t>((y >> kTileShift) * tilesX_ + (x >> kTileShift))] = 1;
  anyDirty_ = true;
}

// Writes the memory without Cairo, hence the notice to Cairo afterwards.
void RasterSurface::Clear(COLORREF color) {
  std::uint32_t rgb = ToPixel(color);
  for (int y = 0; y < height_; ++y)
    std::fill_n(data_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_),
                width_, rgb);
  cairo_surface_mark_dirty(surface_);
  TouchAll();
}

// Pixels outside the overlap keep their old values. The source's change record is left alone; call
// ForgetChanges on it if this copy is meant to count as a refresh.
void RasterSurface::CopyFrom(const RasterSurface& source) {
  int w = std::min(width_, source.width_), h = std::min(height_, source.height_);
  for (int y = 0; y < h; ++y)
    std::copy_n(source.data_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(source.stride_),
                w, data_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_));
  cairo_surface_mark_dirty(surface_);
  TouchAll();
}

// This is the surface's own memory, not a copy: later drawing shows through the pointer, and it
// ends with the surface.
const std::uint32_t* RasterSurface::Pixels() const { return data_; }
int RasterSurface::StrideWords() const { return stride_; }

bool RasterSurface::WritePng(const std::string& path, std::string* error) const {
  cairo_surface_flush(surface_);
  cairo_status_t status = cairo_surface_write_to_png(surface_, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    if (error) *error = std::string("cannot write ") + path + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

void RasterSurface::Line(const DrawState& state, POINT a, POINT b) {
  const LOGPEN& pen = state.pen;
  if (pen.style == PS_NULL) return;
  if (pen.width <= 1) {
    // The step number selects the dash or gap, so skipped pixels keep what was there before.
    const detail::DashPattern& dash = detail::PatternOf(pen.style);
    const std::uint32_t rgb = ToPixel(pen.color);
    const bool invert = state.rop2 == R2_NOT;
    detail::ForEachLinePixel(a, b, width_, height_, [&](int x, int y, std::int64_t step) {
      if (dash.On(step)) Plot(x, y, rgb, invert);
    });
    return;
  }
  // Wide pens are solid with round ends, centred on the pixel centres.
  double x0 = a.x + 0.5, y0 = a.y + 0.5, x1 = b.x + 0.5, y1 = b.y + 0.5;
  // The margin grows with the pen so that a cut end and its round cap stay out of sight: for width
  // 10 the cut is at -74 and the cap reaches only to -69.
  double m = kMargin + pen.width;
  if (!ClipSegment(x0, y0, x1, y1, -m, -m, width_ + m, height_ + m)) return;
  Touch(std::min(x0, x1) - pen.width, std::min(y0, y1) - pen.width, std::max(x0, x1) + pen.width,
        std::max(y0, y1) + pen.width);
  cairo_t* cr = BeginCairo(state);
  SetMix(cr, state.rop2, pen.color);
  cairo_set_line_width(cr, pen.width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
  EndCairo();
}

// A pixel's index in the list is its position in the dash pattern, so the list must be in order
// along the outline.
void RasterSurface::OutlinePixels(const DrawState& state, std::vector<POINT>& pixels) {
  const detail::DashPattern& dash = detail::PatternOf(state.pen.style);
  const std::uint32_t rgb = ToPixel(state.pen.color);
  const bool invert = state.rop2 == R2_NOT;
  for (std::size_t i = 0; i < pixels.size(); ++i)
    if (dash.On(static_cast<std::int64_t>(i))) Plot(pixels[i].x, pixels[i].y, rgb, invert);
}

void RasterSurface::Ellipse(const DrawState& state, RECT box) {
  // A box less than 2 pixels wide or high draws nothing. The 64-bit subtraction keeps extreme
  // corners from overflowing.
  if (std::int64_t{box.right} - box.left < 2 || std::int64_t{box.bottom} - box.top < 2) return;
  if (state.brush.style != BS_NULL) {
    // Interior by rows, from the ellipse equation about the box centre.
    double cx = (static_cast<double>(box.left) + box.right - 1) / 2;
    // Centre and radii are in pixel indices with right and bottom exclusive: a box from 0 to 10
    // gives centre 4.5 and radius 4.5.
    double cy = (static_cast<double>(box.top) + box.bottom - 1) / 2;
    double rx = (static_cast<double>(box.right) - box.left - 1) / 2;
    double ry = (static_cast<double>(box.bottom) - box.top - 1) / 2;
    std::uint32_t rgb = ToPixel(state.brush.color);
    bool invert = state.rop2 == R2_NOT;
    int yFrom = std::max(0, box.top), yTo = static_cast<int>(std::min<std::int64_t>(height_ - 1, std::int64_t{box.bottom} - 1));
    for (int y = yFrom; y <= yTo; ++y) {
      double t = ry > 0 ? (y - cy) / ry : 0;
      if (std::fabs(t) >= 1) continue;
      double off = rx * std::sqrt(1 - t * t);
      // The half-pixel inset leaves the rim to the outline. In a box from 0 to 10, row 4 has off
      // of about 4.47, so l = 1 and r = 8, and columns 0 and 9 stay unfilled.
      double l = std::ceil(cx - off + 0.5), r = std::floor(cx + off - 0.5);
      int xl = static_cast<int>(std::max(l, 0.0));
      int xr = static_cast<int>(std::min(r, static_cast<double>(width_ - 1)));
      for (int x = xl; x <= xr; ++x) Plot(x, y, rgb, invert);
    }
  }
  if (state.pen.style == PS_NULL) return;
  if (state.pen.width <= 1) {
    detail::EllipsePixels(box, width_, height_, scratch_);
    OutlinePixels(state, scratch_);
    return;
  }
  // Here the centre is in Cairo coordinates, where pixel centres lie at .5, so a box from 0 to 10
  // is centred on 5 rather than 4.5.
  double cx = (static_cast<double>(box.left) + box.right) / 2;
  double cy = (static_cast<double>(box.top) + box.bottom) / 2;
  double rx = (static_cast<double>(box.right) - box.left - 1) / 2;
  double ry = (static_cast<double>(box.bottom) - box.top - 1) / 2;
  if (rx > 1e6 || ry > 1e6) return;  // beyond what a wide Cairo stroke can place exactly
  Touch(cx - rx - state.pen.width, cy - ry - state.pen.width, cx + rx + state.pen.width,
        cy + ry + state.pen.width);
  cairo_t* cr = BeginCairo(state);
  SetMix(cr, state.rop2, state.pen.color);
  cairo_set_line_width(cr, state.pen.width);
  // The scale turns a unit circle into the ellipse and is undone before the stroke. The path keeps
  // its shape, while the pen keeps an even width instead of being stretched with it.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, std::max(rx, 0.5), std::max(ry, 0.5));
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_restore(cr);
  cairo_stroke(cr);
  EndCairo();
}

// Starts from the same pixel list as a thin ellipse outline and lets KeepArc reduce it in place,
// so an arc lies on the pixels of the full ellipse. The brush plays no part.
void RasterSurface::Arc(const DrawState& state, RECT box, POINT start, POINT end) {
  if (state.pen.style == PS_NULL) return;
  if (std::int64_t{box.right} - box.left < 2 || std::int64_t{box.bottom} - box.top < 2) return;
  detail::EllipsePixels(box, width_, height_, scratch_);
  detail::KeepArc(box, start, end, scratch_);
  OutlinePixels(state, scratch_);
}

void RasterSurface::Polygon(const DrawState& state, std::span<const POINT> points) {
  if (points.size() < 2) return;
  // The fill comes first so that the outline ends up on top. Two points enclose nothing and get
  // only the outline.
  if (state.brush.style != BS_NULL && points.size() >= 3) {
    auto clipped = ClipPolygon(points, -kMargin, -kMargin, width_ + kMargin, height_ + kMargin);
    if (clipped.size() >= 3) {
      TouchPolygon(*this, clipped);
      cairo_t* cr = BeginCairo(state);
      SetMix(cr, state.rop2, state.brush.color);
      cairo_set_fill_rule(cr, state.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING
                                                            : CAIRO_FILL_RULE_EVEN_ODD);
      cairo_move_to(cr, clipped[0].first, clipped[0].second);
      for (std::size_t i = 1; i < clipped.size(); ++i)
        cairo_line_to(cr, clipped[i].first, clipped[i].second);
      cairo_close_path(cr);
      cairo_fill(cr);
      EndCairo();
    }
  }
  if (state.pen.style == PS_NULL) return;
  if (state.pen.width <= 1) {
    // The dash pattern runs on around the outline.
    const detail::DashPattern& dash = detail::PatternOf(state.pen.style);
    const std::uint32_t rgb = ToPixel(state.pen.color);
    const bool invert = state.rop2 == R2_NOT;
    // Each edge starts where the previous one left the pattern. Edges of 10 and 7 steps make the
    // third start at 17; the count uses the unclipped length, so parts outside the bitmap still
    // advance it.
    std::int64_t phase = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      POINT a = points[i], b = points[(i + 1) % points.size()];
      std::int64_t steps = std::max(std::llabs(std::int64_t{b.x} - a.x), std::llabs(std::int64_t{b.y} - a.y));
      detail::ForEachLinePixel(a, b, width_, height_, [&](int x, int y, std::int64_t step) {
        if (dash.On(phase + step)) Plot(x, y, rgb, invert);
      });
      phase += steps;
    }
    return;
  }
  // Wide outlines are separate strokes whose round ends cover the corners; the modulo adds the
  // closing edge.
  for (std::size_t i = 0; i < points.size(); ++i) Line(state, points[i], points[(i + 1) % points.size()]);
}

// Needs at least one point; callers pass three or more. The extra pixel on each side allows for
// rounding in the fill.
void RasterSurface::TouchPolygon(RasterSurface& surface,
                                 const std::vector<std::pair<double, double>>& points) {
  double x0 = points[0].first, x1 = x0, y0 = points[0].second, y1 = y0;
  for (const auto& [x, y] : points) {
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
  surface.Touch(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
}

// Overwrites with the given colour whatever the mix mode, for rectangles and polygons alike. A
// rectangle's right and bottom are exclusive, and an empty or reversed one fills nothing.
void RasterSurface::FillRegion(const DrawState& state, const Region& region, COLORREF color) {
  if (!region.isPolygon) {
    std::uint32_t rgb = ToPixel(color);
    int x0 = std::max(region.rect.left, 0), x1 = std::min(region.rect.right, width_);
    int y0 = std::max(region.rect.top, 0), y1 = std::min(region.rect.bottom, height_);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Plot(x, y, rgb, false);
    return;
  }
  auto clipped = ClipPolygon(region.points, -kMargin, -kMargin, width_ + kMargin, height_ + kMargin);
  if (clipped.size() < 3) return;
  TouchPolygon(*this, clipped);
  cairo_t* cr = BeginCairo(state);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetSource(cr, color);
  cairo_set_fill_rule(cr, region.fillMode == WINDING ? CAIRO_FILL_RULE_WINDING
                                                     : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_move_to(cr, clipped[0].first, clipped[0].second);
  for (std::size_t i = 1; i < clipped.size(); ++i) cairo_line_to(cr, clipped[i].first, clipped[i].second);
  cairo_close_path(cr);
  cairo_fill(cr);
  EndCairo();
}

// Points outside are ignored, and the mix mode is not applied.
void RasterSurface::SetPixel(const DrawState& state, int x, int y, COLORREF color) {
  (void)state;
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Plot(x, y, ToPixel(color), false);
}

COLORREF RasterSurface::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  // The mask drops the top byte, which carries no colour in this pixel format.
  return FromPixel(data_[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_) +
                         static_cast<std::size_t>(x)] & 0xFFFFFFu);
}

void RasterSurface::Text(const DrawState& state, int x, int y, std::string_view text) {
  if (text.empty()) return;
  ShowUtf8(state, x, y, Cp1252ToUtf8(text), text.size());
}

void RasterSurface::TextW(const DrawState& state, int x, int y, std::u16string_view text) {
  if (text.empty()) return;
  // Counts UTF-16 units, so a surrogate pair counts as two; that only makes the reach in ShowUtf8
  // more generous.
  ShowUtf8(state, x, y, Utf16ToUtf8(text), text.size());
}

void RasterSurface::ShowUtf8(const DrawState& state, int x, int y, const std::string& utf8,
                             std::size_t characters) {
  // Far outside the bitmap nothing of a text can show; Cairo's fixed point would wrap.
  double reach = detail::EmSize(state.font) * (static_cast<double>(characters) + 2);
  if (x < -reach || y < -reach || x > width_ + reach || y > height_ + reach) return;
  Touch(x - reach, y - reach, x + reach, y + reach);
  cairo_t* cr = BeginCairo(state);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  SetSource(cr, state.textColor);
  detail::ShowTextUtf8(cr, state.font, state.textAlign, x, y, utf8, false);
  EndCairo();
}

// Uses the context only to measure, so no pixel or dirty tile changes. Sizes are rounded to the
// nearest pixel.
SIZE RasterSurface::TextExtent(const LOGFONT& font, std::string_view text) {
  double w = 0, h = 0;
  detail::MeasureText(cr_, font, text, &w, &h);
  return {static_cast<std::int32_t>(std::lround(w)), static_cast<std::int32_t>(std::lround(h))};
}

}  // namespace gdi
