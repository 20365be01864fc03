// BooleanOp: union, intersection and difference of two region sets.
//
// The operation works on flat copies of both operands (index-linked rings):
//   1. Copy: every node of both sets, the first operand's marked fromFirst.
//   2. Crossings: sweeps (sweep.h) find where an edge must gain a node; the nodes are
//      inserted in order along the edge. A rounded crossing moves an edge slightly, so the
//      sweep runs again on the new edges until nothing changes (snap rounding by repetition).
//   3. Crossing points: grid points where nodes of both operands meet. Each contributes two
//      entries per node (the edge towards next and towards prev), sorted counter-clockwise by
//      the exact angle of their direction.
//   4. Labels: an edge at a crossing point lies inside the other operand when the nearest
//      edge of the other operand clockwise from it leaves the point forwards (the other
//      operand's area lies left of its forward edges); equal directions are shared edges.
//      Other edges of a crossed contour inherit their predecessor's label; an uncrossed
//      contour is inside or outside as a whole.
//   5. Collection: accepted edges are walked into result contours; at a crossing point the
//      walk turns to the first accepted edge clockwise from the arriving one, which keeps
//      the result's area on its left.
//   6. Result: positive contours become regions, negative ones holes of their innermost
//      region (AddContour).
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <new>
#include <vector>

#include "triangulation/polygon/exact.h"
#include "triangulation/polygon/polygon.h"
#include "triangulation/polygon/sweep.h"

namespace trivola {
namespace {

using exact::i128;

enum Label : unsigned char { lbInside = 0, lbOutside = 1, lbSame = 2, lbOpposite = 3, lbUnknown = 5 };
enum Status : unsigned char { stOutside = 0, stInside = 1, stUnknown = 2, stCrossed = 3 };

struct WNode {
  std::int64_t x, y;
  double z;
  int next, prev;
  int contour;
  int cross = -1;                    // crossing point of this node's position, or -1
  int partner = -1;                  // for a shared edge: the other operand's copy of it
  unsigned char label = lbUnknown;   // of the edge from this node to next
  bool visited = false;              // the edge from this node to next was collected
  bool removed = false;              // taken out of its ring (RemoveSpikes)
};

struct WContour {
  int head;
  int operand;  // 0: first operand (fromFirst), 1: second
  int count;
  Status status = stUnknown;
  std::int64_t minX, minY, maxX, maxY;
  bool candidate = true;  // its box meets the other operand's: it may cross it
  int loaded = 0;         // count as loaded, before any crossing was inserted (-1 once a
                          // spike was taken out)
  bool dropped = false;   // collapsed under rounding: takes no part (DropCollapsed)
};

struct Entry {
  std::int64_t dx, dy;
  int node;
  bool toNext;  // the edge towards next (true) or towards prev
  int operand;
};

struct CrossPoint {
  int first, count;  // range in entries
};

struct Work {
  std::vector<WNode> nodes;
  std::vector<WContour> contours;
  std::vector<std::vector<int>> regions[2];  // operand -> region -> contours
  std::vector<Entry> entries;
  std::vector<CrossPoint> points;
  std::int64_t box[2][4] = {};  // per operand: minX, minY, maxX, maxY

  // The point lies in the box of the operand other than `operand`.
  bool InOtherBox(int operand, std::int64_t x, std::int64_t y) const {
    const std::int64_t* o = box[1 - operand];
    return x >= o[0] && x <= o[2] && y >= o[1] && y <= o[3];
  }

