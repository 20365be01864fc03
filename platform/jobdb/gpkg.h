// GeoPackage geometry blobs (header + little-endian WKB) for the layers of a job database,
// and their reading back. Internal to platform/jobdb.
#pragma once

#include <cstdint>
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
// MULTILINESTRING with an xy envelope, written run by run (each at least two points), so that
// no copy of a long line's points is held: StartRun, Add the run's further points, and Finish
// (counts and envelope; out is cleared when there is no run).
class MultiLineWriter {
 public:
  MultiLineWriter(std::string& out, std::size_t expectedPoints);
  void StartRun(const XYZ& first);
  void Add(const XYZ& point);
  bool HasRun() const { return runs_ > 0; }
  const XYZ& Last() const { return last_; }
  void Finish();

 private:
  void EndRun();
  std::string& out_;
  std::uint32_t runs_ = 0, points_ = 0;
  std::size_t runAt_ = 0;
  XYZ last_{};
  double minx_, miny_, maxx_, maxy_;
};
// POLYGON of one ring (closed by the caller), with an xy envelope.
void PolygonBlob(std::string& out, const std::vector<XYZ>& ring);
// POLYGON Z of the triangle a, b, c (ring a b c a), without envelope.
void TriangleBlob(std::string& out, const XYZ& a, const XYZ& b, const XYZ& c);
// Corners of a triangle written by TriangleBlob; false when the blob is not one.
bool ReadTriangleBlob(const void* data, int size, XYZ corners[3]);

}  // namespace jobdb::gpkg
