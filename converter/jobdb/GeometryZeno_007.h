// Geometry of the job-database family (namespace GMP) as the converter calls it: points,
// line and arc segments, plan polylines and areas, and terrain models of triangles.
// Implemented in platform/jobdb. Coordinates: x easting, y northing, z height, all in metres;
// a missing height is a quiet NaN. Every geometry takes a spatial reference, always null here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace GMP {

// Spatial reference system; the converter passes null everywhere.
class SpatialReferenceC;

// A quiet NaN: the missing height.
double GetQuietNAN4Double();

// Reference-counted base of the geometries handed to the database. A new object starts with
// count 0; RefCountPtrC (or AddRef) takes a reference; Release at 0 references deletes it.
class RefCountC {
 public:
  RefCountC();
  RefCountC(const RefCountC&);
  RefCountC& operator=(const RefCountC&) { return *this; }
  virtual ~RefCountC() = default;

  static void* operator new(std::size_t size);
  static void operator delete(void* p) noexcept;

  void AddRef() const { refs_.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference; deletes the object when none is left. Returns the references left.
  long Release() const;
  long GetRefCount() const { return refs_.load(std::memory_order_relaxed); }
  // Allocated by RefCountC::operator new (so that a reference count may own it), rather than
  // a local or member object.
  bool IsOnHeap() const { return onHeap_; }

 private:
  mutable std::atomic<long> refs_{0};
  bool onHeap_ = false;
};

// Intrusive smart pointer over a RefCountC.
template <class T>
class RefCountPtrC {
 public:
  RefCountPtrC() = default;
  RefCountPtrC(T* p) : p_(p) { if (p_) p_->AddRef(); }  // NOLINT: implicit like the original
  RefCountPtrC(const RefCountPtrC& o) : p_(o.p_) { if (p_) p_->AddRef(); }
  template <class U>
  RefCountPtrC(const RefCountPtrC<U>& o) : p_(o.get()) { if (p_) p_->AddRef(); }
  RefCountPtrC(RefCountPtrC&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ~RefCountPtrC() { if (p_) p_->Release(); }
  RefCountPtrC& operator=(RefCountPtrC o) noexcept { std::swap(p_, o.p_); return *this; }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { RefCountPtrC().swap(*this); }
  void swap(RefCountPtrC& o) noexcept { std::swap(p_, o.p_); }

 private:
  T* p_ = nullptr;
};

// A point; empty until coordinates are given.
class Point3DC {
 public:
  Point3DC() = default;
  Point3DC(double x, double y, double z) : x_(x), y_(y), z_(z), empty_(false) {}
  bool IsEmpty() const { return empty_; }
  void SetEmpty() { *this = Point3DC(); }
  double GetX() const { return x_; }
  double GetY() const { return y_; }
  double GetZ() const { return z_; }
  void SetX(double v) { x_ = v; empty_ = false; }
  void SetY(double v) { y_ = v; empty_ = false; }
  void SetZ(double v) { z_ = v; empty_ = false; }
  // A height is known (z is a number).
  bool HasZ() const;

 private:
  double x_ = 0.0, y_ = 0.0, z_ = 0.0;
  bool empty_ = true;
};

enum class SegmentKindT : std::int32_t { line = 1, circularArc = 2 };

// A segment of a polyline or area boundary: a straight line or a circular arc.
class SegmentC {
 public:
  virtual ~SegmentC() = default;
  virtual SegmentKindT GetKind() const = 0;
  virtual std::unique_ptr<SegmentC> Clone() const = 0;
  // Empty: not usable as a segment (an end point is missing, or an arc was not created).
  virtual bool IsEmpty() const = 0;
  virtual void SetEmpty() = 0;
  const Point3DC& GetFromPoint() const { return from_; }
  const Point3DC& GetToPoint() const { return to_; }
  // Appends points along the segment after its start point (the end point included) to out,
  // at most maxStepAngle radians apart along an arc; a line appends its end point only.
  virtual void Densify(std::vector<Point3DC>& out, double maxStepAngle = 0.0872664626) const = 0;