  int Operand(int node) const { return contours[static_cast<size_t>(nodes[static_cast<size_t>(node)].contour)].operand; }
  WNode& N(int i) { return nodes[static_cast<size_t>(i)]; }
  const WNode& N(int i) const { return nodes[static_cast<size_t>(i)]; }
};

void LoadOperand(Work& w, const RegionSet& set, int operand) {
  if (set.head == nullptr) return;
  const Region* r = set.head;
  do {
    std::vector<int> region;
    for (const Contour* c = r->contours; c != nullptr; c = c->nextContour) {
      const int ci = static_cast<int>(w.contours.size());
      const int first = static_cast<int>(w.nodes.size());
      const ContourNode* n = c->head;
      do {
        // Repeated points make zero-length edges, which carry no direction.
        const bool repeat = static_cast<int>(w.nodes.size()) > first &&
                            w.nodes.back().x == n->x && w.nodes.back().y == n->y;
        if (!repeat) w.nodes.push_back(WNode{n->x, n->y, n->z, 0, 0, ci});
        n = n->next;
      } while (n != c->head);
      while (static_cast<int>(w.nodes.size()) > first + 1 && w.nodes.back().x == w.nodes[static_cast<size_t>(first)].x &&
             w.nodes.back().y == w.nodes[static_cast<size_t>(first)].y)
        w.nodes.pop_back();
      const int count = static_cast<int>(w.nodes.size()) - first;
      if (count < 3) {
        w.nodes.resize(static_cast<size_t>(first));
        continue;
      }
      const WNode& h0 = w.N(first);
      WContour wc{first, operand, count, stUnknown, h0.x, h0.y, h0.x, h0.y};
      wc.loaded = count;
      for (int k = 0; k < count; ++k) {
        WNode& nd = w.N(first + k);
        nd.next = first + (k + 1) % count;
        nd.prev = first + (k + count - 1) % count;
        wc.minX = std::min(wc.minX, nd.x);
        wc.maxX = std::max(wc.maxX, nd.x);
        wc.minY = std::min(wc.minY, nd.y);
        wc.maxY = std::max(wc.maxY, nd.y);
      }
      w.contours.push_back(wc);
      region.push_back(ci);
    }
    if (!region.empty()) w.regions[operand].push_back(std::move(region));
    r = r->next;
  } while (r != set.head);
}

bool InsertHits(Work& w, const std::vector<int>& edgeOf, std::vector<sweep::Hit>& hits);

// Step 2: one sweep over every edge; inserts the nodes it asks for. False when none.
bool InsertCrossings(Work& w) {
  std::vector<sweep::Segment> segs;
  std::vector<int> edgeOf;  // segment -> start node of its edge
  segs.reserve(w.nodes.size());
  edgeOf.reserve(w.nodes.size());
  for (int i = 0; i < static_cast<int>(w.nodes.size()); ++i) {
    const WNode& a = w.N(i);
    const WContour& c = w.contours[static_cast<size_t>(a.contour)];
    if (!c.candidate) continue;
    const WNode& b = w.N(a.next);
    // An edge outside the other operand's box cannot meet it.
    const std::int64_t* o = w.box[1 - c.operand];
    if (std::max(a.x, b.x) < o[0] || std::min(a.x, b.x) > o[2] || std::max(a.y, b.y) < o[1] ||
        std::min(a.y, b.y) > o[3])
      continue;
    sweep::Segment s{};
    if (exact::LexLess(a.x, a.y, b.x, b.y)) {
      s = {a.x, a.y, b.x, b.y, w.Operand(i)};
    } else {
      s = {b.x, b.y, a.x, a.y, w.Operand(i)};
    }
    segs.push_back(s);
    edgeOf.push_back(i);
  }
  std::vector<sweep::Hit> hits;
  sweep::FindCrossings(segs, hits);
  return InsertHits(w, edgeOf, hits);
}

// Step 2a. Rounding a crossing moves its edges by up to half a grid step, far enough to cross
// an edge of the same operand that passes close by (a thin triangle whose long edges both
// meet the other operand near its tip; the sweep looks only for pairs of different
// operands). So, as in snap rounding, every edge that passes through the unit square around
// a node made by rounding gains that node too: then no rounded edge can cross another.
// False when no edge needed one.
bool SnapToHotPixels(Work& w, size_t loadedNodes) {
  std::vector<int> hot;  // nodes made by rounding, by x
  for (size_t i = loadedNodes; i < w.nodes.size(); ++i) hot.push_back(static_cast<int>(i));
  if (hot.empty()) return false;
  std::sort(hot.begin(), hot.end(), [&](int a, int b) { return w.N(a).x < w.N(b).x; });
  std::vector<int> edgeOf;
  std::vector<sweep::Hit> hits;
  for (int i = 0; i < static_cast<int>(w.nodes.size()); ++i) {
    const WNode& a = w.N(i);
    if (!w.contours[static_cast<size_t>(a.contour)].candidate) continue;
    const WNode& b = w.N(a.next);
    const std::int64_t minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
    const std::int64_t minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
    const i128 reach = (static_cast<i128>(maxX) - minX) + (static_cast<i128>(maxY) - minY);
    auto it = std::lower_bound(hot.begin(), hot.end(), minX, [&](int h, std::int64_t x) { return w.N(h).x < x; });
    bool any = false;
    for (; it != hot.end() && w.N(*it).x <= maxX; ++it) {
      const WNode& h = w.N(*it);
      if (h.y < minY || h.y > maxY || (h.x == a.x && h.y == a.y) || (h.x == b.x && h.y == b.y)) continue;
      // The line through the edge meets the square of half-width 1/2 around h exactly when
      // |cross(b - a, h - a)| <= (|dx| + |dy|) / 2.
      i128 cross = exact::Cross(a.x, a.y, b.x, b.y, h.x, h.y);
      if (cross < 0) cross = -cross;
      if (cross > reach || 2 * cross > reach) continue;
      if (!any) edgeOf.push_back(i);
      any = true;
      hits.push_back(sweep::Hit{static_cast<int>(edgeOf.size()) - 1, h.x, h.y});
    }
  }
  return InsertHits(w, edgeOf, hits);
}

// Inserts hits (segment = index into edgeOf, the start node of its edge) in order along
// their edges. False when none was inserted.
bool InsertHits(Work& w, const std::vector<int>& edgeOf, std::vector<sweep::Hit>& hits) {
  if (hits.empty()) return false;
  // Order the hits of each edge along the edge, from its start node.
  std::sort(hits.begin(), hits.end(), [&](const sweep::Hit& p, const sweep::Hit& q) {
    if (p.segment != q.segment) return p.segment < q.segment;
    const WNode& a = w.N(edgeOf[static_cast<size_t>(p.segment)]);
    const WNode& b = w.N(a.next);
    const i128 dx = static_cast<i128>(b.x) - a.x, dy = static_cast<i128>(b.y) - a.y;
    const i128 tp = (static_cast<i128>(p.x) - a.x) * dx + (static_cast<i128>(p.y) - a.y) * dy;
    const i128 tq = (static_cast<i128>(q.x) - a.x) * dx + (static_cast<i128>(q.y) - a.y) * dy;
    if (tp != tq) return tp < tq;
    return exact::LexLess(p.x, p.y, q.x, q.y);
  });
  bool inserted = false;
  for (size_t k = 0; k < hits.size();) {
    const int seg = hits[k].segment;
    const int start = edgeOf[static_cast<size_t>(seg)];
    const int end = w.N(start).next;
    int last = start;
    for (; k < hits.size() && hits[k].segment == seg; ++k) {
      const sweep::Hit& h = hits[k];
      const WNode& lastNode = w.N(last);
      if ((h.x == lastNode.x && h.y == lastNode.y) || (h.x == w.N(end).x && h.y == w.N(end).y)) continue;
      const int ni = static_cast<int>(w.nodes.size());
      const int contour = w.N(start).contour;
      w.nodes.push_back(WNode{h.x, h.y, 0.0, end, last, contour});
      w.N(last).next = ni;
      w.N(end).prev = ni;
      ++w.contours[static_cast<size_t>(contour)].count;
      last = ni;
      inserted = true;
    }
  }
  return inserted;
}

// Twice the signed area of a working contour, exactly (relative to its first node).
i128 TwiceArea(const Work& w, const WContour& c) {
  const WNode& h = w.N(c.head);
  i128 sum = 0;
  int n = c.head;
  for (int k = 0; k < c.count; ++k) {
    const WNode& a = w.N(n);
    const WNode& b = w.N(a.next);
    sum += (static_cast<i128>(a.x) - h.x) * (static_cast<i128>(b.y) - h.y) -
           (static_cast<i128>(b.x) - h.x) * (static_cast<i128>(a.y) - h.y);
    n = a.next;
  }
  return sum;
}

// Step 2b. An edge of the other operand that passes within a unit of a vertex crosses both
// edges at the vertex; when both crossings round to the same grid point the ring runs out to
// the vertex and straight back (a spike of no width), and the labels of the edges there,
// taken from the order of equal directions, may be the wrong way round. A spike encloses
// nothing: its tip and one copy of its base are taken out of the ring.
void RemoveSpikes(Work& w) {
  for (WContour& c : w.contours) {
    if (!c.candidate || c.count == c.loaded) continue;
    int n = c.head;
    for (int steps = 0; c.count >= 3 && steps < 2 * c.count + 2; ++steps) {
      WNode& tip = w.N(n);
      const int before = tip.prev, after = tip.next;
      if (w.N(before).x != w.N(after).x || w.N(before).y != w.N(after).y) {
        n = after;
        continue;
      }
      // before, tip, after -> before: drop tip and after.
      const int next = w.N(after).next;
      tip.removed = true;
      w.N(after).removed = true;
      w.N(before).next = next;
      w.N(next).prev = before;
      if (c.head == n || c.head == after) c.head = before;
      c.count -= 2;
      c.loaded = -1;
      steps = 0;
      n = before;  // the base may now be a spike's tip (and then its next one)
    }
  }
}

// Step 2c. Rounding a crossing moves an edge by up to half a grid step, so a sliver thinner
// than that can fold over: its ring then runs the other way round (or encloses nothing), and
// labels taken from it would be meaningless (the difference star - sliver walked the star's
// whole outline into an orphan hole). Such a contour has collapsed on the grid and takes no
// part in the operation: an outer contour with its region, a hole on its own. Only contours
// that gained nodes can have changed.
void DropCollapsed(Work& w) {
  for (auto& regions : w.regions) {
    for (auto& region : regions) {
      for (size_t k = 0; k < region.size();) {
        WContour& c = w.contours[static_cast<size_t>(region[k])];
        const i128 area = c.count == c.loaded ? (k == 0 ? 1 : -1) : TwiceArea(w, c);
        if (k == 0 ? area > 0 : area < 0) {
          ++k;
          continue;
        }
        const size_t from = k == 0 ? 0 : k, to = k == 0 ? region.size() : k + 1;
        for (size_t j = from; j < to; ++j) {
          WContour& d = w.contours[static_cast<size_t>(region[j])];
          d.dropped = true;
          d.candidate = false;
        }
        region.erase(region.begin() + static_cast<std::ptrdiff_t>(from), region.begin() + static_cast<std::ptrdiff_t>(to));
      }
    }
    regions.erase(std::remove_if(regions.begin(), regions.end(), [](const std::vector<int>& r) { return r.empty(); }),
                  regions.end());
  }
}

// Step 3.
void BuildCrossPoints(Work& w) {
  std::vector<int> order;
  order.reserve(w.nodes.size());
  for (size_t i = 0; i < w.nodes.size(); ++i) {
    const WContour& c = w.contours[static_cast<size_t>(w.nodes[i].contour)];
    if (c.candidate && !w.nodes[i].removed && w.InOtherBox(c.operand, w.nodes[i].x, w.nodes[i].y))
      order.push_back(static_cast<int>(i));
  }
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const WNode& p = w.N(a);
    const WNode& q = w.N(b);
    if (p.x != q.x) return p.x < q.x;
    if (p.y != q.y) return p.y < q.y;
    return a < b;
  });
  for (size_t k = 0; k < order.size();) {
    size_t e = k + 1;
    while (e < order.size() && w.N(order[e]).x == w.N(order[k]).x && w.N(order[e]).y == w.N(order[k]).y) ++e;
    int mask = 0;
    for (size_t j = k; j < e; ++j) mask |= 1 << w.Operand(order[j]);
    if (mask == 3) {
      CrossPoint cp{static_cast<int>(w.entries.size()), 0};
      const int pi = static_cast<int>(w.points.size());
      for (size_t j = k; j < e; ++j) {
        const int ni = order[j];
        WNode& n = w.N(ni);
        n.cross = pi;
        const WNode& nx = w.N(n.next);
        const WNode& pv = w.N(n.prev);
        const int op = w.Operand(ni);
        w.entries.push_back(Entry{nx.x - n.x, nx.y - n.y, ni, true, op});
        w.entries.push_back(Entry{pv.x - n.x, pv.y - n.y, ni, false, op});
        w.contours[static_cast<size_t>(n.contour)].status = stCrossed;
      }
      cp.count = static_cast<int>(w.entries.size()) - cp.first;
      std::sort(w.entries.begin() + cp.first, w.entries.end(), [](const Entry& a, const Entry& b) {
        const int c = exact::CompareAngle(a.dx, a.dy, b.dx, b.dy);
        if (c != 0) return c < 0;
        if (a.operand != b.operand) return a.operand < b.operand;
        return a.toNext && !b.toNext;
      });
      w.points.push_back(cp);
    }
    k = e;
  }
}

