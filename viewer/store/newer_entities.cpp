// Newer entities and curved polyline segments as store rows; see newer_entities.h.
#include "viewer/store/newer_entities.h"

#include <algorithm>
#include <cmath>

#include "platform/vb/vb.h"

namespace pictor {

namespace {

using curves::Pt;
constexpr double kPi = 3.14159265358979323846;

double Num(const GroupPairs& g, std::size_t i) {
  const double v = vb::Val(g.Value(i));
  return std::isfinite(v) ? v : 0.0;
}

// The value of the first pair with CODE, or FALLBACK.
double First(const GroupPairs& g, int code, double fallback) {
  const std::size_t i = g.Find(code);
  return i < g.size() ? Num(g, i) : fallback;
}

float F(double v) { return static_cast<float>(v); }

// A count or flag value of the file as an integer, clamped to what a drawing can hold (a
// value beyond the range of the integer types reads as the nearest end).
std::int64_t Whole(double v) {
  if (!(v > -2e9)) return v != v ? 0 : -2000000000;
  if (v > 2e9) return 2000000000;
  return static_cast<std::int64_t>(std::llround(v));
}

// The end parameter T1 of a sweep from T0, above T0 by less than a turn (a whole turn when
// both are equal and FULL); both reduced to one turn first, so huge values cannot stall.
void SweepFrom(double& t0, double& t1, bool full) {
  t0 = std::fmod(t0, 2 * kPi);
  t1 = std::fmod(t1, 2 * kPi);
  if (!std::isfinite(t0) || !std::isfinite(t1)) {
    t0 = 0;
    t1 = 2 * kPi;
    return;
  }
  while (t1 < t0) t1 += 2 * kPi;
  if (t1 == t0 && full) t1 = t0 + 2 * kPi;
}

double Dist(Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Points of a plane (OCS) mapped into world X, Y.
void ToWorld(const Ocs& ocs, double elevation, std::vector<Pt>& pts) {
  if (ocs.IsWorld()) return;
  for (Pt& p : pts) {
    double x = 0, y = 0;
    ocs.ToWorldXY(p.x, p.y, elevation, x, y);
    p = Pt{x, y};
  }
}

}  // namespace

Vec3 ExtrusionOf(const GroupPairs& g) {
  return Vec3{First(g, 210, 0), First(g, 220, 0), First(g, 230, 1)};
}

bool EmitChain(const std::vector<Pt>& pts, float width, const EntityStyle& s, RowSink& sink) {
  PolySegRec r;
  r.Width = width;
  r.LayerID = s.LayerID;
  r.Color = s.Color;
  r.Bulge = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    r.X1 = F(pts[i - 1].x);
    r.Y1 = F(pts[i - 1].y);
    r.X2 = F(pts[i].x);
    r.Y2 = F(pts[i].y);
    if (!sink.Segment(r)) return false;
  }
  return true;
}

bool EmitBulgedSegment(Pt p, Pt n, double bulge, double E, float width, const EntityStyle& s,
                       RowSink& sink, std::vector<Pt>& scratch) {
  if (bulge == 0) {
    PolySegRec r;
    r.X1 = F(p.x * E);
    r.Y1 = F(p.y);
    r.X2 = F(n.x * E);
    r.Y2 = F(n.y);
    r.Width = width;
    r.LayerID = s.LayerID;
    r.Color = s.Color;
    return sink.Segment(r);
  }
  curves::BulgeArc arc;
  if (width == 0 && (E == 1 || E == -1) && curves::ArcOfBulge(p, n, bulge, arc)) {
    CircleRec c;
    c.X = F(arc.centre.x * E);
    c.Y = F(arc.centre.y);
    c.Radius = F(arc.radius);
    double a0 = arc.startDeg, a1 = arc.endDeg;
    if (E < 0) {
      const double m0 = 180 - a1, m1 = 180 - a0;
      a0 = m0 < 0 ? m0 + 360 : m0;
      a1 = m1 < 0 ? m1 + 360 : m1;
    }
    c.StartAngle = F(a0);
    c.EndAngle = F(a1);
    if (c.StartAngle == c.EndAngle) {
      // Too short for the angles to differ in single precision: a straight segment.
      scratch.assign({Pt{p.x * E, p.y}, Pt{n.x * E, n.y}});
      return EmitChain(scratch, width, s, sink);
    }
    c.LayerID = s.LayerID;
    c.Color = s.Color;
    c.LineType = s.LineType;
    return sink.Arc(c);
  }
  scratch.clear();
  scratch.push_back(p);
  curves::AppendBulgePoints(p, n, bulge, scratch);
  for (Pt& q : scratch) q.x *= E;
  return EmitChain(scratch, width, s, sink);
}

bool EmitOcsArc(const Ocs& ocs, double cx, double cy, double elevation, double radius, double start,
                double end, const EntityStyle& s, RowSink& sink) {
  if (ocs.IsFlat()) {
    CircleRec c;
    double x = cx, y = cy;
    ocs.ToWorldXY(cx, cy, elevation, x, y);
    c.X = F(x);
    c.Y = F(y);
    c.Radius = F(radius);
    double a0 = start, a1 = end;
    if (ocs.Mirrors() && !(start == 0 && end == 0)) {
      a0 = 180 - end;
      a1 = 180 - start;
      if (a0 < 0) a0 += 360;
      if (a1 < 0) a1 += 360;
    }
    c.StartAngle = F(a0);
    c.EndAngle = F(a1);
    c.LayerID = s.LayerID;
    c.Color = s.Color;
    c.LineType = s.LineType;
    return sink.Arc(c);
  }
  // A circle in a tilted plane is an ellipse in the world view.
  double t0 = start * kPi / 180, t1 = end * kPi / 180;
  if (start == end) {
    t0 = 0;
    t1 = 2 * kPi;
  }
  SweepFrom(t0, t1, true);
  double ox = 0, oy = 0;
  ocs.ToWorldXY(cx, cy, elevation, ox, oy);
  const Pt u{radius * ocs.AxisX().x, radius * ocs.AxisX().y};
  const Pt v{radius * ocs.AxisY().x, radius * ocs.AxisY().y};
  std::vector<Pt> pts;
  curves::AppendEllipse(Pt{ox, oy}, u, v, t0, t1, pts);
  return EmitChain(pts, 0, s, sink);
}

Converted ConvertLwPolyline(const GroupPairs& g, const EntityStyle& s, RowSink& sink) {
  struct Vertex {
    Pt p;
    double bulge = 0;
    double width = -1;  // start width, -1 when the vertex has none
  };
  thread_local std::vector<Vertex> v;
  v.clear();
  std::int32_t flags = 0;
  double constWidth = 0, elevation = 0;
  for (std::size_t i = 0; i < g.size(); ++i) {
    switch (g.Code(i)) {
      case 10: v.push_back(Vertex{Pt{Num(g, i), 0}}); break;
      case 20: if (!v.empty()) v.back().p.y = Num(g, i); break;
      case 38: elevation = Num(g, i); break;
      case 40: if (!v.empty()) v.back().width = Num(g, i); break;
      case 42: if (!v.empty()) v.back().bulge = Num(g, i); break;
      case 43: constWidth = Num(g, i); break;
      case 70: flags = static_cast<std::int32_t>(Whole(Num(g, i))); break;
      default: break;
    }
  }
  if (v.empty()) return Converted::Nothing;
  const bool closed = (flags & 1) != 0;
  const std::size_t n = v.size();
  const std::size_t segs = closed ? n : n - 1;
  if (segs == 0) return Converted::Nothing;
  // In the world plane, or seen from below it (X mirrored), a bulge stays a circular arc;
  // in a tilted plane every segment becomes a chain of world points.
  const Ocs ocs(ExtrusionOf(g));
  const double E = ocs.IsWorld() ? 1.0 : ocs.IsFlat() && ocs.Mirrors() ? -1.0 : 0.0;
  thread_local std::vector<Pt> scratch;
  for (std::size_t i = 0; i < segs; ++i) {
    const Vertex& a = v[i];
    const Vertex& b = v[(i + 1) % n];
    const float width = F(a.width >= 0 ? a.width : constWidth);
    if (E != 0) {
      if (!EmitBulgedSegment(a.p, b.p, a.bulge, E, width, s, sink, scratch)) return Converted::Failed;
      continue;
    }
    scratch.clear();
    scratch.push_back(a.p);
    curves::AppendBulgePoints(a.p, b.p, a.bulge, scratch);
    ToWorld(ocs, elevation, scratch);
    if (!EmitChain(scratch, width, s, sink)) return Converted::Failed;
  }
  return Converted::Rows;
}

Converted ConvertEllipse(const GroupPairs& g, const EntityStyle& s, RowSink& sink) {
  const Vec3 c{First(g, 10, 0), First(g, 20, 0), First(g, 30, 0)};
  const Vec3 M{First(g, 11, 0), First(g, 21, 0), First(g, 31, 0)};
  Vec3 N = ExtrusionOf(g);
  const double len = std::sqrt(N.x * N.x + N.y * N.y + N.z * N.z);
  if (!(len > 0)) N = Vec3{0, 0, 1};
  else N = Vec3{N.x / len, N.y / len, N.z / len};
  const double ratio = First(g, 40, 1);
  double t0 = First(g, 41, 0), t1 = First(g, 42, 2 * kPi);
  if (M.x == 0 && M.y == 0 && M.z == 0) return Converted::Nothing;
  // Minor axis = ratio x (N x M).
  const Vec3 m{ratio * (N.y * M.z - N.z * M.y), ratio * (N.z * M.x - N.x * M.z),
               ratio * (N.x * M.y - N.y * M.x)};
  if (std::fabs(t1 - t0) >= 2 * kPi - 1e-12) {
    t0 = std::fmod(t0, 2 * kPi);
    t1 = t0 + 2 * kPi;
  } else {
    SweepFrom(t0, t1, true);
  }
  std::vector<Pt> pts;
  curves::AppendEllipse(Pt{c.x, c.y}, Pt{M.x, M.y}, Pt{m.x, m.y}, t0, t1, pts);
  if (pts.size() < 2) return Converted::Nothing;
  return EmitChain(pts, 0, s, sink) ? Converted::Rows : Converted::Failed;
}

Converted ConvertSpline(const GroupPairs& g, const EntityStyle& s, RowSink& sink) {
  std::vector<double> knots, weights;
  std::vector<Pt> ctrl, fit;
  std::int32_t flags = 0, degree = 3;
  for (std::size_t i = 0; i < g.size(); ++i) {
    switch (g.Code(i)) {
      case 10: ctrl.push_back(Pt{Num(g, i), 0}); break;
      case 20: if (!ctrl.empty()) ctrl.back().y = Num(g, i); break;
      case 11: fit.push_back(Pt{Num(g, i), 0}); break;
      case 21: if (!fit.empty()) fit.back().y = Num(g, i); break;
      case 40: knots.push_back(Num(g, i)); break;
      case 41: weights.push_back(Num(g, i)); break;
      case 70: flags = static_cast<std::int32_t>(Whole(Num(g, i))); break;
      case 71: degree = static_cast<std::int32_t>(Whole(Num(g, i))); break;
      default: break;
    }
  }
  std::vector<Pt> pts;
  if (fit.size() >= 2) {
    if ((flags & 1) != 0 && Dist(fit.front(), fit.back()) > 0) fit.push_back(fit.front());
    std::vector<double> k;
    std::vector<Pt> cv;
    if (!curves::InterpolateFitPoints(fit, degree, k, cv)) return Converted::Failed;
    const int p = static_cast<int>(k.size() - cv.size()) - 1;
    if (!curves::AppendBSpline(p, k, cv, {}, pts)) return Converted::Failed;
  } else {
    if (weights.size() != ctrl.size()) weights.clear();
    if (!curves::AppendBSpline(degree, knots, ctrl, weights, pts)) return Converted::Failed;
  }
  return EmitChain(pts, 0, s, sink) ? Converted::Rows : Converted::Failed;
}

Converted ConvertTrace(const GroupPairs& g, const EntityStyle& s, RowSink& sink) {
  const Ocs ocs(ExtrusionOf(g));
  const double z = First(g, 30, 0);
  double x[4], y[4];
  for (int k = 0; k < 4; ++k) {
    ocs.ToWorldXY(First(g, 10 + k, 0), First(g, 20 + k, 0), z, x[k], y[k]);
  }
  SolidRec r;
  r.X1 = F(x[0]); r.Y1 = F(y[0]);
  r.X2 = F(x[1]); r.Y2 = F(y[1]);
  r.X3 = F(x[3]); r.Y3 = F(y[3]);  // outline order: P1, P2, P4, P3
  r.X4 = F(x[2]); r.Y4 = F(y[2]);
  r.LayerID = s.LayerID;
  r.Color = s.Color;
  return sink.Solid(r) ? Converted::Rows : Converted::Failed;
}

namespace {

// Sequential reading of a HATCH's boundary paths.
class HatchReader {
 public:
  explicit HatchReader(const GroupPairs& g) : g_(g) {}

