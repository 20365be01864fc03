// Mesh kernel: frame and first fan, point location, vertex insertion with flips, edge flips,
// flip passes and Shuffle.
//
// Storage: half-edges and vertices come from block pools (pool.h), so the edge list is a
// sequence of pointers into contiguous memory; a triangle is e, e->next, e->next->next.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/crt/crt.h"
#include "triangulation/mesh.h"
#include "triangulation/pool.h"
#include "triangulation/predicates.h"
#include "triangulation/progress.h"

namespace trivola {
namespace {

bool IsFrameCorner(const CVertex* v) { return v->id >= 0 && v->id <= 3; }

void Twin(CEdge* a, CEdge* b) {
  a->twin = b;
  b->twin = a;
}

void Link(CEdge* a, CEdge* b, CEdge* c) {
  a->next = b;
  b->next = c;
  c->next = a;
}

// Fixed order of the two ends of an edge, so that the side test of a point against an edge
// gives exactly opposite answers for its two half-edges.
inline bool Before(const CVertex* a, const CVertex* b) {
  if (a->x != b->x) return a->x < b->x;
  if (a->y != b->y) return a->y < b->y;
  return a < b;
}

// p is right of the half-edge e (Orient(origin, p, dest) > 0), evaluated with the edge's ends
// in their fixed order. Written without branches on the order: the walk calls it on every
// step, and which end comes first is a coin toss the branch predictor cannot learn.
[[gnu::always_inline]] inline bool RightOfEdge(const CVertex& p, const CEdge* e) {
  const CVertex* o = e->origin;
  const CVertex* d = e->dest;
  const bool forward = Before(o, d);
  const CVertex* a = forward ? o : d;
  const CVertex* b = forward ? d : o;
  const double v = Orient(*a, p, *b);
  return (forward ? v : -v) > 0.0;
}

// Marks the flip tests that a change of e's triangle invalidates: the three half-edges of the
// triangle and their twins.
void Touch(CEdge* e) {
  CEdge* h = e;
  for (int k = 0; k < 3 && h != nullptr; ++k, h = h->next) {
    h->dirty = true;
    if (h->twin != nullptr) h->twin->dirty = true;
  }
}

int NextWalkMark(CTriangulation& model) {
  if (model.edges.walkCounter == INT_MAX) {
    for (CEdge* e : model.edges.edges) e->walkMark = 0;
    model.edges.walkCounter = 0;
  }
  return ++model.edges.walkCounter;
}

// Slow path of Locate: a walk came back to a half-edge it had crossed into, which rounding can
// cause on flat or collinear parts of the mesh. Points outside the frame stay unlocated;
// every other point gets the triangle whose three side tests admit it (or, when rounding
// leaves none, the one it is least outside of).
LocateResult ScanTriangles(CTriangulation& model, const CVertex& p) {
  const CEdgeList& list = model.edges.edges;
  for (int i = 0; i < 4 && i < list.GetSize(); ++i) {
    if (RightOfEdge(p, list[i])) return {};
  }
  CEdge* best = nullptr;
  double bestExcess = HUGE_VAL;
  for (CEdge* e : list) {
    CEdge* f = e->next;
    if (f == nullptr || f->next == nullptr) continue;
    CEdge* g = f->next;
    double excess = 0.0;
    for (const CEdge* h : {e, f, g}) {
      if (RightOfEdge(p, h)) {
        const double len = std::hypot(h->dest->x - h->origin->x, h->dest->y - h->origin->y);
        const double o = std::fabs(Orient(*h->origin, p, *h->dest));
        excess = std::max(excess, len > 0.0 ? o / len : o);
      }
    }
    if (excess < bestExcess) {
      bestExcess = excess;
      best = e;
      if (excess == 0.0) break;
    }
  }
  if (best == nullptr) return {};
  for (CEdge* h : {best, best->next, best->next->next}) {
    if (Coincident(*h->dest, p) || Coincident(*h->origin, p)) return {h, true};
  }
  return {best, false};
}

}  // namespace

namespace {

// Start points of the walk when walks from nearby are switched on: per grid cell over the
// frame, a half-edge leaving the vertex inserted there last. Half-edges are never released
// while a mesh is built, so every entry stays a half-edge of the mesh.
struct WalkStarts {
  bool enabled = false;
  const CTriangulation* model = nullptr;
  int cells = 0;
  double x0 = 0, y0 = 0, perX = 0, perY = 0;
  std::vector<CEdge*> start;

