// Mesh kernel: frame and first fan, point location, vertex insertion with flips, edge flips,
// flip passes and Shuffle.
//
// Storage: half-edges and vertices come from block pools (pool.h), so the edge list is a
// sequence of pointers into contiguous memory; a triangle is e, e->next, e->next->next.
#include <algorithm>
#include <climits>
#include <cstdint>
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

// Upper bound of the steps of a turn about one vertex or of one link walk: far more than any
// vertex has neighbours.
constexpr long kLinkWalkBound = 1L << 22;

// Kernel state of the fast point location, kept here rather than in the model because it is
// bookkeeping of one mesh build (the library is single-threaded; the state names the model it
// belongs to, and Clear drops it through ForgetWalkStarts):
// - per grid cell over the frame, a half-edge leaving the vertex inserted there last (half-edges
//   are never released while a mesh is built, so every entry stays a half-edge of the mesh);
// - the half-edge leaving the vertex inserted last;
// - while InsertAllAndFlip runs, the queue of half-edges whose flip test must be made again.
struct LocateIndex {
  const CTriangulation* model = nullptr;
  int cells = 0;
  double x0 = 0, y0 = 0, perX = 0, perY = 0;
  std::vector<CEdge*> start;
  CEdge* last = nullptr;
  std::vector<CEdge*>* pending = nullptr;

  bool Active(const CTriangulation& m) const { return model == &m; }
  bool Building(const CTriangulation& m) const { return model == &m && pending != nullptr; }

  // Queues the three sides of every triangle about the vertex that `out` leaves.
  void QueueStar(CEdge* out) {
    auto queue = [this](CEdge* h) {
      for (int k = 0; k < 3 && h != nullptr; ++k, h = h->next) pending->push_back(h);
    };
    CEdge* h = out;
    long guard = 0;
    do {
      queue(h);
      CEdge* back = h->next != nullptr ? h->next->next : nullptr;
      h = back != nullptr ? back->twin : nullptr;
    } while (h != nullptr && h != out && ++guard < kLinkWalkBound);
    if (h == out) return;
    guard = 0;
    for (h = out->twin != nullptr ? out->twin->next : nullptr; h != nullptr && h != out && ++guard < kLinkWalkBound;
         h = h->twin != nullptr ? h->twin->next : nullptr) {
      queue(h);
    }
  }

  CEdge** Cell(double x, double y) {
    if (cells == 0) return nullptr;
    const double fx = (x - x0) * perX, fy = (y - y0) * perY;
    if (!(fx >= 0 && fy >= 0 && fx < cells && fy < cells)) return nullptr;
    return &start[static_cast<std::size_t>(fy) * static_cast<std::size_t>(cells) + static_cast<std::size_t>(fx)];
  }

  // A half-edge near p to start its walk from; null: start at the bottom frame edge.
  CEdge* StartFor(const CTriangulation& m, const CVertex& p) {
    if (!Active(m)) return nullptr;
    // While the mesh is built the vertices go in along the curve: the one before is nearest.
    if (pending != nullptr && last != nullptr) return last;
    if (CEdge** cell = Cell(p.x, p.y); cell != nullptr && *cell != nullptr) return *cell;
    return last;
  }

  void Inserted(const CTriangulation& m, const CVertex* p, CEdge* out) {
    if (!Active(m)) return;
    last = out;
    if (CEdge** cell = Cell(p->x, p->y)) *cell = out;
  }

  void Reset() {
    model = nullptr;
    cells = 0;
    start.clear();
    start.shrink_to_fit();
    last = nullptr;
    pending = nullptr;
  }
};

LocateIndex g_index;

}  // namespace

void ForgetWalkStarts(const CTriangulation& model) {
  if (g_index.Active(model)) g_index.Reset();
}