// Exact location of a point against one working contour: 1 inside, 0 on it, -1 outside.
int Locate(const Work& w, const WContour& c, std::int64_t px, std::int64_t py) {
  if (px < c.minX || px > c.maxX || py < c.minY || py > c.maxY) return -1;
  bool inside = false;
  int a = c.head;
  for (int k = 0; k < c.count; ++k) {
    const WNode& na = w.N(a);
    const WNode& nb = w.N(na.next);
    const i128 ax = static_cast<i128>(na.x) - px, ay = static_cast<i128>(na.y) - py;
    const i128 bx = static_cast<i128>(nb.x) - px, by = static_cast<i128>(nb.y) - py;
    const i128 cr = ax * by - ay * bx;
    if (cr == 0 && ((ax <= 0 && bx >= 0) || (bx <= 0 && ax >= 0)) && ((ay <= 0 && by >= 0) || (by <= 0 && ay >= 0)))
      return 0;
    if ((ay > 0) != (by > 0) && ((by > ay) ? (cr > 0) : (cr < 0))) inside = !inside;
    a = na.next;
  }
  return inside ? 1 : -1;
}

bool InsideOperand(const Work& w, int operand, std::int64_t px, std::int64_t py) {
  for (const auto& region : w.regions[operand]) {
    if (Locate(w, w.contours[static_cast<size_t>(region[0])], px, py) < 0) continue;
    bool inHole = false;
    for (size_t h = 1; h < region.size() && !inHole; ++h)
      inHole = Locate(w, w.contours[static_cast<size_t>(region[h])], px, py) > 0;
    if (!inHole) return true;
  }
  return false;
}

