// Break lines: the near-boundary marks, the crossing test and point, the edge split and the
// conforming insertion of every break-line segment as a chain of mesh edges.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <unordered_set>
#include <utility>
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

namespace {

// Twice the smallest area of a triangle with its corners on the 0.001 grid is 0.000001: a
// smaller orientation of grid points is a flat triangle, whatever the rounding says.
constexpr double kGridOrient = 0.5e-6;

// Splitting e at p (near e, not necessarily on it) leaves four counter-clockwise triangles.
bool SplitKeepsOrientation(const CEdge* e, const CVertex& p) {
  if (e->twin == nullptr || e->next == nullptr || e->twin->next == nullptr) return false;
  const CVertex& O = *e->origin;
  const CVertex& D = *e->dest;
  const CVertex& X = *e->next->dest;
  const CVertex& Y = *e->twin->next->dest;
  return Orient(p, D, X) > kGridOrient && Orient(p, X, O) > kGridOrient && Orient(p, O, Y) > kGridOrient &&
         Orient(p, Y, D) > kGridOrient;
}

}  // namespace

CEdge* SplitSideAt(CTriangulation& model, CEdge* edge, CVertex* v) {
  const CVertex& p = *v;
  for (CEdge* e = edge; e != nullptr;) {
    const CVertex& a = *e->origin;
    const CVertex& b = *e->dest;
    const double dot = (p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y);
    const double len2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
    if (e->twin != nullptr && Collinear(a, b, p) && dot > 0.0 && dot < len2) {
      return SplitKeepsOrientation(e, p) ? SplitEdge(model, e, v) : nullptr;
    }
    e = e->next;
    if (e == edge) break;
  }
  return nullptr;
}

namespace {

// The edges the forcing has made part of a break line, while EnforceBreakLines runs: they are
// never turned, and a split replaces one by its two halves. Edges that the forcing made
// otherwise (ending at a point it added) and that are no part of a line turn instead of being
// split when a later segment crosses them: splitting them again and again is what made dense
// or overlapping break lines grow faster than their input.
struct ForcedEdges {
  struct Hash {
    std::size_t operator()(const std::pair<const CVertex*, const CVertex*>& p) const {
      return std::hash<const void*>()(p.first) * 1000003u ^ std::hash<const void*>()(p.second);
    }
  };
  std::unordered_set<std::pair<const CVertex*, const CVertex*>, Hash> set;
  int firstAdded = 0;  // vertex list index of the first point the forcing added

