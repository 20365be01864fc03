// GeoPackage binary geometry: "GP", version 0, flags (little endian, envelope type), srs_id,
// optional envelope, then ISO WKB little endian.
#include "platform/jobdb/gpkg.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace jobdb::gpkg {
namespace {

void U8(std::string& o, std::uint8_t v) { o.push_back(static_cast<char>(v)); }
void U32(std::string& o, std::uint32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);  // the build targets little-endian machines only (checked below)
  o.append(b, 4);
}
void F64(std::string& o, double v) {
  char b[8];
  std::memcpy(b, &v, 8);
  o.append(b, 8);
}
static_assert(std::endian::native == std::endian::little, "GeoPackage blobs are written little endian");

void Header(std::string& o, bool envelope) {
  o += "GP";
  U8(o, 0);                               // version 1
  U8(o, envelope ? 0x03 : 0x01);          // little endian; envelope [minx maxx miny maxy] or none
  U32(o, static_cast<std::uint32_t>(kSrsId));
}

void EnvelopeBytes(std::string& o, const Envelope& box) {
  F64(o, box.minx); F64(o, box.maxx); F64(o, box.miny); F64(o, box.maxy);
}

}  // namespace

void PointBlob(std::string& o, double x, double y, double z, bool hasZ) {
  o.clear();
  Header(o, false);
  U8(o, 1);
  U32(o, hasZ ? 1001u : 1u);
  F64(o, x);
  F64(o, y);
  if (hasZ) F64(o, z);
}

void MultiLineShape::StartRun(const XYZ& first) {
  runPoints_.push_back(0);
  Add(first);
}

void MultiLineShape::Add(const XYZ& p) {
  ++runPoints_.back();
  ++points_;
  last_ = p;
  box_.Add(p);
}

std::size_t MultiLineShape::Bytes() const {
  if (runPoints_.empty()) return 0;
  // Header and envelope, the collection (order, type, count), each run's (order, type,
  // count), 16 bytes a point.
  return 8 + 32 + 9 + 9 * runPoints_.size() + 16 * points_;
}

MultiLineWriter::MultiLineWriter(const MultiLineShape& shape, std::string& out) : shape_(shape), out_(out) {
  out_.clear();
  if (!shape_.HasRun()) return;
  Header(out_, true);
  EnvelopeBytes(out_, shape_.box_);
  U8(out_, 1);
  U32(out_, 5u);
  U32(out_, static_cast<std::uint32_t>(shape_.runPoints_.size()));
}

void MultiLineWriter::StartRun(const XYZ& first) {
  U8(out_, 1);
  U32(out_, 2u);
  U32(out_, shape_.runPoints_[run_++]);
  Add(first);
}

void MultiLineWriter::Add(const XYZ& p) {
  AddXY(out_, p);
  last_ = p;
}

void PolygonStart(std::string& o, const Envelope& box, std::uint32_t points) {
  o.clear();
  Header(o, true);
  EnvelopeBytes(o, box);
  U8(o, 1);
  U32(o, 3u);
  U32(o, 1u);
  U32(o, points);
}

void AddXY(std::string& o, const XYZ& p) {
  F64(o, p.x);
  F64(o, p.y);
}

void PolygonBlob(std::string& o, const std::vector<XYZ>& ring) {
  Envelope box;
  for (const XYZ& p : ring) box.Add(p);
  PolygonStart(o, box, static_cast<std::uint32_t>(ring.size()));
  for (const XYZ& p : ring) AddXY(o, p);
}

void TriangleBlob(std::string& o, const XYZ& a, const XYZ& b, const XYZ& c) {
  // Written in place at its fixed size (millions of them go by for one terrain model): the
  // header, byte order, type POLYGON Z, one ring of four points (a b c a).
  constexpr std::size_t kHead = 8 + 1 + 4 + 4 + 4;
  o.resize(kHead + 4 * 24);
  char* p = o.data();
  const std::int32_t srs = kSrsId;
  const std::uint32_t type = 1003u, rings = 1u, points = 4u;
  p[0] = 'G';
  p[1] = 'P';
  p[2] = 0;     // version 1
  p[3] = 0x01;  // little endian, no envelope
  std::memcpy(p + 4, &srs, 4);
  p[8] = 1;
  std::memcpy(p + 9, &type, 4);
  std::memcpy(p + 13, &rings, 4);
  std::memcpy(p + 17, &points, 4);
  p += kHead;
  for (const XYZ* q : {&a, &b, &c, &a}) {
    std::memcpy(p, &q->x, 8);
    std::memcpy(p + 8, &q->y, 8);
    std::memcpy(p + 16, &q->z, 8);
    p += 24;
  }
}

bool ReadTriangleBlob(const void* data, int size, XYZ corners[3]) {
  // Header 8 bytes, no envelope, then 1 + 4 + 4 + 4 + 4 x 24 bytes.
  constexpr int kSize = 8 + 13 + 96;
  if (!data || size != kSize) return false;
  const auto* b = static_cast<const unsigned char*>(data);
  if (b[0] != 'G' || b[1] != 'P' || b[3] != 0x01 || b[8] != 1) return false;
  std::uint32_t type;
  std::memcpy(&type, b + 9, 4);
  if (type != 1003u) return false;
  const unsigned char* p = b + 21;
  for (int k = 0; k < 3; ++k) {
    std::memcpy(&corners[k].x, p, 8);
    std::memcpy(&corners[k].y, p + 8, 8);
    std::memcpy(&corners[k].z, p + 16, 8);
    p += 24;
  }
  return true;
}

}  // namespace jobdb::gpkg
