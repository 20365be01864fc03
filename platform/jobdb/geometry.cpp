// GMP geometry: reference counting, segments, polylines, areas and the terrain model.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "converter/jobdb/GeometryZeno_007.h"

namespace GMP {

double GetQuietNAN4Double() { return std::numeric_limits<double>::quiet_NaN(); }

namespace {
// The block handed out by the latest RefCountC::operator new on this thread: the RefCountC
// constructor that runs next inside it learns that its object lives on the heap.
thread_local const char* tLastBlock = nullptr;
thread_local std::size_t tLastSize = 0;

bool InLastBlock(const void* p) {
  const char* c = static_cast<const char*>(p);
  return tLastBlock && c >= tLastBlock && c < tLastBlock + tLastSize;
}
}  // namespace

RefCountC::RefCountC() : onHeap_(InLastBlock(this)) {
  if (onHeap_) tLastBlock = nullptr;
}

RefCountC::RefCountC(const RefCountC&) : refs_(0), onHeap_(InLastBlock(this)) {
  if (onHeap_) tLastBlock = nullptr;
}

void* RefCountC::operator new(std::size_t size) {
  void* p = ::operator new(size);
  tLastBlock = static_cast<const char*>(p);
  tLastSize = size;
  return p;
}

void RefCountC::operator delete(void* p) noexcept { ::operator delete(p); }

long RefCountC::Release() const {
  const long left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0 && onHeap_) delete this;
  return left;
}

bool Point3DC::HasZ() const { return !empty_ && std::isfinite(z_); }

void LineC::Densify(std::vector<Point3DC>& out, double) const { out.push_back(to_); }

namespace {
bool PlanFinite(const Point3DC& p) { return !p.IsEmpty() && std::isfinite(p.GetX()) && std::isfinite(p.GetY()); }
}  // namespace

int CircularArcC::Create(const Point3DC& from, const Point3DC& to, double radius, bool clockwise) {
  *this = CircularArcC();
  if (!PlanFinite(from) || !PlanFinite(to)) return kMissingPoint;
  if (!std::isfinite(radius) || radius <= 0.0) return kBadRadius;
  const double dx = to.GetX() - from.GetX();
  const double dy = to.GetY() - from.GetY();
  const double d = std::hypot(dx, dy);
  if (d == 0.0) return kEqualPoints;
  const double half = d / 2.0;
  if (half > radius * (1.0 + 1e-9)) return kChordTooLong;
  const double h = half >= radius ? 0.0 : std::sqrt(radius * radius - half * half);
  // Unit normal to the left of the chord from -> to: the centre of a counterclockwise arc of
  // at most a half circle lies on that side, the centre of a clockwise one on the other.
  const double nx = -dy / d;
  const double ny = dx / d;
  const double side = clockwise ? -1.0 : 1.0;
  center_ = Point3DC((from.GetX() + to.GetX()) / 2.0 + side * nx * h,
                     (from.GetY() + to.GetY()) / 2.0 + side * ny * h, GetQuietNAN4Double());
  from_ = from;
  to_ = to;
  radius_ = radius;
  clockwise_ = clockwise;
  sweep_ = 2.0 * std::asin(half >= radius ? 1.0 : half / radius);
  created_ = true;
  return kCreated;
}

void CircularArcC::Densify(std::vector<Point3DC>& out, double maxStepAngle) const {
  if (!created_) return;
  if (!(maxStepAngle > 0.0)) maxStepAngle = 0.0872664626;
  const int n = std::max(1, static_cast<int>(std::ceil(sweep_ / maxStepAngle)));
  const double a0 = std::atan2(from_.GetY() - center_.GetY(), from_.GetX() - center_.GetX());
  const double step = (clockwise_ ? -sweep_ : sweep_) / n;
  const bool hasZ = from_.HasZ() && to_.HasZ();
  for (int k = 1; k < n; ++k) {
    const double a = a0 + step * k;
    const double z = hasZ ? from_.GetZ() + (to_.GetZ() - from_.GetZ()) * k / n : GetQuietNAN4Double();
    out.emplace_back(center_.GetX() + radius_ * std::cos(a), center_.GetY() + radius_ * std::sin(a), z);
  }
  out.push_back(to_);
}

