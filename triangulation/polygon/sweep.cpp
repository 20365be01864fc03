// Bentley-Ottmann sweep over the segments of both operands of a boolean operation.
//
// The sweep line moves in x. Between two batches (the x values where segments start or end)
// the status holds the non-vertical segments spanning the line, ordered from bottom to top.
// The order is decided exactly: a segment that starts on the line is placed by the side of
// its start point relative to the others (an orientation sign) and, on a tie, by its slope;
// two neighbours that cross properly schedule a swap event at the crossing's x, which is a
// rational number kept as its floor plus a "fraction" flag, so events and batches interleave
// exactly. Vertical segments never enter the status: at their batch they query the status
// for the segments crossing their y range.
//
// A batch at x = X, in order:
//   1. swap events exactly at X (their crossings lie on the line);
//   2. segments ending at X leave the status; their former neighbours are checked;
//   3. every end point on the line is looked up: status segments through it get a hit;
//   4. vertical segments at X query the status and the end points on the line;
//   5. swap events at X created by step 2;
//   6. segments starting at X enter the status; their new neighbours are checked.
#include "triangulation/polygon/sweep.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <set>
#include <unordered_set>

#include "triangulation/polygon/exact.h"

namespace trivola::sweep {
namespace {

using exact::i128;

struct Item {
  mutable int seg;  // swapped in place when two neighbours cross
};

struct PointProbe {
  std::int64_t x, y;
};

struct Event {
  std::int64_t floorX;  // floor of the crossing's x
  bool fraction;        // the crossing's x lies strictly after floorX
  long double cx, cy;   // for the order of events within one unit of x
  int lower, upper;     // status order before the swap
};

struct EventAfter {
  bool operator()(const Event& a, const Event& b) const {
    if (a.floorX != b.floorX) return a.floorX > b.floorX;
    if (a.fraction != b.fraction) return a.fraction;
    if (a.cx != b.cx) return a.cx > b.cx;
    return a.cy > b.cy;
  }
};

class Sweeper;

struct StatusOrder {
  using is_transparent = void;
  const Sweeper* sweeper;
  bool operator()(const Item& a, const Item& b) const;
  bool operator()(const Item& a, const PointProbe& p) const;
  bool operator()(const PointProbe& p, const Item& a) const;
};

class Sweeper {
 public:
  Sweeper(const std::vector<Segment>& segs, std::vector<Hit>& hits)
      : segs_(segs), hits_(hits), status_(StatusOrder{this}), where_(segs.size(), status_.end()) {}

  void Run();

  // -1 when s lies below t on the sweep line (just right of it on a tie), 1 above.
  int CompareAt(int s, int t) const;

  // Side of p relative to segment s: > 0 when p lies above it.
  int SideOf(int s, std::int64_t px, std::int64_t py) const {
    const Segment& g = segs_[static_cast<size_t>(s)];
    return exact::Orient(g.ax, g.ay, g.bx, g.by, px, py);
  }

 private:
  using Status = std::set<Item, StatusOrder>;

  bool Vertical(const Segment& g) const { return g.ax == g.bx; }
  void Check(int s, int t);
  void ProcessEvent(const Event& e);
  void ProcessBatch(std::int64_t x);
  void DrainEventsAt(std::int64_t x);
  void AddHit(int s, std::int64_t x, std::int64_t y) {
    const Segment& g = segs_[static_cast<size_t>(s)];
    if ((x == g.ax && y == g.ay) || (x == g.bx && y == g.by)) return;
    hits_.push_back(Hit{s, x, y});
  }
  static std::uint64_t PairKey(int a, int b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
           static_cast<std::uint32_t>(b);
  }

