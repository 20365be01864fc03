// Hole steps of TrivolaIt: MergeHoles, ClipFirstHole and CarveHoles (see hole_steps.h).
//
// Carving an outline marks, for every segment P -> Q, the mesh edges along it as barriers and
// the triangles on its left (the inside, after the outline is turned counter-clockwise) as
// removed. The half-edges on the inner side are collected, in order, in the border path; the
// flood then removes every triangle reachable from them without crossing a barrier. A flood
// through a gap in the border would remove terrain outside the hole, so an outline whose
// border path does not close is left with its border marks only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "triangulation/files.h"
#include "triangulation/holes.h"
#include "triangulation/holes/hole_steps.h"
#include "triangulation/mesh.h"
#include "triangulation/notes.h"
#include "triangulation/predicates.h"
#include "triangulation/progress.h"

namespace trivola {

double NearestHoleHeight(const CTriangulation& model, const CVertex& p, bool skipMissing) {
  double best = HUGE_VAL, z = 0.0;
  for (const CBreakLine* line : model.holes.outlines) {
    for (const CVertex* q : line->points) {
      if (skipMissing && q->z == 0.0) continue;
      const double dx = q->x - p.x, dy = q->y - p.y;
      const double d = dx * dx + dy * dy;
      if (d < best) {
        best = d;
        z = q->z;
      }
    }
  }
  return z;
}

Contour* OutlineContour(const CVertexList& list, int first, int last, double scale, double ox, double oy) {
  std::vector<std::int64_t> xs, ys;
  for (int i = first; i < last; ++i) {
    std::int64_t x = 0, y = 0;
    if (!ToGrid((list[i]->x - ox) * scale, x) || !ToGrid((list[i]->y - oy) * scale, y)) return nullptr;
    xs.push_back(x);
    ys.push_back(y);
  }
  Contour* c = nullptr;
  for (int i = first; i < last; ++i) {
    const auto k = static_cast<size_t>(i - first);
    c = AddPoint(c, xs[k], ys[k], list[i]->z);
  }
  return c;
}

RegionSet SingleContourSet(Contour* c) {
  RegionSet set;
  if (c == nullptr) return set;
  if (!Orientation(*c)) {
    FreeContour(c);
    return set;
  }
  if (!c->positive) Reverse(*c);
  AddContour(set, c);
  return set;
}

namespace {

void ReleasePoints(CBreakLine* line) { DeleteAll(line->points); }

// Appends the contours of region r to line, each closed by a repeat of its first node.
void AppendRegion(CBreakLine* line, const Region* r, double scale, double ox, double oy, int kind,
                  bool markRings) {
  bool firstContour = true;
  for (const Contour* c = r->contours; c != nullptr; c = c->nextContour) {
    const ContourNode* n = c->head;
    do {
      auto* v = new CVertex(static_cast<double>(n->x) / scale + ox, static_cast<double>(n->y) / scale + oy, n->z, kind);
      if (markRings && !firstContour && n == c->head) v->ringStart = true;
      line->points.Add(v);
      n = n->next;
    } while (n != c->head);
    line->points.Add(new CVertex(static_cast<double>(c->head->x) / scale + ox,
                                 static_cast<double>(c->head->y) / scale + oy, c->head->z, kindConstraint));
    firstContour = false;
  }
}

// A point without a height takes the next height after it, or else the last one before it.
void FillHeights(CBreakLine* line) {
  CVertexList& pts = line->points;
  const int n = pts.GetSize();
  std::vector<double> z(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) z[static_cast<size_t>(i)] = pts[i]->z;
  for (int i = 0; i < n; ++i) {
    if (z[static_cast<size_t>(i)] != 0.0) continue;
    double found = 0.0;
    for (int j = i + 1; j < n && found == 0.0; ++j) found = z[static_cast<size_t>(j)];
    for (int j = i - 1; j >= 0 && found == 0.0; --j) found = z[static_cast<size_t>(j)];
    pts[i]->z = found;
  }
}

}  // namespace

namespace {

// One hole outline of the merge, as a set of one region.
struct MergePiece {
  int outline = 0;  // index in the hole list
  RegionSet set;
  std::int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// Groups of pieces whose bounding boxes overlap, directly or through others (only those can
// meet); each group in outline order, the groups in the order of their first outline.
std::vector<std::vector<int>> OverlapGroups(const std::vector<MergePiece>& pieces) {
  const int n = static_cast<int>(pieces.size());
  std::vector<int> parent(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) parent[static_cast<size_t>(i)] = i;
  auto find = [&parent](int i) {
    while (parent[static_cast<size_t>(i)] != i) {
      parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
      i = parent[static_cast<size_t>(i)];
    }
    return i;
  };
  std::vector<int> byX(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) byX[static_cast<size_t>(i)] = i;
  std::sort(byX.begin(), byX.end(), [&pieces](int l, int r) {
    return pieces[static_cast<size_t>(l)].minX < pieces[static_cast<size_t>(r)].minX;
  });
  for (size_t k = 0; k < byX.size(); ++k) {
    const MergePiece& p = pieces[static_cast<size_t>(byX[k])];
    for (size_t m = k + 1; m < byX.size() && pieces[static_cast<size_t>(byX[m])].minX <= p.maxX; ++m) {
      const MergePiece& q = pieces[static_cast<size_t>(byX[m])];
      if (q.minY > p.maxY || q.maxY < p.minY) continue;
      const int a = find(byX[k]), b = find(byX[m]);
      if (a != b) parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
    }
  }
  // Roots are the smallest index of their group, so groups come out in order of their first
  // piece, and members in order.
  std::vector<std::vector<int>> groups;
  std::vector<int> groupOf(static_cast<size_t>(n), -1);
  for (int i = 0; i < n; ++i) {
    const int r = find(i);
    if (groupOf[static_cast<size_t>(r)] < 0) {
      groupOf[static_cast<size_t>(r)] = static_cast<int>(groups.size());
      groups.emplace_back();
    }
    groups[static_cast<size_t>(groupOf[static_cast<size_t>(r)])].push_back(i);
  }
  return groups;
}

// Union of the pieces members[first, last), halving: every node's size is at most the sum of
// its parts, so the work is near-linear in the total outline size. The region holding the
// first member's outline comes first. A union that fails leaves the second half's outlines to
// be carved on their own (appended to keptOutlines).
RegionSet UniteGroup(std::vector<MergePiece>& pieces, const std::vector<int>& members, size_t first, size_t last,
                     std::vector<int>& keptOutlines) {
  if (last - first == 1) {
    RegionSet set = pieces[static_cast<size_t>(members[first])].set;
    pieces[static_cast<size_t>(members[first])].set = RegionSet();
    return set;
  }
  const size_t mid = first + (last - first) / 2;
  RegionSet left = UniteGroup(pieces, members, first, mid, keptOutlines);
  RegionSet right = UniteGroup(pieces, members, mid, last, keptOutlines);
  RegionSet united;
  const int code = BooleanOp(left, opUnion, right, united);
  Free(right);
  if (code != pcOk) {
    ReportNote("MergeHoles: union with hole outlines %d to %d failed (code %d); carved on their own",
                 pieces[static_cast<size_t>(members[mid])].outline,
                 pieces[static_cast<size_t>(members[last - 1])].outline, code);
    for (size_t k = mid; k < last; ++k) keptOutlines.push_back(pieces[static_cast<size_t>(members[k])].outline);
    return left;
  }
  Free(left);
  return united;
}

}  // namespace

// The union of all outlines. Only outlines whose boxes overlap can meet, so each group of them
// is united on its own, by halving; the result lists the groups' regions in the order of each
// group's first outline, the region of outline 0 first.
void MergeHoles(CTriangulation& model) {
  CBreakLineList& outlines = model.holes.outlines;
  const double scale = model.scale;
  const double ox = model.vertices.min.x, oy = model.vertices.min.y;
  std::vector<MergePiece> pieces;
  std::vector<int> keptOutlines;  // carved on their own, as they are
  for (int i = 0; i < outlines.GetSize(); ++i) {
    CBreakLine* line = outlines[i];
    const int n = line->points.GetSize();
    if ((i == 0 && n < 2) || (i > 0 && n <= 2)) continue;  // contributes nothing
    Contour* c = OutlineContour(line->points, 0, n - 1, scale, ox, oy);
    if (c == nullptr) {
      ReportNote(model, "MergeHoles: hole outline %d lies outside the grid range; carved on its own", i);
      keptOutlines.push_back(i);
      continue;
    }
    RegionSet h = SingleContourSet(c);
    if (h.Empty()) continue;  // no area
    const Contour& outer = *h.head->contours;
    pieces.push_back({i, h, outer.minX, outer.minY, outer.maxX, outer.maxY});
  }
  std::vector<RegionSet> results;
  for (const std::vector<int>& group : OverlapGroups(pieces)) {
    results.push_back(UniteGroup(pieces, group, 0, group.size(), keptOutlines));
  }
  // A member of a failed union inside a failed union is listed twice.
  std::sort(keptOutlines.begin(), keptOutlines.end());
  keptOutlines.erase(std::unique(keptOutlines.begin(), keptOutlines.end()), keptOutlines.end());
  std::vector<CBreakLine*> kept;
  for (int i : keptOutlines) {
    kept.push_back(outlines[i]);
    outlines[i] = nullptr;
  }
  for (CBreakLine* line : outlines) {
    if (line == nullptr) continue;
    ReleasePoints(line);
    delete line;
  }
  outlines.RemoveAll();
  for (RegionSet& united : results) {
    if (united.head != nullptr) {
      const Region* r = united.head;
      do {
        auto* line = new CBreakLine;
        outlines.Add(line);
        AppendRegion(line, r, scale, ox, oy, kindData, true);
        FillHeights(line);
        r = r->next;
      } while (r != united.head);
    }
    Free(united);
  }
  for (CBreakLine* line : kept) outlines.Add(line);
}

void ClipFirstHole(CTriangulation& model) {
  if (model.breakLines.lines.GetSize() == 0 || model.holes.outlines.GetSize() == 0) return;
  CBreakLine* hole = model.holes.outlines[0];
  CVertexList& pts = hole->points;
  if (pts.GetSize() < 3) return;
  const CVertexList& clip = model.breakLines.lines[0]->points;
  const double scale = model.scale;

  bool clipIt = true;
  if (model.breakLines.lines.GetSize() >= 2) {
    double minX = pts[0]->x, maxX = minX, minY = pts[0]->y, maxY = minY;
    for (const CVertex* v : pts) {
      minX = std::min(minX, v->x);
      maxX = std::max(maxX, v->x);
      minY = std::min(minY, v->y);
      maxY = std::max(maxY, v->y);
    }
    const CVertexCollection& vc = model.vertices;
    clipIt = !(vc.min.x < minX && vc.max.x > maxX && vc.min.y < minY && vc.max.y > maxY);
  }
  if (clipIt) {
    Contour* k = OutlineContour(clip, 0, clip.GetSize(), scale, 0.0, 0.0);
    Contour* h = OutlineContour(pts, 0, pts.GetSize() - 1, scale, 0.0, 0.0);
    if (k == nullptr || h == nullptr) {
      ReportNote(model, "ClipFirstHole: an outline lies outside the grid range; the first hole is not clipped");
      FreeContour(k);
      FreeContour(h);
      return;
    }
    RegionSet ks = SingleContourSet(k), hs = SingleContourSet(h), r;
    const int code = BooleanOp(ks, opIntersection, hs, r);
    Free(ks);
    Free(hs);
    if (code != pcOk) {
      ReportNote(model, "ClipFirstHole: clipping failed (code %d); the first hole is not clipped", code);
      return;
    }
    if (r.head == nullptr) return;
    ReleasePoints(hole);
    AppendRegion(hole, r.head, scale, 0.0, 0.0, kindConstraint, false);
    Free(r);
  }
  // Crossing nodes carry no height (z = 0): they take the nearest hole point's that has one,
  // not their own.
  for (CVertex* v : pts)
    if (v->z == 0.0) v->z = NearestHoleHeight(model, *v, true);
}

// ---- carving ----

namespace {

constexpr double kOnLine = 0.00001;  // the collinearity tolerance of the border rules
// Twice the smallest area of a triangle with its corners on the 0.001 grid is 0.000001: a
// smaller orientation of grid points is a flat triangle.
constexpr double kGridOrient = 0.5e-6;
// A crossing of the carving nearer a vertex of the two triangles than this goes through the
// vertex instead (the nearest grid point about it would leave a flat triangle).
constexpr double kThroughDistance = 0.0025;
// A little more than the diagonal of one grid cell.
constexpr double kGridStep = 0.0015;

// The bound of one turn about a vertex: a turn visits each half-edge at most once, so more steps
// than the mesh has half-edges mean the links about the vertex do not close; the run then ends
// with an error naming the step (BoundHit) instead of turning on.
long TurnBound(const CTriangulation& model) { return static_cast<long>(model.edges.edges.GetSize()) + 16; }

// The snap's turn about the vertex `out` leaves, counter-clockwise from the half-edge after
// `out`: the first half-edge leaving it that accept takes; null after a full turn or at a frame
// edge. A turn whose links do not close ends the run (BoundHit).
template <class ACCEPT>
CEdge* SnapTurn(const CTriangulation& model, CEdge* out, ACCEPT accept) {
  const long bound = TurnBound(model);
  long guard = 0;
  CEdge* e = out;
  do {
    if (++guard > bound) BoundHit("holes: snap of an outline point", bound);
    if (e->next == nullptr) return nullptr;
    if (e != out && accept(e)) return e;
    CEdge* back = e->next->next;
    e = back != nullptr ? back->twin : nullptr;
  } while (e != nullptr && e != out);
  return nullptr;
}

// The segments of the break lines, by square cell: the carving runs after the forcing, and an
// edge along a segment is part of its line, which no turn of the carving may take away.
class LineSegments {
 public:
  explicit LineSegments(const CTriangulation& model) {
    // Cells of at least kCell, larger when the segments are long, so that the cells a segment
    // goes into stay about ten per segment whatever the lengths.
    double total = 0.0;
    long count = 0;
    for (const CBreakLine* line : model.breakLines.lines) {
      const CVertexList& pts = line->points;
      for (int k = 0; k + 1 < pts.GetSize(); ++k) {
        const double len = std::hypot(pts[k + 1]->x - pts[k]->x, pts[k + 1]->y - pts[k]->y);
        if (std::isfinite(len)) total += len;
        ++count;
      }
    }
    if (count > 0) cell_ = std::max(kCell, total / (4.0 * static_cast<double>(count)));
    for (const CBreakLine* line : model.breakLines.lines) {
      const CVertexList& pts = line->points;
      for (int k = 0; k + 1 < pts.GetSize(); ++k) Add(*pts[k], *pts[k + 1]);
    }
  }