  bool AtEnd() const { return i_ >= g_.size(); }
  int Code() const { return AtEnd() ? -1 : g_.Code(i_); }
  int CodeAt(std::size_t k) const { return i_ + k < g_.size() ? g_.Code(i_ + k) : -1; }
  double Take() { return Num(g_, i_++); }
  // Moves to the next pair with CODE; false at the end.
  bool Seek(int code) {
    while (!AtEnd() && g_.Code(i_) != code) ++i_;
    return !AtEnd();
  }
  // The value of CODE when it is the next pair (and moves past it), else FALLBACK.
  double Opt(int code, double fallback) { return Code() == code ? Take() : fallback; }

  // One boundary path into RING (OCS points); false when the data end early.
  bool Path(std::vector<Pt>& ring) {
    ring.clear();
    if (Code() != 92) return false;
    const auto type = static_cast<std::int32_t>(Whole(Take()));
    if ((type & 2) != 0) {
      Opt(72, 0);  // has-bulge flag: a 42 after a vertex is read either way
      Opt(73, 0);
      const auto n = Whole(Opt(93, 0));
      std::vector<Pt> v;
      std::vector<double> bulges;
      for (std::int64_t k = 0; k < n && Code() == 10; ++k) {
        const double x = Take();
        const double y = Opt(20, 0);
        v.push_back(Pt{x, y});
        bulges.push_back(Opt(42, 0));  // present when the path says it has bulges
      }
      if (v.empty()) return true;
      ring.push_back(v[0]);
      for (std::size_t k = 0; k < v.size(); ++k) {
        const Pt& a = v[k];
        const Pt& b = v[(k + 1) % v.size()];
        if (k + 1 == v.size() && Dist(a, b) == 0) break;
        curves::AppendBulgePoints(a, b, bulges[k], ring);
      }
    } else {
      const auto n = Whole(Opt(93, 0));
      std::vector<Pt> edge;
      for (std::int64_t k = 0; k < n && Code() == 72; ++k) {
        edge.clear();
        if (!Edge(edge)) return false;
        Join(ring, edge);
      }
    }
    // Source boundary objects.
    if (Code() == 97) {
      const auto refs = Whole(Take());
      for (std::int64_t k = 0; k < refs && Code() == 330; ++k) ++i_;
    }
    return true;
  }

