// Spool records of filled regions; see hatch.h.
#include "viewer/store/hatch.h"

#include "viewer/store/drawing_store.h"

#include <charconv>
#include <string>

namespace pictor {

namespace {

// Writes the shortest digits that read back as exactly the same float, so spooling loses no
// precision.
void AppendNumber(std::string& out, float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// The numbers of a blank-separated list; false when one does not read.
template <typename T>
bool ReadList(std::string_view s, std::vector<T>& out) {
  out.clear();
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    while (p < end && *p == ' ') ++p;
    // Trailing blanks end the list here; an empty list succeeds with no values.
    if (p == end) break;
    T v{};
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc()) return false;
    out.push_back(v);
    p = r.ptr;
  }
  return true;
}

}  // namespace

// Commas separate a record's values, so each list travels as one string with blanks inside.
void WriteSpoolHatch(DrawingStore& store, int h, const HatchRec& r, float shiftX, float shiftY) {
  std::string sizes, xy;
  for (std::int32_t n : r.RingSizes) {
    if (!sizes.empty()) sizes.push_back(' ');
    sizes += std::to_string(n);
  }
  xy.reserve(r.XY.size() * 10);
  for (std::size_t i = 0; i < r.XY.size(); ++i) {
    if (i > 0) xy.push_back(' ');
    // Even indexes are X, odd ones Y: point 12, 7 with shift 10, 5 is stored as "2 2".
    AppendNumber(xy, r.XY[i] - ((i % 2) == 0 ? shiftX : shiftY));
  }
  store.WriteSpoolRecord(h, '8', {r.LayerID, r.Color, std::string_view(sizes), std::string_view(xy)});
}

bool ReadSpoolHatch(const vb::FieldList& f, HatchRec& r) {
  // from_chars leaves its target unchanged when nothing parses, so an unreadable number stays 0.
  r.LayerID = 0;
  r.Color = 0;
  {
    const std::string_view a = f[0], b = f[1];
    std::from_chars(a.data(), a.data() + a.size(), r.LayerID);
    std::from_chars(b.data(), b.data() + b.size(), r.Color);
  }
  // On failure R may already be partly overwritten.
  if (!ReadList(f[2], r.RingSizes) || !ReadList(f[3], r.XY)) return false;
  std::size_t total = 0;
  for (std::int32_t n : r.RingSizes) {
    // A negative count would wrap to a huge unsigned total.
    if (n < 0) return false;
    total += static_cast<std::size_t>(n);
  }
  // Ring sizes "4 3" need exactly 14 coordinates.
  return total * 2 == r.XY.size();
}

}  // namespace pictor