  // Both ends of a-b lie within the forcing's tolerance of one segment.
  bool Along(const CVertex& a, const CVertex& b) const {
    if (segments_.empty()) return false;
    const auto found = cells_.find(Key(Cell(0.5 * (a.x + b.x)), Cell(0.5 * (a.y + b.y))));
    if (found == cells_.end()) return false;
    for (const size_t i : found->second) {
      const Segment& s = segments_[i];
      if (Distance(a, s) <= kWithin && Distance(b, s) <= kWithin) return true;
    }
    return false;
  }

 private:
  struct Segment {
    double ax, ay, bx, by;
  };
  // A line's chain of mesh edges lies up to 0.003 beside its segments (points and crossings on
  // the files' grid); a little more is taken.
  static constexpr double kWithin = 0.005;
  // Coarse enough that long kerbs over a large site stay small, fine enough that a cell holds
  // few segments.
  static constexpr double kCell = 4.0;
  double cell_ = kCell;

  long long Cell(double v) const { return static_cast<long long>(std::floor(v / cell_)); }
  // Cells that share a key only add candidates; the distance test decides.
  static std::uint64_t Key(long long ix, long long iy) {
    return static_cast<std::uint64_t>(ix) * 73856093u ^ static_cast<std::uint64_t>(iy) * 19349663u;
  }