// Label of the edge of entry `e` against the other operand at crossing point `cp`.
unsigned char SectorLabel(Work& w, const CrossPoint& cp, int e, int* partner) {
  const Entry& me = w.entries[static_cast<size_t>(e)];
  for (int k = cp.first; k < cp.first + cp.count; ++k) {
    const Entry& f = w.entries[static_cast<size_t>(k)];
    if (f.operand == me.operand || exact::CompareAngle(me.dx, me.dy, f.dx, f.dy) != 0) continue;
    *partner = f.toNext ? f.node : w.N(f.node).prev;
    return f.toNext == me.toNext ? lbSame : lbOpposite;
  }
  // Nearest entry of the other operand clockwise from me.
  const int pos = e - cp.first;
  for (int step = 1; step < cp.count; ++step) {
    const Entry& f = w.entries[static_cast<size_t>(cp.first + (pos - step + cp.count) % cp.count)];
    if (f.operand != me.operand) return f.toNext ? lbInside : lbOutside;
  }
  return lbUnknown;
}

int EntryOf(const Work& w, int node, bool toNext) {
  const CrossPoint& cp = w.points[static_cast<size_t>(w.N(node).cross)];
  for (int k = cp.first; k < cp.first + cp.count; ++k) {
    const Entry& f = w.entries[static_cast<size_t>(k)];
    if (f.node == node && f.toNext == toNext) return k;
  }
  return -1;
}

