// What the two metafile recorders share: a little-endian record buffer, the output that streams
// records into a file or keeps them in memory, the metafile object table (lowest free index),
// regions turned into the rectangles of their scan lines, and Windows-1252 text as UTF-16.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"

namespace gdi::detail {

// One record being built, little-endian.
class RecordBuffer {
 public:
  void Clear() { bytes_.clear(); }
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float v);
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  void PadTo(std::size_t multiple) {
    while (bytes_.size() % multiple != 0) U8(0);
  }
  // Overwrites the 32-bit word at OFFSET.
  void PatchU32(std::size_t offset, std::uint32_t v);
  std::size_t Size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& Data() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Where records go: a file opened at creation (written through a 256 KiB buffer) or memory.
class MetafileOutput {
 public:
  MetafileOutput() = default;
  ~MetafileOutput();
  MetafileOutput(const MetafileOutput&) = delete;
  MetafileOutput& operator=(const MetafileOutput&) = delete;

  // Opens (creates or truncates) PATH; false with errno kept when it cannot.
  bool OpenFile(const std::string& path);
  bool InFile() const { return file_ != nullptr; }
  void Append(const RecordBuffer& record) { Append(record.Data().data(), record.Size()); }
  void Append(const void* data, std::size_t n);
  std::uint64_t Size() const { return size_; }
  // Writes HEADER over the first bytes and finishes: the file is flushed and closed (or the
  // memory image completed). False when a write failed.
  bool Finish(const RecordBuffer& header);
  // The memory image (memory metafiles only).
  std::vector<std::uint8_t>& Memory() { return memory_; }
  const std::string& Path() const { return path_; }

 private:
  void Flush();
  std::FILE* file_ = nullptr;
  std::string path_;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint8_t> memory_;
  std::uint64_t size_ = 0;
  bool failed_ = false;
};

// The object table of a metafile: which of the context's objects it holds under which index.
class ObjectTable {
 public:
  explicit ObjectTable(std::uint32_t firstIndex) : first_(firstIndex) {}
  // The index of HANDLE, or -1 when the metafile does not hold it.
  std::int64_t Find(HGDIOBJ handle) const;
  // Takes the lowest free index for HANDLE.
  std::uint32_t Add(HGDIOBJ handle);
  // Frees HANDLE's index; -1 when it was not held.
  std::int64_t Remove(HGDIOBJ handle);
  // One more than the highest index ever used (for the header's handle count).
  std::uint32_t HighWater() const { return highWater_; }

 private:
  std::uint32_t first_;
  std::vector<HGDIOBJ> slots_;  // slot i holds index first_ + i; 0 = free
  std::unordered_map<HGDIOBJ, std::uint32_t> index_;
  std::uint32_t highWater_ = 0;
};

// The rectangles (right and bottom exclusive) that make up REGION, scan line by scan line with
// equal neighbouring lines merged into bands, pixel centres deciding: rows outside CLIP are left
// out.
std::vector<RECT> RegionRects(const Region& region, const RECT& clip);

// Windows-1252 bytes as UTF-16 code units.
std::u16string Cp1252ToUtf16(std::string_view text);

}  // namespace gdi::detail
