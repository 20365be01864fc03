// Seidel's randomized polygon triangulation (see seidel.h for the three stages).
//
// Trapezoids are bounded by a top and a bottom segment (kNone: unbounded) and by the
// vertical walls through their two wall points leftp and rightp (kNone: infinitely far).
// A trapezoid has at most two neighbours across each wall: ul/ll on the left, ur/lr on the
// right (upper and lower; a single neighbour fills both fields). The wall through a point r
// is cut by r into an upper and a lower part; a trapezoid touching the wall occupies the
// upper part unless its top passes through r, and the lower part unless its bottom does.
// Two trapezoids on opposite sides of a wall are neighbours exactly when they occupy a common
// part, which is how the links are recomputed after each insertion.
//
// Search structure: X-nodes test a point (left / right of its wall), Y-nodes a segment
// (above / below), leaves name a trapezoid. Inserting a segment replaces the leaf of every
// trapezoid it crosses by a small subtree over the new trapezoids.
#include "triangulation/modes/seidel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/crt/crt.h"
#include "triangulation/notes.h"

namespace trivola::seidel {
namespace {

constexpr int kNone = -1;

struct Segment {
  int left, right;  // point indices, left lexicographically smaller
  bool rightward;   // the polygon runs from left to right along it
};

struct Trapezoid {
  int top = kNone, bottom = kNone;
  int leftp = kNone, rightp = kNone;
  int ul = kNone, ll = kNone, ur = kNone, lr = kNone;
  int sink = kNone;
  bool alive = false;
  int mark = 0;  // stamp of the insertion that crosses it
};

enum NodeType : unsigned char { ntX, ntY, ntSink };

struct Node {
  NodeType type;
  int id;     // point, segment or trapezoid
  int left;   // X: left of the wall; Y: above the segment
  int right;  // X: right of the wall; Y: below the segment
};

class Trapezoidation {
 public:
  explicit Trapezoidation(const std::vector<Point>& pts) : p_(pts) {
    const int n = static_cast<int>(pts.size());
    segs_.reserve(pts.size());
    for (int i = 0; i < n; ++i) {
      const int j = (i + 1) % n;
      const bool rightward = Less(i, j);
      segs_.push_back(Segment{rightward ? i : j, rightward ? j : i, rightward});
    }
    traps_.reserve(static_cast<size_t>(3 * n + 8));
    nodes_.reserve(static_cast<size_t>(8 * n + 8));
    const int t = NewTrap();
    const int root = NewNode(ntSink, t, kNone, kNone);
    traps_[static_cast<size_t>(t)].sink = root;
    start_.assign(pts.size(), root);
  }

  Result status() const { return status_; }
  const std::vector<Trapezoid>& traps() const { return traps_; }
  const std::vector<Segment>& segs() const { return segs_; }
  int nodeCount() const { return static_cast<int>(nodes_.size()); }

  bool Insert(int si);
  // Moves the search start of segment si down to the leaf of the trapezoid that holds its
  // left end point now; later searches for it begin there.
  void Refresh(int si) {
    const int t = Locate(segs_[static_cast<size_t>(si)].left, si);
    if (t != kNone) start_[static_cast<size_t>(si)] = traps_[static_cast<size_t>(t)].sink;
  }

 private:
  bool Less(int a, int b) const {
    const Point& pa = p_[static_cast<size_t>(a)];
    const Point& pb = p_[static_cast<size_t>(b)];
    return pa.x < pb.x || (pa.x == pb.x && pa.y < pb.y);
  }
  bool Same(int a, int b) const {
    return a == b || (p_[static_cast<size_t>(a)].x == p_[static_cast<size_t>(b)].x &&
                      p_[static_cast<size_t>(a)].y == p_[static_cast<size_t>(b)].y);
  }
  // > 0 when point r lies above segment s.
  int Side(int s, int r) const {
    const Segment& g = segs_[static_cast<size_t>(s)];
    const Point& a = p_[static_cast<size_t>(g.left)];
    const Point& b = p_[static_cast<size_t>(g.right)];
    const Point& c = p_[static_cast<size_t>(r)];
    const double v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return (v > 0) - (v < 0);
  }
  Trapezoid& T(int t) { return traps_[static_cast<size_t>(t)]; }
  // Segments s and g (g already in the map) meet anywhere but in the end point they share as
  // neighbours on the outline: the outline is not simple.
  bool Meet(int s, int g) const;