// Step 4.
void Classify(Work& w) {
  for (WContour& c : w.contours) {
    if (c.dropped) continue;
    if (c.status != stCrossed) {
      const WNode& h = w.N(c.head);
      c.status = InsideOperand(w, 1 - c.operand, h.x, h.y) ? stInside : stOutside;
      continue;
    }
    int n = c.head;
    for (int k = 0; k < c.count; ++k, n = w.N(n).next) {
      WNode& nd = w.N(n);
      if (nd.cross >= 0) {
        int partner = -1;
        nd.label = SectorLabel(w, w.points[static_cast<size_t>(nd.cross)], EntryOf(w, n, true), &partner);
        if (partner >= 0) {
          nd.partner = partner;
          w.N(partner).partner = n;
        }
      } else if (w.N(nd.next).cross >= 0) {
        int partner = -1;
        const int nx = nd.next;
        nd.label = SectorLabel(w, w.points[static_cast<size_t>(w.N(nx).cross)], EntryOf(w, nx, false), &partner);
        if (nd.label == lbSame || nd.label == lbOpposite) nd.label = lbUnknown;  // cannot happen
      }
    }
    // Inherit along the ring, starting after a labelled edge.
    int start = c.head;
    for (int k = 0; k < c.count && w.N(start).label == lbUnknown; ++k) start = w.N(start).next;
    n = start;
    for (int k = 0; k < c.count; ++k) {
      const int nx = w.N(n).next;
      WNode& next = w.N(nx);
      if (next.label == lbUnknown) {
        const unsigned char prev = w.N(n).label;
        if (prev == lbInside || prev == lbOutside) {
          next.label = prev;
        } else {
          next.label = InsideOperand(w, 1 - c.operand, next.x, next.y) ? lbInside : lbOutside;
        }
      }
      n = nx;
    }
  }
}

