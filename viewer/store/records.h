// Record layouts and growable tables of the viewer's drawing store.
//
// Every table keeps its logical upper bound (the bound the readers grow in fixed steps and the
// drawing pass indexes against) as a number; the storage behind it grows geometrically, so a
// drawing of a million entities loads in linear time while the bounds still move by 100, 50,
// 10 or 5 rows exactly as the readers ask. Row 0 exists and is never used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/vb.h"

namespace pictor {

// Flags kept in numbers.
constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;

// Drawing units; Top is the larger Y.
struct ZoomRect {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
};

// Pixels of a drawing target, laid out like a RECT.
struct PixelRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
};

// A text field of exactly N characters, padded on the right with blanks (longer values cut).
template <std::size_t N>
class FixedString {
 public:
  FixedString() { chars_.fill(' '); }
  explicit FixedString(std::string_view v) { Assign(v); }
  void Assign(std::string_view v) {
    const std::size_t n = v.size() < N ? v.size() : N;
    std::memcpy(chars_.data(), v.data(), n);
    std::memset(chars_.data() + n, ' ', N - n);
  }
  FixedString& operator=(std::string_view v) {
    Assign(v);
    return *this;
  }
  // All N characters.
  std::string_view view() const { return std::string_view(chars_.data(), N); }
  // Without the padding blanks on the right.
  std::string_view trimmed() const { return vb::RTrim(view()); }
  static constexpr std::size_t size() { return N; }

 private:
  std::array<char, N> chars_;
};

// Entity type codes shared by the drawing-order table and the block spool files.
enum EntityTypeCode : std::int32_t {
  kLine = 1,
  kPolySeg = 2,
  kText = 3,
  kCircle = 4,
  kSolid = 5,
  kPoint = 6,
  kAttrib = 7,
};

struct SeqEntry {
  std::int32_t EntityType = 0;
  std::int32_t Index = 0;
};

struct LineRec {
  float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::int32_t LayerID = 0;
  std::int32_t Color = 0;
  std::int32_t LineType = 0;
  std::int16_t Redline = 0;
};

struct PolySegRec {
  float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  float Width = 0;
  std::int32_t LayerID = 0;
  std::int32_t Color = 0;
  float Bulge = 0;
};

struct TextRec {
  float X = 0, Y = 0;
  FixedString<100> Text;
  float Height = 0;
  float Rotation = 0;
  std::int32_t HorzAlign = 0;
  std::int32_t LayerID = 0;
  std::int32_t Underline = 0;
  std::int32_t Color = 0;
  FixedString<20> FontName;
  float FontScalar = 0;
  std::int16_t Redline = 0;
  // 1-based row of the whole text in the store's Unicode texts; 0 when Text holds it all.
  std::int32_t Unicode = 0;
};

struct CircleRec {
  float X = 0, Y = 0;
  float Radius = 0, StartAngle = 0, EndAngle = 0;
  std::int32_t LayerID = 0;
  std::int32_t Color = 0;
  std::int32_t LineType = 0;
  std::int16_t Redline = 0;
};

struct SolidRec {
  float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0, X4 = 0, Y4 = 0;
  std::int32_t LayerID = 0;
  std::int32_t Color = 0;
};

struct PointRec {
  float X = 0, Y = 0;
  std::int32_t LayerID = 0;
  std::int32_t Color = 0;
};

struct AttribRec {
  std::int32_t BlockNo = 0;
  float X = 0, Y = 0;
  FixedString<100> Text;
  float Height = 0;
  float Rotation = 0;
  std::int32_t HorzAlign = 0;
  std::int32_t LayerID = 0;
  std::int32_t Color = 0;
  FixedString<20> FontName;
  float FontScalar = 0;
};

// Block definitions keep their name and spool file whole: the fixed widths of the original
// layout (50 and 100 characters) would cut long names and make two blocks look alike.
struct BlockRec {
  float BaseX = 0, BaseY = 0;
  std::string Name;       // trimmed of blanks
  std::string SpoolFile;  // full path of the block's spool file
  // Pending inserts recorded inside this definition and not placed yet: until they are, a
  // copy of this block into another one waits too, so the copy gets their content.
  std::int32_t PendingInto = 0;
};

struct PendingInsertRec {
  std::string TargetSpool;  // spool file of the block that contains the insert
  std::string BlockName;
  std::int32_t LayerID = 0;
  float X = 0, Y = 0, Rotation = 0, XScale = 0, YScale = 0;
  // The block whose spool file TargetSpool is (0 outside a definition).
  std::int32_t TargetBlock = 0;
  // Placed already, or never to be placed (recorded outside a block definition).
  bool Done = false;
};

// A growable table with a logical upper bound. Rows 0..UBound() are addressable.
template <typename Rec>
class Table {
 public:
  // ReDim to BOUND, discarding every row (rows come back as default records).
  void ReDim(std::int32_t bound) {
    rows_.clear();
    ubound_ = bound;
    rows_.resize(static_cast<std::size_t>(bound) + 1);
  }
  // ReDim Preserve to BOUND: keeps the rows below the new bound.
  void ReDimPreserve(std::int32_t bound) {
    ubound_ = bound;
    rows_.resize(static_cast<std::size_t>(bound) + 1);
  }
  // No storage at all (a table that was never dimensioned): every row is out of range.
  void Erase() {
    rows_.clear();
    rows_.shrink_to_fit();
    ubound_ = -1;
  }
  std::int32_t UBound() const { return ubound_; }

  // Row access; raises 9 (subscript out of range) outside 0..UBound().
  Rec& operator[](std::int32_t row) {
    if (row < 0 || row > ubound_) {
      vb::Raise(vb::errSubscriptOutOfRange);
    }
    return rows_[static_cast<std::size_t>(row)];
  }
  const Rec& operator[](std::int32_t row) const {
    if (row < 0 || row > ubound_) {
      vb::Raise(vb::errSubscriptOutOfRange);
    }
    return rows_[static_cast<std::size_t>(row)];
  }

  // Stores REC at ROW, first growing the upper bound to ROW + STEP when ROW lies above it
  // (the readers' "subscript out of range: grow and store again").
  void Store(std::int32_t row, const Rec& rec, std::int32_t step) {
    if (row > ubound_) {
      ReDimPreserve(row + step);
    }
    (*this)[row] = rec;
  }

 private:
  std::vector<Rec> rows_;  // std::vector grows its capacity geometrically under resize
  std::int32_t ubound_ = -1;
};

}  // namespace pictor
