// Geometric predicates of the mesh kernel, in doubles with the library's absolute tolerances.
//
// Orient is evaluated relative to its first point, (b - a) x (c - a): the same value as the
// expanded six-product form exactly, but its rounding is relative to the triangle's size, so
// the 0.00001 collinearity tests still hold at projected survey coordinates (x near 500 000,
// y near 6 000 000), where the expanded form loses nearly every collinear triple to rounding.
#pragma once

#include <cmath>

#include "triangulation/trivola.h"

namespace trivola {

inline constexpr double kCoincident = 0.0001;  // |dx| and |dy| below this: same point
inline constexpr double kCollinear = 0.00001;  // |Orient| below this: collinear

// Twice the signed area of a, b, c; positive when they run counter-clockwise.
inline double Orient(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}
inline double Orient(const CVertex& a, const CVertex& b, const CVertex& c) {
  return Orient(a.x, a.y, b.x, b.y, c.x, c.y);
}

// |Orient(a, b, c)| < 0.00001.
inline bool Collinear(const CVertex& a, const CVertex& b, const CVertex& c) {
  return std::fabs(Orient(a, b, c)) < kCollinear;
}

// Largest permanent (sum of the absolute products) of an in-circle determinant that the exact
// evaluation takes on: far below the overflow of its fourth-degree products.
inline constexpr double kInCircleRange = 1e280;

// Exact sign of the in-circle determinant (below), for the cases the double evaluation cannot
// decide; returns a value of that sign (0 exactly for four cocircular points).
double InCircleExact(const CVertex& a, const CVertex& b, const CVertex& c, const CVertex& p);

// Positive when p lies strictly inside the circumcircle of the counter-clockwise a, b, c.
// Evaluated in doubles; when the value lies within the rounding error bound of the evaluation,
// the sign is decided exactly instead. Without that, a nearly cocircular quad (common among
// the collinear skirt strips) tests positive from both of its diagonals, and every flip pass
// flips it back and forth until the pass limit.
inline double InCircle(const CVertex& a, const CVertex& b, const CVertex& c, const CVertex& p) {
  const double ax = a.x - p.x, ay = a.y - p.y;
  const double bx = b.x - p.x, by = b.y - p.y;
  const double cx = c.x - p.x, cy = c.y - p.y;
  const double aLift = ax * ax + ay * ay;
  const double bLift = bx * bx + by * by;
  const double cLift = cx * cx + cy * cy;
  const double det = aLift * (bx * cy - by * cx) + bLift * (cx * ay - cy * ax) + cLift * (ax * by - ay * bx);
  const double permanent = (std::fabs(bx * cy) + std::fabs(by * cx)) * aLift +
                           (std::fabs(cx * ay) + std::fabs(cy * ax)) * bLift +
                           (std::fabs(ax * by) + std::fabs(ay * bx)) * cLift;
  // Error bound of this evaluation order, (10 + 96 eps) eps * permanent, rounded up.
  constexpr double kBound = 1.2e-15;
  if (det > kBound * permanent || -det > kBound * permanent) return det;
  // Coordinates whose products overflow give no sign at all: such a quad counts as cocircular
  // (no flip), and the exact evaluation, whose expansions never shrink on infinities and NaNs,
  // is not tried.
  if (!(permanent < kInCircleRange)) return 0.0;
  return InCircleExact(a, b, c, p);
}

// The files hold coordinates to 0.001: every vertex goes into the mesh on that grid, so that
// the written mesh is the computed one (no triangle turns flat or over when it is written).
inline double OnGrid(double v) { return std::round(v * 1000.0) / 1000.0; }
inline void PlaceOnGrid(CVertex& v) {
  v.x = OnGrid(v.x);
  v.y = OnGrid(v.y);
}

// Of the 5 x 5 grid points about `centre`, the one nearest to `exact` that `fits` takes (a
// copy of centre moved there); false, with `out` unchanged, when none fits. A crossing whose own
// grid point would leave a flat or turned triangle takes one of these instead: the chain of
// edges then stays within 0.003 of its segment.
template <class Fits>
bool NearestFittingGridPoint(const CVertex& centre, const CVertex& exact, Fits fits, CVertex& out) {
  double best = HUGE_VAL;
  bool placed = false;
  for (int i = -2; i <= 2; ++i) {
    for (int j = -2; j <= 2; ++j) {
      CVertex g = centre;
      g.x = OnGrid(centre.x + i * 0.001);
      g.y = OnGrid(centre.y + j * 0.001);
      const double d = std::hypot(g.x - exact.x, g.y - exact.y);
      if (d < best && fits(g)) {
        best = d;
        out = g;
        placed = true;
      }
    }
  }
  return placed;
}

// |p.x - q.x| < 0.0001 and |p.y - q.y| < 0.0001.
inline bool Coincident(const CVertex& p, const CVertex& q) {
  return std::fabs(p.x - q.x) < kCoincident && std::fabs(p.y - q.y) < kCoincident;
}

// p is right of the half-edge o->d: Orient(o, p, d) > 0.
inline bool RightOf(const CVertex& p, const CVertex& o, const CVertex& d) {
  return Orient(o, p, d) > 0.0;
}

}  // namespace trivola