// Polyline storage. The points are kept run by run: a run is a chain of segments each of
// which starts where the one before it ended (exactly: equal x, y and height), and it holds
// its first segment's start and then every segment's end. So segment i starts at point
// i + r - 1 and ends at point i + r, where r is the number of runs begun at segment i or
// before. Points sit in blocks of kBlock (a long line grows without copying what it holds),
// heights in blocks beside them once a point has a height (until then every height is
// unknown). Arcs keep their centre, radius, sweep and direction apart, by segment index.
struct Polyline2DC::Store {
  static constexpr std::size_t kBlock = 4096;
  struct XY { double x, y; };
  struct Arc {
    std::uint32_t segment;
    bool clockwise;
    double cx, cy, radius, sweep;
  };
  std::vector<std::vector<XY>> xy;
  std::vector<std::vector<double>> z;  // empty while no point has a height
  std::size_t points = 0;
  std::vector<std::uint32_t> runs;     // segment index at which each run begins
  std::vector<Arc> arcs;               // by segment index
  std::uint32_t segments = 0;

  static bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

  void Push(const Point3DC& p) {
    if (xy.empty() || xy.back().size() == kBlock) {
      xy.emplace_back();
      if (xy.size() > 1) xy.back().reserve(kBlock);  // the first block grows as a short line needs
      if (!z.empty()) {
        z.emplace_back();
        z.back().reserve(kBlock);
      }
    }
    const bool hasZ = !std::isnan(p.GetZ());
    if (hasZ && z.empty()) {  // the first height: every earlier point's is unknown
      for (const auto& block : xy) {
        z.emplace_back(block.size(), GetQuietNAN4Double());
        z.back().reserve(block.capacity());
      }
    }
    xy.back().push_back({p.GetX(), p.GetY()});
    if (!z.empty()) z.back().push_back(p.GetZ());
    ++points;
  }

  Point3DC At(std::size_t i) const {
    const std::size_t b = i / kBlock, k = i % kBlock;
    const XY& q = xy[b][k];
    return Point3DC(q.x, q.y, z.empty() ? GetQuietNAN4Double() : z[b][k]);
  }

  // The last point is p: a segment starting at p continues the run.
  bool EndsAt(const Point3DC& p) const {
    if (points == 0) return false;
    const Point3DC last = At(points - 1);
    const bool zSame = std::isnan(last.GetZ()) ? std::isnan(p.GetZ()) : Same(last.GetZ(), p.GetZ());
    return Same(last.GetX(), p.GetX()) && Same(last.GetY(), p.GetY()) && zSame;
  }
};

Polyline2DC::Polyline2DC(const SpatialReferenceC*) {}

Polyline2DC::Polyline2DC(const Polyline2DC& other)
    : GeometryC(other), store_(other.store_ ? std::make_unique<Store>(*other.store_) : nullptr) {}

Polyline2DC& Polyline2DC::operator=(const Polyline2DC& other) {
  if (this != &other) store_ = other.store_ ? std::make_unique<Store>(*other.store_) : nullptr;
  return *this;
}

Polyline2DC::Polyline2DC(Polyline2DC&&) noexcept = default;
Polyline2DC& Polyline2DC::operator=(Polyline2DC&&) noexcept = default;
Polyline2DC::~Polyline2DC() = default;

void Polyline2DC::SetEmpty() { store_.reset(); }

int Polyline2DC::GetSegmentCount() const { return store_ ? static_cast<int>(store_->segments) : 0; }

int Polyline2DC::AddSegment(const SegmentC& segment) {
  if (segment.IsEmpty()) return -1;
  if (!store_) store_ = std::make_unique<Store>();
  Store& s = *store_;
  const std::uint32_t index = s.segments;
  if (!s.EndsAt(segment.GetFromPoint())) {
    s.runs.push_back(index);
    s.Push(segment.GetFromPoint());
  }
  s.Push(segment.GetToPoint());
  if (segment.GetKind() == SegmentKindT::circularArc) {
    const auto& arc = static_cast<const CircularArcC&>(segment);
    s.arcs.push_back({index, arc.clockwise_, arc.center_.GetX(), arc.center_.GetY(), arc.radius_, arc.sweep_});
  }
  ++s.segments;
  return static_cast<int>(index);
}