  static std::pair<const CVertex*, const CVertex*> Key(const CVertex* a, const CVertex* b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
  }
  bool Has(const CVertex* a, const CVertex* b) const { return set.count(Key(a, b)) != 0; }
  void Add(const CVertex* a, const CVertex* b) { set.insert(Key(a, b)); }
  // The edge a-b now runs a-v-b.
  void Through(const CVertex* a, const CVertex* b, const CVertex* v) {
    if (set.erase(Key(a, b)) == 0) return;
    Add(a, v);
    Add(v, b);
  }
  bool Added(const CVertex* v) const { return v->id >= firstAdded; }
};

ForcedEdges* g_forced = nullptr;

bool Forced(const CEdge* e) { return g_forced != nullptr && g_forced->Has(e->origin, e->dest); }
void Through(const CVertex* a, const CVertex* b, const CVertex* v) {
  if (g_forced != nullptr) g_forced->Through(a, b, v);
}

// Appends a copy of point (kind 1) to the vertex list and inserts it without flips; it then
// becomes kind 2. A point on a side of the triangle that contains it splits that side
// (SplitSideAt). Returns the new half-edge into it (null when it could not be inserted).
CEdge* InsertConstraintPoint(CTriangulation& model, const CVertex& point) {
  auto* v = new CVertex(point.x, point.y, point.z, kindData);
  model.vertices.Append(v);
  const LocateResult found = Locate(model, *v);
  std::pair<const CVertex*, const CVertex*> sides[3] = {};
  if (found.edge != nullptr && found.edge->next != nullptr && found.edge->next->next != nullptr) {
    const CEdge* e = found.edge;
    for (auto& side : sides) {
      side = {e->origin, e->dest};
      e = e->next;
    }
  }
  CEdge* h = found.edge != nullptr && !found.coincident ? SplitSideAt(model, found.edge, v) : nullptr;
  if (h != nullptr) {
    // The side that went through v (v is now a neighbour of both its ends).
    for (const auto& side : sides) {
      if (side.first == nullptr || LeavingNear(side.first, h) == nullptr) continue;
      bool toFirst = false, toSecond = false;
      for (const CEdge* e = h->twin; e != nullptr;) {
        toFirst = toFirst || e->dest == side.first;
        toSecond = toSecond || e->dest == side.second;
        const CEdge* back = e->next != nullptr ? e->next->next : nullptr;
        e = back != nullptr ? back->twin : nullptr;
        if (e == h->twin) break;
      }
      if (toFirst && toSecond) Through(side.first, side.second, v);
    }
  }
  if (h == nullptr) h = InsertVertexAt(model, v, found, true);
  v->kind = kindConstraint;
  return h;
}

// Position of a along P->Q as a fraction of the segment.
double Along(const CVertex& a, const CVertex& P, const CVertex& Q) {
  const double dx = Q.x - P.x, dy = Q.y - P.y;
  return ((a.x - P.x) * dx + (a.y - P.y) * dy) / (dx * dx + dy * dy);
}

// The segment from P (the apex of crossed's triangle) goes on through m, a vertex of the two
// triangles of `crossed`: an end of it is a neighbour of P already; the far apex becomes one
// when the crossed edge turns (FlipEdge) to run from P to it. Null when it cannot.
CEdge* GoThrough(CEdge* crossed, CVertex* m) {
  CVertex* Y = crossed->twin->next->dest;
  if (m != Y) return LeavingNear(m, crossed);
  const CVertex& P = *crossed->next->dest;
  if (Forced(crossed)) return nullptr;
  if (!(Orient(*Y, P, *crossed->origin) > kGridOrient && Orient(P, *Y, *crossed->dest) > kGridOrient)) return nullptr;
  FlipEdge(crossed);  // now Y -> P
  return LeavingNear(Y, crossed);
}

// Splits `crossed` where P->Q crosses it, at the crossing point placed on the grid, and
// returns a half-edge leaving the vertex the segment reaches there: the new vertex, or the end
// or apex of the crossed edge that the grid point falls on. Where the grid point would turn a
// triangle of the split over (a crossing within 0.0007 of a sliver), the exact point is kept.
CEdge* SplitAtCrossing(CTriangulation& model, CEdge* crossed, const CVertex& P, const CVertex& Q,
                       const CVertex& lineFrom, const CVertex& lineTo, int attempt = 0) {
  // The point on the segment's own line (lineFrom -> lineTo) where it lies within the crossed
  // edge, so that the grid's rounding does not add up along the segment; else the crossing of
  // the step P -> Q.
  CVertex exact = CrossingPoint(lineFrom, lineTo, *crossed->origin, *crossed->dest);
  {
    const CVertex& a = *crossed->origin;
    const CVertex& b = *crossed->dest;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double u = ((exact.x - a.x) * dx + (exact.y - a.y) * dy) / (dx * dx + dy * dy);
    if (!(u > 0.0 && u < 1.0 && Along(exact, P, Q) > 0.0)) exact = CrossingPoint(P, Q, a, b);
  }
  CVertex at = exact;
  PlaceOnGrid(at);
  CVertex* O = crossed->origin;
  CVertex* D = crossed->dest;
  for (CVertex* m : {O, D, crossed->next->dest, crossed->twin->next->dest}) {
    if (!Coincident(*m, at)) continue;
    if (!Coincident(*m, P)) {
      if (CEdge* through = GoThrough(crossed, m)) return through;
      break;  // handled below as a grid point that cannot go in
    }
    // The crossed edge passes within half a grid step of P, the apex of a sliver: on the grid
    // P lies on that edge. Its diagonal turns to run from P across the quadrilateral beyond
    // (an earlier break line along the edge then runs through P, by the sliver's other two
    // sides), and the step starts again from P.
    CVertex* Y = crossed->twin->next->dest;
    if (crossed->next->dest == m && Orient(*Y, *m, *O) > kGridOrient && Orient(*m, *Y, *D) > kGridOrient) {
      Through(O, D, m);  // a line along the edge now runs through P by the sliver's sides
      FlipEdge(crossed);  // now Y -> P
      return crossed->twin;  // P -> Y, leaves P
    }
    break;  // handled below as a grid point that cannot go in
  }
  if (Coincident(at, P) || !SplitKeepsOrientation(crossed, at)) {
    // The nearest grid point would leave a flat or turned triangle: one of the grid points
    // about it may not.
    const CVertex centre = at;
    const bool placed = NearestFittingGridPoint(centre, exact, [&](const CVertex& g) {
      if (Coincident(g, P) || !SplitKeepsOrientation(crossed, g)) return false;
      for (const CVertex* m : {O, D, crossed->twin->next->dest}) {
        if (Coincident(*m, g)) return false;
      }
      return true;
    }, at);
    if (placed) {
      auto* v = new CVertex(at);
      model.vertices.Append(v);
      CEdge* yV = SplitEdge(model, crossed, v);
      if (yV != nullptr) Through(O, D, v);
      return yV != nullptr ? yV->twin : nullptr;
    }
    // Else the crossing lies within a grid step of a vertex of the two triangles (a shot
    // rounded beside the line), and on the grid the segment runs through that vertex; else
    // (rare) the exact point goes in.
    CVertex* nearest = nullptr;
    double best = 0.0025;
    for (CVertex* m : {O, D, crossed->next->dest, crossed->twin->next->dest}) {
      const double d = std::hypot(m->x - exact.x, m->y - exact.y);
      if (m != crossed->next->dest && d < best) {
        best = d;
        nearest = m;
      }
    }
    if (nearest != nullptr) {
      if (CEdge* through = GoThrough(crossed, nearest)) return through;
    }
    // No grid point fits: an edge that is no part of a line turns instead (the way from P no
    // longer crosses it). A line's edge with a needle beyond it (lower than a grid step) gets
    // another triangle beyond by turning a side of the needle that is no part of a line, and
    // the crossing is placed again. Else (rare) the exact point goes in.
    CVertex* Y = crossed->twin->next->dest;
    if (!Forced(crossed) && Orient(*Y, P, *O) > kGridOrient && Orient(P, *Y, *D) > kGridOrient) {
      FlipEdge(crossed);  // now Y -> P
      return crossed->twin;
    }
    if (attempt < 4) {
      for (CEdge* side : {crossed->twin->next, crossed->twin->next->next}) {
        CEdge* t = side->twin;
        if (t == nullptr || t->next == nullptr || Forced(side)) continue;
        const CVertex& a = *side->origin;
        const CVertex& b = *side->dest;
        const CVertex& apex = *side->next->dest;  // the needle's third corner
        const CVertex& far = *t->next->dest;
        if (Orient(far, apex, a) > kGridOrient && Orient(apex, far, b) > kGridOrient) {
          FlipEdge(side);
          return SplitAtCrossing(model, crossed, P, Q, lineFrom, lineTo, attempt + 1);
        }
      }
    }
    at = exact;
  }
  auto* v = new CVertex(at);
  model.vertices.Append(v);
  CEdge* yV = SplitEdge(model, crossed, v);
  if (yV != nullptr) Through(O, D, v);
  return yV != nullptr ? yV->twin : nullptr;
}


// The mesh vertex of a break-line point: the coincident one, or a copy inserted without flips.
// Returns a half-edge leaving it; null when the point lies outside the frame.
CEdge* MeshVertexAt(CTriangulation& model, const CVertex& original) {
  CVertex point = original;
  PlaceOnGrid(point);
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

// One step of the forcing of a segment towards the mesh vertex qv, from the vertex `out`
// leaves (P, on the segment or, after a crossing placed on the grid, within 0.0007 of it):
// turns about P until the way to qv leaves it, already an edge to qv (done: null), the edge
// opposite P that P->qv crosses (split there: returns a half-edge leaving the new vertex), or,
// when the way runs exactly through a neighbour, that neighbour (returns a half-edge leaving
// it). The turn goes both ways about a vertex whose triangles a frame edge opens, so no
// crossing is missed there (the outline of a region runs along its frame). Null also when
// nothing leads on.
CEdge* ForceTurn(CTriangulation& model, CEdge* out, const CVertex* qv, const CVertex& lineFrom);

CEdge* ForceStep(CTriangulation& model, CEdge* out, const CVertex* qv, const CVertex& lineFrom) {
  // A turned edge (a sliver's diagonal, or an edge the forcing made) starts the turn again;
  // every turn removes one edge that the way crosses.
  for (long again = 0; again < kTurnBound; ++again) {
    CEdge* next = ForceTurn(model, out, qv, lineFrom);
    if (next == nullptr || next->origin != out->origin) return next;
    out = next;
  }
  return nullptr;
}

CEdge* ForceTurn(CTriangulation& model, CEdge* out, const CVertex* qv, const CVertex& lineFrom) {
  const CVertex& P = *out->origin;
  const CVertex& Q = *qv;
  CEdge* crossed = nullptr;
  CEdge* sliver = nullptr;  // the side opposite P of a triangle the way enters, with P on it
  bool done = false;
  TurnAbout(out, [&](CEdge* h) {
    if (h->dest == qv) return done = true;
    CEdge* t = h->next;
    if (t == nullptr || t->next == nullptr || t->twin == nullptr) return false;
    if (SegmentsCross(P, Q, *t->origin, *t->dest)) {
      crossed = t;
      return true;
    }
    if (sliver == nullptr && Orient(P, *h->dest, Q) > 0.0 && Orient(P, Q, *t->dest) > 0.0 &&
        Collinear(P, *t->origin, *t->dest)) {
      sliver = t;
    }
    return false;
  });
  if (done) return nullptr;
  if (crossed != nullptr && g_forced != nullptr && !Forced(crossed) &&
      (g_forced->Added(crossed->origin) || g_forced->Added(crossed->dest))) {
    const CVertex& O = *crossed->origin;
    const CVertex& D = *crossed->dest;
    const CVertex& Y = *crossed->twin->next->dest;
    if (Orient(Y, P, O) > kGridOrient && Orient(P, Y, D) > kGridOrient) {
      FlipEdge(crossed);  // now Y -> P; the step starts again from P
      return crossed->twin;
    }
  }
  if (crossed != nullptr) return SplitAtCrossing(model, crossed, P, Q, lineFrom, Q);
  if (sliver != nullptr) {
    // P lies on the far side of the triangle the way enters (a sliver): that side turns to run
    // from P across the quadrilateral beyond, and the turn starts again from P.
    const CVertex& O = *sliver->origin;
    const CVertex& D = *sliver->dest;
    const CVertex& Y = *sliver->twin->next->dest;
    if (Orient(Y, P, O) > kGridOrient && Orient(P, Y, D) > kGridOrient) {
      Through(&O, &D, &P);
      FlipEdge(sliver);  // now Y -> P
      return sliver->twin;
    }
  }
  // The neighbour on the way, nearest P.
  CEdge* best = nullptr;
  double bestAlong = 2.0;
  TurnAbout(out, [&](CEdge* h) {
    const CVertex* m = h->dest;
    const double u = Along(*m, P, Q);
    if (Collinear(*m, P, Q) && u > 0.0 && u < 1.0 && u < bestAlong && h->next != nullptr) {
      best = h->next;  // leaves m
      bestAlong = u;
    }
    return false;
  });
  return best;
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
  ForcedEdges forced;
  forced.firstAdded = model.vertices.vertices.GetSize();
  struct Scope {
    explicit Scope(ForcedEdges* f) { g_forced = f; }
    ~Scope() { g_forced = nullptr; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  } scope(&forced);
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
      // The segment runs between the two mesh vertices; every step lies strictly nearer qv.
      const CVertex& from = *pv;
      const CVertex& to = *qv;
      // (Crossings on the grid may lie up to 0.0007 beside or behind the exact point, so a
      // step may go back that far; a vertex met again among the last few ends the segment.)
      const long bound = 4L * model.edges.edges.GetSize() + 16;
      const double slack = 0.0015 / std::hypot(to.x - from.x, to.y - from.y);
      double progress = -HUGE_VAL;
      long steps = 0;
      const CVertex* recent[8] = {};
      const CVertex* prev = nullptr;
      CEdge* out = atP;
      for (; out != nullptr; out = ForceStep(model, out, qv, from)) {
        const CVertex* v = out->origin;
        const double u = Along(*v, from, to);
        if (!(u > progress - slack) || std::find(std::begin(recent), std::end(recent), v) != std::end(recent)) break;
        if (prev != nullptr) forced.Add(prev, v);
        prev = v;
        recent[steps % 8] = v;
        progress = std::max(progress, u);
        if (++steps > bound) BoundHit("break lines: forcing of a segment", bound);
      }
      if (out == nullptr && prev != nullptr) forced.Add(prev, qv);
    }
  }
  ReportProgress("break lines", lines.GetSize(), lines.GetSize());
}

}  // namespace trivola