  static double Distance(const CVertex& p, const Segment& s) {
    const double dx = s.bx - s.ax, dy = s.by - s.ay, len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((p.x - s.ax) * dx + (p.y - s.ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (s.ax + t * dx), p.y - (s.ay + t * dy));
  }

  // The segment goes into every cell within a cell of a point on it (samples half a cell apart),
  // so the midpoint of any edge along it finds it.
  void Add(const CVertex& a, const CVertex& b) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (!std::isfinite(len)) return;
    const size_t index = segments_.size();
    segments_.push_back({a.x, a.y, b.x, b.y});
    const int steps = static_cast<int>(std::ceil(len / (0.5 * cell_)));
    for (int k = 0; k <= steps; ++k) {
      const double t = steps > 0 ? static_cast<double>(k) / steps : 0.0;
      const long long cx = Cell(a.x + t * (b.x - a.x)), cy = Cell(a.y + t * (b.y - a.y));
      for (long long i = cx - 1; i <= cx + 1; ++i) {
        for (long long j = cy - 1; j <= cy + 1; ++j) {
          std::vector<size_t>& list = cells_[Key(i, j)];
          if (list.empty() || list.back() != index) list.push_back(index);
        }
      }
    }
  }

  std::vector<Segment> segments_;
  std::unordered_map<std::uint64_t, std::vector<size_t>> cells_;
};

struct Carver {
  explicit Carver(CTriangulation& m) : model(m) {}

  CTriangulation& model;
  const CVertex* lastCrossing = nullptr;  // the crossing vertex made last on the current chain
  std::unique_ptr<LineSegments> lines;    // made when a turn first asks

  // c lies along a segment of a break line.
  bool OnBreakLine(const CEdge* c) {
    if (model.breakLines.lines.GetSize() == 0) return false;
    if (lines == nullptr) lines = std::make_unique<LineSegments>(model);
    return lines->Along(*c->origin, *c->dest);
  }

  // Appends h to the border path when the path is empty or its last half-edge ends at h's start.
  void Offer(CEdge* h) {
    CEdgeList& path = model.borderPath;
    if (h == nullptr) return;
    if (path.IsEmpty() || path[path.GetSize() - 1]->dest == h->origin) path.Add(h);
  }

  bool OnLine(const CVertex& P, const CVertex& Q, const CEdge* h) const {
    return std::fabs(Orient(P, Q, *h->origin)) < kOnLine && std::fabs(Orient(P, Q, *h->dest)) < kOnLine;
  }
  // On the line and pointing from `from` towards `to`.
  bool Along(const CVertex& from, const CVertex& to, const CEdge* h) const {
    if (!OnLine(from, to, h)) return false;
    const double dx = h->dest->x - h->origin->x, dy = h->dest->y - h->origin->y;
    const double tx = to.x - from.x, ty = to.y - from.y;
    const double fx = h->dest->x - from.x, fy = h->dest->y - from.y;
    // Towards `to` and not beyond it.
    return dx * tx + dy * ty > 0.0 && fx * tx + fy * ty <= (tx * tx + ty * ty) * (1.0 + 1e-12);
  }

  // Border edge marking for an edge on P -> Q: the half-edge whose triangle lies left.
  CEdge* MarkBorder(const CVertex& P, const CVertex& Q, CEdge* h, bool offer = true) {
    if (h->next != nullptr && Orient(P, *h->next->dest, Q) > 0.0) {
      if (h->twin == nullptr) return h;
      h = h->twin;
    }
    h->barrier = true;
    if (h->twin != nullptr) h->twin->barrier = true;
    h->removed = true;
    if (offer) Offer(h);
    return h;
  }

  // The half-edge starting at vertex `at` whose triangle the segment at -> to enters, or the
  // marked border half-edge when an edge runs along the segment. `h` starts at `at`.
  // lineFrom/lineTo give the segment's direction for the border marks.
  // The end rule (offer false) marks without offering: at the first segment of an outline the
  // path is still empty, and an edge at Q taken first would cut off the whole segment before
  // it; the edge is offered in order when the walk reaches it.
  CEdge* TurnRule(CEdge* h, const CVertex& at, const CVertex& to, const CVertex& P, const CVertex& Q, bool offer) {
    CEdge* first = h;
    auto test = [&](CEdge* e) -> int {  // 1 along, 2 enters, 0 neither
      if (Along(at, to, e)) return 1;
      if (e->next != nullptr && Orient(at, *e->dest, to) > 0.0 && Orient(to, *e->next->dest, at) > 0.0) return 2;
      return 0;
    };
    // Counter-clockwise about `at`; when a frame edge ends the turn, clockwise from the start.
    const char* step = offer ? "holes: turn at the start of a segment" : "holes: turn at the end of a segment";
    const long bound = TurnBound(model);
    long guard = 0;
    for (CEdge* e = first; e != nullptr;) {
      if (++guard > bound) BoundHit(step, bound);
      const int t = test(e);
      if (t == 1) return MarkBorder(P, Q, e, offer);
      if (t == 2) return e;
      CEdge* back = e->next != nullptr ? e->next->next : nullptr;
      e = back != nullptr ? back->twin : nullptr;
      if (e == first) return first;
    }
    guard = 0;
    for (CEdge* e = first->twin != nullptr ? first->twin->next : nullptr; e != nullptr && e != first;) {
      if (++guard > bound) BoundHit(step, bound);
      const int t = test(e);
      if (t == 1) return MarkBorder(P, Q, e, offer);
      if (t == 2) return e;
      e = e->twin != nullptr ? e->twin->next : nullptr;
    }
    return first;
  }