  const std::vector<Segment>& segs_;
  std::vector<Hit>& hits_;
  Status status_;
  std::vector<Status::iterator> where_;
  std::priority_queue<Event, std::vector<Event>, EventAfter> events_;
  std::unordered_set<std::uint64_t> swapped_;
  std::int64_t x_ = 0;  // current batch
};

bool StatusOrder::operator()(const Item& a, const Item& b) const {
  return sweeper->CompareAt(a.seg, b.seg) < 0;
}
bool StatusOrder::operator()(const Item& a, const PointProbe& p) const {
  return sweeper->SideOf(a.seg, p.x, p.y) > 0;  // the segment passes below the point
}
[[maybe_unused]] bool StatusOrder::operator()(const PointProbe& p, const Item& a) const {
  return sweeper->SideOf(a.seg, p.x, p.y) < 0;
}

int Sweeper::CompareAt(int s, int t) const {
  if (s == t) return 0;
  const Segment& a = segs_[static_cast<size_t>(s)];
  const Segment& b = segs_[static_cast<size_t>(t)];
  int side = 0;
  if (a.ax == x_) {
    side = SideOf(t, a.ax, a.ay);
  } else if (b.ax == x_) {
    side = -SideOf(s, b.ax, b.ay);
  } else {
    // Both spanned the line before this batch: compare their heights at x_ exactly when the
    // products fit, otherwise in extended precision.
    const i128 adx = static_cast<i128>(a.bx) - a.ax, ady = static_cast<i128>(a.by) - a.ay;
    const i128 bdx = static_cast<i128>(b.bx) - b.ax, bdy = static_cast<i128>(b.by) - b.ay;
    const i128 an = static_cast<i128>(a.ay) * adx + ady * (static_cast<i128>(x_) - a.ax);
    const i128 bn = static_cast<i128>(b.ay) * bdx + bdy * (static_cast<i128>(x_) - b.ax);
    if (exact::BitLength(an) + exact::BitLength(bdx) <= 125 &&
        exact::BitLength(bn) + exact::BitLength(adx) <= 125) {
      side = exact::Sign(an * bdx - bn * adx);
    } else {
      const long double ya = static_cast<long double>(an) / static_cast<long double>(adx);
      const long double yb = static_cast<long double>(bn) / static_cast<long double>(bdx);
      side = (ya > yb) - (ya < yb);
    }
  }
  if (side != 0) return side;
  // Through one point of the line: the steeper segment lies above just right of it.
  const int slope = exact::Sign(exact::CrossDir(b.bx - b.ax, b.by - b.ay, a.bx - a.ax, a.by - a.ay));
  if (slope != 0) return slope;
  return s < t ? -1 : 1;
}

// s lies directly below t in the status.
void Sweeper::Check(int s, int t) {
  if (s < 0 || t < 0) return;
  const Segment& a = segs_[static_cast<size_t>(s)];
  const Segment& b = segs_[static_cast<size_t>(t)];
  const int o1 = exact::Orient(a.ax, a.ay, a.bx, a.by, b.ax, b.ay);
  const int o2 = exact::Orient(a.ax, a.ay, a.bx, a.by, b.bx, b.by);
  const int o3 = exact::Orient(b.ax, b.ay, b.bx, b.by, a.ax, a.ay);
  const int o4 = exact::Orient(b.ax, b.ay, b.bx, b.by, a.bx, a.by);
  if (o1 * o2 >= 0 || o3 * o4 >= 0) return;  // touching cases are found by the batches
  if (swapped_.count(PairKey(s, t)) != 0) return;

  // Crossing at a + (b - a) * num / den.
  const i128 adx = static_cast<i128>(a.bx) - a.ax, ady = static_cast<i128>(a.by) - a.ay;
  const i128 bdx = static_cast<i128>(b.bx) - b.ax, bdy = static_cast<i128>(b.by) - b.ay;
  i128 den = adx * bdy - ady * bdx;
  i128 num = (static_cast<i128>(b.ax) - a.ax) * bdy - (static_cast<i128>(b.ay) - a.ay) * bdx;
  if (den < 0) {
    den = -den;
    num = -num;
  }
  Event e{};
  const bool fits = exact::BitLength(a.ax) + exact::BitLength(den) <= 125 &&
                    exact::BitLength(a.ay) + exact::BitLength(den) <= 125 &&
                    exact::BitLength(adx) + exact::BitLength(num) <= 125 &&
                    exact::BitLength(ady) + exact::BitLength(num) <= 125;
  if (fits) {
    const i128 xn = static_cast<i128>(a.ax) * den + adx * num;
    const i128 yn = static_cast<i128>(a.ay) * den + ady * num;
    const i128 fx = exact::FloorDiv(xn, den);
    e.floorX = static_cast<std::int64_t>(fx);
    e.fraction = xn != fx * den;
    e.cx = static_cast<long double>(xn) / static_cast<long double>(den);
    e.cy = static_cast<long double>(yn) / static_cast<long double>(den);
  } else {
    const long double u = static_cast<long double>(num) / static_cast<long double>(den);
    e.cx = static_cast<long double>(a.ax) + static_cast<long double>(adx) * u;
    e.cy = static_cast<long double>(a.ay) + static_cast<long double>(ady) * u;
    const long double fx = std::floor(e.cx);
    e.floorX = static_cast<std::int64_t>(fx);
    e.fraction = e.cx != fx;
  }
  e.lower = s;  // callers pass neighbours in status order
  e.upper = t;
  events_.push(e);
}

void Sweeper::ProcessEvent(const Event& e) {
  if (swapped_.count(PairKey(e.lower, e.upper)) != 0) return;
  auto lo = where_[static_cast<size_t>(e.lower)];
  auto up = where_[static_cast<size_t>(e.upper)];
  if (lo == status_.end() || up == status_.end() || std::next(lo) != up) return;  // found again
  swapped_.insert(PairKey(e.lower, e.upper));
  const Segment& a = segs_[static_cast<size_t>(e.lower)];
  const Segment& b = segs_[static_cast<size_t>(e.upper)];
  if (a.operand != b.operand) {
    // Nearest grid point of the crossing, exactly when the products fit.
    const i128 adx = static_cast<i128>(a.bx) - a.ax, ady = static_cast<i128>(a.by) - a.ay;
    const i128 bdx = static_cast<i128>(b.bx) - b.ax, bdy = static_cast<i128>(b.by) - b.ay;
    i128 den = adx * bdy - ady * bdx;
    i128 num = (static_cast<i128>(b.ax) - a.ax) * bdy - (static_cast<i128>(b.ay) - a.ay) * bdx;
    if (den < 0) {
      den = -den;
      num = -num;
    }
    std::int64_t rx = 0, ry = 0;
    if (exact::BitLength(a.ax) + exact::BitLength(den) <= 125 &&
        exact::BitLength(a.ay) + exact::BitLength(den) <= 125 &&
        exact::BitLength(adx) + exact::BitLength(num) <= 125 &&
        exact::BitLength(ady) + exact::BitLength(num) <= 125) {
      rx = static_cast<std::int64_t>(exact::RoundDiv(static_cast<i128>(a.ax) * den + adx * num, den));
      ry = static_cast<std::int64_t>(exact::RoundDiv(static_cast<i128>(a.ay) * den + ady * num, den));
    } else {
      rx = static_cast<std::int64_t>(std::llround(e.cx));
      ry = static_cast<std::int64_t>(std::llround(e.cy));
    }
    AddHit(e.lower, rx, ry);
    AddHit(e.upper, rx, ry);
  }
  // Swap the two neighbours in place: the set's order stays valid right of the crossing.
  std::swap(lo->seg, up->seg);
  where_[static_cast<size_t>(lo->seg)] = lo;
  where_[static_cast<size_t>(up->seg)] = up;
  if (lo != status_.begin()) Check(std::prev(lo)->seg, lo->seg);
  auto after = std::next(up);
  if (after != status_.end()) Check(up->seg, after->seg);
}

void Sweeper::DrainEventsAt(std::int64_t x) {
  while (!events_.empty() && (events_.top().floorX < x || (events_.top().floorX == x && !events_.top().fraction))) {
    const Event e = events_.top();
    events_.pop();
    ProcessEvent(e);
  }
}

void Sweeper::Run() {
  const int n = static_cast<int>(segs_.size());
  std::vector<int> starts, ends, verticals;
  starts.reserve(segs_.size());
  ends.reserve(segs_.size());
  for (int i = 0; i < n; ++i) {
    if (Vertical(segs_[static_cast<size_t>(i)])) {
      verticals.push_back(i);
    } else {
      starts.push_back(i);
      ends.push_back(i);
    }
  }
  auto seg = [&](int i) -> const Segment& { return segs_[static_cast<size_t>(i)]; };
  std::sort(starts.begin(), starts.end(), [&](int a, int b) { return seg(a).ax < seg(b).ax; });
  std::sort(ends.begin(), ends.end(), [&](int a, int b) { return seg(a).bx < seg(b).bx; });
  std::sort(verticals.begin(), verticals.end(), [&](int a, int b) { return seg(a).ax < seg(b).ax; });
  std::vector<std::int64_t> xs;
  xs.reserve(2 * segs_.size());
  for (const Segment& g : segs_) {
    xs.push_back(g.ax);
    xs.push_back(g.bx);
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());

  size_t si = 0, ei = 0, vi = 0;
  struct LinePoint {
    std::int64_t y;
    int operands;  // bit 0: operand 0 has an end point here, bit 1: operand 1
  };
  std::vector<LinePoint> points;
  for (const std::int64_t x : xs) {
    x_ = x;
    DrainEventsAt(x);  // step 1 (and every event before x)
    // Step 2.
    for (; ei < ends.size() && seg(ends[ei]).bx == x; ++ei) {
      const int s = ends[ei];
      auto it = where_[static_cast<size_t>(s)];
      int below = it != status_.begin() ? std::prev(it)->seg : -1;
      auto nx = std::next(it);
      int above = nx != status_.end() ? nx->seg : -1;
      status_.erase(it);
      where_[static_cast<size_t>(s)] = status_.end();
      Check(below, above);
    }
    // End points on the line.
    points.clear();
    const size_t sBegin = si;
    for (size_t k = si; k < starts.size() && seg(starts[k]).ax == x; ++k)
      points.push_back({seg(starts[k]).ay, 1 << seg(starts[k]).operand});
    for (size_t k = ei; k-- > 0 && seg(ends[k]).bx == x;)
      points.push_back({seg(ends[k]).by, 1 << seg(ends[k]).operand});
    size_t vEnd = vi;
    for (; vEnd < verticals.size() && seg(verticals[vEnd]).ax == x; ++vEnd) {
      points.push_back({seg(verticals[vEnd]).ay, 1 << seg(verticals[vEnd]).operand});
      points.push_back({seg(verticals[vEnd]).by, 1 << seg(verticals[vEnd]).operand});
    }
    std::sort(points.begin(), points.end(), [](const LinePoint& a, const LinePoint& b) { return a.y < b.y; });
    size_t m = 0;
    for (size_t k = 0; k < points.size(); ++k) {
      if (m > 0 && points[m - 1].y == points[k].y) {
        points[m - 1].operands |= points[k].operands;
      } else {
        points[m++] = points[k];
      }
    }
    points.resize(m);
    // Step 3: status segments through an end point of the other operand.
    for (const LinePoint& p : points) {
      for (auto it = status_.lower_bound(PointProbe{x, p.y});
           it != status_.end() && SideOf(it->seg, x, p.y) == 0; ++it) {
        const int other = 1 << (1 - seg(it->seg).operand);
        if (p.operands & other) AddHit(it->seg, x, p.y);
      }
    }
    // Step 4: vertical segments.
    for (size_t k = vi; k < vEnd; ++k) {
      const int v = verticals[k];
      const Segment& g = seg(v);
      const int other = 1 << (1 - g.operand);
      for (auto it = status_.lower_bound(PointProbe{x, g.ay});
           it != status_.end() && SideOf(it->seg, x, g.by) >= 0; ++it) {
        const Segment& t = seg(it->seg);
        if (t.operand == g.operand) continue;
        const i128 dx = static_cast<i128>(t.bx) - t.ax;
        const i128 yn = static_cast<i128>(t.ay) * dx + (static_cast<i128>(t.by) - t.ay) * (static_cast<i128>(x) - t.ax);
        std::int64_t y = 0;
        if (exact::BitLength(yn) <= 126) {
          y = static_cast<std::int64_t>(exact::RoundDiv(yn, dx));
        } else {
          y = static_cast<std::int64_t>(std::llround(static_cast<long double>(yn) / static_cast<long double>(dx)));
        }
        y = std::clamp(y, g.ay, g.by);
        AddHit(v, x, y);
        AddHit(it->seg, x, y);
      }
      auto first = std::upper_bound(points.begin(), points.end(), g.ay,
                                    [](std::int64_t y, const LinePoint& p) { return y < p.y; });
      for (auto p = first; p != points.end() && p->y < g.by; ++p)
        if (p->operands & other) AddHit(v, x, p->y);
    }
    vi = vEnd;
    DrainEventsAt(x);  // step 5
    // Step 6.
    for (; si < starts.size() && seg(starts[si]).ax == x; ++si) {
      const int s = starts[si];
      auto it = status_.emplace_hint(status_.lower_bound(Item{s}), Item{s});
      where_[static_cast<size_t>(s)] = it;
    }
    for (size_t k = sBegin; k < si; ++k) {
      auto it = where_[static_cast<size_t>(starts[k])];
      if (it != status_.begin()) Check(std::prev(it)->seg, it->seg);
      auto nx = std::next(it);
      if (nx != status_.end()) Check(it->seg, nx->seg);
    }
  }
  DrainEventsAt(INT64_MAX);
}

}  // namespace

void FindCrossings(const std::vector<Segment>& segments, std::vector<Hit>& hits) {
  Sweeper sweeper(segments, hits);
  sweeper.Run();
}

}  // namespace trivola::sweep