  int NewTrap() {
    if (status_ != Result::ok) return kNone;
    if (!free_.empty()) {
      const int t = free_.back();
      free_.pop_back();
      traps_[static_cast<size_t>(t)] = Trapezoid{};
      traps_[static_cast<size_t>(t)].alive = true;
      return t;
    }
    if (static_cast<int>(traps_.size()) >= kMaxTrapezoids) {
      ReportNote("newtrap: Trapezoid-table overflow");
      status_ = Result::trapezoidOverflow;
      return kNone;
    }
    traps_.push_back(Trapezoid{});
    traps_.back().alive = true;
    return static_cast<int>(traps_.size()) - 1;
  }

  int NewNode(NodeType type, int id, int left, int right) {
    if (status_ != Result::ok) return kNone;
    if (static_cast<int>(nodes_.size()) >= kMaxQueryNodes) {
      ReportNote("newnode: Query-table overflow");
      status_ = Result::queryOverflow;
      return kNone;
    }
    nodes_.push_back(Node{type, id, left, right});
    return static_cast<int>(nodes_.size()) - 1;
  }

  int Locate(int q, int si);
  // A trapezoid's segments pass its wall point r strictly above / below it or end at r (a
  // simple polygon has no point inside a segment), so the wall part test needs no arithmetic.
  bool EndsAt(int s, int r) const {
    const Segment& g = segs_[static_cast<size_t>(s)];
    return Same(g.left, r) || Same(g.right, r);
  }
  bool OccupiesUp(const Trapezoid& t, int r) const { return t.top == kNone || !EndsAt(t.top, r); }
  bool OccupiesDown(const Trapezoid& t, int r) const { return t.bottom == kNone || !EndsAt(t.bottom, r); }
  void Relink(const std::vector<int>& pool, const std::vector<int>& leftSide, const std::vector<int>& rightSide);

  const std::vector<Point>& p_;
  std::vector<Segment> segs_;
  std::vector<Trapezoid> traps_;
  std::vector<int> free_;
  std::vector<Node> nodes_;
  Result status_ = Result::ok;
  int stamp_ = 0;
  // Scratch of Insert, kept between insertions so that they allocate nothing.
  std::vector<int> start_;  // per segment: the search node its location starts from
  std::vector<int> chain_, leftSide_, rightSide_, pool_, fresh_, upperOf_, lowerOf_, both_;
};

bool Trapezoidation::Meet(int s, int g) const {
  const Segment& a = segs_[static_cast<size_t>(s)];
  const Segment& b = segs_[static_cast<size_t>(g)];
  const int ends[2][2] = {{a.left, a.right}, {b.left, b.right}};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      if (!Same(ends[0][i], ends[1][j])) continue;
      // Shared end c: they overlap only when the other two ends leave c in one direction.
      const Point& c = p_[static_cast<size_t>(ends[0][i])];
      const Point& u = p_[static_cast<size_t>(ends[0][1 - i])];
      const Point& w = p_[static_cast<size_t>(ends[1][1 - j])];
      const double cross = (u.x - c.x) * (w.y - c.y) - (u.y - c.y) * (w.x - c.x);
      const double dot = (u.x - c.x) * (w.x - c.x) + (u.y - c.y) * (w.y - c.y);
      return cross == 0 && dot > 0;
    }
  }
  const int o1 = Side(g, a.left), o2 = Side(g, a.right);
  const int o3 = Side(s, b.left), o4 = Side(s, b.right);
  if (o1 * o2 > 0 || o3 * o4 > 0) return false;
  if (o1 == 0 && o2 == 0) {  // collinear: they meet when their ranges overlap
    return !Less(a.right, b.left) && !Less(b.right, a.left);
  }
  return true;
}

