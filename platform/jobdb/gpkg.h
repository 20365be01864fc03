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
// MULTILINESTRING of the given runs (each at least two points), with an xy envelope.
void MultiLineBlob(std::string& out, const std::vector<std::vector<XYZ>>& runs);
// POLYGON of one ring (closed by the caller), with an xy envelope.
void PolygonBlob(std::string& out, const std::vector<XYZ>& ring);
// POLYGON Z of the triangle a, b, c (ring a b c a), without envelope.
void TriangleBlob(std::string& out, const XYZ& a, const XYZ& b, const XYZ& c);
// Corners of a triangle written by TriangleBlob; false when the blob is not one.
bool ReadTriangleBlob(const void* data, int size, XYZ corners[3]);

}  // namespace jobdb::gpkg
