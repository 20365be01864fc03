// The integer rasteriser of the raster back end: which pixels a one-pixel cosmetic pen lights,
// as the Windows graphics interface lights them. Kept apart from the surface so that tests can
// check the pixel sets directly.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi::detail {

// Dash patterns of the cosmetic pen styles, in pixels along the major axis: on, off, on, ...
// A style without a pattern (solid) has length 0.
struct DashPattern {
  int length = 0;         // sum of the runs
  int runs[6] = {};       // run lengths, alternating on and off
  int count = 0;          // number of runs
  // True when the pixel at PHASE (counted from the start of the figure) is on.
  bool On(std::int64_t phase) const;
};
const DashPattern& PatternOf(int style);

// Calls PLOT(x, y, step) for each pixel of the line from A to B (B excluded) that lies inside
// [0, width) x [0, height); STEP is the pixel's index along the major axis from A, which the
// dash pattern counts. Far-away end points cost nothing: only the visible steps are walked.
template <class Plot>
void ForEachLinePixel(POINT a, POINT b, int width, int height, Plot&& plot);

// The outline pixels of the ellipse in BOX (right and bottom exclusive), each once, ordered
// counter-clockwise (as seen) from the rightmost point; only pixels inside the surface
// [0, width) x [0, height) are listed.
void EllipsePixels(RECT box, int width, int height, std::vector<POINT>& out);

// Keeps of PIXELS (as EllipsePixels lists them for BOX) those on the counter-clockwise arc from
// the radial through START to the radial through END, reordered to run from START.
void KeepArc(RECT box, POINT start, POINT end, std::vector<POINT>& pixels);

// ---- implementation of the template ----------------------------------------------------------

template <class Plot>
void ForEachLinePixel(POINT a, POINT b, int width, int height, Plot&& plot) {
  const std::int64_t x0 = a.x, y0 = a.y;
  const std::int64_t dx = std::int64_t{b.x} - x0, dy = std::int64_t{b.y} - y0;
  const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const bool xMajor = adx >= ady;
  const std::int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  if (major == 0 || width <= 0 || height <= 0) return;
  // Along the major axis the pixel of step i is m0 + sm * i; along the minor one n0 + sn * q
  // with q = floor((2 i minor + major) / (2 major)), the nearest row, a half rounding up.
  const std::int64_t m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;
  const int sm = xMajor ? sx : sy, sn = xMajor ? sy : sx;
  const std::int64_t mLimit = xMajor ? width : height, nLimit = xMajor ? height : width;
  std::int64_t first = 0, last = major - 1;
  // Visible range along the major axis.
  if (sm > 0) {
    first = std::max(first, -m0);
    last = std::min(last, mLimit - 1 - m0);
  } else {
    first = std::max(first, m0 - (mLimit - 1));
    last = std::min(last, m0);
  }
  // Visible range along the minor axis, with a step of margin; exact bounds are checked below.
  if (minor > 0) {
    double perStep = static_cast<double>(minor) / static_cast<double>(major);
    double lo, hi;
    if (sn > 0) {
      lo = (static_cast<double>(-n0) - 1.0) / perStep;
      hi = (static_cast<double>(nLimit - n0) + 1.0) / perStep;
    } else {
      lo = (static_cast<double>(n0 - nLimit) - 1.0) / perStep;
      hi = (static_cast<double>(n0) + 1.0) / perStep;
    }
    if (lo > static_cast<double>(first)) first = static_cast<std::int64_t>(lo);
    if (hi < static_cast<double>(last)) last = static_cast<std::int64_t>(hi) + 1;
    if (last > major - 1) last = major - 1;
  } else if (n0 < 0 || n0 >= nLimit) {
    return;
  }
  if (first > last) return;
  const std::int64_t twoMajor = 2 * major;
  std::int64_t num = 2 * first * minor + major;
  std::int64_t q = num / twoMajor, r = num % twoMajor;
  for (std::int64_t i = first; i <= last; ++i) {
    std::int64_t m = m0 + sm * i, n = n0 + sn * q;
    if (n >= 0 && n < nLimit) {
      if (xMajor)
        plot(static_cast<int>(m), static_cast<int>(n), i);
      else
        plot(static_cast<int>(n), static_cast<int>(m), i);
    }
    r += 2 * minor;
    if (r >= twoMajor) {
      r -= twoMajor;
      ++q;
    }
  }
}

}  // namespace gdi::detail