// The trapezoid that segment si enters right of its left end point q.
int Trapezoidation::Locate(int q, int si) {
  int n = start_[static_cast<size_t>(si)];
  const int limit = static_cast<int>(nodes_.size()) + 1;
  for (int steps = 0; steps <= limit; ++steps) {
    const Node& nd = nodes_[static_cast<size_t>(n)];
    switch (nd.type) {
      case ntSink:
        return nd.id;
      case ntX:
        n = (!Same(q, nd.id) && Less(q, nd.id)) ? nd.left : nd.right;
        break;
      case ntY: {
        int side = Side(nd.id, q);
        if (side == 0) side = Side(nd.id, segs_[static_cast<size_t>(si)].right);  // shared end point
        n = side > 0 ? nd.left : nd.right;
        break;
      }
      default:
        ReportNote("Haggu !!!!!");
        status_ = Result::unknownNode;
        return kNone;
    }
    if (n == kNone) break;
  }
  ReportNote("Haggu !!!!!");
  status_ = Result::unknownNode;
  return kNone;
}

// Recomputes the links across every wall of the pool's trapezoids: all links of the new
// trapezoids, the right links of leftSide, the left links of rightSide.
void Trapezoidation::Relink(const std::vector<int>& pool, const std::vector<int>& leftSide,
                            const std::vector<int>& rightSide) {
  // Candidates right of the wall at r, split by the wall part they occupy.
  auto across = [&](int r, bool wantRightOfWall, int& up, int& down) {
    up = down = kNone;
    for (const int c : pool) {
      const Trapezoid& t = traps_[static_cast<size_t>(c)];
      if ((wantRightOfWall ? t.leftp : t.rightp) != r) continue;
      if (OccupiesUp(t, r)) up = c;
      if (OccupiesDown(t, r)) down = c;
    }
  };
  auto setRight = [&](int c) {
    Trapezoid& t = T(c);
    t.ur = t.lr = kNone;
    if (t.rightp == kNone) return;
    int up = kNone, down = kNone;
    across(t.rightp, true, up, down);
    const bool u = OccupiesUp(t, t.rightp), d = OccupiesDown(t, t.rightp);
    if (u && d) {
      t.ur = up != kNone ? up : down;
      t.lr = down != kNone ? down : up;
    } else if (u) {
      t.ur = t.lr = up;
    } else if (d) {
      t.ur = t.lr = down;
    }
  };
  auto setLeft = [&](int c) {
    Trapezoid& t = T(c);
    t.ul = t.ll = kNone;
    if (t.leftp == kNone) return;
    int up = kNone, down = kNone;
    across(t.leftp, false, up, down);
    const bool u = OccupiesUp(t, t.leftp), d = OccupiesDown(t, t.leftp);
    if (u && d) {
      t.ul = up != kNone ? up : down;
      t.ll = down != kNone ? down : up;
    } else if (u) {
      t.ul = t.ll = up;
    } else if (d) {
      t.ul = t.ll = down;
    }
  };
  for (const int c : leftSide) setRight(c);
  for (const int c : rightSide) setLeft(c);
}

