// Exact integer predicates of the polygon module. Grid coordinates are below 2^62 in
// magnitude, so a difference fits in 64 bits and a product of two differences, and the
// difference of two such products, in a signed 128-bit integer.
#pragma once

#include <cstdint>

#include "triangulation/polygon/polygon.h"

namespace trivola::exact {

using i128 = Int128;

inline int Sign(i128 v) { return (v > 0) - (v < 0); }

// Twice the signed area of (a, b, c): > 0 when c lies left of a -> b.
inline i128 Cross(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by,
                  std::int64_t cx, std::int64_t cy) {
  const i128 ux = static_cast<i128>(bx) - ax, uy = static_cast<i128>(by) - ay;
  const i128 vx = static_cast<i128>(cx) - ax, vy = static_cast<i128>(cy) - ay;
  return ux * vy - uy * vx;
}

inline int Orient(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by,
                  std::int64_t cx, std::int64_t cy) {
  return Sign(Cross(ax, ay, bx, by, cx, cy));
}

// Cross product of two direction vectors.
inline i128 CrossDir(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
  return static_cast<i128>(ax) * by - static_cast<i128>(ay) * bx;
}

// Lexicographic order of points, x then y.
inline bool LexLess(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
  return ax < bx || (ax == bx && ay < by);
}

// Half of the plane of a direction: 0 for angles in [0, pi), 1 for [pi, 2 pi).
inline int Half(std::int64_t dx, std::int64_t dy) { return (dy > 0 || (dy == 0 && dx > 0)) ? 0 : 1; }

// Counter-clockwise angular order from the positive x axis; equal directions compare equal.
inline int CompareAngle(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
  const int ha = Half(ax, ay), hb = Half(bx, by);
  if (ha != hb) return ha < hb ? -1 : 1;
  return -Sign(CrossDir(ax, ay, bx, by));
}

// Floor of n / d for d > 0.
inline i128 FloorDiv(i128 n, i128 d) {
  i128 q = n / d;
  if ((n % d != 0) && (n < 0)) --q;
  return q;
}

// n / d rounded to the nearest integer (halves away from the floor), d > 0.
inline i128 RoundDiv(i128 n, i128 d) {
  i128 q = FloorDiv(n, d);
  const i128 r = n - q * d;  // 0 <= r < d
  if (r >= d - r) ++q;
  return q;
}

// Number of significant bits of |v|.
inline int BitLength(i128 v) {
  if (v < 0) v = -v;
  int n = 0;
  while (v != 0) {
    v >>= 1;
    ++n;
  }
  return n;
}

}  // namespace trivola::exact
