// Contours, regions and region sets of the polygon module: construction, orientation,
// containment, copying and release. The boolean operation itself is in boolean_op.cpp.
#include "triangulation/polygon/polygon.h"

#include <cmath>
#include <limits>
#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "triangulation/polygon/exact.h"

namespace trivola {

using exact::i128;

bool ToGrid(double scaled, std::int64_t& out) {
  if (!std::isfinite(scaled) || !(std::fabs(scaled) < kGridLimit)) return false;
  out = static_cast<std::int64_t>(std::trunc(scaled));
  return true;
}

Contour* AddPoint(Contour* c, std::int64_t x, std::int64_t y, double z) {
  auto* n = new ContourNode;
  n->x = x;
  n->y = y;
  n->z = z;
  if (c == nullptr) {
    c = new (std::nothrow) Contour;
    if (c == nullptr) {
      delete n;
      throw std::bad_alloc();
    }
    n->next = n->prev = n;
    c->head = n;
    c->count = 1;
    c->minX = c->maxX = x;
    c->minY = c->maxY = y;
    return c;
  }
  ContourNode* h = c->head;
  n->next = h;
  n->prev = h->prev;
  h->prev->next = n;
  h->prev = n;
  ++c->count;
  if (x < c->minX) c->minX = x;
  if (x > c->maxX) c->maxX = x;
  if (y < c->minY) c->minY = y;
  if (y > c->maxY) c->maxY = y;
  return c;
}

Int128 TwiceArea(const Contour& c) {
  // Shoelace sum about the head node, so every product stays within 128 bits.
  const ContourNode* h = c.head;
  if (h == nullptr) return 0;
  i128 sum = 0;
  for (const ContourNode* n = h->next; n->next != h; n = n->next)
    sum += exact::Cross(h->x, h->y, n->x, n->y, n->next->x, n->next->y);
  return sum;
}

bool Orientation(Contour& c) {
  const ContourNode* h = c.head;
  if (h == nullptr) return false;
  c.minX = c.maxX = h->x;
  c.minY = c.maxY = h->y;
  int count = 0;
  const ContourNode* n = h;
  do {
    if (n->x < c.minX) c.minX = n->x;
    if (n->x > c.maxX) c.maxX = n->x;
    if (n->y < c.minY) c.minY = n->y;
    if (n->y > c.maxY) c.maxY = n->y;
    ++count;
    n = n->next;
  } while (n != h);
  c.count = count;
  const i128 area = TwiceArea(c);
  if (area == 0) return false;
  c.positive = area > 0;
  return true;
}

void Reverse(Contour& c) {
  ContourNode* h = c.head;
  if (h != nullptr) {
    ContourNode* n = h;
    do {
      ContourNode* next = n->next;
      n->next = n->prev;
      n->prev = next;
      n = next;
    } while (n != h);
  }
  c.positive = !c.positive;
}

void FreeContour(Contour* c) {
  if (c == nullptr) return;
  ContourNode* h = c->head;
  if (h != nullptr) {
    h->prev->next = nullptr;
    for (ContourNode* n = h; n != nullptr;) {
      ContourNode* next = n->next;
      delete n;
      n = next;
    }
  }
  delete c;
}

namespace {

// Exact crossing-number location: 1 inside, 0 on the boundary, -1 outside. The point is given
// in units of 1/den of the grid (den 1 or 2), so an edge midpoint can be tested exactly.
int LocateScaled(const Contour& c, i128 px, i128 py, int den) {
  if (px < static_cast<i128>(c.minX) * den || px > static_cast<i128>(c.maxX) * den ||
      py < static_cast<i128>(c.minY) * den || py > static_cast<i128>(c.maxY) * den)
    return -1;
  bool inside = false;
  const ContourNode* h = c.head;
  const ContourNode* a = h;
  do {
    const ContourNode* b = a->next;
    const i128 ax = static_cast<i128>(a->x) * den - px, ay = static_cast<i128>(a->y) * den - py;
    const i128 bx = static_cast<i128>(b->x) * den - px, by = static_cast<i128>(b->y) * den - py;
    // Point on the edge: collinear and within its box.
    const i128 cr = ax * by - ay * bx;
    if (cr == 0 && ((ax <= 0 && bx >= 0) || (bx <= 0 && ax >= 0)) &&
        ((ay <= 0 && by >= 0) || (by <= 0 && ay >= 0)))
      return 0;
    if ((ay > 0) != (by > 0)) {
      // The edge crosses the ray's line; it counts when the crossing lies right of the point.
      if ((by > ay) ? (cr > 0) : (cr < 0)) inside = !inside;
    }
    a = b;
  } while (a != h);
  return inside ? 1 : -1;
}

// Where a hole lies relative to a candidate outer contour: the first node that is not on the
// boundary decides; a hole lying wholly on the boundary is decided by an edge midpoint.
bool HoleInside(const Contour& outer, const Contour& hole) {
  const ContourNode* n = hole.head;
  do {
    const int loc = LocateScaled(outer, n->x, n->y, 1);
    if (loc != 0) return loc > 0;
    n = n->next;
  } while (n != hole.head);
  n = hole.head;
  do {
    const int loc = LocateScaled(outer, static_cast<i128>(n->x) + n->next->x,
                                 static_cast<i128>(n->y) + n->next->y, 2);
    if (loc != 0) return loc > 0;
    n = n->next;
  } while (n != hole.head);
  return false;
}

// The exact location test of LocateScaled over the edges whose y range holds the point:
// edges are bucketed by y once, so many holes are placed in one large outer contour in
// time proportional to the edges near each hole instead of the whole ring.
class RingIndex {
 public:
  explicit RingIndex(const Contour& c) : c_(c) {
    buckets_ = std::max(1, static_cast<int>(2.0 * std::sqrt(static_cast<double>(c.count))));
    start_.assign(static_cast<size_t>(buckets_) + 1, 0);
    std::vector<std::pair<int, const ContourNode*>> items;
    const ContourNode* a = c.head;
    do {
      const int b0 = Bucket(std::min(a->y, a->next->y)), b1 = Bucket(std::max(a->y, a->next->y));
      for (int b = b0; b <= b1; ++b) items.push_back({b, a});
      a = a->next;
    } while (a != c.head);
    for (const auto& it : items) ++start_[static_cast<size_t>(it.first) + 1];
    for (size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
    edges_.resize(items.size());
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (const auto& it : items) edges_[static_cast<size_t>(fill[static_cast<size_t>(it.first)]++)] = it.second;
  }

  // 1 inside, 0 on the boundary, -1 outside, for the point (px, py) / den.
  int Locate(i128 px, i128 py, int den) const {
    if (px < static_cast<i128>(c_.minX) * den || px > static_cast<i128>(c_.maxX) * den ||
        py < static_cast<i128>(c_.minY) * den || py > static_cast<i128>(c_.maxY) * den)
      return -1;
    // Buckets of the two grid rows around py / den hold every edge whose y range holds it.
    const i128 lo = exact::FloorDiv(py, den);
    const int b0 = Bucket(static_cast<std::int64_t>(lo));
    const int b1 = Bucket(static_cast<std::int64_t>(std::min<i128>(lo + 1, c_.maxY)));
    bool inside = false;
    const ContourNode* seen = nullptr;
    for (int b = b0; b <= b1; ++b) {
      for (int k = start_[static_cast<size_t>(b)]; k < start_[static_cast<size_t>(b) + 1]; ++k) {
        const ContourNode* a = edges_[static_cast<size_t>(k)];
        if (b > b0 && Bucket(std::min(a->y, a->next->y)) <= b0) continue;  // counted in b0
        (void)seen;
        const ContourNode* e = a->next;
        const i128 ax = static_cast<i128>(a->x) * den - px, ay = static_cast<i128>(a->y) * den - py;
        const i128 bx = static_cast<i128>(e->x) * den - px, by = static_cast<i128>(e->y) * den - py;
        const i128 cr = ax * by - ay * bx;
        if (cr == 0 && ((ax <= 0 && bx >= 0) || (bx <= 0 && ax >= 0)) &&
            ((ay <= 0 && by >= 0) || (by <= 0 && ay >= 0)))
          return 0;
        if ((ay > 0) != (by > 0) && ((by > ay) ? (cr > 0) : (cr < 0))) inside = !inside;
      }
    }
    return inside ? 1 : -1;
  }

 private:
  int Bucket(std::int64_t y) const {
    const i128 span = static_cast<i128>(c_.maxY) - c_.minY + 1;
    i128 b = (static_cast<i128>(y) - c_.minY) * buckets_ / span;
    if (b < 0) b = 0;
    if (b >= buckets_) b = buckets_ - 1;
    return static_cast<int>(b);
  }

  const Contour& c_;
  int buckets_ = 1;
  std::vector<int> start_;
  std::vector<const ContourNode*> edges_;
};

bool HoleInsideIndexed(const RingIndex& outer, const Contour& hole) {
  const ContourNode* n = hole.head;
  do {
    const int loc = outer.Locate(n->x, n->y, 1);
    if (loc != 0) return loc > 0;
    n = n->next;
  } while (n != hole.head);
  n = hole.head;
  do {
    const int loc = outer.Locate(static_cast<i128>(n->x) + n->next->x, static_cast<i128>(n->y) + n->next->y, 2);
    if (loc != 0) return loc > 0;
    n = n->next;
  } while (n != hole.head);
  return false;
}

}  // namespace

int AddHoles(RegionSet& set, std::vector<Contour*>& holes) {
  // An outer contour is indexed once it has been tested a few times; a few tests are cheaper
  // as plain scans.
  constexpr int kScansBeforeIndex = 8;
  std::unordered_map<const Region*, std::unique_ptr<RingIndex>> index;
  std::unordered_map<const Region*, int> scans;
  std::unordered_map<const Region*, i128> areas;
  int code = pcOk;
  size_t k = 0;
  for (; k < holes.size() && code == pcOk; ++k) {
    Contour* c = holes[k];
    c->nextContour = nullptr;
    Region* best = nullptr;
    if (set.head != nullptr) {
      Region* r = set.head;
      do {
        const Contour& o = *r->contours;
        if (o.minX <= c->minX && o.maxX >= c->maxX && o.minY <= c->minY && o.maxY >= c->maxY) {
          bool inside = false;
          auto& ix = index[r];
          if (!ix && ++scans[r] > kScansBeforeIndex) ix = std::make_unique<RingIndex>(o);
          inside = ix ? HoleInsideIndexed(*ix, *c) : HoleInside(o, *c);
          if (inside) {
            if (best == nullptr) {
              best = r;
            } else {
              auto area = [&](const Region* g) {
                auto it = areas.find(g);
                if (it == areas.end()) it = areas.emplace(g, TwiceArea(*g->contours)).first;
                return it->second;
              };
              if (area(r) < area(best)) best = r;
            }
          }
        }
        r = r->next;
      } while (r != set.head);
    }
    if (best == nullptr) {
      // A hole of (nearly) no area outside every region is left by the rounding of crossings
      // to the grid at slivers (twice its area at most one unit per node): it holds no point
      // of the grid and is dropped. Any other is an error.
      const i128 twice = TwiceArea(*c);
      const bool crumb = (twice < 0 ? -twice : twice) <= static_cast<i128>(c->count);
      FreeContour(c);
      if (!crumb) code = pcNoOuter;
      continue;
    }
    c->nextContour = best->contours->nextContour;
    best->contours->nextContour = c;
  }
  for (; k < holes.size(); ++k) FreeContour(holes[k]);
  holes.clear();
  return code;
}

int AddContour(RegionSet& set, Contour* c) {
  c->nextContour = nullptr;
  if (c->positive) {
    auto* r = new (std::nothrow) Region;
    if (r == nullptr) {
      FreeContour(c);
      throw std::bad_alloc();
    }
    r->contours = c;
    if (set.head == nullptr) {
      r->next = r->prev = r;
      set.head = r;
    } else {
      r->next = set.head;
      r->prev = set.head->prev;
      set.head->prev->next = r;
      set.head->prev = r;
    }
    return pcOk;
  }
  // The innermost containing outer contour has the smallest area among those containing it.
  // Areas are computed only when a second candidate appears (usually there is one).
  Region* best = nullptr;
  i128 bestArea = -1;
  if (set.head != nullptr) {
    Region* r = set.head;
    do {
      const Contour& o = *r->contours;
      if (o.minX <= c->minX && o.maxX >= c->maxX && o.minY <= c->minY && o.maxY >= c->maxY &&
          HoleInside(o, *c)) {
        if (best == nullptr) {
          best = r;
        } else {
          if (bestArea < 0) bestArea = TwiceArea(*best->contours);
          const i128 area = TwiceArea(o);
          if (area < bestArea) {
            best = r;
            bestArea = area;
          }
        }
      }
      r = r->next;
    } while (r != set.head);
  }
  if (best == nullptr) {
    FreeContour(c);
    return pcNoOuter;
  }
  c->nextContour = best->contours->nextContour;
  best->contours->nextContour = c;
  return pcOk;
}

namespace {

Contour* CopyContour(const Contour& src) {
  Contour* c = nullptr;
  try {
    const ContourNode* n = src.head;
    do {
      c = AddPoint(c, n->x, n->y, n->z);
      n = n->next;
    } while (n != src.head);
  } catch (...) {
    FreeContour(c);
    throw;
  }
  c->positive = src.positive;
  c->minX = src.minX;
  c->minY = src.minY;
  c->maxX = src.maxX;
  c->maxY = src.maxY;
  return c;
}

}  // namespace

RegionSet Copy(const RegionSet& set) {
  RegionSet out;
  if (set.head == nullptr) return out;
  try {
    const Region* r = set.head;
    do {
      auto* nr = new Region;
      if (out.head == nullptr) {
        nr->next = nr->prev = nr;
        out.head = nr;
      } else {
        nr->next = out.head;
        nr->prev = out.head->prev;
        out.head->prev->next = nr;
        out.head->prev = nr;
      }
      Contour** tail = &nr->contours;
      for (const Contour* c = r->contours; c != nullptr; c = c->nextContour) {
        *tail = CopyContour(*c);
        tail = &(*tail)->nextContour;
      }
      r = r->next;
    } while (r != set.head);
  } catch (...) {
    Free(out);
    throw;
  }
  return out;
}

void Free(RegionSet& set) {
  if (set.head == nullptr) return;
  Region* r = set.head;
  r->prev->next = nullptr;
  while (r != nullptr) {
    Region* next = r->next;
    for (Contour* c = r->contours; c != nullptr;) {
      Contour* nc = c->nextContour;
      FreeContour(c);
      c = nc;
    }
    delete r;
    r = next;
  }
  set.head = nullptr;
}

bool PointInContour(const Contour& c, std::int64_t x, std::int64_t y) {
  if (c.head == nullptr) return false;
  return LocateScaled(c, x, y, 1) >= 0;
}

bool PointInRegionSet(const RegionSet& set, std::int64_t x, std::int64_t y) {
  if (set.head == nullptr) return false;
  const Region* r = set.head;
  do {
    if (r->contours != nullptr && PointInContour(*r->contours, x, y)) {
      bool inHole = false;
      for (const Contour* h = r->contours->nextContour; h != nullptr && !inHole; h = h->nextContour)
        inHole = LocateScaled(*h, x, y, 1) > 0;
      if (!inHole) return true;
    }
    r = r->next;
  } while (r != set.head);
  return false;
}

Int128 TwiceArea(const RegionSet& set) {
  i128 sum = 0;
  if (set.head == nullptr) return 0;
  const Region* r = set.head;
  do {
    for (const Contour* c = r->contours; c != nullptr; c = c->nextContour) sum += TwiceArea(*c);
    r = r->next;
  } while (r != set.head);
  return sum;
}

int RegionCount(const RegionSet& set) {
  if (set.head == nullptr) return 0;
  int n = 0;
  const Region* r = set.head;
  do {
    ++n;
    r = r->next;
  } while (r != set.head);
  return n;
}

std::string ValidateRegionSet(const RegionSet& set) {
  if (set.head == nullptr) return "";
  const Region* r = set.head;
  int regionIndex = 0;
  do {
    if (r->next->prev != r) return "region ring broken at region " + std::to_string(regionIndex);
    if (r->contours == nullptr) return "region " + std::to_string(regionIndex) + " has no contour";
    bool first = true;
    for (const Contour* c = r->contours; c != nullptr; c = c->nextContour) {
      const std::string where =
          "region " + std::to_string(regionIndex) + (first ? " outer contour" : " hole");
      if (c->head == nullptr) return where + ": no nodes";
      int count = 0;
      std::int64_t minX = c->head->x, maxX = minX, minY = c->head->y, maxY = minY;
      const ContourNode* n = c->head;
      do {
        if (n->next->prev != n) return where + ": ring broken";
        if (n->x < minX) minX = n->x;
        if (n->x > maxX) maxX = n->x;
        if (n->y < minY) minY = n->y;
        if (n->y > maxY) maxY = n->y;
        ++count;
        n = n->next;
      } while (n != c->head && count <= c->count);
      if (count != c->count) return where + ": count differs from the ring";
      if (count < 3) return where + ": fewer than 3 nodes";
      if (minX != c->minX || maxX != c->maxX || minY != c->minY || maxY != c->maxY)
        return where + ": stale bounding box";
      const i128 area = TwiceArea(*c);
      if (first ? area <= 0 : area >= 0) return where + ": wrong orientation";
      if (c->positive != (area > 0)) return where + ": positive flag disagrees with the area";
      first = false;
    }
    ++regionIndex;
    r = r->next;
  } while (r != set.head);
  if (set.head->prev->next != set.head) return "region ring not closed";
  return "";
}

}  // namespace trivola