bool Trapezoidation::Insert(int si) {
  const Segment s = segs_[static_cast<size_t>(si)];
  const int p = s.left, q = s.right;
  const int first = Locate(p, si);
  if (first == kNone) return false;

  // The trapezoids crossed by s, left to right.
  ++stamp_;
  std::vector<int>& chain = chain_;
  chain.assign(1, first);
  T(first).mark = stamp_;
  for (;;) {
    const Trapezoid& t = T(chain.back());
    // The threading below assumes that s leaves every trapezoid it enters through a wall. When
    // it meets the trapezoid's top or bottom instead, the outline crosses or touches itself,
    // and going on would link trapezoids across that segment and corrupt the map.
    if ((t.top != kNone && Meet(si, t.top)) || (t.bottom != kNone && Meet(si, t.bottom))) {
      ReportNote("add_segment: error");
      status_ = Result::segmentError;
      return false;
    }
    if (t.rightp == kNone || Same(t.rightp, q) || !Less(t.rightp, q)) break;
    const int side = Side(si, t.rightp);
    const int next = side > 0 ? t.lr : t.ur;
    if (side == 0 || next == kNone || chain.size() > traps_.size()) {
      ReportNote("add_segment: error");
      status_ = Result::segmentError;
      return false;
    }
    chain.push_back(next);
    T(next).mark = stamp_;
  }
  const int k = static_cast<int>(chain.size()) - 1;
  const Trapezoid d0 = T(chain.front());
  const Trapezoid dk = T(chain.back());
  const bool pNew = d0.leftp == kNone || !Same(d0.leftp, p);
  const bool qNew = dk.rightp == kNone || !Same(dk.rightp, q);

  // Outside neighbours whose links face the crossed trapezoids, and their other neighbours.
  std::vector<int>& leftSide = leftSide_;
  std::vector<int>& rightSide = rightSide_;
  std::vector<int>& pool = pool_;
  leftSide.clear();
  rightSide.clear();
  pool.clear();
  auto addUnique = [](std::vector<int>& v, int x) {
    if (x != kNone && std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
  };
  for (const int c : chain) {
    const Trapezoid& t = T(c);
    for (const int nb : {t.ul, t.ll})
      if (nb != kNone && T(nb).mark != stamp_) addUnique(leftSide, nb);
    for (const int nb : {t.ur, t.lr})
      if (nb != kNone && T(nb).mark != stamp_) addUnique(rightSide, nb);
  }
  for (const int c : leftSide) {
    addUnique(pool, c);
    for (const int nb : {T(c).ur, T(c).lr})
      if (nb != kNone && T(nb).mark != stamp_) addUnique(pool, nb);
  }
  for (const int c : rightSide) {
    addUnique(pool, c);
    for (const int nb : {T(c).ul, T(c).ll})
      if (nb != kNone && T(nb).mark != stamp_) addUnique(pool, nb);
  }

  // New trapezoids: A left of p, B right of q, the upper and lower chains along s.
  std::vector<int>& fresh = fresh_;
  fresh.clear();
  auto make = [&](int top, int bottom, int leftp, int rightp) {
    const int t = NewTrap();
    if (t == kNone) return kNone;
    Trapezoid& z = T(t);
    z.top = top;
    z.bottom = bottom;
    z.leftp = leftp;
    z.rightp = rightp;
    fresh.push_back(t);
    return t;
  };
  const int a = pNew ? make(d0.top, d0.bottom, d0.leftp, p) : kNone;
  const int b = qNew ? make(dk.top, dk.bottom, q, dk.rightp) : kNone;
  std::vector<int>& upperOf = upperOf_;
  std::vector<int>& lowerOf = lowerOf_;
  upperOf.assign(chain.size(), kNone);
  lowerOf.assign(chain.size(), kNone);
  int u = make(d0.top, si, p, kNone);
  int l = make(si, d0.bottom, p, kNone);
  if (status_ != Result::ok) return false;
  for (int j = 0; j <= k; ++j) {
    upperOf[static_cast<size_t>(j)] = u;
    lowerOf[static_cast<size_t>(j)] = l;
    if (j == k) break;
    const int r = T(chain[static_cast<size_t>(j)]).rightp;
    const Trapezoid& next = T(chain[static_cast<size_t>(j) + 1]);
    if (Side(si, r) > 0) {  // the wall through r now ends on s from above
      T(u).rightp = r;
      u = make(next.top, si, r, kNone);
    } else {
      T(l).rightp = r;
      l = make(si, next.bottom, r, kNone);
    }
    if (status_ != Result::ok) return false;
  }
  T(u).rightp = q;
  T(l).rightp = q;

  // Leaves for the new trapezoids.
  for (const int t : fresh) {
    T(t).sink = NewNode(ntSink, t, kNone, kNone);
    if (status_ != Result::ok) return false;
  }
  // Each crossed trapezoid's leaf becomes the root of its subtree.
  for (int j = 0; j <= k; ++j) {
    const int root = T(chain[static_cast<size_t>(j)]).sink;
    const Node yNode{ntY, si, T(upperOf[static_cast<size_t>(j)]).sink, T(lowerOf[static_cast<size_t>(j)]).sink};
    const bool left = j == 0 && pNew, right = j == k && qNew;
    if (!left && !right) {
      nodes_[static_cast<size_t>(root)] = yNode;
      continue;
    }
    const int y = NewNode(yNode.type, yNode.id, yNode.left, yNode.right);
    if (y == kNone) return false;
    int below = y;
    if (right) {
      below = left ? NewNode(ntX, q, y, T(b).sink) : kNone;
      if (!left) {
        nodes_[static_cast<size_t>(root)] = Node{ntX, q, y, T(b).sink};
        continue;
      }
      if (below == kNone) return false;
    }
    nodes_[static_cast<size_t>(root)] = Node{ntX, p, T(a).sink, below};
  }
  for (const int c : chain) {
    T(c).alive = false;
    free_.push_back(c);
  }
  for (const int t : fresh) addUnique(pool, t);
  std::vector<int>& both = both_;
  both = fresh;
  for (const int c : leftSide) both.push_back(c);
  Relink(pool, both, {});
  both = fresh;
  for (const int c : rightSide) both.push_back(c);
  Relink(pool, {}, both);
  return true;
}

// Signed double area of (a, b, c).
double Orient(const std::vector<Point>& p, int a, int b, int c) {
  const Point& pa = p[static_cast<size_t>(a)];
  const Point& pb = p[static_cast<size_t>(b)];
  const Point& pc = p[static_cast<size_t>(c)];
  return (pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x);
}

void Emit(const std::vector<Point>& p, int a, int b, int c, std::vector<Triangle>& out) {
  if (Orient(p, a, b, c) < 0) std::swap(b, c);
  out.push_back(Triangle{a, b, c});
}

// Stack triangulation of one x-monotone piece given counter-clockwise.
void TriangulateMonotone(const std::vector<Point>& p, const std::vector<int>& face, std::vector<Triangle>& out) {
  const int m = static_cast<int>(face.size());
  if (m < 3) return;
  if (m == 3) {
    Emit(p, face[0], face[1], face[2], out);
    return;
  }
  auto less = [&](int a, int b) {
    const Point& pa = p[static_cast<size_t>(a)];
    const Point& pb = p[static_cast<size_t>(b)];
    return pa.x < pb.x || (pa.x == pb.x && pa.y < pb.y);
  };
  int lo = 0, hi = 0;
  for (int i = 1; i < m; ++i) {
    if (less(face[static_cast<size_t>(i)], face[static_cast<size_t>(lo)])) lo = i;
    if (less(face[static_cast<size_t>(hi)], face[static_cast<size_t>(i)])) hi = i;
  }
  // Counter-clockwise from the leftmost point runs along the lower chain.
  struct V {
    int v;
    bool lower;
  };
  std::vector<V> seq;
  seq.reserve(static_cast<size_t>(m));
  int i = (lo + 1) % m, j = (lo - 1 + m) % m;
  seq.push_back({face[static_cast<size_t>(lo)], true});
  while (static_cast<int>(seq.size()) < m - 1) {
    const bool lowerLeft = i != hi, upperLeft = j != hi;
    if (lowerLeft && (!upperLeft || less(face[static_cast<size_t>(i)], face[static_cast<size_t>(j)]))) {
      seq.push_back({face[static_cast<size_t>(i)], true});
      i = (i + 1) % m;
    } else {
      seq.push_back({face[static_cast<size_t>(j)], false});
      j = (j - 1 + m) % m;
    }
  }
  seq.push_back({face[static_cast<size_t>(hi)], true});
  std::vector<V> stack{seq[0], seq[1]};
  for (int k = 2; k < m - 1; ++k) {
    const V uj = seq[static_cast<size_t>(k)];
    if (uj.lower != stack.back().lower) {
      while (stack.size() > 1) {
        const V top = stack.back();
        stack.pop_back();
        Emit(p, uj.v, top.v, stack.back().v, out);
      }
      stack.clear();
      stack.push_back(seq[static_cast<size_t>(k) - 1]);
      stack.push_back(uj);
    } else {
      V last = stack.back();
      stack.pop_back();
      while (!stack.empty()) {
        const double o = Orient(p, stack.back().v, last.v, uj.v);
        if (uj.lower ? !(o > 0) : !(o < 0)) break;
        Emit(p, stack.back().v, last.v, uj.v, out);
        last = stack.back();
        stack.pop_back();
      }
      stack.push_back(last);
      stack.push_back(uj);
    }
  }
  const int un = seq[static_cast<size_t>(m) - 1].v;
  V last = stack.back();
  stack.pop_back();
  while (!stack.empty()) {
    Emit(p, un, last.v, stack.back().v, out);
    last = stack.back();
    stack.pop_back();
  }
}

}  // namespace

