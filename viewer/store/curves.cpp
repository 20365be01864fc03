// Arcs of bulges, ellipse and B-spline chains; see curves.h.
#include "viewer/store/curves.h"

#include <algorithm>
#include <cmath>

namespace pictor::curves {

namespace {

// Flattens bulge arcs, ellipse arcs and B-splines into points appended to the caller's vector.
// ToleranceFor derives the allowed chord error from a curve's extent; StepsFor turns that into
// equal steps for arcs and ellipses, while splines are sampled coarsely and then halved by Refine
// where they bend. InterpolateFitPoints draws nothing itself: it produces the knots and control
// points that AppendBSpline accepts. Bulge points leave out the start point, whereas ellipses and
// splines append both ends, which matters when chaining pieces.
constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxStep = 2.0 * kPi / 180.0;  // 2 degrees
constexpr int kMaxSteps = 1 << 14;               // one curve never makes more points than this
constexpr int kMaxDepth = 16;                    // B-spline refinement depth

double Dist(Pt a, Pt b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Distance of P from the segment A-B.
double DistToSegment(Pt p, Pt a, Pt b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // The projection of p on the segment as a fraction of its length; a zero-length segment uses t =
  // 0 and so measures the distance to a.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool Finite(Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Number of equal steps over SWEEP (radians) for a curve whose points move at most R per
// radian of parameter (R = radius of a circle, largest semi-axis of an ellipse), so that
// each chord stays within TOL of the curve and no step exceeds 2 degrees.
int StepsFor(double sweep, double R, double tol) {
  double step = kMaxStep;
  // The chord formula beats the 2 degree limit only when the tolerance is small against R, which
  // with ToleranceFor means an extent below about half of R. A full circle therefore gets 180
  // steps.
  if (R > 0 && tol < R) {
    // Chord error of a parameter step h is at most h^2 R / 8.
    step = std::min(step, std::sqrt(8.0 * tol / R));
  }
  // The small subtraction stops rounding noise from adding a step, so a quotient a hair above 180
  // stays 180.
  const double n = std::ceil(std::fabs(sweep) / step - 1e-9);
  // Written as a negation so that NaN, like a zero sweep, ends up as one step.
  if (!(n >= 1)) return 1;
  return n > kMaxSteps ? kMaxSteps : static_cast<int>(n);
}

double AngleDeg(Pt from, Pt to) {
  double a = std::atan2(to.y - from.y, to.x - from.x) * 180.0 / kPi;
  if (a < 0) a += 360.0;
  // A tiny negative angle plus 360 can round to exactly 360, which is folded back to 0 here.
  if (a >= 360.0) a -= 360.0;
  return a;
}

// --- B-spline evaluation --------------------------------------------------------------------

struct Spline {
  int p;
  // The vectors are held by reference and must outlive the Spline.
  const std::vector<double>& U;
  const std::vector<Pt>& P;
  const std::vector<double>& W;
  int n;  // number of control points

  // Returns the index s of the knot span containing u, kept within p to n - 1 so that Eval finds p
  // + 1 control points ending at s. Values outside the domain use its first or last non-empty
  // span.
  int FindSpan(double u) const {
    if (u >= U[static_cast<std::size_t>(n)]) {
      // The last non-empty span.
      int s = n - 1;
      while (s > p && U[static_cast<std::size_t>(s)] >= U[static_cast<std::size_t>(n)]) --s;
      // For p = 1, n = 3 and knots 0 0 1 1 1, u = 1 starts at s = 2, finds that span empty and
      // steps back to 1.
      return s;
    }
    if (u <= U[static_cast<std::size_t>(p)]) {
      int s = p;
      while (s < n - 1 && U[static_cast<std::size_t>(s + 1)] <= u) ++s;
      return s;
    }
    const auto first = U.begin() + p;
    const auto last = U.begin() + n + 1;
    // The first knot greater than u closes the span, so the one before it opens it; repeated knots
    // are passed over.
    const auto it = std::upper_bound(first, last, u);
    return static_cast<int>(it - U.begin()) - 1;
  }

  // de Boor's algorithm in homogeneous coordinates.
  Pt Eval(double u) const {
    const int s = FindSpan(u);
    // Sixteen entries hold p + 1 values, so the degree must not exceed 15; AppendBSpline and
    // InterpolateFitPoints both ensure this.
    double dx[16], dy[16], dw[16];
    for (int j = 0; j <= p; ++j) {
      const std::size_t i = static_cast<std::size_t>(s - p + j);
      const double w = W.empty() ? 1.0 : W[i];
      dx[j] = P[i].x * w;
      dy[j] = P[i].y * w;
      dw[j] = w;
    }
    for (int r = 1; r <= p; ++r) {
      // Runs downwards because entry j needs entry j - 1 from the previous level, before it is
      // overwritten.
      for (int j = p; j >= r; --j) {
        const std::size_t i = static_cast<std::size_t>(s - p + j);
        const double den = U[i + static_cast<std::size_t>(p - r + 1)] - U[i];
        const double a = den != 0 ? (u - U[i]) / den : 0;
        dx[j] = (1 - a) * dx[j - 1] + a * dx[j];
        dy[j] = (1 - a) * dy[j - 1] + a * dy[j];
        dw[j] = (1 - a) * dw[j - 1] + a * dw[j];
      }
    }
    const double w = dw[p] != 0 ? dw[p] : 1;
    return Pt{dx[p] / w, dy[p] / w};
  }
};

// Appends the points after a up to and including b, so neighbouring intervals join without
// duplicates. Only the midpoint is tested against the chord, and an S-shaped piece could pass that
// test by chance, so callers must start from short intervals. The depth limit bounds one interval
// to 65536 points.
void Refine(const Spline& s, double u0, Pt a, double u1, Pt b, double tol, int depth,
            std::vector<Pt>& out) {
  const double um = 0.5 * (u0 + u1);
  const Pt m = s.Eval(um);
  if (depth >= kMaxDepth || DistToSegment(m, a, b) <= tol) {
    out.push_back(b);
    return;
  }
  Refine(s, u0, a, um, m, tol, depth + 1, out);
  Refine(s, um, m, u1, b, tol, depth + 1, out);
}

// Non-zero basis functions N[0..p] of span S at U (The NURBS Book, A2.2).
void BasisFuns(int s, double u, int p, const std::vector<double>& U, double* N) {
  double left[16], right[16];
  N[0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[j] = u - U[static_cast<std::size_t>(s + 1 - j)];
    right[j] = U[static_cast<std::size_t>(s + j)] - u;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      const double den = right[r + 1] + left[j - r];
      const double temp = den != 0 ? N[r] / den : 0;
      // N is updated in place, with saved carrying the share that belongs to the next entry. For
      // degree 1 on a span from 0 to 1, u = 0.25 gives N = 0.75, 0.25.
      N[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    N[j] = saved;
  }
}

}  // namespace

double ToleranceFor(double span) {
  // An extent of 3200 allows an error of 1. The floor keeps the tolerance positive when the extent
  // is zero, since StepsFor divides by a step derived from it.
  const double t = std::fabs(span) / 3200.0;
  return t > 1e-12 ? t : 1e-12;
}

bool ArcOfBulge(Pt a, Pt b, double bulge, BulgeArc& arc) {
  // Straight or unusable segments return false and leave arc untouched.
  if (bulge == 0 || !std::isfinite(bulge) || !Finite(a) || !Finite(b)) return false;
  const double c = Dist(a, b);
  if (!(c > 0)) return false;
  const double ux = (b.x - a.x) / c, uy = (b.y - a.y) / c;
  // Signed distance from the chord's midpoint to the centre, positive to the left of a to b. For a
  // = (0,0), b = (2,0) and bulge 0.5, off is 0.75, the centre is (1, 0.75) and the radius is 1.25.
  const double off = 0.5 * c * (1.0 - bulge * bulge) / (2.0 * bulge);
  const Pt centre{0.5 * (a.x + b.x) - uy * off, 0.5 * (a.y + b.y) + ux * off};
  arc.centre = centre;
  arc.radius = c * (1.0 + bulge * bulge) / (4.0 * std::fabs(bulge));
  const double angA = AngleDeg(centre, a), angB = AngleDeg(centre, b);
  // The stored angles run counter-clockwise from start to end, so a negative bulge, which travels
  // clockwise from a to b, swaps them.
  if (bulge > 0) {
    arc.startDeg = angA;
    arc.endDeg = angB;
  } else {
    arc.startDeg = angB;
    arc.endDeg = angA;
  }
  return true;
}

void AppendBulgePoints(Pt a, Pt b, double bulge, std::vector<Pt>& out) {
  BulgeArc arc;
  // Without an arc the segment becomes a straight line to b.
  if (!ArcOfBulge(a, b, bulge, arc)) {
    out.push_back(b);
    return;
  }
  const double sweep = 4.0 * std::atan(bulge);  // signed, counter-clockwise positive
  // An arc of half a circle or more is as wide as its diameter; a shorter one is measured by its
  // chord.
  const double span = std::fabs(sweep) >= kPi ? 2.0 * arc.radius : Dist(a, b);
  const int n = StepsFor(sweep, arc.radius, ToleranceFor(span));
  const double a0 = std::atan2(a.y - arc.centre.y, a.x - arc.centre.x);
  for (int i = 1; i < n; ++i) {
    const double t = a0 + sweep * i / n;
    out.push_back(Pt{arc.centre.x + arc.radius * std::cos(t), arc.centre.y + arc.radius * std::sin(t)});
  }
  // The given b is appended rather than a computed point, so the next segment starts exactly where
  // this one ends.
  out.push_back(b);
}

void AppendEllipse(Pt centre, Pt u, Pt v, double t0, double t1, std::vector<Pt>& out) {
  auto at = [&](double t) {
    const double c = std::cos(t), s = std::sin(t);
    return Pt{centre.x + c * u.x + s * v.x, centre.y + c * u.y + s * v.y};
  };
  if (!std::isfinite(t0) || !std::isfinite(t1) || !Finite(centre) || !Finite(u) || !Finite(v)) return;
  const double sweep = t1 - t0;
  // Largest semi-diameter: the larger singular value of the matrix [u v].
  const double uu = u.x * u.x + u.y * u.y, vv = v.x * v.x + v.y * v.y, uv = u.x * v.x + u.y * v.y;
  // u and v need not be perpendicular. For u = (3,0) and v = (0,2) this gives sqrt(0.5 * (13 + 5))
  // = 3.
  const double R = std::sqrt(0.5 * (uu + vv + std::sqrt((uu - vv) * (uu - vv) + 4 * uv * uv)));
  // The arc's own extent, from a coarse sample.
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  // Measuring the arc rather than the whole ellipse gives a short piece of a large ellipse a finer
  // tolerance.
  for (int i = 0; i <= 16; ++i) {
    const Pt p = at(t0 + sweep * i / 16);
    minX = std::min(minX, p.x); maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y); maxY = std::max(maxY, p.y);
  }
  const int n = StepsFor(sweep, R, ToleranceFor(std::max(maxX - minX, maxY - minY)));
  for (int i = 0; i <= n; ++i) out.push_back(at(i == n ? t1 : t0 + sweep * i / n));
}

bool AppendBSpline(int degree, const std::vector<double>& knots, const std::vector<Pt>& ctrl,
                   const std::vector<double>& weights, std::vector<Pt>& out) {
  const int n = static_cast<int>(ctrl.size());
  // All checks come before the first append, so a false return leaves out unchanged.
  if (degree < 1 || degree > 15 || n < degree + 1) return false;
  if (knots.size() != static_cast<std::size_t>(n + degree + 1)) return false;
  if (!weights.empty() && weights.size() != ctrl.size()) return false;
  for (std::size_t i = 0; i < knots.size(); ++i) {
    if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) return false;
  }
  for (const Pt& p : ctrl) {
    if (!Finite(p)) return false;
  }
  for (double w : weights) {
    // Positive weights keep the homogeneous divisor in Eval above zero.
    if (!(w > 0) || !std::isfinite(w)) return false;
  }
  const Spline s{degree, knots, ctrl, weights, n};
  // The curve is defined only between these two knots; the outer ones just shape the basis.
  const double u0 = knots[static_cast<std::size_t>(degree)];
  const double u1 = knots[static_cast<std::size_t>(n)];
  if (!(u1 > u0)) return false;
  // Coarse samples: 4 (degree + 1) per non-empty knot span.
  std::vector<double> us;
  for (int i = degree; i < n; ++i) {
    const double a = knots[static_cast<std::size_t>(i)], b = knots[static_cast<std::size_t>(i + 1)];
    if (!(b > a)) continue;
    const int k = 4 * (degree + 1);
    // Leaves out the span's end b, which the next non-empty span or the final u1 supplies. A cubic
    // gets 16 samples per span.
    for (int j = 0; j < k; ++j) us.push_back(a + (b - a) * j / k);
  }
  us.push_back(u1);
  std::vector<Pt> coarse;
  coarse.reserve(us.size());
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (double u : us) {
    const Pt p = s.Eval(u);
    coarse.push_back(p);
    minX = std::min(minX, p.x); maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y); maxY = std::max(maxY, p.y);
  }
  const double tol = ToleranceFor(std::max(maxX - minX, maxY - minY));
  out.push_back(coarse[0]);
  for (std::size_t i = 1; i < coarse.size(); ++i) {
    Refine(s, us[i - 1], coarse[i - 1], us[i], coarse[i], tol, 0, out);
  }
  return true;
}

// Builds a curve through the fit points with one control point per point kept. The outputs are
// valid only on a true return, as knots may already be overwritten when the solve fails.
bool InterpolateFitPoints(const std::vector<Pt>& fitIn, int degree, std::vector<double>& knots,
                          std::vector<Pt>& ctrl) {
  std::vector<Pt> Q;
  Q.reserve(fitIn.size());
  for (const Pt& p : fitIn) {
    if (!Finite(p)) return false;
    // Consecutive duplicates would get equal parameters and thus two identical rows in the system.
    if (Q.empty() || Dist(Q.back(), p) > 0) Q.push_back(p);
  }
  const int m = static_cast<int>(Q.size()) - 1;
  if (m < 1) return false;
  // Too few points lower the degree: two distinct points give a straight line of degree 1.
  const int p = std::clamp(degree, 1, std::min(m, 15));
  // Chord-length parameters.
  std::vector<double> u(static_cast<std::size_t>(m + 1), 0.0);
  double total = 0;
  for (int k = 1; k <= m; ++k) total += Dist(Q[static_cast<std::size_t>(k - 1)], Q[static_cast<std::size_t>(k)]);
  for (int k = 1; k < m; ++k) {
    // Chords of length 3 and 1 give the parameters 0, 0.75 and 1.
    u[static_cast<std::size_t>(k)] =
        u[static_cast<std::size_t>(k - 1)] + Dist(Q[static_cast<std::size_t>(k - 1)], Q[static_cast<std::size_t>(k)]) / total;
  }
  u[static_cast<std::size_t>(m)] = 1.0;
  // Knots by averaging.
  knots.assign(static_cast<std::size_t>(m + p + 2), 0.0);
  for (int j = 1; j <= m - p; ++j) {
    double sum = 0;
    for (int i = j; i <= j + p - 1; ++i) sum += u[static_cast<std::size_t>(i)];
    // Each inner knot is the mean of p successive parameters; with m = 4 and p = 3 the only one is
    // (u1 + u2 + u3) / 3. The p + 1 zeros before and ones after make the curve start and end on
    // the outer fit points.
    knots[static_cast<std::size_t>(j + p)] = sum / p;
  }
  for (int j = m + 1; j <= m + p + 1; ++j) knots[static_cast<std::size_t>(j)] = 1.0;
  // The banded system A P = Q, A(k, c) stored for |k - c| <= h.
  const int N = m + 1, h = p + 1, w = 2 * h + 1;
  std::vector<double> A(static_cast<std::size_t>(N * w), 0.0);
  // Valid only inside the band: column c of row r sits at offset c - r + h, from 0 to 2h.
  auto at = [&](int r, int c) -> double& { return A[static_cast<std::size_t>(r * w + (c - r + h))]; };
  const std::vector<double> noWeights;
  // FindSpan reads only knots and n, so placeholder control points are enough here.
  const std::vector<Pt> dummy(static_cast<std::size_t>(N));
  const Spline sp{p, knots, dummy, noWeights, N};
  for (int k = 0; k <= m; ++k) {
    const int s = sp.FindSpan(u[static_cast<std::size_t>(k)]);
    double Nb[16];
    BasisFuns(s, u[static_cast<std::size_t>(k)], p, knots, Nb);
    for (int j = 0; j <= p; ++j) {
      const int c = s - p + j;
      if (Nb[j] == 0) continue;
      if (std::abs(c - k) > h) return false;
      at(k, c) = Nb[j];
    }
  }
  std::vector<Pt> rhs = Q;
  for (int k = 0; k < N; ++k) {
    const double piv = at(k, k);
    // Elimination swaps no rows, which would break the band layout, so a vanishing pivot ends in
    // failure.
    if (std::fabs(piv) < 1e-14) return false;
    for (int r = k + 1; r <= std::min(N - 1, k + h); ++r) {
      // The factor must be taken before the loop below, whose first pass clears at(r, k).
      const double f = at(r, k) / piv;
      if (f == 0) continue;
      for (int c = k; c <= std::min(N - 1, k + h); ++c) at(r, c) -= f * at(k, c);
      rhs[static_cast<std::size_t>(r)].x -= f * rhs[static_cast<std::size_t>(k)].x;
      rhs[static_cast<std::size_t>(r)].y -= f * rhs[static_cast<std::size_t>(k)].y;
    }
  }
  ctrl.assign(static_cast<std::size_t>(N), Pt{});
  // Solves from the last row upwards, since each control point depends on those after it.
  for (int k = N - 1; k >= 0; --k) {
    double x = rhs[static_cast<std::size_t>(k)].x, y = rhs[static_cast<std::size_t>(k)].y;
    for (int c = k + 1; c <= std::min(N - 1, k + h); ++c) {
      x -= at(k, c) * ctrl[static_cast<std::size_t>(c)].x;
      y -= at(k, c) * ctrl[static_cast<std::size_t>(c)].y;
    }
    ctrl[static_cast<std::size_t>(k)] = Pt{x / at(k, k), y / at(k, k)};
  }
  return true;
}

}  // namespace pictor::curves