void Polyline2DC::Truncate(int count) {
  if (count <= 0) {
    SetEmpty();
    return;
  }
  if (!store_ || static_cast<std::uint32_t>(count) >= store_->segments) return;
  Store& s = *store_;
  const auto n = static_cast<std::uint32_t>(count);
  // Segment n - 1 ends at point (n - 1) + r, r the runs begun at it or before.
  const auto runs = static_cast<std::size_t>(std::upper_bound(s.runs.begin(), s.runs.end(), n - 1) - s.runs.begin());
  s.runs.resize(runs);
  s.points = n + runs;
  const std::size_t blocks = (s.points + Store::kBlock - 1) / Store::kBlock;
  s.xy.resize(blocks);
  s.xy.back().resize(s.points - (blocks - 1) * Store::kBlock);
  if (!s.z.empty()) {
    s.z.resize(blocks);
    s.z.back().resize(s.xy.back().size());
  }
  while (!s.arcs.empty() && s.arcs.back().segment >= n) s.arcs.pop_back();
  s.segments = n;
}

PolylineSegmentC Polyline2DC::GetSegment(int index) const {
  const Store& s = *store_;
  const auto i = static_cast<std::uint32_t>(index);
  const auto runsBegun = static_cast<std::size_t>(std::upper_bound(s.runs.begin(), s.runs.end(), i) - s.runs.begin());
  const std::size_t from = i + runsBegun - 1;
  if (!s.arcs.empty()) {
    auto it = std::lower_bound(s.arcs.begin(), s.arcs.end(), i,
                               [](const Store::Arc& a, std::uint32_t k) { return a.segment < k; });
    if (it != s.arcs.end() && it->segment == i) {
      CircularArcC arc;
      arc.from_ = s.At(from);
      arc.to_ = s.At(from + 1);
      arc.center_ = Point3DC(it->cx, it->cy, GetQuietNAN4Double());
      arc.radius_ = it->radius;
      arc.sweep_ = it->sweep;
      arc.clockwise_ = it->clockwise;
      arc.created_ = true;
      return PolylineSegmentC(arc);
    }
  }
  return PolylineSegmentC(LineC(s.At(from), s.At(from + 1)));
}

VertexC::VertexC() : id_(0), x_(GetQuietNAN4Double()), y_(GetQuietNAN4Double()), z_(GetQuietNAN4Double()) {}

// Terrain model storage: distinct vertices in a vector with an open-addressing index over
// their exact coordinates, triangles as vertex-index triples with an open-addressing set over
// the sorted triples (the duplicate test). A slot holds the upper 32 bits of its key's hash
// over index + 1 (0 = empty): a probe compares hashes and reads the vertex or triangle only
// when they agree, and the home slot is the hash's top bits, so that growing walks the old
// table in order and fills the new one almost in order, without reading vertices or
// triangles again. Tables grow at half load: adding stays O(1) with at most 56 bytes per
// vertex and 44 per triangle.
namespace {
class HashSlotsC {
 public:
  static constexpr std::uint32_t kMissing = 0;
  // The slot where a key of this hash is or would go: same(index) says whether the stored
  // element index is the key. Returns the stored index + 1, or 0 with at set to the free slot.
  template <class Same>
  std::uint32_t Find(std::uint64_t hash, Same&& same, std::size_t& at) const {
    const std::uint64_t tag = hash >> 32;
    std::size_t k = static_cast<std::size_t>(tag >> shift_);
    for (;;) {
      const std::uint64_t s = slots_[k];
      if (s == 0) break;
      if ((s >> 32) == tag && same(static_cast<std::uint32_t>(s) - 1)) return static_cast<std::uint32_t>(s);
      k = (k + 1) & mask_;
    }
    at = k;
    return kMissing;
  }
  void Put(std::size_t at, std::uint64_t hash, std::uint32_t index) {
    slots_[at] = (hash >> 32) << 32 | (static_cast<std::uint64_t>(index) + 1);
  }
  // Puts a key known to be absent.
  void Insert(std::uint64_t hash, std::uint32_t index) {
    std::size_t k = static_cast<std::size_t>((hash >> 32) >> shift_);
    while (slots_[k] != 0) k = (k + 1) & mask_;
    Put(k, hash, index);
  }
  void Prefetch(std::uint64_t hash) const {
    __builtin_prefetch(slots_.data() + ((hash >> 32) >> shift_));
  }
  // Room for one more of count elements at half load.
  void Reserve(std::size_t count) {
    if ((count + 1) * 2 <= slots_.size()) return;
    const std::size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
    std::vector<std::uint64_t> grown(size, 0);
    const unsigned bits = static_cast<unsigned>(std::countr_zero(size));
    const unsigned shift = 32 - bits;
    const std::size_t mask = size - 1;
    for (const std::uint64_t s : slots_) {
      if (s == 0) continue;
      std::size_t k = static_cast<std::size_t>((s >> 32) >> shift);
      while (grown[k] != 0) k = (k + 1) & mask;
      grown[k] = s;
    }
    slots_.swap(grown);
    shift_ = shift;
    mask_ = mask;
  }