std::vector<int> RandomOrder(int n) {
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  // Fisher-Yates over the 15-bit generator; two draws make 30 bits for long polygons.
  for (int i = n - 1; i > 0; --i) {
    const int r = (crt::rand() << 15) | crt::rand();
    std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(r % (i + 1))]);
  }
  return order;
}

Result Triangulate(const std::vector<Point>& points, const std::vector<int>& order,
                   std::vector<Triangle>& triangles, TableUse* use) {
  triangles.clear();
  if (use != nullptr) *use = TableUse{};
  const int n = static_cast<int>(points.size());
  if (n >= kMaxSegments) return Result::tooManyPoints;
  if (n < 3) return Result::notSimple;
  {
    // A point the outline passes twice pinches it: not simple, and two wall points at one
    // place would give trapezoids of no width whose links the insertion cannot keep apart.
    std::vector<Point> sorted(points);
    std::sort(sorted.begin(), sorted.end(), [](const Point& a, const Point& b) {
      return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    for (size_t i = 1; i < sorted.size(); ++i) {
      if (sorted[i].x == sorted[i - 1].x && sorted[i].y == sorted[i - 1].y) return Result::notSimple;
    }
  }
  Trapezoidation map(points);
  // Phases of Seidel's analysis: after inserting the first n / log^(h) n segments, every
  // segment still to come finds its left end point's trapezoid once, so that its final search
  // starts deep in the structure (expected O(n log* n) in all).
  auto logStar = [](double v) {
    int k = 0;
    for (; v > 1.0; ++k) v = std::log2(v);
    return k;
  };
  auto phaseEnd = [&](int h) {
    double v = n;
    for (int i = 0; i < h; ++i) v = std::log2(v);
    return std::min(n, static_cast<int>(std::ceil(n / v)));
  };
  const int phases = logStar(n);
  int done = 0;
  bool ok = true;
  for (int h = 1; h <= phases + 1 && ok; ++h) {
    const int end = h > phases ? n : phaseEnd(h);
    for (; done < end && done < static_cast<int>(order.size()); ++done) {
      const int si = order[static_cast<size_t>(done)];
      if (si < 0 || si >= n || !map.Insert(si)) {
        ok = false;
        break;
      }
    }
    if (!ok || h > phases) break;
    for (int k = done; k < static_cast<int>(order.size()) && map.status() == Result::ok; ++k) {
      const int si = order[static_cast<size_t>(k)];
      if (si >= 0 && si < n) map.Refresh(si);
    }
  }
  if (use != nullptr) {
    use->queryNodes = map.nodeCount();
    use->trapezoids = static_cast<int>(map.traps().size());
  }
  if (map.status() != Result::ok) return map.status();

  // Diagonals of the inside trapezoids whose wall points are not on one of their segments.
  std::vector<std::vector<int>> around(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    around[static_cast<size_t>(i)].push_back((i + 1) % n);
    around[static_cast<size_t>((i + 1) % n)].push_back(i);
  }
  const auto& segs = map.segs();
  auto onSegment = [&](int s, int a, int b) {
    const Segment& g = segs[static_cast<size_t>(s)];
    return (g.left == a || g.right == a) && (g.left == b || g.right == b);
  };
  for (const Trapezoid& t : map.traps()) {
    if (!t.alive || t.top == kNone || t.bottom == kNone || !segs[static_cast<size_t>(t.bottom)].rightward) continue;
    if (t.leftp == kNone || t.rightp == kNone) continue;
    if (onSegment(t.top, t.leftp, t.rightp) || onSegment(t.bottom, t.leftp, t.rightp)) continue;
    auto& from = around[static_cast<size_t>(t.leftp)];
    if (std::find(from.begin(), from.end(), t.rightp) != from.end()) continue;
    from.push_back(t.rightp);
    around[static_cast<size_t>(t.rightp)].push_back(t.leftp);
  }
  // Neighbours in counter-clockwise order around each point.
  for (int v = 0; v < n; ++v) {
    auto& nb = around[static_cast<size_t>(v)];
    const Point& c = points[static_cast<size_t>(v)];
    std::sort(nb.begin(), nb.end(), [&](int a, int b) {
      return std::atan2(points[static_cast<size_t>(a)].y - c.y, points[static_cast<size_t>(a)].x - c.x) <
             std::atan2(points[static_cast<size_t>(b)].y - c.y, points[static_cast<size_t>(b)].x - c.x);
    });
  }
  // Pieces: faces left of the polygon's edges and of both directions of every diagonal.
  std::vector<std::vector<char>> used(static_cast<size_t>(n));
  for (int v = 0; v < n; ++v) used[static_cast<size_t>(v)].assign(around[static_cast<size_t>(v)].size(), 0);
  auto indexOf = [&](int v, int w) {
    const auto& nb = around[static_cast<size_t>(v)];
    return static_cast<int>(std::find(nb.begin(), nb.end(), w) - nb.begin());
  };
  std::vector<int> face;
  for (int v = 0; v < n; ++v) {
    for (size_t k = 0; k < around[static_cast<size_t>(v)].size(); ++k) {
      const int w = around[static_cast<size_t>(v)][k];
      if (used[static_cast<size_t>(v)][k] || w == (v - 1 + n) % n) continue;  // outer side
      face.clear();
      int a = v, ai = static_cast<int>(k);
      while (!used[static_cast<size_t>(a)][static_cast<size_t>(ai)] && static_cast<int>(face.size()) <= n) {
        used[static_cast<size_t>(a)][static_cast<size_t>(ai)] = 1;
        face.push_back(a);
        const int bv = around[static_cast<size_t>(a)][static_cast<size_t>(ai)];
        const auto& nb = around[static_cast<size_t>(bv)];
        const int back = indexOf(bv, a);
        const int deg = static_cast<int>(nb.size());
        ai = (back - 1 + deg) % deg;  // the next edge clockwise keeps the piece on the left
        a = bv;
      }
      TriangulateMonotone(points, face, triangles);
    }
  }
  // A self-crossing outline can still thread through; its pieces then overlap, which the
  // sum of the triangle areas shows.
  double polygonArea = 0, triangleArea = 0, scale = 0;
  for (int v = 0; v < n; ++v) {
    const Point& a = points[static_cast<size_t>(v)];
    const Point& b = points[static_cast<size_t>((v + 1) % n)];
    polygonArea += a.x * b.y - b.x * a.y;
    scale += std::fabs(a.x * b.y) + std::fabs(b.x * a.y);
  }
  for (const Triangle& t : triangles) triangleArea += std::fabs(Orient(points, t.a, t.b, t.c));
  if (static_cast<int>(triangles.size()) != n - 2 || std::fabs(triangleArea - polygonArea) > 1e-9 * scale) {
    triangles.clear();
    return Result::notSimple;
  }
  return Result::ok;
}

}  // namespace trivola::seidel