 private:
  bool Edge(std::vector<Pt>& pts) {
    const auto type = static_cast<std::int32_t>(Whole(Take()));
    switch (type) {
      case 1: {
        const double x1 = Opt(10, 0), y1 = Opt(20, 0), x2 = Opt(11, 0), y2 = Opt(21, 0);
        pts.push_back(Pt{x1, y1});
        pts.push_back(Pt{x2, y2});
        return true;
      }
      case 2:    // circular arc: centre, radius
      case 3: {  // elliptical arc: centre, major axis end, minor-to-major ratio
        const double cx = Opt(10, 0), cy = Opt(20, 0);
        double mx = 0, my = 0, ratio = 1;
        if (type == 2) {
          mx = Opt(40, 0);
        } else {
          mx = Opt(11, 0);
          my = Opt(21, 0);
          ratio = Opt(40, 1);
        }
        double s = Opt(50, 0), e = Opt(51, 360);
        const bool ccw = Opt(73, 1) != 0;
        if (!ccw) {
          // Clockwise edges keep complementary angles.
          const double ns = 360 - e, ne = 360 - s;
          s = ns;
          e = ne;
        }
        // Angles (from the major axis) to ellipse parameters.
        auto param = [&](double deg) {
          const double a = deg * kPi / 180;
          return ratio != 0 ? std::atan2(std::sin(a) / ratio, std::cos(a)) : a;
        };
        double t0 = param(s), t1 = param(e);
        SweepFrom(t0, t1, false);
        if (std::fabs(e - s) >= 360) t1 = t0 + 2 * kPi;
        curves::AppendEllipse(Pt{cx, cy}, Pt{mx, my}, Pt{-my * ratio, mx * ratio}, t0, t1, pts);
        if (!ccw) std::reverse(pts.begin(), pts.end());
        return true;
      }
      case 4: {
        const auto degree = static_cast<int>(Whole(Opt(94, 3)));
        const bool rational = Opt(73, 0) != 0;
        Opt(74, 0);
        const auto nk = Whole(Opt(95, 0));
        const auto nc = Whole(Opt(96, 0));
        std::vector<double> knots, weights;
        std::vector<Pt> ctrl, fit;
        for (std::int64_t k = 0; k < nk && Code() == 40; ++k) knots.push_back(Take());
        for (std::int64_t k = 0; k < nc && Code() == 10; ++k) {
          const double x = Take();
          const double y = Opt(20, 0);
          ctrl.push_back(Pt{x, y});
          if (Code() == 42) {
            weights.push_back(Take());
          } else if (rational) {
            weights.push_back(1);
          }
        }
        // Fit data: "97 n" followed by fit points, tangents, the next edge or the path's own
        // source-object count (a 97 of the path's source objects is followed by 330, 92 or
        // the end of the paths instead).
        if (Code() == 97 &&
            (CodeAt(1) == 11 || CodeAt(1) == 12 || CodeAt(1) == 97 || CodeAt(1) == 72)) {
          const auto nf = Whole(Take());
          for (std::int64_t k = 0; k < nf && Code() == 11; ++k) {
            const double x = Take();
            fit.push_back(Pt{x, Opt(21, 0)});
          }
          if (Code() == 12) { Take(); Opt(22, 0); }
          if (Code() == 13) { Take(); Opt(23, 0); }
        }
        if (!ctrl.empty()) {
          if (weights.size() != ctrl.size()) weights.clear();
          // An edge whose data make no curve adds nothing to its ring.
          curves::AppendBSpline(degree, knots, ctrl, weights, pts);
          return true;
        }
        if (fit.size() >= 2) {
          std::vector<double> k;
          std::vector<Pt> cv;
          if (curves::InterpolateFitPoints(fit, degree, k, cv)) {
            curves::AppendBSpline(static_cast<int>(k.size() - cv.size()) - 1, k, cv, {}, pts);
          }
        }
        return true;
      }
      default:
        return false;
    }
  }