 private:
  std::vector<std::uint64_t> slots_;
  unsigned shift_ = 32;
  std::size_t mask_ = 0;
};
}  // namespace

struct TerrainModelC::Impl {
  struct V { double x, y, z; };
  std::vector<V> verts;
  HashSlotsC vindex;
  std::vector<std::uint32_t> tris;  // 3 per triangle
  HashSlotsC tindex;
  // The corners of the last two triangles added (as coordinate bits): neighbouring faces
  // share corners, and a corner found here costs no trip to the index.
  struct Corner {
    std::uint64_t x = ~std::uint64_t{0}, y = ~std::uint64_t{0}, z = ~std::uint64_t{0};  // a NaN: matches no vertex
    std::uint32_t index = 0;
  };
  Corner recent[6];

  bool Recent(const VertexC& v, std::uint32_t& index) const {
    const std::uint64_t x = Bits(v.GetX()), y = Bits(v.GetY()), z = Bits(v.GetZ());
    for (const Corner& c : recent) {
      if (c.x == x && c.y == y && c.z == z) {
        index = c.index;
        return true;
      }
    }
    return false;
  }
  void Remember(const VertexC* const v[3], const std::uint32_t t[3]) {
    for (int k = 0; k < 3; ++k) {
      recent[k] = recent[k + 3];
      recent[k + 3] = {Bits(v[k]->GetX()), Bits(v[k]->GetY()), Bits(v[k]->GetZ()), t[k]};
    }
  }

  static std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 30; h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27; h *= 0x94d049bb133111ebULL;
    return h ^ (h >> 31);
  }
  static std::uint64_t Bits(double d) {
    if (d == 0.0) d = 0.0;  // -0 and +0 are one position
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
  }
  static std::uint64_t HashV(const VertexC& v) {
    return Mix(Bits(v.GetX()) ^ Mix(Bits(v.GetY()) ^ Mix(Bits(v.GetZ()))));
  }
  // Triangles with a corner that is new are new themselves. Their slot in the index is taken
  // a few triangles later, when the line prefetched for it has arrived, instead of waiting
  // for it now; until then a lookup compares them here.
  static constexpr int kPending = 8;
  std::uint64_t pendingHash[kPending] = {};
  std::uint32_t pendingIndex[kPending] = {};
  int pendingCount = 0;

  // The index of the vertex, added when new (fresh set); room for it is reserved by the caller.
  std::uint32_t Vertex(const VertexC& v, std::uint64_t hash, bool& fresh) {
    const double x = v.GetX(), y = v.GetY(), z = v.GetZ();
    std::size_t at = 0;
    const std::uint32_t found = vindex.Find(hash, [&](std::uint32_t i) {
      const V& o = verts[i];
      return Bits(o.x) == Bits(x) && Bits(o.y) == Bits(y) && Bits(o.z) == Bits(z);
    }, at);
    if (found != HashSlotsC::kMissing) return found - 1;
    const auto index = static_cast<std::uint32_t>(verts.size());
    verts.push_back({x, y, z});
    vindex.Put(at, hash, index);
    fresh = true;
    return index;
  }
  static void Sorted(const std::uint32_t* t, std::uint32_t s[3]) {
    s[0] = t[0]; s[1] = t[1]; s[2] = t[2];
    if (s[0] > s[1]) std::swap(s[0], s[1]);
    if (s[1] > s[2]) std::swap(s[1], s[2]);
    if (s[0] > s[1]) std::swap(s[0], s[1]);
  }
  std::size_t Count() const { return tris.size() / 3; }
  bool SameTri(std::uint32_t i, const std::uint32_t srt[3]) const {
    std::uint32_t o[3];
    Sorted(&tris[3 * static_cast<std::size_t>(i)], o);
    return o[0] == srt[0] && o[1] == srt[1] && o[2] == srt[2];
  }
  void InsertPending() {
    for (int k = 0; k < pendingCount; ++k) tindex.Insert(pendingHash[k], pendingIndex[k]);
    pendingCount = 0;
  }
  // Adds the triple unless present (fresh: one of its vertices is new, so it is not); false
  // when it was there.
  bool AddTri(const std::uint32_t t[3], bool fresh) {
    std::uint32_t srt[3];
    Sorted(t, srt);
    const std::uint64_t hash = Mix((static_cast<std::uint64_t>(srt[0]) << 32 | srt[1]) ^ Mix(srt[2]));
    tindex.Reserve(Count());
    const auto index = static_cast<std::uint32_t>(Count());
    if (fresh) {
      if (pendingCount == kPending) InsertPending();
      tindex.Prefetch(hash);
      pendingHash[pendingCount] = hash;
      pendingIndex[pendingCount] = index;
      ++pendingCount;
      tris.insert(tris.end(), t, t + 3);
      return true;
    }
    for (int k = 0; k < pendingCount; ++k) {
      if (pendingHash[k] == hash && SameTri(pendingIndex[k], srt)) return false;
    }
    std::size_t at = 0;
    if (tindex.Find(hash, [&](std::uint32_t i) { return SameTri(i, srt); }, at) != HashSlotsC::kMissing) return false;
    tindex.Put(at, hash, index);
    tris.insert(tris.end(), t, t + 3);
    return true;
  }
};

