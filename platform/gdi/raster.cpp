// Pixel sets of the one-pixel cosmetic pen: dash patterns, ellipse and arc outlines.
#include "platform/gdi/raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gdi::detail {

bool DashPattern::On(std::int64_t phase) const {
  if (length == 0) return true;
  int at = static_cast<int>(phase % length);
  for (int i = 0; i < count; ++i) {
    if (at < runs[i]) return (i & 1) == 0;
    at -= runs[i];
  }
  return false;
}

const DashPattern& PatternOf(int style) {
  // The pixel runs the cosmetic pens of the Windows graphics interface draw.
  static const DashPattern kSolid{};
  static const DashPattern kDash{24, {18, 6}, 2};
  static const DashPattern kDot{6, {3, 3}, 2};
  static const DashPattern kDashDot{24, {9, 6, 3, 6}, 4};
  static const DashPattern kDashDotDot{24, {9, 3, 3, 3, 3, 3}, 6};
  switch (style) {
    case PS_DASH: return kDash;
    case PS_DOT: return kDot;
    case PS_DASHDOT: return kDashDot;
    case PS_DASHDOTDOT: return kDashDotDot;
    default: return kSolid;
  }
}

namespace {

// Boxes up to this size take the midpoint walk; larger ones are sampled over the visible rows
// and columns only, so a circle zoomed to millions of pixels costs the surface's size.
constexpr std::int64_t kMidpointLimit = 4096;

// Midpoint walk of the ellipse inscribed in the inclusive pixel box x0..x1, y0..y1: the error
// term decides, per step from the left and right extremes towards the top and bottom, whether
// to move along X, along Y or both, so every pixel is the one nearest the true curve.
void MidpointEllipse(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                     std::vector<POINT>& out) {
  auto put = [&out](std::int64_t x, std::int64_t y) {
    out.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
  };
  std::int64_t a = x1 - x0, b = y1 - y0;
  std::int64_t bOdd = b & 1;
  double stepX = 4.0 * (1.0 - static_cast<double>(a)) * static_cast<double>(b * b);
  double stepY = 4.0 * static_cast<double>(bOdd + 1) * static_cast<double>(a * a);
  double err = stepX + stepY + static_cast<double>(bOdd * a * a);
  std::int64_t yLow = y0 + (b + 1) / 2;  // walks down
  std::int64_t yHigh = yLow - bOdd;       // walks up
  const double incY = 8.0 * static_cast<double>(a * a);
  const double incX = 8.0 * static_cast<double>(b * b);
  std::int64_t left = x0, right = x1;
  do {
    put(right, yLow);
    put(left, yLow);
    put(left, yHigh);
    put(right, yHigh);
    double e2 = 2 * err;
    if (e2 <= stepY) {
      ++yLow;
      --yHigh;
      stepY += incY;
      err += stepY;
    }
    if (e2 >= stepX || 2 * err > stepY) {
      ++left;
      --right;
      stepX += incX;
      err += stepX;
    }
  } while (left <= right);
  // A very flat ellipse stops before reaching its tips: finish them as short vertical runs.
  while (yLow - yHigh <= b) {
    put(left - 1, yLow);
    put(right + 1, yLow);
    ++yLow;
    put(left - 1, yHigh);
    put(right + 1, yHigh);
    --yHigh;
  }
}

// The outline of a very large ellipse over the visible part: per visible column the two
// nearest rows, per visible row the two nearest columns.
void SampledEllipse(RECT box, int width, int height, std::vector<POINT>& out) {
  double cx = (static_cast<double>(box.left) + box.right - 1) / 2;
  double cy = (static_cast<double>(box.top) + box.bottom - 1) / 2;
  double rx = (static_cast<double>(box.right) - box.left - 1) / 2;
  double ry = (static_cast<double>(box.bottom) - box.top - 1) / 2;
  auto push = [&](double x, double y) {
    double px = std::nearbyint(x), py = std::nearbyint(y);
    if (px >= 0 && py >= 0 && px < width && py < height)
      out.push_back({static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)});
  };
  int xFrom = std::max(0, box.left), xTo = static_cast<int>(std::min<std::int64_t>(width - 1, std::int64_t{box.right} - 1));
  for (int x = xFrom; x <= xTo && rx > 0; ++x) {
    double t = (x - cx) / rx;
    if (std::fabs(t) > 1) continue;
    double off = ry * std::sqrt(1 - t * t);
    push(x, cy - off);
    push(x, cy + off);
  }
  int yFrom = std::max(0, box.top), yTo = static_cast<int>(std::min<std::int64_t>(height - 1, std::int64_t{box.bottom} - 1));
  for (int y = yFrom; y <= yTo && ry > 0; ++y) {
    double t = (y - cy) / ry;
    if (std::fabs(t) > 1) continue;
    double off = rx * std::sqrt(1 - t * t);
    push(cx - off, y);
    push(cx + off, y);
  }
}

// Angle counter-clockwise as seen (Y down on the surface) of P about the box centre, 0 to 2 pi.
double AngleOf(RECT box, double px, double py) {
  double cx = (static_cast<double>(box.left) + box.right - 1) / 2;
  double cy = (static_cast<double>(box.top) + box.bottom - 1) / 2;
  double t = std::atan2(cy - py, px - cx);
  return t < 0 ? t + 2 * std::numbers::pi : t;
}

void SortByAngle(RECT box, double from, std::vector<POINT>& pixels) {
  const double full = 2 * std::numbers::pi;
  std::vector<std::pair<double, POINT>> keyed;
  keyed.reserve(pixels.size());
  for (POINT p : pixels) {
    double t = AngleOf(box, p.x, p.y) - from;
    if (t < 0) t += full;
    keyed.push_back({t, p});
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& l, const auto& r) {
    if (l.first != r.first) return l.first < r.first;
    return l.second.y != r.second.y ? l.second.y < r.second.y : l.second.x < r.second.x;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) pixels[i] = keyed[i].second;
}

}  // namespace

void EllipsePixels(RECT box, int width, int height, std::vector<POINT>& out) {
  out.clear();
  if (std::int64_t{box.right} - box.left < 1 || std::int64_t{box.bottom} - box.top < 1) return;
  if (box.right <= 0 || box.bottom <= 0 || box.left >= width || box.top >= height) return;
  std::int64_t w = std::int64_t{box.right} - box.left, h = std::int64_t{box.bottom} - box.top;
  if (w <= kMidpointLimit && h <= kMidpointLimit) {
    MidpointEllipse(box.left, box.top, std::int64_t{box.right} - 1, std::int64_t{box.bottom} - 1,
                    out);
    std::erase_if(out, [&](POINT p) { return p.x < 0 || p.y < 0 || p.x >= width || p.y >= height; });
  } else {
    SampledEllipse(box, width, height, out);
  }
  std::sort(out.begin(), out.end(),
            [](POINT l, POINT r) { return l.y != r.y ? l.y < r.y : l.x < r.x; });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  SortByAngle(box, 0.0, out);
}

void KeepArc(RECT box, POINT start, POINT end, std::vector<POINT>& pixels) {
  const double full = 2 * std::numbers::pi;
  double from = AngleOf(box, start.x, start.y);
  double to = AngleOf(box, end.x, end.y);
  double span = to - from;
  if (span <= 0) span += full;  // equal radials: the whole ellipse, as the Arc call draws it
  std::erase_if(pixels, [&](POINT p) {
    double t = AngleOf(box, p.x, p.y) - from;
    if (t < 0) t += full;
    return t > span;
  });
  SortByAngle(box, from, pixels);
}

}  // namespace gdi::detail
