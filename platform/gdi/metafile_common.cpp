// Shared parts of the metafile recorders (see metafile_common.h).
#include "platform/gdi/metafile_common.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace gdi::detail {

// Turns drawing data into metafile bytes. Records are built in a RecordBuffer and appended to a
// MetafileOutput, which collects them in memory or streams them to a file; Finish then overwrites
// the first bytes with the final header, so a header of the same size has to be appended first.
// OpenFile must come before the first Append, because earlier bytes stay in memory and never reach
// the file. ObjectTable, RegionRects and Cp1252ToUtf16 supply the values that go into records.
void RecordBuffer::F32(float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  U32(bits);
}

// The four bytes must already be in the buffer; nothing is extended here. 0x01020304 is stored as
// 04 03 02 01.
void RecordBuffer::PatchU32(std::size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Finish sets file_ to null, so this closes only a recording that was abandoned; what is still in
// buffer_ is then dropped.
MetafileOutput::~MetafileOutput() {
  if (file_) std::fclose(file_);
}

bool MetafileOutput::OpenFile(const std::string& path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  path_ = path;
  buffer_.reserve(1 << 18);
  return true;
}

void MetafileOutput::Append(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  // Counts buffered bytes too, so Size() is the offset at which the next record will start.
  size_ += n;
  if (!file_) {
    memory_.insert(memory_.end(), p, p + n);
    return;
  }
  buffer_.insert(buffer_.end(), p, p + n);
  if (buffer_.size() >= (1u << 18)) Flush();
}

void MetafileOutput::Flush() {
  if (!file_ || buffer_.empty()) return;
  // A failed write is remembered while recording goes on; Finish reports it.
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
  buffer_.clear();
}

bool MetafileOutput::Finish(const RecordBuffer& header) {
  if (!file_) {
    // The copy does not grow memory_, which must already hold at least the header's size.
    std::copy(header.Data().begin(), header.Data().end(), memory_.begin());
    return true;
  }
  Flush();
  bool ok = !failed_;
  if (ok && std::fseek(file_, 0, SEEK_SET) != 0) ok = false;
  if (ok && std::fwrite(header.Data().data(), 1, header.Size(), file_) != header.Size()) ok = false;
  // Closes even after an earlier failure, and its result counts because stdio may write its last
  // data only here.
  if (std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  return ok;
}

std::int64_t ObjectTable::Find(HGDIOBJ handle) const {
  auto it = index_.find(handle);
  return it == index_.end() ? -1 : static_cast<std::int64_t>(it->second);
}

// With first index 1, handles A, B, C get 1, 2, 3; after Remove(B) the next Add returns 2 and
// HighWater() stays 4. HANDLE must be non-zero, since 0 marks a free slot.
std::uint32_t ObjectTable::Add(HGDIOBJ handle) {
  std::size_t slot = 0;
  while (slot < slots_.size() && slots_[slot] != 0) ++slot;
  if (slot == slots_.size()) slots_.push_back(0);
  slots_[slot] = handle;
  const auto index = first_ + static_cast<std::uint32_t>(slot);
  index_[handle] = index;
  highWater_ = std::max(highWater_, index + 1);
  return index;
}

std::int64_t ObjectTable::Remove(HGDIOBJ handle) {
  auto it = index_.find(handle);
  if (it == index_.end()) return -1;
  const std::uint32_t index = it->second;
  // The slot is emptied but not erased, so the other handles keep their indices.
  slots_[index - first_] = 0;
  index_.erase(it);
  return index;
}

std::vector<RECT> RegionRects(const Region& region, const RECT& clip) {
  std::vector<RECT> out;
  if (!region.isPolygon) {
    RECT r = region.rect;
    r.left = std::max(r.left, clip.left);
    r.top = std::max(r.top, clip.top);
    r.right = std::min(r.right, clip.right);
    r.bottom = std::min(r.bottom, clip.bottom);
    if (r.left < r.right && r.top < r.bottom) out.push_back(r);
    return out;
  }
  const auto& p = region.points;
  if (p.size() < 3) return out;
  const int y0 = std::max(region.rect.top, clip.top);
  const int y1 = std::min(region.rect.bottom + 1, clip.bottom);
  std::vector<std::pair<double, int>> crossings;  // x, direction
  std::vector<std::pair<int, int>> spans, previous;
  int bandTop = y0;
  auto flush = [&](int bottom) {
    for (const auto& [l, r] : previous) out.push_back({l, bandTop, r, bottom});
  };
  for (int y = y0; y < y1; ++y) {
    const double py = y + 0.5;
    crossings.clear();
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
      const double yi = p[i].y, yj = p[j].y;
      // Horizontal edges never pass this test, so the division below cannot be by zero.
      if ((yi <= py) != (yj <= py)) {
        const double x = p[j].x + (py - yj) / (yi - yj) * (p[i].x - p[j].x);
        crossings.emplace_back(x, yi > yj ? 1 : -1);
      }
    }
    std::sort(crossings.begin(), crossings.end());
    spans.clear();
    int winding = 0;
    for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
      winding += crossings[k].second;
      const bool inside = region.fillMode == WINDING ? winding != 0 : (k % 2) == 0;
      if (!inside) continue;
      // Pixels whose centres lie in [x0, x1).
      int l = static_cast<int>(std::ceil(crossings[k].first - 0.5));
      // Crossings at 2.5 and 6.2 give l = 2 and r = 6, that is pixels 2 to 5.
      int r = static_cast<int>(std::ceil(crossings[k + 1].first - 0.5));
      l = std::max(l, clip.left);
      r = std::min(r, clip.right);
      if (l >= r) continue;
      // Touching or overlapping spans are joined, so rows with the same coverage compare equal and
      // share a band.
      if (!spans.empty() && spans.back().second >= l) {
        spans.back().second = std::max(spans.back().second, r);
      } else {
        spans.emplace_back(l, r);
      }
    }
    if (spans != previous) {
      flush(y);
      previous = spans;
      bandTop = y;
    }
  }
  // Closes the band still open after the last row.
  flush(y1);
  return out;
}

std::u16string Cp1252ToUtf16(std::string_view text) {
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::u16string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    // Only 0x80 to 0x9F differ from Latin-1: 0x80 becomes 0x20AC, while 0xE9 keeps its value.
    out.push_back(byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : static_cast<char16_t>(byte));
  }
  return out;
}

}  // namespace gdi::detail