TerrainModelC::TerrainModelC(const SpatialReferenceC*, const char*) : impl_(std::make_unique<Impl>()) {}
TerrainModelC::TerrainModelC(const TerrainModelC& other)
    : GeometryC(other), impl_(std::make_unique<Impl>(*other.impl_)) {}
TerrainModelC::~TerrainModelC() = default;

int TerrainModelC::AddTriangle(const TriangleC& triangle) {
  const VertexC& a = triangle.GetVertex(0);
  const VertexC& b = triangle.GetVertex(1);
  const VertexC& c = triangle.GetVertex(2);
  for (const VertexC* v : {&a, &b, &c}) {
    if (!std::isfinite(v->GetX()) || !std::isfinite(v->GetY()) || !std::isfinite(v->GetZ())) return kNotFinite;
  }
  auto samePlan = [](const VertexC& p, const VertexC& q) { return p.GetX() == q.GetX() && p.GetY() == q.GetY(); };
  if (samePlan(a, b) || samePlan(b, c) || samePlan(a, c)) return kEqualVertices;
  const double ux = b.GetX() - a.GetX(), uy = b.GetY() - a.GetY();
  const double vx = c.GetX() - a.GetX(), vy = c.GetY() - a.GetY();
  const double wx = c.GetX() - b.GetX(), wy = c.GetY() - b.GetY();
  const double cross = ux * vy - uy * vx;
  const double longest = std::max({ux * ux + uy * uy, vx * vx + vy * vy, wx * wx + wy * wy});
  if (std::fabs(cross) <= 1e-12 * longest) return kZeroArea;
  // Index the vertices only once the triangle is known to be acceptable but for duplicates;
  // a refused duplicate leaves no new vertex behind because its vertices all exist already.
  const VertexC* const corners[3] = {&a, &b, &c};
  std::uint32_t t[3];
  bool known[3];
  std::uint64_t hash[3] = {};
  impl_->vindex.Reserve(impl_->verts.size() + 2);
  // The home slots of the corners not seen just before are fetched together, not one miss
  // after the other.
  for (int k = 0; k < 3; ++k) {
    known[k] = impl_->Recent(*corners[k], t[k]);
    if (!known[k]) {
      hash[k] = Impl::HashV(*corners[k]);
      impl_->vindex.Prefetch(hash[k]);
    }
  }
  bool fresh = false;
  for (int k = 0; k < 3; ++k) {
    if (!known[k]) t[k] = impl_->Vertex(*corners[k], hash[k], fresh);
  }
  if (!impl_->AddTri(t, fresh)) return kDuplicate;
  impl_->Remember(corners, t);
  return kAdded;
}

int TerrainModelC::GetTriangleCount() const { return static_cast<int>(impl_->Count()); }
int TerrainModelC::GetVertexCount() const { return static_cast<int>(impl_->verts.size()); }

void TerrainModelC::GetTriangle(int index, Point3DC corners[3]) const {
  const std::size_t i = static_cast<std::size_t>(index) * 3;
  for (std::size_t k = 0; k < 3; ++k) {
    const Impl::V& v = impl_->verts[impl_->tris[i + k]];
    corners[k] = Point3DC(v.x, v.y, v.z);
  }
}

void TerrainModelC::Clear() { *impl_ = Impl(); }

}  // namespace GMP