  /*
   Marking split of the crossed half-edge c = O->D (apex X behind, Y ahead) at V on P->Q:
               X                         X
             /   \                     / | \
            D--c--O       ==>         D--V--O      walk goes on with Y->V
             \   /                     \ | /
               Y                         Y
   The six new half-edges take c's removed mark; V-X and V-Y are border edges when X or Y lies
   on the segment; the half-edges on the left of P->Q next to it are removed and offered to
   the border path.
  */
  CEdge* MarkingSplit(const CVertex& P, const CVertex& Q, CEdge* c, CEdge*& through) {
    through = nullptr;
    const bool removed = c->removed;
    CVertex* O = c->origin;
    CVertex* D = c->dest;
    CVertex* X = c->next->dest;
    CVertex* Y = c->twin->next->dest;
    const CVertex exact = CrossingPoint(P, Q, *O, *D);
    auto* V = new CVertex(exact);
    // On the files' grid, unless that leaves one of the four triangles flat or turned over (a
    // crossing within a grid step of a vertex or a sliver). On the grid the segment then runs
    // through the vertex near the crossing (GoThrough), or the crossing takes a grid point about
    // it that fits; else the exact point goes in.
    PlaceOnGrid(*V);
    auto fits = [&](const CVertex& v) {
      return Orient(v, *D, *X) > kGridOrient && Orient(v, *X, *O) > kGridOrient && Orient(v, *O, *Y) > kGridOrient &&
             Orient(v, *Y, *D) > kGridOrient;
    };
    if (!fits(*V)) {
      through = GoThrough(P, Q, c, exact);
      if (through != nullptr) {
        delete V;
        return nullptr;
      }
      const CVertex centre = *V;
      const bool placed = NearestFittingGridPoint(centre, exact, fits, *V);
      if (!placed) {
        // No grid point fits: the crossed edge turns, when it may, so that the way from X no
        // longer crosses it, and the segment starts again from X.
        through = TurnAway(c);
        if (through != nullptr) {
          delete V;
          return nullptr;
        }
        *V = exact;
      }
    }
    // A crossing at a vertex of the two triangles (an end of c that the segment passes through
    // but GoThrough could not take) is no split: a second vertex there would leave triangles
    // of no area that the segment crosses again at the same point, without end.
    for (const CVertex* v : {O, D, X, Y}) {
      if (std::fabs(V->x - v->x) <= 1e-9 && std::fabs(V->y - v->y) <= 1e-9) {
        delete V;
        return nullptr;
      }
    }
    model.vertices.Append(V);
    CEdge* yV = SplitEdge(model, c, V);
    if (yV == nullptr) return nullptr;
    CEdge* xV = c->next->next;    // triangle V->D, D->X, X->V
    CEdge* vX = xV->twin;
    CEdge* oV = vX->next->next;   // triangle V->X, X->O, O->V
    CEdge* vO = oV->twin;
    CEdge* vY = yV->twin;
    for (CEdge* h : {vX, vO, vY, xV, oV, yV}) h->removed = removed;
    // The crossing made before this one on the segment lies on it by construction (on the grid
    // it may lie beside the line): it is known by identity, not by its coordinates. A vertex
    // behind P or beyond Q on the line (of the segment before, nearly in line) is not on it.
    const double sx = Q.x - P.x, sy = Q.y - P.y, len2 = sx * sx + sy * sy;
    auto onSegment = [&](const CVertex& A) {
      if (&A == lastCrossing) return true;
      const double t = ((A.x - P.x) * sx + (A.y - P.y) * sy) / len2;
      return t > -1e-9 && t < 1.0 + 1e-9 && std::fabs(Orient(P, Q, A)) < kOnLine &&
             std::fabs(Orient(P, Q, exact)) < kOnLine && std::fabs(Orient(A, exact, P)) < kOnLine &&
             std::fabs(Orient(A, exact, Q)) < kOnLine;
    };
    const bool dLeft = Orient(P, Q, *D) > 0.0, oLeft = Orient(P, Q, *O) > 0.0;
    if (onSegment(*X)) {
      vX->barrier = xV->barrier = true;
      if (dLeft) {
        xV->removed = true;
        Offer(xV);
      }
    }
    if (onSegment(*Y)) {
      vY->barrier = yV->barrier = true;
      if (dLeft) {
        vY->removed = true;
        Offer(vY);
      }
    }
    if (oLeft) {
      vX->removed = yV->removed = true;
      Offer(vX);
      Offer(yV);
    }
    lastCrossing = V;
    return yV;
  }

  // A half-edge leaving the mesh vertex on P -> Q ahead of the one `out` leaves, nearest to
  // it; null when qv (Q's mesh vertex) is a neighbour (reached is then set: the segment is
  // complete) or none lies on the segment ahead. The vertex is kept by reference: looking it
  // up again by its coordinates could find a crossing vertex within 0.0001 of it instead.
  CEdge* VertexAhead(CEdge* out, const CVertex& P, const CVertex& Q, const CVertex* qv, bool& reached) const {
    const CVertex* at = out->origin;
    const double dx = Q.x - P.x, dy = Q.y - P.y, len2 = dx * dx + dy * dy;
    auto along = [&](const CVertex* v) { return ((v->x - P.x) * dx + (v->y - P.y) * dy) / len2; };
    const double from = along(at);
    CEdge* best = nullptr;
    double bestAlong = 2.0;
    reached = false;
    auto consider = [&](CEdge* h) {
      const CVertex* m = h->dest;
      if (m == qv) reached = true;
      const double u = along(m);
      if (std::fabs(Orient(P, Q, *m)) < kOnLine && u > from && u < 1.0 && u < bestAlong && h->next != nullptr) {
        best = h->next;  // leaves m
        bestAlong = u;
      }
    };
    const long bound = TurnBound(model);
    long guard = 0;
    CEdge* h = out;
    bool closed = false;
    do {
      consider(h);
      CEdge* back = h->next != nullptr ? h->next->next : nullptr;
      h = back != nullptr ? back->twin : nullptr;
      closed = h == out;
      if (++guard > bound) BoundHit("holes: turn about a vertex", bound);
    } while (h != nullptr && !closed);
    if (!closed) {
      guard = 0;
      for (h = out->twin != nullptr ? out->twin->next : nullptr; h != nullptr && h != out;
           h = h->twin != nullptr ? h->twin->next : nullptr) {
        consider(h);
        if (++guard > bound) BoundHit("holes: turn about a vertex", bound);
      }
    }
    return reached ? nullptr : best;
  }