  // Appends EDGE to RING, turned round when its far end meets the ring's end.
  static void Join(std::vector<Pt>& ring, std::vector<Pt>& edge) {
    if (edge.empty()) return;
    if (!ring.empty()) {
      const Pt end = ring.back();
      if (Dist(end, edge.back()) < Dist(end, edge.front())) std::reverse(edge.begin(), edge.end());
      std::size_t from = Dist(end, edge.front()) == 0 ? 1 : 0;
      ring.insert(ring.end(), edge.begin() + static_cast<std::ptrdiff_t>(from), edge.end());
    } else {
      ring = edge;
    }
  }

  const GroupPairs& g_;
  std::size_t i_ = 0;
};

}  // namespace

Converted ConvertHatch(const GroupPairs& g, const EntityStyle& s, RowSink& sink) {
  const Ocs ocs(ExtrusionOf(g));
  const double elevation = First(g, 30, 0);
  const bool solid = First(g, 70, 0) != 0;
  HatchReader r(g);
  if (!r.Seek(91)) return Converted::Nothing;
  const auto paths = Whole(r.Take());
  std::vector<std::vector<Pt>> rings;
  std::vector<Pt> ring;
  for (std::int64_t k = 0; k < paths; ++k) {
    if (!r.Path(ring)) break;
    if (ring.size() >= 2) {
      ToWorld(ocs, elevation, ring);
      rings.push_back(ring);
    }
  }
  if (rings.empty()) return Converted::Nothing;
  if (!solid) {
    // Pattern fills: their boundary outlines.
    for (std::vector<Pt>& outline : rings) {
      if (Dist(outline.front(), outline.back()) > 0) outline.push_back(outline.front());
      if (!EmitChain(outline, 0, s, sink)) return Converted::Failed;
    }
    return Converted::Rows;
  }
  HatchRec h;
  h.LayerID = s.LayerID;
  h.Color = s.Color;
  for (const std::vector<Pt>& fillRing : rings) {
    std::size_t n = fillRing.size();
    if (n >= 2 && Dist(fillRing.front(), fillRing.back()) == 0) --n;  // closed implicitly
    if (n < 3) continue;
    h.RingSizes.push_back(static_cast<std::int32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
      h.XY.push_back(F(fillRing[i].x));
      h.XY.push_back(F(fillRing[i].y));
    }
  }
  if (h.RingSizes.empty()) return Converted::Nothing;
  return sink.Hatch(h) ? Converted::Rows : Converted::Failed;
}

}  // namespace pictor