struct Rule {
  ClipOperation op;
  // Whether operand `operand` is travelled forwards.
  bool Forward(int operand) const { return !(op == opDifference && operand == 1); }
  bool AcceptsEdge(int operand, unsigned char label) const {
    switch (op) {
      case opUnion: return label == lbOutside || label == lbSame;
      case opIntersection: return label == lbInside || label == lbSame;
      default:
        return operand == 0 ? (label == lbOutside || label == lbOpposite) : (label == lbInside || label == lbOpposite);
    }
  }
  bool AcceptsContour(int operand, Status s) const {
    switch (op) {
      case opUnion: return s == stOutside;
      case opIntersection: return s == stInside;
      default: return operand == 0 ? s == stOutside : s == stInside;
    }
  }
};

using Ring = std::vector<ContourNode>;  // x, y, z of a result contour in order

// Step 5 for one crossed contour edge: walks from edge `edge` (start node of a forward edge).
void Walk(Work& w, const Rule& rule, int edge, bool forward, Ring& out) {
  int n = forward ? edge : w.N(edge).next;  // node the walk stands on
  const size_t limit = 2 * w.nodes.size() + 2;
  for (size_t guard = 0; guard < limit; ++guard) {
    const int e = forward ? n : w.N(n).prev;
    if (w.N(e).visited) break;
    const WNode& at = w.N(n);
    out.push_back(ContourNode{nullptr, nullptr, at.x, at.y, at.z});
    w.N(e).visited = true;
    if (w.N(e).partner >= 0) w.N(w.N(e).partner).visited = true;
    const int m = forward ? at.next : at.prev;
    if (w.N(m).cross < 0) {
      n = m;
      continue;
    }
    const CrossPoint& cp = w.points[static_cast<size_t>(w.N(m).cross)];
    const int arriving = EntryOf(w, m, !forward);
    const Entry& arr = w.entries[static_cast<size_t>(arriving)];
    const int pos = arriving - cp.first;
    int chosen = -1;
    for (int step = 1; step < cp.count && chosen < 0; ++step) {
      const int k = cp.first + (pos - step + cp.count) % cp.count;
      const Entry& f = w.entries[static_cast<size_t>(k)];
      if (exact::CompareAngle(f.dx, f.dy, arr.dx, arr.dy) == 0) continue;
      const bool fwd = rule.Forward(f.operand);
      if (fwd != f.toNext) continue;  // not an edge leaving the point in its travel direction
      const int fe = f.toNext ? f.node : w.N(f.node).prev;
      if (rule.AcceptsEdge(f.operand, w.N(fe).label)) chosen = k;
    }
    if (chosen < 0) break;
    const Entry& f = w.entries[static_cast<size_t>(chosen)];
    n = f.node;
    forward = f.toNext;
  }
}

void CollectContour(Work& w, const Rule& rule, int ci, std::vector<Ring>& rings) {
  const WContour& c = w.contours[static_cast<size_t>(ci)];
  const bool forward = rule.Forward(c.operand);
  if (c.status != stCrossed) {
    if (!rule.AcceptsContour(c.operand, c.status)) return;
    Ring ring;
    int n = c.head;
    for (int k = 0; k < c.count; ++k) {
      const WNode& nd = w.N(n);
      ring.push_back(ContourNode{nullptr, nullptr, nd.x, nd.y, nd.z});
      n = forward ? nd.next : nd.prev;
    }
    rings.push_back(std::move(ring));
    return;
  }
  int n = c.head;
  for (int k = 0; k < c.count; ++k, n = w.N(n).next) {
    const WNode& nd = w.N(n);
    if (nd.visited || !rule.AcceptsEdge(c.operand, nd.label)) continue;
    Ring ring;
    Walk(w, rule, n, forward, ring);
    if (!ring.empty()) rings.push_back(std::move(ring));
  }
}

