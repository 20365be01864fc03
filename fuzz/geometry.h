// Exact integer geometry of the polygon fuzz targets: signed areas and a simplicity test that
// decide on exact integer signs, and rings generated from fuzz bytes.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "fuzz/scratch.h"

namespace fuzz {

struct IPoint {
  std::int64_t x, y;
};
using IRing = std::vector<IPoint>;

__extension__ typedef __int128 Wide;

inline Wide Cross(const IPoint& o, const IPoint& a, const IPoint& b) {
  return static_cast<Wide>(a.x - o.x) * (b.y - o.y) - static_cast<Wide>(a.y - o.y) * (b.x - o.x);
}

inline int Sign(Wide v) { return (v > 0) - (v < 0); }

// Twice the signed area of the ring (positive counter-clockwise).
inline Wide TwiceArea(const IRing& r) {
  Wide sum = 0;
  for (std::size_t i = 0, n = r.size(); i < n; ++i) {
    const IPoint& a = r[i];
    const IPoint& b = r[(i + 1) % n];
    sum += static_cast<Wide>(a.x) * b.y - static_cast<Wide>(b.x) * a.y;
  }
  return sum;
}

// R lies on the closed segment p-q (given that the three are collinear).
inline bool Within(const IPoint& p, const IPoint& q, const IPoint& r) {
  return (p.x < q.x ? p.x : q.x) <= r.x && r.x <= (p.x < q.x ? q.x : p.x) &&
         (p.y < q.y ? p.y : q.y) <= r.y && r.y <= (p.y < q.y ? q.y : p.y);
}

// The closed segments a-b and c-d share a point.
inline bool SegmentsMeet(const IPoint& a, const IPoint& b, const IPoint& c, const IPoint& d) {
  const int o1 = Sign(Cross(a, b, c)), o2 = Sign(Cross(a, b, d));
  const int o3 = Sign(Cross(c, d, a)), o4 = Sign(Cross(c, d, b));
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return (o1 == 0 && Within(a, b, c)) || (o2 == 0 && Within(a, b, d)) ||
         (o3 == 0 && Within(c, d, a)) || (o4 == 0 && Within(c, d, b));
}

// A simple polygon: at least three points, non-zero area, adjacent edges meet only at their
// shared point (no spike back along an edge), other edges never meet.
inline bool IsSimple(const IRing& r) {
  const std::size_t n = r.size();
  if (n < 3 || TwiceArea(r) == 0) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const IPoint& a = r[i];
    const IPoint& b = r[(i + 1) % n];
    if (a.x == b.x && a.y == b.y) return false;
    // The next edge b-c turns back over a-b.
    const IPoint& c = r[(i + 2) % n];
    if (Sign(Cross(a, b, c)) == 0 && ((c.x - b.x) * (a.x - b.x) + (c.y - b.y) * (a.y - b.y)) > 0)
      return false;
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // adjacent through the closing edge
      if (SegmentsMeet(a, b, r[j], r[(j + 1) % n])) return false;
    }
  }
  return true;
}

// A star-shaped ring of 3 to 18 points around (cx, cy): angles strictly increasing, radii
// between a fifth of the radius and the radius. Simple before rounding; callers that need a
// simple ring test it.
inline IRing StarRing(Bytes& in, std::int64_t cx, std::int64_t cy, std::int64_t radius) {
  const int n = 3 + in.U8() % 16;
  IRing ring;
  for (int k = 0; k < n; ++k) {
    const double angle = (k + 0.8 * in.U8() / 255.0) * 6.283185307179586 / n;
    const double r = static_cast<double>(radius) * (0.2 + 0.8 * in.U8() / 255.0);
    ring.push_back({cx + static_cast<std::int64_t>(std::llround(r * std::cos(angle))),
                    cy + static_cast<std::int64_t>(std::llround(r * std::sin(angle)))});
  }
  return ring;
}

// A ring of 3 to 18 arbitrary points on a grid of `cells` steps of `step` (crossings allowed).
inline IRing RawRing(Bytes& in, int cells, std::int64_t step) {
  const int n = 3 + in.U8() % 16;
  IRing ring;
  for (int k = 0; k < n; ++k) ring.push_back({(in.U8() % cells) * step, (in.U8() % cells) * step});
  return ring;
}

}  // namespace fuzz