  // The half-edge that starts at p within the located triangle of edge.
  static CEdge* Outgoing(CEdge* edge, const CVertex& p) {
    for (CEdge* h = edge; h != nullptr;) {
      if (Coincident(*h->origin, p)) return h;
      h = h->next;
      if (h == edge) break;
    }
    return edge;
  }

  // The mesh vertex of hole point p, on the files' grid: the vertex at p's grid point, or a copy
  // at it inserted without flips. A point on an edge splits that edge and both its triangles;
  // inserting it into one triangle would leave a flat triangle and the far side unconnected to
  // the point. Where the grid point would leave a flat triangle (it lies within a grid step of a
  // vertex placed off the grid), the hole goes through that vertex; where none is near, the
  // exact point goes in. Returns a half-edge leaving the vertex; null when p lies outside the
  // frame.
  CEdge* VertexAt(const CVertex& p) {
    CVertex g = p;
    PlaceOnGrid(g);
    const LocateResult found = Locate(model, g);
    if (found.edge == nullptr) return nullptr;
    if (found.coincident) return Outgoing(found.edge, g);
    // The nearest vertex of the located triangle, when it lies within `within` of g.
    auto nearest = [&](double within) -> CEdge* {
      CEdge* e = found.edge;
      CEdge* near = nullptr;
      for (int k = 0; k < 3 && e != nullptr; ++k, e = e->next) {
        const double d = std::hypot(e->origin->x - g.x, e->origin->y - g.y);
        if (d < within) {
          within = d;
          near = e;
        }
      }
      return near;
    };
    // A vertex on the next grid point (the merge of the outlines truncates them to the grid): the
    // hole goes through it rather than leave a triangle one grid step wide.
    if (CEdge* h = nearest(kGridStep)) return h;
    if (CEdge* h = InsertHolePoint(g, found)) return h;
    if (CEdge* h = nearest(kThroughDistance)) return h;
    const LocateResult exact = Locate(model, p);
    if (exact.edge == nullptr) return nullptr;
    if (exact.coincident) return Outgoing(exact.edge, p);
    return InsertHolePoint(p, exact, false);
  }

  // Inserts a copy of `at` into the located triangle, splitting the side it lies on; with
  // onlyIfNotFlat, only when no triangle it makes is flat (null, with nothing changed, else).
  // Returns a half-edge leaving the new vertex.
  CEdge* InsertHolePoint(const CVertex& at, const LocateResult& found, bool onlyIfNotFlat = true) {
    auto* v = new CVertex(at.x, at.y, at.z, kindData);
    CEdge* h = nullptr;
    if (CEdge* yV = SplitSideAt(model, found.edge, v)) {
      h = yV->twin;
      model.vertices.Append(v);
    } else {
      const CEdge* e = found.edge;
      bool fits = e->next != nullptr && e->next->next != nullptr;
      for (int k = 0; k < 3 && fits && onlyIfNotFlat; ++k, e = e->next) {
        fits = Orient(*e->origin, *e->dest, at) > kGridOrient;
      }
      if (!fits) {
        delete v;
        return nullptr;
      }
      model.vertices.Append(v);
      h = InsertVertexAt(model, v, found, true);
      if (h != nullptr) h = h->next;
    }
    v->kind = kindConstraint;
    if (h != nullptr) Legalize(h);
    return h;
  }

  // Restores the empty-circle property about the new hole vertex that `out` leaves, as far as
  // the carving allows: an edge of its link turns when it fails the test, is no barrier, no
  // carving has marked it, its two triangles form a convex quadrilateral (both new triangles
  // counter-clockwise by more than half the smallest grid area) and every side of them that
  // the carving marked is a barrier (the flood from a barrier's inner side then finds the same
  // inside). Without it a shot next to an outline keeps an edge to every hole point inserted
  // before, and a later segment passing that shot crosses the whole fan at a very acute angle.
  // The edges leaving the vertex stay as they are, so `out` still leaves it.
  void Legalize(CEdge* out) {
    CVertex* v = out->origin;
    std::vector<CEdge*> link;
    const long bound = TurnBound(model);
    long guard = 0;
    CEdge* e = out;
    do {
      if (++guard > bound) BoundHit("holes: turn about a vertex", bound);
      if (e->next == nullptr) break;
      link.push_back(e->next);
      CEdge* back = e->next->next;
      e = back->twin;
    } while (e != nullptr && e != out);
    // The frame and the skirt stay as they are: which triangles reach them decides what is
    // written along the data's outer edge.
    auto corner = [](const CVertex* w) { return (w->id >= 0 && w->id <= 3) || w->kind == kindSkirt; };
    auto sideKeeps = [](const CEdge* h) { return h != nullptr && h->next != nullptr && (h->barrier || !h->removed); };
    guard = 0;
    while (!link.empty()) {
      if (++guard > bound) BoundHit("holes: turn about a vertex", bound);
      CEdge* s = link.back();
      link.pop_back();
      CEdge* t = s->twin;
      if (s->next == nullptr || s->next->dest != v || t == nullptr || t->next == nullptr) continue;
      if (s->barrier || s->removed || t->removed || OnBreakLine(s)) continue;
      const CVertex& O = *s->origin;
      const CVertex& D = *s->dest;
      const CVertex& Y = *t->next->dest;
      if (corner(&O) || corner(&D) || corner(&Y)) continue;
      if (!sideKeeps(s->next) || !sideKeeps(s->next->next) || !sideKeeps(t->next) || !sideKeeps(t->next->next)) continue;
      if (!(Orient(Y, *v, O) > kGridOrient && Orient(*v, Y, D) > kGridOrient)) continue;
      if (IsLegal(s, *v)) continue;
      CEdge* t1 = t->next;        // O->Y
      CEdge* t2 = t1->next;       // Y->D
      FlipEdge(s);                // now Y->v
      link.push_back(t1);
      link.push_back(t2);
    }
  }