 protected:
  SegmentC() = default;
  SegmentC(const SegmentC&) = default;
  SegmentC& operator=(const SegmentC&) = default;
  Point3DC from_, to_;
};

// Straight segment between two points.
class LineC : public SegmentC {
 public:
  explicit LineC(const SpatialReferenceC* srs = nullptr) { (void)srs; }
  LineC(const Point3DC& from, const Point3DC& to) { from_ = from; to_ = to; }
  SegmentKindT GetKind() const override { return SegmentKindT::line; }
  std::unique_ptr<SegmentC> Clone() const override { return std::make_unique<LineC>(*this); }
  void SetFromPoint(const Point3DC& p) { from_ = p; }
  void SetToPoint(const Point3DC& p) { to_ = p; }
  // Empty while either end point is missing.
  bool IsEmpty() const override { return from_.IsEmpty() || to_.IsEmpty(); }
  void SetEmpty() override { from_.SetEmpty(); to_.SetEmpty(); }
  void Densify(std::vector<Point3DC>& out, double maxStepAngle = 0.0872664626) const override;
};

// Circular arc in the plane, from its end points, radius and direction of travel.
class CircularArcC : public SegmentC {
 public:
  explicit CircularArcC(const SpatialReferenceC* srs = nullptr) { (void)srs; }
  SegmentKindT GetKind() const override { return SegmentKindT::circularArc; }
  std::unique_ptr<SegmentC> Clone() const override { return std::make_unique<CircularArcC>(*this); }

  // Result codes of Create.
  static constexpr int kCreated = 0;
  static constexpr int kMissingPoint = 1;    // from or to is empty or not finite
  static constexpr int kBadRadius = 2;       // radius not a positive finite number
  static constexpr int kEqualPoints = 3;     // from and to coincide in the plane
  static constexpr int kChordTooLong = 4;    // the end points are more than 2 radius apart

  // Makes the arc of the given radius that runs from `from` to `to` clockwise or
  // counterclockwise and sweeps at most a half circle: its centre lies left of the chord
  // from -> to for a counterclockwise arc and right of it for a clockwise one (on the chord
  // for a half circle). A chord up to 2 radius x (1 + 1e-9) counts as a half circle. Heights
  // of the end points are kept as given. Returns kCreated (0) or one of the codes above; on
  // failure the arc is empty.
  int Create(const Point3DC& from, const Point3DC& to, double radius, bool clockwise);

  bool IsEmpty() const override { return !created_; }
  void SetEmpty() override { *this = CircularArcC(); }
  double GetRadius() const { return radius_; }
  bool IsClockwise() const { return clockwise_; }
  // Centre in the plane (z is NaN).
  const Point3DC& GetCenter() const { return center_; }
  // Angle swept from start to end, in [0, pi].
  double GetSweep() const { return sweep_; }
  void Densify(std::vector<Point3DC>& out, double maxStepAngle = 0.0872664626) const override;

 private:
  friend class Polyline2DC;  // keeps its arcs as these fields and makes them again
  Point3DC center_;
  double radius_ = 0.0;
  double sweep_ = 0.0;
  bool clockwise_ = false;
  bool created_ = false;
};

enum class GeometryKindT : std::int32_t { polyline = 1, area = 2, terrainModel = 3 };

// A geometry that a feature can hold.
class GeometryC : public RefCountC {
 public:
  virtual GeometryKindT GetGeometryKind() const = 0;
  virtual GeometryC* Clone() const = 0;  // a new object with count 0
};

// One segment of a polyline, by value: a straight line or a circular arc. A polyline keeps its
// points rather than segment objects, and makes this for the segment asked for.
class PolylineSegmentC {
 public:
  SegmentKindT GetKind() const { return Get().GetKind(); }
  const Point3DC& GetFromPoint() const { return Get().GetFromPoint(); }
  const Point3DC& GetToPoint() const { return Get().GetToPoint(); }
  // The arc, or null for a line.
  const CircularArcC* GetArc() const { return std::get_if<CircularArcC>(&segment_); }
  // The segment itself (a LineC or a CircularArcC), valid as long as this object.
  const SegmentC& Get() const {
    if (const auto* arc = GetArc()) return *arc;
    return std::get<LineC>(segment_);
  }
  void Densify(std::vector<Point3DC>& out, double maxStepAngle = 0.0872664626) const {
    Get().Densify(out, maxStepAngle);
  }

 private:
  friend class Polyline2DC;
  explicit PolylineSegmentC(const LineC& line) : segment_(line) {}
  explicit PolylineSegmentC(const CircularArcC& arc) : segment_(arc) {}
  std::variant<LineC, CircularArcC> segment_;
};

// Chain of segments in the plan (segments kept in the order appended; continuity not checked).
// Stored compactly: the points of each run of segments that join end to start (x and y, and
// heights only once a point has one), and the arcs apart, so that a line of millions of points
// takes about 16 bytes a point.
class Polyline2DC : public GeometryC {
 public:
  explicit Polyline2DC(const SpatialReferenceC* srs = nullptr);
  Polyline2DC(const Polyline2DC& other);
  Polyline2DC& operator=(const Polyline2DC& other);
  Polyline2DC(Polyline2DC&&) noexcept;
  Polyline2DC& operator=(Polyline2DC&&) noexcept;
  ~Polyline2DC() override;
  GeometryKindT GetGeometryKind() const override { return GeometryKindT::polyline; }
  GeometryC* Clone() const override { return new Polyline2DC(*this); }

