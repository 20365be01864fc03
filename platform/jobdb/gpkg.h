// GeoPackage geometry blobs (header + little-endian WKB) for the layers of a job database,
// and their reading back. Internal to platform/jobdb.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace jobdb::gpkg {

struct XYZ {
  double x, y, z;
};

// srs_id of every layer: the undefined Cartesian system (local grid coordinates).
inline constexpr std::int32_t kSrsId = -1;

// POINT (x y) or POINT Z (x y z) when hasZ.
void PointBlob(std::string& out, double x, double y, double z, bool hasZ);
// The xy extent of points.
struct Envelope {
  double minx = std::numeric_limits<double>::infinity(), miny = minx, maxx = -minx, maxy = -minx;
  void Add(const XYZ& p) {
    minx = std::min(minx, p.x); maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y); maxy = std::max(maxy, p.y);
  }
};
// A MULTILINESTRING with an xy envelope is written in two passes over its points, so that no
// copy of a long line's points is held and its blob can be handed out in pieces. Both passes
// give the same calls: StartRun with a run's first point, then Add for each further point.
// MultiLineShape measures (runs and their points, the envelope, the blob's size), and
// MultiLineWriter then writes the blob of that shape into out, at its end: the caller may take
// what out holds away at any time (clearing it), the rest follows.
class MultiLineShape {
 public:
  void StartRun(const XYZ& first);
  void Add(const XYZ& point);
  bool HasRun() const { return !runPoints_.empty(); }
  const XYZ& Last() const { return last_; }
  // Bytes of the blob (0 when there is no run: no geometry).
  std::size_t Bytes() const;

 private:
  friend class MultiLineWriter;
  std::vector<std::uint32_t> runPoints_;
  std::size_t points_ = 0;
  XYZ last_{};
  Envelope box_;
};

class MultiLineWriter {
 public:
  // Writes the header (out is cleared first; nothing is written for a shape without runs).
  MultiLineWriter(const MultiLineShape& shape, std::string& out);
  void StartRun(const XYZ& first);
  void Add(const XYZ& point);
  bool HasRun() const { return run_ > 0; }
  const XYZ& Last() const { return last_; }

 private:
  const MultiLineShape& shape_;
  std::string& out_;
  std::size_t run_ = 0;
  XYZ last_{};
};
// POLYGON of one ring (closed by the caller), with an xy envelope.
void PolygonBlob(std::string& out, const std::vector<XYZ>& ring);
// The same written piece by piece: PolygonStart (out cleared first) with the ring's envelope
// and number of points, then AddXY for each point. PolygonBytes is the blob's size.
void PolygonStart(std::string& out, const Envelope& box, std::uint32_t points);
void AddXY(std::string& out, const XYZ& p);
inline std::size_t PolygonBytes(std::uint32_t points) { return 8 + 32 + 13 + 16 * static_cast<std::size_t>(points); }
// POLYGON Z of the triangle a, b, c (ring a b c a), without envelope.
void TriangleBlob(std::string& out, const XYZ& a, const XYZ& b, const XYZ& c);
// Corners of a triangle written by TriangleBlob; false when the blob is not one.
bool ReadTriangleBlob(const void* data, int size, XYZ corners[3]);

}  // namespace jobdb::gpkg