LocateResult Locate(CTriangulation& model, const CVertex& p) {
  const int mark = NextWalkMark(model);
  CEdge* e = model.edges.edges.GetAt(0);
  bool fromFrame = true;
  if (model.locateMode == CTriangulation::lmFast) {
    if (CEdge* near = g_index.StartFor(model, p)) {
      e = near;
      fromFrame = false;
    }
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
  g_index.Inserted(model, p, pA);

  // Restore the empty-circumcircle property about P, walking its link clockwise from e2. While
  // the mesh is built, a frame edge in the link counts as legal and the walk goes on past it,
  // so that every insertion leaves a Delaunay mesh; a walk that still ends early queues P's
  // triangles for the flip queue.
  const bool building = g_index.Building(model) && !noFlip;
  bool complete = false;
  CEdge* s = e2;
  for (long guard = 0; guard < kLinkWalkBound; ++guard) {
    const bool frameSide = s->twin == nullptr || s->twin->next == nullptr;
    if (frameSide && !building) break;
    if (frameSide || noFlip || IsLegal(s, *p)) {
      if (s->origin == A) {
        complete = true;
        break;
      }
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
  if (building && !complete) g_index.QueueStar(pA);
  return aP;
}

CEdge* LeavingNear(const CVertex* v, CEdge* hint) {
  CEdge* ring[40];
  int count = 0, at = 0;
  if (hint != nullptr) ring[count++] = hint;
  while (at < count) {
    CEdge* e = ring[at++];
    CEdge* h = e;
    for (int k = 0; k < 3 && h != nullptr; ++k, h = h->next) {
      if (h->origin == v) return h;
      if (h->twin != nullptr && count < 40) ring[count++] = h->twin;
    }
  }
  return nullptr;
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

// Every half-edge from index 4 on, in list order; the twin of an edge flipped in this pass is
// not tested again in it (flips are rare, so a short list of them is searched).
bool FlipPass(CTriangulation& model) {
  CEdgeList& list = model.edges.edges;
  const int n = list.GetSize();
  CEdge** data = list.GetData();
  std::vector<const CEdge*> flippedTwins;
  for (int i = 4; i < n; ++i) {
    CEdge* e = data[i];
    CEdge* q = e->next;
    CEdge* r = e->twin;
    if (q == nullptr || r == nullptr || r->next == nullptr) continue;
    if (!(InCircle(*e->origin, *r->next->dest, *e->dest, *q->dest) > 0.0)) continue;
    if (std::find(flippedTwins.begin(), flippedTwins.end(), e) != flippedTwins.end()) continue;
    FlipEdge(e);
    flippedTwins.push_back(r);
  }
  return flippedTwins.empty();
}

namespace {

// The flip queue of InsertAllAndFlip: tests every queued half-edge and flips it when its far
// apex lies inside the circle of its triangle, queueing the four outer sides of the flipped
// pair, until the queue is empty. These are the only tests a change can make fail again, so
// the outcome is that of flip passes over the whole mesh until none flips: a Delaunay mesh.
// Ends (as the passes do after 100) when the flips reach 100 times the number of half-edges.
void RunFlipQueue(CTriangulation& model, std::vector<CEdge*>& pending) {
  const long bound = 100L * model.edges.edges.GetSize();
  long flips = 0;
  while (!pending.empty()) {
    CEdge* e = pending.back();
    pending.pop_back();
    CEdge* q = e->next;
    CEdge* r = e->twin;
    if (q == nullptr || q->next == nullptr || r == nullptr || r->next == nullptr || r->next->next == nullptr) continue;
    if (!(InCircle(*e->origin, *r->next->dest, *e->dest, *q->dest) > 0.0)) continue;
    CEdge* outer[4] = {q, q->next, r->next, r->next->next};
    FlipEdge(e);
    pending.insert(pending.end(), outer, outer + 4);
    if (++flips >= bound) {
      pending.clear();
      break;
    }
  }
}

}  // namespace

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
  g_index.Reset();
  g_index.model = &model;
  if (model.locateMode == CTriangulation::lmFast) {
    g_index.cells = cells;
    g_index.x0 = minX;
    g_index.y0 = minY;
    g_index.perX = maxX > minX ? cells / (maxX - minX) : 0.0;
    g_index.perY = maxY > minY ? cells / (maxY - minY) : 0.0;
    g_index.start.assign(static_cast<std::size_t>(cells) * static_cast<std::size_t>(cells), nullptr);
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

// Which of two coincident vertices the mesh keeps: a data vertex before a skirt vertex (the
// first vertex of three skirt strips lies exactly on a corner of the data extent, so every
// regular grid has a data vertex there, and a skirt vertex in its place would lose every
// triangle at that corner), otherwise the one earlier in the vertex list. Inserted in list
// order, the earlier one is always in the mesh already; in any other order the result is the
// same.
bool TakesPlaceOf(const CVertex& p, const CVertex& m) {
  if (p.kind == kindData && m.kind == kindSkirt) return true;
  return p.kind == m.kind && p.id < m.id;
}

// A vertex p that was not inserted because it coincides with the mesh vertex m takes m's
// place when TakesPlaceOf says so; m is then the one left out. Nothing is changed when p's own
// coordinates would turn a triangle at m over.
void TakePlace(CVertex* p, const LocateResult& found) {
  if (found.edge == nullptr || !found.coincident) return;
  CEdge* e = found.edge;
  CVertex* m = Coincident(*e->dest, *p) ? e->dest : e->origin;
  if (!Coincident(*m, *p) || !TakesPlaceOf(*p, *m)) return;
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
  }
  if (g_index.pending != nullptr) g_index.QueueStar(out);
}

// Position of (x, y) along a Hilbert curve over a 65 536 x 65 536 grid.
std::uint32_t HilbertIndex(std::uint32_t x, std::uint32_t y) {
  constexpr std::uint32_t n = 1u << 16;
  std::uint32_t d = 0;
  for (std::uint32_t s = n / 2; s > 0; s /= 2) {
    const std::uint32_t rx = (x & s) != 0 ? 1u : 0u;
    const std::uint32_t ry = (y & s) != 0 ? 1u : 0u;
    d += s * s * ((3u * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = n - 1 - x;
        y = n - 1 - y;
      }
      std::swap(x, y);
    }
  }
  return d;
}

// The list indices from 5 on in the order of their vertices along a Hilbert curve over the
// frame (ties in list order), so that each vertex lies next to the one inserted before it.
std::vector<int> CurveOrder(const CTriangulation& model) {
  const CVertexList& v = model.vertices.vertices;
  const int n = v.GetSize();
  double minX = v[0]->x, maxX = minX, minY = v[0]->y, maxY = minY;
  for (int i = 1; i < 4; ++i) {
    minX = std::min(minX, v[i]->x);
    maxX = std::max(maxX, v[i]->x);
    minY = std::min(minY, v[i]->y);
    maxY = std::max(maxY, v[i]->y);
  }
  const double sx = maxX > minX ? 65535.0 / (maxX - minX) : 0.0;
  const double sy = maxY > minY ? 65535.0 / (maxY - minY) : 0.0;
  auto cell = [](double f) {
    return f >= 0.0 && f <= 65535.0 ? static_cast<std::uint32_t>(f) : f > 65535.0 ? 65535u : 0u;
  };
  std::vector<std::uint64_t> keys;
  keys.reserve(static_cast<std::size_t>(std::max(0, n - 5)));
  for (int i = 5; i < n; ++i) {
    const std::uint64_t h = HilbertIndex(cell((v[i]->x - minX) * sx), cell((v[i]->y - minY) * sy));
    keys.push_back(h << 32 | static_cast<std::uint32_t>(i));
  }
  // Stable radix sort on the curve position, 16 bits a pass.
  std::vector<std::uint64_t> tmp(keys.size());
  std::vector<std::size_t> count(65537);
  for (int shift = 32; shift < 64; shift += 16) {
    std::fill(count.begin(), count.end(), 0);
    for (std::uint64_t k : keys) ++count[((k >> shift) & 0xFFFF) + 1];
    for (std::size_t d = 1; d < count.size(); ++d) count[d] += count[d - 1];
    for (std::uint64_t k : keys) tmp[count[(k >> shift) & 0xFFFF]++] = k;
    keys.swap(tmp);
  }
  std::vector<int> order;
  order.reserve(keys.size());
  for (std::uint64_t k : keys) order.push_back(static_cast<int>(k & 0xFFFFFFFFu));
  return order;
}

// Leaves the building state of the locate index when InsertAllAndFlip leaves.
struct BuildingScope {
  explicit BuildingScope(std::vector<CEdge*>* pending) { g_index.pending = pending; }
  ~BuildingScope() { g_index.pending = nullptr; }
  BuildingScope(const BuildingScope&) = delete;
  BuildingScope& operator=(const BuildingScope&) = delete;
};

}  // namespace

void InsertAllAndFlip(CTriangulation& model) {
  CVertexList& v = model.vertices.vertices;
  const long total = v.GetSize();
  for (int i = 4; i < v.GetSize(); ++i) PlaceOnGrid(*v[i]);
  std::vector<int> order;
  if (model.locateMode == CTriangulation::lmFast) {
    order = CurveOrder(model);
  } else {
    for (int i = 5; i < v.GetSize(); ++i) order.push_back(i);
  }
  std::vector<CEdge*> pending;
  {
    BuildingScope building(&pending);
    long done = 0;
    for (int i : order) {
      const LocateResult found = Locate(model, *v[i]);
      if (found.coincident) {
        TakePlace(v[i], found);
      } else {
        InsertVertexAt(model, v[i], found, false);
      }
      if ((++done & 0x3FFF) == 0) ReportProgress("inserting vertices", done, total);
    }
    ReportProgress("inserting vertices", total, total);
    ReportProgress("flip passes", 0, 1);
    RunFlipQueue(model, pending);
  }
  ReportProgress("flip passes", 1, 1);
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