  // Appends a copy of segment. Returns its index (0 or more), or -1 when refused: an empty
  // segment (an end point missing, an arc not created) is refused.
  int AddSegment(const SegmentC& segment);
  int AddSegment(const PolylineSegmentC& segment) { return AddSegment(segment.Get()); }
  void SetEmpty();
  bool IsEmpty() const { return GetSegmentCount() == 0; }
  int GetSegmentCount() const;
  // Keeps the first count segments (all when count is not less than their number).
  void Truncate(int count);
  // Segment index (0 <= index < GetSegmentCount()), equal to the one appended.
  PolylineSegmentC GetSegment(int index) const;

 private:
  struct Store;
  std::unique_ptr<Store> store_;
};

// Plan area whose boundary is a chain of segments (a parcel).
class Area2DC : public GeometryC {
 public:
  explicit Area2DC(const SpatialReferenceC* srs = nullptr) { (void)srs; }
  GeometryKindT GetGeometryKind() const override { return GeometryKindT::area; }
  GeometryC* Clone() const override { return new Area2DC(*this); }

  // Appends a copy of segment to the boundary; same result and refusal as Polyline2DC.
  int AddSegment(const SegmentC& segment) { return boundary_.AddSegment(segment); }
  int AddSegment(const PolylineSegmentC& segment) { return boundary_.AddSegment(segment); }
  Polyline2DC& GetBoundary() { return boundary_; }
  const Polyline2DC& GetBoundary() const { return boundary_; }
  void SetEmpty() { boundary_.SetEmpty(); }
  bool IsEmpty() const { return boundary_.IsEmpty(); }

 private:
  Polyline2DC boundary_;
};

// Vertex of a terrain model: a signed 32-bit id and a position. A new vertex has id 0 and
// NaN coordinates.
class VertexC {
 public:
  VertexC();
  VertexC(std::int32_t id, double x, double y, double z) : id_(id), x_(x), y_(y), z_(z) {}
  void SetID(std::int32_t id) { id_ = id; }
  void SetX(double v) { x_ = v; }
  void SetY(double v) { y_ = v; }
  void SetZ(double v) { z_ = v; }
  std::int32_t GetID() const { return id_; }
  double GetX() const { return x_; }
  double GetY() const { return y_; }
  double GetZ() const { return z_; }
  // Orders vertices by id (the converter's vertex set).
  bool operator<(const VertexC& o) const { return id_ < o.id_; }

 private:
  std::int32_t id_;
  double x_, y_, z_;
};

// Triangle of three vertices, in the order given.
class TriangleC {
 public:
  TriangleC() = default;
  TriangleC(const VertexC& a, const VertexC& b, const VertexC& c) : v_{a, b, c} {}
  const VertexC& GetVertex(int i) const { return v_[static_cast<std::size_t>(i)]; }

 private:
  VertexC v_[3];
};

// Terrain model: a set of triangles with heights.
//
// AddTriangle refuses (returns the code, not 0):
//   kNotFinite    a vertex whose x, y or z is not a finite number (a terrain needs heights);
//   kEqualVertices two vertices at the same plan position (x and y equal);
//   kZeroArea     the plan area is zero: |cross| <= 1e-12 x (longest edge)^2;
//   kDuplicate    a triangle with the same three vertices (equal x, y and z) is in the model
//                 already, whatever the order or orientation of its vertices.
// Accepted triangles are kept in the order added, their vertices in the order given.
class TerrainModelC : public GeometryC {
 public:
  static constexpr int kAdded = 0;
  static constexpr int kNotFinite = 1;
  static constexpr int kEqualVertices = 2;
  static constexpr int kZeroArea = 3;
  static constexpr int kDuplicate = 4;

  // A model without a data file (dataFile null): empty, in memory.
  explicit TerrainModelC(const SpatialReferenceC* srs = nullptr, const char* dataFile = nullptr);
  TerrainModelC(const TerrainModelC& other);
  TerrainModelC& operator=(const TerrainModelC&) = delete;
  ~TerrainModelC() override;
  GeometryKindT GetGeometryKind() const override { return GeometryKindT::terrainModel; }
  GeometryC* Clone() const override { return new TerrainModelC(*this); }

  int AddTriangle(const TriangleC& triangle);
  int GetTriangleCount() const;
  // Distinct vertices (x, y, z) of the accepted triangles.
  int GetVertexCount() const;
  // Triangle index's corners, in the order given when it was added.
  void GetTriangle(int index, Point3DC corners[3]) const;
  void Clear();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The terrain model held by a geometry, or null when it is something else.
inline TerrainModelC* AsTerrainModel(GeometryC* g) {
  return g && g->GetGeometryKind() == GeometryKindT::terrainModel ? static_cast<TerrainModelC*>(g)
                                                                 : nullptr;
}

}  // namespace GMP
