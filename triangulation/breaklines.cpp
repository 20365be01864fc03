// Break lines: the near-boundary marks, the crossing test and point, the edge split and the
// conforming insertion of every break-line segment as a chain of mesh edges.
#include <cmath>
#include <vector>

#include "triangulation/mesh.h"
#include "triangulation/predicates.h"
#include "triangulation/progress.h"

namespace trivola {

void MarkNearBoundary(CTriangulation& model) {
  const CBreakLineList& lines = model.breakLines.lines;
  const CVertexList& boundary = model.boundary.points;
  for (int l = 1; l < lines.GetSize(); ++l) {
    CBreakLine* line = lines[l];
    const CVertexList& pts = line->points;
    for (int j = 0; j + 1 < pts.GetSize(); ++j) {
      const CVertex& A = *pts[j];
      const CVertex& B = *pts[j + 1];
      const double length = std::hypot(B.x - A.x, B.y - A.y);
      if (!(length > 0.0)) continue;  // a segment of zero length never marks the line
      for (const CVertex* E : boundary) {
        // Distance from E to the infinite line AB, taken relative to A: the same value as
        // |E.x(A.y - B.y) + E.y(B.x - A.x) + (A.x B.y - A.y B.x)| / |B - A|, without the
        // cancellation of the products at survey coordinates.
        if (std::fabs(Orient(A, B, *E)) / length < 0.2) {
          line->nearBoundary = true;
          break;
        }
      }
    }
  }
}

bool SegmentsCross(const CVertex& P, const CVertex& Q, const CVertex& E1, const CVertex& E2) {
  if (Collinear(P, E1, E2) || Collinear(Q, E1, E2) || Collinear(E1, P, Q) || Collinear(E2, P, Q)) {
    return false;
  }
  return (Orient(P, E1, E2) > 0.0) != (Orient(Q, E1, E2) > 0.0) &&
         (Orient(E1, P, Q) > 0.0) != (Orient(E2, P, Q) > 0.0);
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

double Dist2(const CVertex& a, const CVertex& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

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

// Where the forcing of P->Q stopped short of Q at a mesh vertex that lies on the segment:
// the neighbour of `at` (reached through the outgoing half-edge out) that is collinear with
// P->Q and lies farthest back towards `at` among those ahead of it. Null when Q itself is a
// neighbour (the segment is complete) or no neighbour lies on the segment ahead.
const CVertex* VertexAhead(const CEdge* out, const CVertex& P, const CVertex& Q) {
  const CVertex* at = out->origin;
  const double from = Along(*at, P, Q);
  const CVertex* best = nullptr;
  double bestAlong = 2.0;
  auto consider = [&](const CVertex* m) {
    if (Coincident(*m, Q)) {
      bestAlong = -1.0;  // Q reached
      best = nullptr;
      return false;
    }
    const double u = Along(*m, P, Q);
    if (Collinear(*m, P, Q) && u > from && u < 1.0 && u < bestAlong) {
      best = m;
      bestAlong = u;
    }
    return true;
  };
  // Turn one way about `at`; when the ring is open (a frame edge) turn the other way too.
  const CEdge* h = out;
  int guard = 0;
  bool closed = false;
  do {
    if (!consider(h->dest)) return nullptr;
    const CEdge* back = h->next != nullptr ? h->next->next : nullptr;
    h = back != nullptr ? back->twin : nullptr;
    closed = h == out;
  } while (h != nullptr && !closed && ++guard < 100000);
  if (!closed) {
    h = out->twin != nullptr ? out->twin->next : nullptr;
    guard = 0;
    while (h != nullptr && h != out && ++guard < 100000) {
      if (!consider(h->dest)) return nullptr;
      h = h->twin != nullptr ? h->twin->next : nullptr;
    }
  }
  return best;
}

// Forces P->Q into the mesh. Returns the mesh vertex where the segment has to go on when it
// passes exactly through one (the walk cannot cross edges that end on the segment), else null.
const CVertex* ForceSegment(CTriangulation& model, const CVertex& P, const CVertex& Q) {
  LocateResult atP = Locate(model, P);
  LocateResult atQ = Locate(model, Q);
  if (atP.edge == nullptr || atQ.edge == nullptr) return nullptr;
  if (!atP.coincident) {
    if (CEdge* h = InsertConstraintPoint(model, P)) atP.edge = h;
  }
  if (!atQ.coincident) {
    if (CEdge* h = InsertConstraintPoint(model, Q)) atQ.edge = h;
  }
  if (atP.edge == atQ.edge) return nullptr;

  CEdge* s = atP.edge;
  if (Dist2(P, *s->dest) < Dist2(P, *s->origin) && s->twin != nullptr) s = s->twin;
  CEdge* const start = s;
  CEdge* out = s;  // a half-edge leaving the last vertex reached on the segment

  // Turn about P until an edge opposite P is crossed.
  for (;;) {
    CEdge* t = s->next;
    if (t == nullptr || t->next == nullptr || t->twin == nullptr) break;
    if (SegmentsCross(P, Q, *t->origin, *t->dest)) {
      CEdge* split = SplitAtCrossing(model, t, P, Q);
      if (split == nullptr) break;
      s = split;
      out = s->twin;
      break;
    }
    s = t->next->twin;
    if (s == nullptr) {
      s = start;
      break;
    }
    if (s == start) break;
  }
  // Walk towards Q, crossing after crossing.
  for (;;) {
    if (s->twin == nullptr) break;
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
    out = s->twin;
  }
  return VertexAhead(out, P, Q);
}

}  // namespace

void EnforceBreakLines(CTriangulation& model) {
  CBreakLineList& lines = model.breakLines.lines;
  for (int l = 0; l < lines.GetSize(); ++l) {
    ReportProgress("break lines", l, lines.GetSize());
    const CBreakLine* line = lines[l];
    if (line->nearBoundary) continue;
    for (int j = 0; j + 1 < line->points.GetSize(); ++j) {
      const CVertex& Q = *line->points[j + 1];
      CVertex P = *line->points[j];
      // A segment through a mesh vertex M goes on from M to Q as a new segment (survey kerbs
      // are straight lines through collinear shots); each restart lies strictly nearer Q.
      for (int restart = 0; restart < 1000000; ++restart) {
        const CVertex* ahead = ForceSegment(model, P, Q);
        if (ahead == nullptr) break;
        P = *ahead;
      }
    }
  }
}

}  // namespace trivola
