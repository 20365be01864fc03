// Break lines: the near-boundary marks, the crossing test and point, the edge split and the
// conforming insertion of every break-line segment as a chain of mesh edges.
#include <cmath>
#include <string>
#include <vector>

#include "triangulation/mesh.h"
#include "triangulation/predicates.h"
#include "triangulation/progress.h"

namespace trivola {

namespace {

constexpr long kTurnBound = 1L << 22;  // steps of one turn about a vertex

// Distance from E to the segment A-B (of positive length): to the line when E's foot lies on
// the segment, else to the nearer end.
double SegmentDistance(const CVertex& A, const CVertex& B, const CVertex& E, double length) {
  const double dx = B.x - A.x, dy = B.y - A.y;
  const double t = ((E.x - A.x) * dx + (E.y - A.y) * dy) / (length * length);
  // Taken relative to A, without the cancellation of the products at survey coordinates.
  if (t >= 0.0 && t <= 1.0) return std::fabs(Orient(A, B, E)) / length;
  const CVertex& end = t < 0.0 ? A : B;
  return std::hypot(E.x - end.x, E.y - end.y);
}

}  // namespace

// A boundary point within 0.2 of a segment marks the line (its foot on the segment, or within
// 0.2 of an end). Measured to the segment's infinite line, a kerb pointing at a distant
// boundary corner would be dropped.
void MarkNearBoundary(CTriangulation& model) {
  const CBreakLineList& lines = model.breakLines.lines;
  const CVertexList& boundary = model.boundary.points;
  for (int l = 1; l < lines.GetSize(); ++l) {
    CBreakLine* line = lines[l];
    const CVertexList& pts = line->points;
    for (int j = 0; j + 1 < pts.GetSize() && !line->nearBoundary; ++j) {
      const CVertex& A = *pts[j];
      const CVertex& B = *pts[j + 1];
      const double length = std::hypot(B.x - A.x, B.y - A.y);
      if (!(length > 0.0)) continue;  // a segment of zero length never marks the line
      for (const CVertex* E : boundary) {
        if (SegmentDistance(A, B, *E, length) < 0.2) {
          line->nearBoundary = true;
          break;
        }
      }
    }
  }
}

namespace {

// x lies on the segment a-b: within the collinearity tolerance of its line, between its ends.
bool OnSegment(const CVertex& x, const CVertex& a, const CVertex& b) {
  if (!Collinear(x, a, b)) return false;
  const double dot = (x.x - a.x) * (b.x - a.x) + (x.y - a.y) * (b.y - a.y);
  const double len2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
  return dot >= 0.0 && dot <= len2;
}

}  // namespace

// Collinearity vetoes only an end that lies on the other segment (a shared end, touching);
// an end near the other's line but beyond its ends (the previous point of a densely sampled
// curve, just behind P) does not veto a real crossing. For such near-collinear ends the side
// tests are a coin toss, so the crossing is then confirmed by where the lines meet.
bool SegmentsCross(const CVertex& P, const CVertex& Q, const CVertex& E1, const CVertex& E2) {
  if (OnSegment(P, E1, E2) || OnSegment(Q, E1, E2) || OnSegment(E1, P, Q) || OnSegment(E2, P, Q)) return false;
  const bool cross = (Orient(P, E1, E2) > 0.0) != (Orient(Q, E1, E2) > 0.0) &&
                     (Orient(E1, P, Q) > 0.0) != (Orient(E2, P, Q) > 0.0);
  if (!cross) return false;
  if (!(Collinear(P, E1, E2) || Collinear(Q, E1, E2) || Collinear(E1, P, Q) || Collinear(E2, P, Q))) return true;
  const double rx = Q.x - P.x, ry = Q.y - P.y, sx = E2.x - E1.x, sy = E2.y - E1.y;
  const double denom = rx * sy - ry * sx;
  if (denom == 0.0) return false;
  const double ex = E1.x - P.x, ey = E1.y - P.y;
  const double t = (ex * sy - ey * sx) / denom;  // along P->Q
  const double u = (ex * ry - ey * rx) / denom;  // along E1->E2
  return t > 0.0 && t < 1.0 && u > 0.0 && u < 1.0;
}

CVertex CrossingPoint(const CVertex& P, const CVertex& Q, const CVertex& E1, const CVertex& E2) {
  const double rx = Q.x - P.x, ry = Q.y - P.y;
  const double sx = E2.x - E1.x, sy = E2.y - E1.y;
  const double denom = rx * sy - ry * sx;
  const double t = denom != 0.0 ? ((E1.x - P.x) * sy - (E1.y - P.y) * sx) / denom : 0.0;
  return CVertex(P.x + t * rx, P.y + t * ry, P.z + t * (Q.z - P.z), kindData);
}

/*
               X                               X
             /   \                           / | \
        D->X       X->O                  D->X  |  X->O
           /   e     \                     / X->V \
          D--- O->D ---O      ==>         D-V->D-V--O      V on O-D
           \   t     /                     \ V->Y /
        Y->D       O->Y                  Y->D  |  O->Y
             \   /                           \ | /
               Y                               Y
  e = O->D becomes V->D and its twin D->V (both keep their flags); six new half-edges
  V->X, V->O, V->Y, X->V, O->V, Y->V. Triangles: (V->D, D->X, X->V), (V->X, X->O, O->V),
  (V->O, O->Y, Y->V), (V->Y, Y->D, D->V). Returns Y->V; null (nothing changed) when e has no
  twin. Cost O(1).
*/
CEdge* SplitEdge(CTriangulation& model, CEdge* e, CVertex* v) {
  CEdge* t = e->twin;
  if (t == nullptr || e->next == nullptr || t->next == nullptr) return nullptr;
  CEdge* dX = e->next;   // D->X
  CEdge* xO = dX->next;  // X->O
  CEdge* oY = t->next;   // O->Y
  CEdge* yD = oY->next;  // Y->D
  CVertex* O = e->origin;
  CVertex* X = xO->origin;
  CVertex* Y = yD->origin;
  CEdgeCollection& edges = model.edges;
  CEdge* vX = edges.Add(v, X);
  CEdge* vO = edges.Add(v, O);
  CEdge* vY = edges.Add(v, Y);
  CEdge* xV = edges.Add(X, v);
  CEdge* oV = edges.Add(O, v);
  CEdge* yV = edges.Add(Y, v);
  vX->twin = xV;
  xV->twin = vX;
  vO->twin = oV;
  oV->twin = vO;
  vY->twin = yV;
  yV->twin = vY;
  e->origin = v;
  t->dest = v;
  e->next = dX;
  dX->next = xV;
  xV->next = e;
  vX->next = xO;
  xO->next = oV;
  oV->next = vX;
  vO->next = oY;
  oY->next = yV;
  yV->next = vO;
  vY->next = yD;
  yD->next = t;
  t->next = vY;
  return yV;
}

CEdge* SplitSideAt(CTriangulation& model, CEdge* edge, CVertex* v) {
  const CVertex& p = *v;
  for (CEdge* e = edge; e != nullptr;) {
    const CVertex& a = *e->origin;
    const CVertex& b = *e->dest;
    const double dot = (p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y);
    const double len2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
    if (e->twin != nullptr && Collinear(a, b, p) && dot > 0.0 && dot < len2) return SplitEdge(model, e, v);
    e = e->next;
    if (e == edge) break;
  }
  return nullptr;
}

namespace {


// Appends a copy of point (kind 1) to the vertex list and inserts it without flips; it then
// becomes kind 2. A point on a side of the triangle that contains it splits that side
// (SplitSideAt). Returns the new half-edge into it (null when it could not be inserted).
CEdge* InsertConstraintPoint(CTriangulation& model, const CVertex& point) {
  auto* v = new CVertex(point.x, point.y, point.z, kindData);
  model.vertices.Append(v);
  const LocateResult found = Locate(model, *v);
  CEdge* h = found.edge != nullptr && !found.coincident ? SplitSideAt(model, found.edge, v) : nullptr;
  if (h == nullptr) h = InsertVertexAt(model, v, found, true);
  v->kind = kindConstraint;
  return h;
}

CEdge* SplitAtCrossing(CTriangulation& model, CEdge* edge, const CVertex& P, const CVertex& Q) {
  auto* v = new CVertex(CrossingPoint(P, Q, *edge->origin, *edge->dest));
  model.vertices.Append(v);
  return SplitEdge(model, edge, v);
}

// Position of a along P->Q as a fraction of the segment.
double Along(const CVertex& a, const CVertex& P, const CVertex& Q) {
  const double dx = Q.x - P.x, dy = Q.y - P.y;
  return ((a.x - P.x) * dx + (a.y - P.y) * dy) / (dx * dx + dy * dy);
}

// The mesh vertex of a break-line point: the coincident one, or a copy inserted without flips.
// Returns a half-edge leaving it; null when the point lies outside the frame.
CEdge* MeshVertexAt(CTriangulation& model, const CVertex& point) {
  const LocateResult found = Locate(model, point);
  if (found.edge == nullptr) return nullptr;
  if (found.coincident) {
    CVertex* m = Coincident(*found.edge->dest, point) ? found.edge->dest : found.edge->origin;
    return LeavingNear(m, found.edge);
  }
  CEdge* into = InsertConstraintPoint(model, point);
  return into != nullptr ? into->twin : nullptr;
}

// Turns about the vertex that `out` leaves, one way and, when a frame edge opens the ring, the
// other way from `out`; calls visit(h) for every half-edge h leaving it until visit returns true.
// Returns that half-edge, or null.
template <class VISIT>
CEdge* TurnAbout(CEdge* out, VISIT visit) {
  CEdge* h = out;
  long guard = 0;
  do {
    if (visit(h)) return h;
    CEdge* back = h->next != nullptr ? h->next->next : nullptr;
    h = back != nullptr ? back->twin : nullptr;
    if (++guard > kTurnBound) BoundHit("break lines: turn about a vertex", kTurnBound);
  } while (h != nullptr && h != out);
  if (h == out) return nullptr;
  guard = 0;
  for (h = out->twin != nullptr ? out->twin->next : nullptr; h != nullptr && h != out;
       h = h->twin != nullptr ? h->twin->next : nullptr) {
    if (visit(h)) return h;
    if (++guard > kTurnBound) BoundHit("break lines: turn about a vertex", kTurnBound);
  }
  return nullptr;
}

// Forces the segment from the vertex `out` leaves towards the mesh vertex qv, along the line
// P->Q. Returns a half-edge leaving the mesh vertex where the segment has to go on when it
// passes exactly through one (the walk cannot cross edges that end on the segment), else null
// (Q reached, or nothing more to force).
CEdge* ForceFrom(CTriangulation& model, CEdge* out, const CVertex* qv, const CVertex& P, const CVertex& Q) {
  // Turn about the start until the segment leaves it: already an edge to qv, or the edge
  // opposite the start that the segment crosses. The turn goes both ways about a vertex whose
  // triangles a frame edge opens, so no crossing is missed there (the outline of a region
  // runs along its frame).
  CEdge* crossed = nullptr;
  bool done = false;
  TurnAbout(out, [&](CEdge* h) {
    if (h->dest == qv) return done = true;
    CEdge* t = h->next;
    if (t == nullptr || t->next == nullptr || t->twin == nullptr) return false;
    if (!SegmentsCross(P, Q, *t->origin, *t->dest)) return false;
    crossed = t;
    return true;
  });
  if (done) return nullptr;
  CEdge* last = out;  // a half-edge leaving the last vertex reached on the segment
  CEdge* s = nullptr;
  if (crossed != nullptr) {
    s = SplitAtCrossing(model, crossed, P, Q);
    if (s != nullptr) last = s->twin;
  }
  // Walk towards Q, crossing after crossing; every step splits one edge, so the walk ends.
  const long bound = 4L * model.edges.edges.GetSize() + 16;
  for (long step = 0; s != nullptr && s->twin != nullptr; ++step) {
    if (step > bound) BoundHit("break lines: walk along a segment", bound);
    CEdge* c = s->twin->next;
    CEdge* d = s->next != nullptr ? s->next->next : nullptr;
    CEdge* chosen = nullptr;
    if (c != nullptr && c->twin != nullptr && SegmentsCross(P, Q, *c->origin, *c->dest)) {
      chosen = c;
    } else if (d != nullptr && d->twin != nullptr && SegmentsCross(P, Q, *d->origin, *d->dest)) {
      chosen = d;
    }
    if (chosen == nullptr) break;
    CEdge* split = SplitAtCrossing(model, chosen, P, Q);
    if (split == nullptr) break;
    s = split;
    last = s->twin;
  }
  // The neighbour of the last vertex reached that lies on the segment, ahead of it and
  // nearest: the segment goes on from there. None when qv is a neighbour (complete).
  const CVertex* at = last->origin;
  const double from = Along(*at, P, Q);
  CEdge* best = nullptr;
  double bestAlong = 2.0;
  bool reached = false;
  TurnAbout(last, [&](CEdge* h) {
    const CVertex* m = h->dest;
    if (m == qv) return reached = true;
    const double u = Along(*m, P, Q);
    if (Collinear(*m, P, Q) && u > from && u < 1.0 && u < bestAlong && h->next != nullptr) {
      best = h->next;  // leaves m
      bestAlong = u;
    }
    return false;
  });
  return reached ? nullptr : best;
}

}  // namespace

void BoundHit(const char* step, long bound) {
  throw CException(std::string(step) + ": more than " + std::to_string(bound) +
                   " steps; the input makes no progress there");
}

// Every segment goes from the mesh vertex of its first point to that of its second, found once
// each: a restart goes on from the vertex itself, never from a look-up of its coordinates,
// which near-coincident vertices (a crossing point beside a survey shot) would answer with
// another one. Each restart lies strictly nearer Q along the segment, so the restarts of a
// segment are bounded by the vertices on it.
void EnforceBreakLines(CTriangulation& model) {
  CBreakLineList& lines = model.breakLines.lines;
  for (int l = 0; l < lines.GetSize(); ++l) {
    ReportProgress("break lines", l, lines.GetSize());
    const CBreakLine* line = lines[l];
    if (line->nearBoundary) continue;
    for (int j = 0; j + 1 < line->points.GetSize(); ++j) {
      const CVertex& P = *line->points[j];
      const CVertex& Q = *line->points[j + 1];
      CEdge* atP = MeshVertexAt(model, P);
      if (atP == nullptr) continue;
      CVertex* const pv = atP->origin;
      CEdge* atQ = MeshVertexAt(model, Q);
      if (atQ == nullptr) continue;
      const CVertex* qv = atQ->origin;
      if (pv == qv) continue;
      // Q may have gone in on the edge that atP was: that half-edge now leaves Q.
      if (atP->origin != pv) atP = LeavingNear(pv, atP);
      if (atP == nullptr) continue;
      // The segment runs between the two mesh vertices.
      const CVertex& from = *pv;
      const CVertex& to = *qv;
      double progress = -HUGE_VAL;
      for (CEdge* out = atP; out != nullptr;) {
        const double u = Along(*out->origin, from, to);
        if (!(u > progress)) break;
        progress = u;
        out = ForceFrom(model, out, qv, from, to);
      }
    }
  }
  ReportProgress("break lines", lines.GetSize(), lines.GetSize());
}

}  // namespace trivola