// Steps 6 to 8: turns the collected rings into the result set.
int BuildResult(std::vector<Ring>& rings, RegionSet& result) {
  std::vector<Contour*> holes;
  try {
    for (Ring& ring : rings) {
      Contour* c = nullptr;
      try {
        for (const ContourNode& p : ring) {
          if (c != nullptr && c->head->prev->x == p.x && c->head->prev->y == p.y) continue;
          c = AddPoint(c, p.x, p.y, p.z);
        }
      } catch (...) {
        FreeContour(c);
        throw;
      }
      if (c == nullptr) continue;
      if (c->count < 3 || !Orientation(*c)) {
        FreeContour(c);
        continue;
      }
      if (c->positive) {
        AddContour(result, c);
      } else {
        holes.push_back(c);
      }
    }
    const int code = AddHoles(result, holes);
    if (code != pcOk) Free(result);
    return code;
  } catch (const std::bad_alloc&) {
    for (Contour* h : holes) FreeContour(h);
    Free(result);
    return pcNoMemory;
  }
}

int Run(const RegionSet& a, ClipOperation op, const RegionSet& b, RegionSet& result) {
  Work w;
  LoadOperand(w, a, 0);
  LoadOperand(w, b, 1);
  // Only contours whose boxes meet the other operand's box can cross it; the others keep out
  // of the sweep (the hole merge unites one small outline with a large set at a time).
  for (auto& bx : w.box) {
    bx[0] = bx[1] = INT64_MAX;
    bx[2] = bx[3] = INT64_MIN;
  }
  for (const WContour& c : w.contours) {
    std::int64_t* bx = w.box[c.operand];
    bx[0] = std::min(bx[0], c.minX);
    bx[1] = std::min(bx[1], c.minY);
    bx[2] = std::max(bx[2], c.maxX);
    bx[3] = std::max(bx[3], c.maxY);
  }
  for (WContour& c : w.contours) {
    const std::int64_t* o = w.box[1 - c.operand];
    c.candidate = c.minX <= o[2] && c.maxX >= o[0] && c.minY <= o[3] && c.maxY >= o[1];
  }
  // Each pass settles the edges moved by the previous pass's rounding; a handful suffices,
  // the bound only guards against a rounding cycle.
  const size_t loadedNodes = w.nodes.size();
  for (int pass = 0; pass < 16; ++pass) {
    if (!InsertCrossings(w) && !SnapToHotPixels(w, loadedNodes)) break;
  }
  RemoveSpikes(w);
  DropCollapsed(w);
  BuildCrossPoints(w);
  Classify(w);
  const Rule rule{op};
  std::vector<Ring> rings;
  for (int operand = 0; operand < 2; ++operand)
    for (const auto& region : w.regions[operand])
      for (const int ci : region) CollectContour(w, rule, ci, rings);
  w = Work();
  return BuildResult(rings, result);
}

}  // namespace

int BooleanOp(const RegionSet& a, ClipOperation op, const RegionSet& b, RegionSet& result) {
  result = RegionSet();
  try {
    if (op == opXor) {
      RegionSet left, right;
      int code = BooleanOp(a, opDifference, b, left);
      if (code == pcOk) code = BooleanOp(b, opDifference, a, right);
      if (code == pcOk) code = BooleanOp(left, opUnion, right, result);
      Free(left);
      Free(right);
      return code;
    }
    if (a.Empty()) {
      if (op == opUnion) result = Copy(b);
      return pcOk;
    }
    if (b.Empty()) {
      if (op == opUnion || op == opDifference) result = Copy(a);
      return pcOk;
    }
    const int code = Run(a, op, b, result);
    assert(ValidateRegionSet(result).empty());
    return code;
  } catch (const std::bad_alloc&) {
    Free(result);
    return pcNoMemory;
  }
}

}  // namespace trivola