  // The crossing of c = O->D (apex X behind, Y ahead) lies within a grid step of O, D or Y:
  // the segment goes from X through that vertex instead, and the edge from X to it becomes a
  // border edge (for Y the crossed edge turns to run from X to Y, when the two triangles form a
  // convex quadrilateral that no carving has touched). Returns a half-edge leaving the vertex;
  // null when there is none near or the way through it cannot be made.
  CEdge* GoThrough(const CVertex& P, const CVertex& Q, CEdge* c, const CVertex& exact) {
    CVertex* O = c->origin;
    CVertex* D = c->dest;
    CVertex* X = c->next->dest;
    CVertex* Y = c->twin->next->dest;
    CVertex* m = nullptr;
    double best = kThroughDistance;
    const double dx = Q.x - P.x, dy = Q.y - P.y, len = std::hypot(dx, dy);
    // Ahead of X along the segment (an edge nearly along the segment meets its line far from
    // where it crosses), and within the distance of the line.
    auto ahead = [&](const CVertex& v) { return ((v.x - X->x) * dx + (v.y - X->y) * dy) / len; };
    for (CVertex* v : {O, D, Y}) {
      const double d = std::hypot(v->x - exact.x, v->y - exact.y);
      if (d < best && ahead(*v) > 0.0 && std::fabs(Orient(P, Q, *v)) / len < kThroughDistance) {
        best = d;
        m = v;
      }
    }
    if (m == nullptr) {
      // X lies within a grid step of c (a sliver): c turns to run from X to Y, and the segment
      // starts again from X.
      if (std::hypot(X->x - exact.x, X->y - exact.y) < kThroughDistance) return TurnAway(c);
      return nullptr;
    }
    if (m == O) {
      MarkBorder(*X, *O, c->next->next);  // X->O
      return c;
    }
    if (m == D) {
      MarkBorder(*X, *D, c->next);  // D->X
      return c->next;
    }
    if (!MayTurn(c)) return nullptr;
    FlipEdge(c);  // now Y->X
    MarkBorder(*X, *Y, c);
    return c;
  }

  // The two triangles of c form a convex quadrilateral that no carving has touched: c may turn.
  bool MayTurn(const CEdge* c) {
    const CEdge* t = c->twin;
    if (t == nullptr || c->barrier || c->next == nullptr || t->next == nullptr || OnBreakLine(c)) return false;
    for (const CEdge* h : std::initializer_list<const CEdge*>{c, t, c->next, t->next, c->next->next, t->next->next})
      if (h == nullptr || h->removed || h->next == nullptr) return false;
    const CVertex& O = *c->origin;
    const CVertex& D = *c->dest;
    const CVertex& X = *c->next->dest;
    const CVertex& Y = *t->next->dest;
    return Orient(Y, X, O) > kGridOrient && Orient(X, Y, D) > kGridOrient;
  }

  // Turns c = O->D (apex X) to run from X to the far apex when it may; returns the half-edge
  // X->Y then (the segment starts again from X), else null.
  CEdge* TurnAway(CEdge* c) {
    if (!MayTurn(c)) return nullptr;
    CEdge* t = c->twin;
    FlipEdge(c);  // now Y->X
    return t;     // X->Y
  }