  CEdge** Cell(const CTriangulation& m, double x, double y) {
    if (!enabled || model != &m || cells == 0) return nullptr;
    const double fx = (x - x0) * perX, fy = (y - y0) * perY;
    if (!(fx >= 0 && fy >= 0 && fx < cells && fy < cells)) return nullptr;
    return &start[static_cast<std::size_t>(fy) * static_cast<std::size_t>(cells) + static_cast<std::size_t>(fx)];
  }
};

WalkStarts g_starts;

}  // namespace

void SetWalkFromNearby(bool enabled) {
  g_starts.enabled = enabled;
  g_starts.model = nullptr;
  g_starts.start.clear();
}

void ForgetWalkStarts(const CTriangulation& model) {
  if (g_starts.model == &model) {
    g_starts.model = nullptr;
    g_starts.start.clear();
  }
}

LocateResult Locate(CTriangulation& model, const CVertex& p) {
  const int mark = NextWalkMark(model);
  CEdge* e = model.edges.edges.GetAt(0);
  bool fromFrame = true;
  if (CEdge** cell = g_starts.Cell(model, p.x, p.y); cell != nullptr && *cell != nullptr) {
    e = *cell;
    fromFrame = false;
  }
  e->walkMark = mark;
  // The first triangle is tested in full: e's ends for coincidence, then e, f, g for sides.
  if (Coincident(*e->dest, p) || Coincident(*e->origin, p)) return {e, true};
  if (RightOfEdge(p, e)) {
    if (fromFrame || e->twin == nullptr) return {};  // below the bottom frame edge: outside
    e = e->twin;
    if (e->walkMark == mark) return ScanTriangles(model, p);
    e->walkMark = mark;
  }
  for (;;) {
    // Invariant: p is not right of e and coincides with neither of e's ends. After a crossing
    // both hold already: the side test is exactly antisymmetric, and the ends were checked
    // as the ends of the half-edge crossed. So only the apex is new.
    CEdge* f = e->next;
    if (f == nullptr) return {};
    // The next triangle is most often behind f; start loading it.
    __builtin_prefetch(f->twin);
    if (Coincident(*f->dest, p)) return {f, true};
    CEdge* crossed;
    if (RightOfEdge(p, f)) {
      crossed = f;  // g is not needed: one half-edge less to load
    } else {
      CEdge* g = f->next;
      if (g == nullptr) return {};
      if (RightOfEdge(p, g)) {
        crossed = g;
      } else {
        CEdge* h = g->next;
        if (h == nullptr) return {g, false};
        return {h, Coincident(*h->dest, p)};
      }
    }
    CEdge* t = crossed->twin;
    if (t == nullptr) return {};  // outside the frame
    if (t->walkMark == mark) return ScanTriangles(model, p);
    t->walkMark = mark;
    e = t;
  }
}

/*
             C                            C
            / \                          /|\
           /   \                        / | \
    e2=C->A     e1=B->C    ==>     C->A   P   B->C      three triangles about P:
         /       \                  /  /     \  \       (A->B, B->P, P->A)
        A---------B                A------------B       (B->C, C->P, P->B)
           e0=A->B                     A->B             (C->A, A->P, P->C)
*/
CEdge* InsertVertex(CTriangulation& model, CVertex* p, bool noFlip) {
  return InsertVertexAt(model, p, Locate(model, *p), noFlip);
}

CEdge* InsertVertexAt(CTriangulation& model, CVertex* p, const LocateResult& found, bool noFlip) {
  if (found.edge == nullptr || found.coincident) return nullptr;
  CEdge* e0 = found.edge;
  CEdge* e1 = e0->next;
  CEdge* e2 = e1->next;
  CVertex* A = e0->origin;
  CVertex* B = e1->origin;
  CVertex* C = e2->origin;

  CEdgeCollection& edges = model.edges;
  CEdge* aP = edges.Add(A, p);
  CEdge* bP = edges.Add(B, p);
  CEdge* cP = edges.Add(C, p);
  CEdge* pA = edges.Add(p, A);
  CEdge* pB = edges.Add(p, B);
  CEdge* pC = edges.Add(p, C);
  Twin(aP, pA);
  Twin(bP, pB);
  Twin(cP, pC);
  Link(e0, bP, pA);
  Link(e1, cP, pB);
  Link(e2, aP, pC);
  const bool pCorner = IsFrameCorner(p);
  aP->touchesCorner = pA->touchesCorner = pCorner || IsFrameCorner(A);
  bP->touchesCorner = pB->touchesCorner = pCorner || IsFrameCorner(B);
  cP->touchesCorner = pC->touchesCorner = pCorner || IsFrameCorner(C);
  Touch(e0);
  Touch(e1);
  Touch(e2);

  if (CEdge** cell = g_starts.Cell(model, p->x, p->y)) *cell = pA;

  // Restore the empty-circumcircle property about P, walking its link clockwise from e2.
  CEdge* s = e2;
  for (;;) {
    if (s->twin == nullptr || s->twin->next == nullptr) break;
    if (noFlip || IsLegal(s, *p)) {
      if (s->origin == A) break;
      CEdge* t = s->next;
      if (t == nullptr || (t = t->next) == nullptr || (t = t->twin) == nullptr ||
          (t = t->next) == nullptr || (t = t->next) == nullptr) {
        break;
      }
      s = t;
    } else {
      FlipEdge(s);
      s->touchesCorner = s->twin->touchesCorner = IsFrameCorner(s->dest) || IsFrameCorner(s->origin);
      s = s->twin->next;
    }
  }
  return aP;
}

/*
         P                     P
        / \                   /|\
       / e \                 / | \
      O-----D      ==>      O e|  D      e = O->D becomes X->P, its twin P->X
       \ t /                 \ | /
        \ /                   \|/
         X                     X
  Triangles (O->D, D->P, P->O) + (D->O, O->X, X->D) become (X->P, P->O, O->X) +
  (P->X, X->D, D->P). Inverse: FlipEdge again on the same half-edge. Cost O(1).
*/
CEdge* FlipEdge(CEdge* e) {
  CEdge* t = e->twin;
  CEdge* e1 = e->next;  // D->P
  CEdge* e2 = e1->next;  // P->O
  CEdge* t1 = t->next;  // O->X
  CEdge* t2 = t1->next;  // X->D
  CVertex* P = e2->origin;
  CVertex* X = t2->origin;
  e->origin = X;
  e->dest = P;
  t->origin = P;
  t->dest = X;
  Link(e, e2, t1);
  Link(t, t2, e1);
  Touch(e);
  Touch(t);
  return e;
}

bool IsLegal(const CEdge* s, const CVertex& p) {
  const CEdge* t = s->twin;
  if (t == nullptr || t->next == nullptr) return true;
  const CVertex* x = t->next->dest;
  if (x == nullptr) return true;
  if (!(Orient(*s->origin, *x, *s->dest) > 0.0)) return true;
  return !(InCircle(*s->origin, *x, *s->dest, p) > 0.0);
}

// A full pass tests every half-edge; this one skips the half-edges whose two triangles have
// not changed since they last passed (their test would give the same answer), which is what
// the dirty marks of FlipEdge, SplitEdge and InsertVertex record. The flips made, and their
// order, are those of the full pass.
bool FlipPass(CTriangulation& model) {
  CEdgeList& list = model.edges.edges;
  const int n = list.GetSize();
  CEdge** data = list.GetData();
  std::vector<CEdge*> flippedTwins;
  bool none = true;
  for (int i = 4; i < n; ++i) {
    CEdge* e = data[i];
    if (!e->dirty) continue;
    if (e->flipped) continue;  // the twin of an edge flipped earlier in this pass
    CEdge* q = e->next;
    CEdge* r = e->twin;
    if (q == nullptr || r == nullptr || r->next == nullptr) {
      e->dirty = false;
      continue;
    }
    if (InCircle(*e->origin, *r->next->dest, *e->dest, *q->dest) > 0.0) {
      FlipEdge(e);
      r->flipped = true;
      flippedTwins.push_back(r);
      none = false;
    } else {
      e->dirty = false;
    }
  }
  for (CEdge* r : flippedTwins) r->flipped = false;
  return none;
}

void CreateFrameAndFan(CTriangulation& model) {
  CVertexList& v = model.vertices.vertices;
  CVertex* F = v.GetAt(4);  // the invalid-argument exception with four vertices or fewer
  CVertex* K[4] = {v.GetAt(0), v.GetAt(1), v.GetAt(2), v.GetAt(3)};
  CEdgeCollection& edges = model.edges;
  double minX = K[0]->x, maxX = K[0]->x, minY = K[0]->y, maxY = K[0]->y;
  for (const CVertex* k : K) {
    minX = std::min(minX, k->x);
    maxX = std::max(maxX, k->x);
    minY = std::min(minY, k->y);
    maxY = std::max(maxY, k->y);
  }
  // About 16 vertices a cell.
  const int cells = static_cast<int>(std::clamp(std::sqrt(v.GetSize() / 16.0), 1.0, 1024.0));
  EdgePool().SetGrid(minX, minY, maxX, maxY, cells);
  if (g_starts.enabled) {
    g_starts.model = &model;
    g_starts.cells = cells;
    g_starts.x0 = minX;
    g_starts.y0 = minY;
    g_starts.perX = maxX > minX ? cells / (maxX - minX) : 0.0;
    g_starts.perY = maxY > minY ? cells / (maxY - minY) : 0.0;
    g_starts.start.assign(static_cast<std::size_t>(cells) * static_cast<std::size_t>(cells), nullptr);
  }
  CEdge* frame[4];
  for (int i = 0; i < 4; ++i) frame[i] = edges.Add(K[i], K[(i + 1) % 4]);
  CEdge* in[4];   // K1->F, K2->F, K3->F, K0->F
  CEdge* out[4];  // F->K1, F->K2, F->K3, F->K0
  for (int i = 0; i < 4; ++i) in[i] = edges.Add(K[(i + 1) % 4], F);
  for (int i = 0; i < 4; ++i) out[i] = edges.Add(F, K[(i + 1) % 4]);
  for (int i = 0; i < 4; ++i) Twin(in[i], out[i]);
  // (K0->K1, K1->F, F->K0), (K1->K2, K2->F, F->K1), (K2->K3, K3->F, F->K2), (K3->K0, K0->F, F->K3)
  for (int i = 0; i < 4; ++i) Link(frame[i], in[i], out[(i + 3) % 4]);
}

namespace {

// The outgoing half-edges of the vertex that `out` leaves, one per triangle at it: turning one
// way, and when a frame edge opens the ring, the other way from `out` too.
std::vector<CEdge*> Star(CEdge* out) {
  std::vector<CEdge*> star;
  CEdge* h = out;
  bool closed = false;
  do {
    star.push_back(h);
    CEdge* back = h->next != nullptr ? h->next->next : nullptr;
    h = back != nullptr ? back->twin : nullptr;
    closed = h == out;
  } while (h != nullptr && !closed && star.size() < 100000);
  if (!closed) {
    for (h = out->twin != nullptr ? out->twin->next : nullptr; h != nullptr && h != out && star.size() < 200000;
         h = h->twin != nullptr ? h->twin->next : nullptr) {
      star.push_back(h);
    }
  }
  return star;
}

// A data vertex p that was not inserted because it coincides with a skirt vertex takes that
// skirt vertex's place in the mesh; the skirt vertex is then the one left out. The first
// vertex of three skirt strips lies exactly on a corner of the data extent, so whenever a data
// vertex sits on such a corner (every regular grid) and Shuffle puts the skirt vertex first,
// the data vertex was lost and every triangle at that corner, which uses the skirt vertex, was
// not written. Inserted in file order, the data vertex comes first and keeps its place: this
// gives the same mesh. Nothing is changed when p's own coordinates would turn a triangle at
// the skirt vertex over.
void TakeSkirtPlace(CVertex* p, const LocateResult& found) {
  if (found.edge == nullptr || !found.coincident) return;
  CEdge* e = found.edge;
  CVertex* m = Coincident(*e->dest, *p) ? e->dest : e->origin;
  if (m->kind != kindSkirt || !Coincident(*m, *p)) return;
  CEdge* out = m == e->origin ? e : e->next;
  if (out == nullptr || out->origin != m) return;
  const std::vector<CEdge*> star = Star(out);
  for (const CEdge* h : star) {
    if (h->next == nullptr || h->next->next == nullptr) return;
    const CVertex& b = *h->dest;
    const CVertex& c = *h->next->dest;
    if ((Orient(*m, b, c) > 0.0) != (Orient(*p, b, c) > 0.0)) return;
  }
  for (CEdge* h : star) {
    h->origin = p;
    h->next->next->dest = p;
    Touch(h);
  }
}

}  // namespace

void InsertAllAndFlip(CTriangulation& model) {
  CVertexList& v = model.vertices.vertices;
  const long total = v.GetSize();
  for (int i = 5; i < v.GetSize(); ++i) {
    const LocateResult found = Locate(model, *v[i]);
    if (found.coincident) {
      if (v[i]->kind == kindData) TakeSkirtPlace(v[i], found);
    } else {
      InsertVertexAt(model, v[i], found, false);
    }
    if ((i & 0x3FFF) == 0) ReportProgress("inserting vertices", i, total);
  }
  ReportProgress("inserting vertices", total, total);
  for (int pass = 0; pass < 100; ++pass) {
    ReportProgress("flip passes", pass, 100);
    if (FlipPass(model)) break;
  }
}

}  // namespace trivola

void CTriangulation::Shuffle() {
  CVertexList& list = vertices.vertices;
  const int n = list.GetSize();
  crt::seed_from_time();
  for (int i = 4; i < n; ++i) {
    const int r = crt::rand();
    const int j = static_cast<int>(r * (1.0 / 32768.0) * n + 4);
    if (j != i && j > 3 && j < n) {
      CVertex* a = list[i];
      CVertex* b = list[j];
      list[i] = b;
      list[j] = a;
      b->id = i;
      a->id = j;
    }
  }
}