  // Forces segment P -> Q with its border marks. The segment runs between the mesh vertices of
  // its points (on the files' grid); a restart at a vertex within a grid step of the segment
  // (GoThrough) goes on from that vertex towards Q. False when P or Q lies outside the frame.
  bool CarveSegment(const CVertex& hp, const CVertex& hq) {
    CEdge* atP = VertexAt(hp);
    if (atP == nullptr) return false;
    CVertex* const pVertex = atP->origin;
    CEdge* atQ = VertexAt(hq);
    if (atQ == nullptr) return false;
    CVertex* qv = atQ->origin;
    if (qv == pVertex) return true;
    // Q may have gone in on the edge that atP was, or an edge turned about Q (Legalize) may
    // have been atP: find a half-edge leaving P again, by identity, near atP or else near
    // the triangle at P's position.
    if (atP->origin != pVertex) {
      CEdge* near = LeavingNear(pVertex, atP);
      if (near == nullptr) {
        const LocateResult found = Locate(model, *pVertex);
        if (found.edge != nullptr) near = LeavingNear(pVertex, found.edge);
      }
      atP = near;
    }
    if (atP == nullptr) return false;
    const CVertex Q(qv->x, qv->y, hq.z, kindData);
    CVertex P(pVertex->x, pVertex->y, hp.z, kindData);
    CEdge* fromP = atP;
    const double dx = Q.x - P.x, dy = Q.y - P.y, len2 = dx * dx + dy * dy;
    auto along = [&](const CVertex& v) { return ((v.x - pVertex->x) * dx + (v.y - pVertex->y) * dy) / len2; };
    double progress = -HUGE_VAL;
    // A segment through a mesh vertex goes on from that vertex, as a break line does; every
    // restart must lie strictly nearer Q, or the segment counts as left out.
    long turned = 0;  // restarts from the same vertex after a sliver's edge turned
    CVertex* previous = nullptr;
    // Each split takes the segment past one more edge of the mesh it started in, restarts
    // included.
    const long splitBound = TurnBound(model);
    long splits = 0;
    for (;;) {
      CVertex* pv = fromP->origin;
      lastCrossing = nullptr;
      const double at = along(*pv);
      // Each turn of a sliver's edge takes away one edge that the segment crosses.
      const bool again = pv == previous && ++turned <= TurnBound(model);
      if (!again && !(at > progress)) return false;
      progress = std::max(progress, at);
      previous = pv;
      CEdge* start = TurnRule(fromP, *pv, Q, P, Q, true);
      CEdge* end = TurnRule(Outgoing(atQ, *qv), *qv, *pv, P, Q, false);
      if (start == end) return true;
      CVertex* const other = start->origin == pv ? start->dest : start->origin;
      if (start->barrier && OnLine(P, Q, start) && along(*other) > at) {
        // An edge runs along the segment to a vertex on it: go on from there. (An edge of the
        // segment before, behind P on its line, is the side of a sliver the segment enters.)
        CVertex* next = other;
        if (next == qv) return true;
        fromP = start->origin == next ? start : start->twin;
        if (fromP == nullptr || fromP->origin != next) return false;
        continue;
      }
      CEdge* out = start;
      CEdge* s = nullptr;
      CEdge* through = nullptr;
      CEdge* t = start->next;
      if (t != nullptr && t->twin != nullptr && SegmentsCross(P, Q, *t->origin, *t->dest)) {
        if (++splits > splitBound) BoundHit("holes: crossings of a segment", splitBound);
        s = MarkingSplit(P, Q, t, through);
        if (s != nullptr) out = s->twin;
      }
      while (s != nullptr && s->twin != nullptr) {
        if (++splits > splitBound) BoundHit("holes: crossings of a segment", splitBound);
        CEdge* c = s->twin->next;
        CEdge* d = s->next != nullptr ? s->next->next : nullptr;
        CEdge* chosen = nullptr;
        if (c != nullptr && c->twin != nullptr && SegmentsCross(P, Q, *c->origin, *c->dest)) {
          chosen = c;
        } else if (d != nullptr && d->twin != nullptr && SegmentsCross(P, Q, *d->origin, *d->dest)) {
          chosen = d;
        }
        if (chosen == nullptr) break;
        s = MarkingSplit(P, Q, chosen, through);
        if (s == nullptr) break;
        out = s->twin;
      }
      if (through != nullptr) {
        // The segment goes on from the vertex it runs through, towards Q.
        CVertex* m = through->origin;
        if (m == qv) return true;
        const double u = std::clamp(along(*m), 0.0, 1.0);
        P = CVertex(m->x, m->y, hp.z + u * (hq.z - hp.z), kindData);
        fromP = through;
        continue;
      }
      bool reached = false;
      CEdge* ahead = VertexAhead(out, P, Q, qv, reached);
      if (ahead == nullptr) return reached;
      fromP = ahead;  // go on from the vertex ahead
    }
  }
};

}  // namespace

CEdge* CarveTurnAt(CTriangulation& model, CEdge* out, const CVertex& to, CarveTurn turn) {
  Carver carver{model};
  const CVertex& at = *out->origin;
  if (turn == ctStart) return carver.TurnRule(out, at, to, at, to, true);
  if (turn == ctEnd) return carver.TurnRule(out, at, to, to, at, false);
  if (turn == ctSnap) {
    return SnapTurn(model, out, [&](const CEdge* e) {
      const CVertex& u = *e->dest;
      const CVertex& w = *e->next->dest;
      return Orient(at, u, to) > 0.0 && Orient(u, w, to) > 0.0 && Orient(w, at, to) > 0.0;
    });
  }
  bool reached = false;
  return carver.VertexAhead(out, at, to, nullptr, reached);
}

bool CloseBorderPath(CTriangulation& model) {
  CEdgeList& path = model.borderPath;
  auto mark = [](CEdge* a) {
    a->removed = true;
    a->barrier = true;
    if (a->twin != nullptr) a->twin->barrier = true;
  };
  for (int i = 1; i + 1 < path.GetSize(); ++i) {
    CEdge* a = path[i];
    CEdge* b = path[i + 1];
    mark(a);
    if (a->dest == b->origin) continue;
    if (b->origin == a->origin && b->dest == a->dest) {
      path.RemoveAt(i + 1);
      --i;  // the same a meets its new successor
      continue;
    }
    int at = i + 1;
    for (CEdge* e : model.edges.edges) {
      if (e != nullptr && e->origin == a->dest && e->dest == b->origin) {
        mark(e);
        path.InsertAt(at++, e);
      }
    }
  }
  // An outline spike narrower than a grid step at its tip runs out along an edge and back along
  // its twin. The triangle on the left of the way back lies outside the hole: a flood from there
  // would go out into the terrain. Such an out-and-back pair leaves the path (the edge stays a
  // barrier).
  std::vector<CEdge*> kept;
  kept.reserve(static_cast<size_t>(path.GetSize()));
  for (CEdge* e : path) {
    if (!kept.empty() && kept.back()->twin == e && e->twin == kept.back()) {
      kept.pop_back();
    } else {
      kept.push_back(e);
    }
  }
  size_t first = 0;
  while (kept.size() >= first + 2 && kept.back()->twin == kept[first] && kept[first]->twin == kept.back()) {
    kept.pop_back();
    ++first;
  }
  if (kept.size() - first != static_cast<size_t>(path.GetSize())) {
    path.RemoveAll();
    for (size_t i = first; i < kept.size(); ++i) path.Add(kept[i]);
  }
  const int n = path.GetSize();
  if (n == 0) return false;
  for (int i = 0; i + 1 < n; ++i)
    if (path[i]->dest != path[i + 1]->origin) return false;
  return path[n - 1]->dest == path[0]->origin;
}

void FloodRemove(CTriangulation& model) {
  std::vector<CEdge*> pending;
  for (CEdge* entry : model.borderPath) {
    model.floodStop = entry;
    pending.push_back(entry);
    while (!pending.empty()) {
      CEdge* e = pending.back();
      pending.pop_back();
      for (;;) {
        CEdge* r = e->next;
        if (r == nullptr || r == model.floodStop || r->barrier || r->removed) break;
        r->removed = true;
        if (r->twin != nullptr && !r->twin->barrier) pending.push_back(r->twin);
        CEdge* r2 = r->next;
        if (r2 == nullptr || r2 == model.floodStop || r2->barrier || r2->removed) break;
        r2->removed = true;
        if (r2->twin == nullptr || r2->twin->barrier) break;
        e = r2->twin;
      }
    }
  }
  model.floodStop = nullptr;
}

namespace {

struct XY {
  double x, y;
};

bool Same(XY a, XY b) { return a.x == b.x && a.y == b.y; }

// a-b and c-d cross at one point inside both (every end strictly on one side of the other).
bool ProperlyCross(XY a, XY b, XY c, XY d) {
  const double o1 = Orient(a.x, a.y, b.x, b.y, c.x, c.y), o2 = Orient(a.x, a.y, b.x, b.y, d.x, d.y);
  const double o3 = Orient(c.x, c.y, d.x, d.y, a.x, a.y), o4 = Orient(c.x, c.y, d.x, d.y, b.x, b.y);
  return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

// p lies on the segment a-b (within the collinearity tolerance, between its ends).
bool OnSegment(XY p, XY a, XY b) {
  if (!(std::fabs(Orient(a.x, a.y, b.x, b.y, p.x, p.y)) < kCollinear)) return false;
  return (p.x - a.x) * (p.x - b.x) + (p.y - a.y) * (p.y - b.y) <= 0.0;
}

// The outline segments a-b and c-d meet where an outline must not: two segments without a
// common end cross or touch; two with a common end run back along each other.
bool SegmentsMeet(XY a, XY b, XY c, XY d) {
  if (Same(a, b) || Same(c, d)) return false;
  XY shared{}, u{}, w{};
  if (Same(a, c) || Same(a, d) || Same(b, c) || Same(b, d)) {
    shared = Same(a, c) || Same(a, d) ? a : b;
    u = Same(shared, a) ? b : a;
    w = Same(shared, c) ? d : c;
    return std::fabs(Orient(shared.x, shared.y, u.x, u.y, w.x, w.y)) < kCollinear &&
           (u.x - shared.x) * (w.x - shared.x) + (u.y - shared.y) * (w.y - shared.y) > 0.0;
  }
  if (ProperlyCross(a, b, c, d)) return true;
  return OnSegment(c, a, b) || OnSegment(d, a, b) || OnSegment(a, c, d) || OnSegment(b, c, d);
}

// Moves the points of one outline that lie on mesh vertices (see CarveHoles).
struct OutlineSnap {
  CTriangulation& model;
  CVertexList& pts;
  std::vector<XY> at;  // the current positions; `original` the positions before the snap
  std::vector<XY> original;

  OutlineSnap(CTriangulation& m, CVertexList& p) : model(m), pts(p) {
    for (const CVertex* q : pts) at.push_back({q->x, q->y});
    original = at;
  }

  // True when moving the points at the original position `from` to `to` makes a carved segment
  // of the outline (k -> k + 1, k + 1 not starting a ring) meet another one (SegmentsMeet).
  bool Folds(XY from, XY to) const {
    const int n = pts.GetSize();
    auto moved = [&](int k) {
      return original[static_cast<size_t>(k)].x == from.x && original[static_cast<size_t>(k)].y == from.y;
    };
    auto pos = [&](int k) { return moved(k) ? to : at[static_cast<size_t>(k)]; };
    for (int i = 0; i + 1 < n; ++i) {
      if (pts[i + 1]->ringStart || !(moved(i) || moved(i + 1))) continue;
      const XY a = pos(i), b = pos(i + 1);
      for (int k = 0; k + 1 < n; ++k) {
        if (k == i || pts[k + 1]->ringStart) continue;
        if (SegmentsMeet(a, b, pos(k), pos(k + 1))) return true;
      }
    }
    return false;
  }

  void Run() {
    // Points moved to another triangle than the first: a repeat of one of them (the closing
    // point of a ring) goes where it went.
    std::vector<std::pair<XY, CVertex>> diverted;
    for (int i = 0; i < pts.GetSize(); ++i) {
      CVertex* q = pts[i];
      const XY from = original[static_cast<size_t>(i)];
      bool repeat = false;
      for (const auto& [was, went] : diverted) {
        if (was.x != from.x || was.y != from.y) continue;
        q->x = went.x;
        q->y = went.y;
        q->z = went.z;
        at[static_cast<size_t>(i)] = {went.x, went.y};
        repeat = true;
        break;
      }
      if (repeat) continue;
      const LocateResult found = Locate(model, *q);
      if (found.edge == nullptr || !found.coincident) continue;
      CEdge* h = found.edge;
      const CVertex* a = h->dest;
      const CVertex* b = h->origin;
      const CVertex* c = h->next != nullptr ? h->next->dest : a;
      CVertex to((a->x + b->x + c->x) / 3.0, (a->y + b->y + c->y) / 3.0, (a->z + b->z + c->z) / 3.0);
      // On a regular grid the centroid can lie beyond the next outline point, or on the line of
      // another segment, and the outline then crosses or runs back along itself: the flood
      // finds the inside on both sides of it and goes out into the terrain. Then the first
      // triangle at the vertex, turning about it, that keeps the outline simple is taken
      // instead; when none does, the first one stays.
      if (h->next != nullptr && Folds(from, {to.x, to.y})) {
        const CVertex* m = Coincident(*h->dest, *q) ? h->dest : h->origin;
        CEdge* out = m == h->origin ? h : h->next;
        auto centroid = [m](const CEdge* e) {
          const CVertex* u = e->dest;
          const CVertex* w = e->next->dest;
          return CVertex((m->x + u->x + w->x) / 3.0, (m->y + u->y + w->y) / 3.0, (m->z + u->z + w->z) / 3.0);
        };
        const CEdge* e = SnapTurn(model, out, [&](const CEdge* t) {
          const CVertex c2 = centroid(t);
          return !Folds(from, {c2.x, c2.y});
        });
        if (e != nullptr) {
          to = centroid(e);
          diverted.emplace_back(from, to);
        }
      }
      q->x = to.x;
      q->y = to.y;
      q->z = to.z;
      at[static_cast<size_t>(i)] = {to.x, to.y};
    }
  }
};

// True when two carved segments of the outline cross, or two that follow each other run back
// along each other. Segments are taken in order of their smallest x, each against those whose
// x range overlaps its own.
bool CrossesItself(const CVertexList& pts) {
  struct Segment {
    XY a, b;
    double minX, maxX, minY, maxY;
  };
  std::vector<Segment> segments;
  for (int k = 0; k + 1 < pts.GetSize(); ++k) {
    if (pts[k + 1]->ringStart) continue;
    const XY a{pts[k]->x, pts[k]->y}, b{pts[k + 1]->x, pts[k + 1]->y};
    if (Same(a, b)) continue;
    segments.push_back({a, b, std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)});
  }
  std::sort(segments.begin(), segments.end(), [](const Segment& l, const Segment& r) { return l.minX < r.minX; });
  for (size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments[i];
    for (size_t j = i + 1; j < segments.size() && segments[j].minX <= s.maxX; ++j) {
      const Segment& t = segments[j];
      if (t.minY > s.maxY || t.maxY < s.minY) continue;
      const bool shareEnd = Same(s.a, t.a) || Same(s.a, t.b) || Same(s.b, t.a) || Same(s.b, t.b);
      if (shareEnd ? SegmentsMeet(s.a, s.b, t.a, t.b) : ProperlyCross(s.a, s.b, t.a, t.b)) return true;
    }
  }
  return false;
}

}  // namespace

void CarveHoles(CTriangulation& model) {
  CBreakLineList& outlines = model.holes.outlines;
  // Snap: a hole point on a mesh vertex moves to the centroid of a triangle at that vertex.
  for (CBreakLine* line : outlines) OutlineSnap(model, line->points).Run();
  Carver carver{model};
  for (int o = 0; o < outlines.GetSize(); ++o) {
    if ((o & 63) == 0) ReportProgress("holes", o, outlines.GetSize());
    CVertexList& pts = outlines[o]->points;
    const int n = pts.GetSize();
    if (n < 3) continue;
    double sum = 0.0;
    for (int i = 1; i + 1 < n; ++i) sum += Orient(*pts[0], *pts[i], *pts[i + 1]);
    // An outline that encloses no area (its points on one line) has no inside: the left of its
    // segments going out is the outside of its segments coming back, and the flood removed
    // the whole terrain from there.
    if (std::fabs(sum) < kCollinear) {
      ReportNote(model, "CarveHoles: hole outline %d encloses no area; it carves nothing", o);
      continue;
    }
    if (sum < 0.0) {
      for (int i = 0, j = n - 1; i < j; ++i, --j) {
        CVertex* t = pts[i];
        pts[i] = pts[j];
        pts[j] = t;
      }
    }
    // A flood inside an outline that crosses itself finds the inside on both sides of it and
    // goes out into the terrain; such an outline keeps its border marks only.
    const bool simple = !CrossesItself(pts);
    bool complete = true;
    for (int k = 0; k + 1 < n; ++k) {
      if (pts[k + 1]->ringStart) continue;
      if (!carver.CarveSegment(*pts[k], *pts[k + 1])) complete = false;
    }
    const bool closed = CloseBorderPath(model);

    if (complete && closed && simple) {
      FloodRemove(model);
    } else {
      ReportNote(model, "CarveHoles: hole outline %d %s; its inside is not removed", o,
                   !complete ? "has a point outside the frame"
                   : !closed ? "does not close in the mesh"
                             : "crosses itself");
    }
    model.borderPath.RemoveAll();
  }
}

void RunHoleSteps(CTriangulation& model) {
  ReportProgress("holes", 0, model.holes.outlines.GetSize());
  if (model.holes.outlines.GetSize() >= 2) MergeHoles(model);
  if (model.holes.outlines.GetSize() >= 1) ClipFirstHole(model);
  CarveHoles(model);
  ReportProgress("holes", model.holes.outlines.GetSize(), model.holes.outlines.GetSize());
}

}  // namespace trivola
