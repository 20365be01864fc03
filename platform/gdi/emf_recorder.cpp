// The enhanced-metafile recorder: a Surface that writes the records of the published
// enhanced-metafile format for every call of the contexts drawing on it.
//
// Layout written: the header record (bounds, frame, signature " EMF", byte and record counts,
// handle count, description, reference device size in pixels, millimetres and micrometres),
// SETBKMODE transparent, then the records in call order, then EOF. What readers need to draw
// such a file alike (measured with two independent readers): a negative font height (the em
// size in pixels), character widths in every text record, handle count = highest object index
// + 1, an EOF record, exact byte and record counts, the frame equal to the picture in 0.01 mm
// and a non-zero reference device.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/gdi/cairo_text.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/metafile_common.h"
#include "platform/gdi/surface.h"

namespace gdi {
namespace {

using detail::RecordBuffer;

// Record types.
enum : std::uint32_t {
  EMR_HEADER = 1,
  EMR_POLYGON = 3,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_EOF = 14,
  EMR_SETPIXELV = 15,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETROP2 = 20,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_MOVETOEX = 27,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_ARC = 45,
  EMR_LINETO = 54,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_FILLPATH = 62,
  EMR_FILLRGN = 71,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTW = 84,
};
constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kStockFlag = 0x80000000u;
constexpr std::size_t kHeaderFixed = 108;  // the header up to and with szlMicrometers
constexpr int kTransparent = 1;

// The data of a closed enhanced metafile behind its handle.
struct EnhMetaFile {
  std::vector<BYTE> memory;  // the bytes of a memory metafile
  std::string path;          // the file of a file metafile
};

std::vector<std::unique_ptr<EnhMetaFile>>& EnhMetaFiles() {
  static std::vector<std::unique_ptr<EnhMetaFile>> all;
  return all;
}
constexpr HENHMETAFILE kFirstEnhMetaFile = 0x50000000;

HENHMETAFILE AddEnhMetaFile(std::unique_ptr<EnhMetaFile> mf) {
  auto& all = EnhMetaFiles();
  all.push_back(std::move(mf));
  return kFirstEnhMetaFile + static_cast<HENHMETAFILE>(all.size() - 1);
}

EnhMetaFile* FindEnhMetaFile(HENHMETAFILE h) {
  auto& all = EnhMetaFiles();
  if (h < kFirstEnhMetaFile) return nullptr;
  const auto index = static_cast<std::size_t>(h - kFirstEnhMetaFile);
  return index < all.size() ? all[index].get() : nullptr;
}

class EmfRecorder final : public Surface {
 public:
  EmfRecorder(std::optional<RECT> frame, std::u16string description, SIZE devicePixels,
              SIZE deviceMillimetres)
      : frame_(frame),
        description_(std::move(description)),
        devicePixels_(devicePixels),
        deviceMillimetres_(deviceMillimetres) {
    // Pixels of the reference device per 0.01 mm, to size the drawing area from the frame.
    if (frame_) {
      const double px = devicePixels_.cx / (deviceMillimetres_.cx * 100.0);
      const double py = devicePixels_.cy / (deviceMillimetres_.cy * 100.0);
      width_ = std::max(1, static_cast<int>(std::lround((frame_->right - frame_->left) * px)));
      height_ = std::max(1, static_cast<int>(std::lround((frame_->bottom - frame_->top) * py)));
    } else {
      width_ = devicePixels_.cx;
      height_ = devicePixels_.cy;
    }
    measure_ = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    measureCr_ = cairo_create(measure_);
  }
  ~EmfRecorder() override {
    cairo_destroy(measureCr_);
    cairo_surface_destroy(measure_);
  }
  EmfRecorder(const EmfRecorder&) = delete;
  EmfRecorder& operator=(const EmfRecorder&) = delete;

  bool Open(const char* fileName) {
    if (fileName && !out_.OpenFile(fileName)) return false;
    RecordBuffer header = Header();
    out_.Append(header);  // rewritten with the final counts at the close
    ++records_;
    rec_.Clear();
    rec_.U32(EMR_SETBKMODE);
    rec_.U32(12);
    rec_.U32(kTransparent);
    Emit();
    return true;
  }

  // Writes EOF and the final header; the metafile's handle, or 0 when the file failed.
  HENHMETAFILE Close() {
    rec_.Clear();
    rec_.U32(EMR_EOF);
    rec_.U32(20);
    rec_.U32(0);   // nPalEntries
    rec_.U32(16);  // offPalEntries
    rec_.U32(20);  // nSizeLast
    Emit();
    const RecordBuffer header = Header();
    if (!out_.Finish(header)) return 0;
    auto mf = std::make_unique<EnhMetaFile>();
    if (!out_.Path().empty()) {
      mf->path = out_.Path();
    } else {
      mf->memory = std::move(out_.Memory());
    }
    return AddEnhMetaFile(std::move(mf));
  }

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int DeviceCaps(int index) const override {
    switch (index) {
      case HORZRES: return devicePixels_.cx;
      case VERTRES: return devicePixels_.cy;
      case HORZSIZE: return deviceMillimetres_.cx;
      case VERTSIZE: return deviceMillimetres_.cy;
      case LOGPIXELSX: return static_cast<int>(std::lround(devicePixels_.cx * 25.4 / deviceMillimetres_.cx));
      case LOGPIXELSY: return static_cast<int>(std::lround(devicePixels_.cy * 25.4 / deviceMillimetres_.cy));
      default: return 0;
    }
  }

  void Line(const DrawState& state, POINT a, POINT b) override {
    // Every line starts with its own MOVETOEX, also where the last one ended: a reader may end
    // the current figure at an object record and lose the position otherwise.
    rec_.Clear();
    rec_.U32(EMR_MOVETOEX);
    rec_.U32(16);
    rec_.I32(a.x);
    rec_.I32(a.y);
    Emit();
    rec_.Clear();
    rec_.U32(EMR_LINETO);
    rec_.U32(16);
    rec_.I32(b.x);
    rec_.I32(b.y);
    Emit();
    const int half = PenHalf(state);
    Include(std::min(a.x, b.x) - half, std::min(a.y, b.y) - half, std::max(a.x, b.x) + half,
            std::max(a.y, b.y) + half);
  }

  void Ellipse(const DrawState& state, RECT box) override {
    rec_.Clear();
    rec_.U32(EMR_ELLIPSE);
    rec_.U32(24);
    Rect(box);
    Emit();
    const int half = PenHalf(state);
    Include(box.left - half, box.top - half, box.right - 1 + half, box.bottom - 1 + half);
  }

  void Arc(const DrawState& state, RECT box, POINT start, POINT end) override {
    rec_.Clear();
    rec_.U32(EMR_ARC);
    rec_.U32(40);
    Rect(box);
    rec_.I32(start.x);
    rec_.I32(start.y);
    rec_.I32(end.x);
    rec_.I32(end.y);
    Emit();
    const int half = PenHalf(state);
    Include(box.left - half, box.top - half, box.right - 1 + half, box.bottom - 1 + half);
  }

  void Polygon(const DrawState& state, std::span<const POINT> points) override {
    if (points.empty()) return;
    const RECT b = PolygonRecord(points);
    const int half = PenHalf(state);
    Include(b.left - half, b.top - half, b.right + half, b.bottom + half);
  }

  void FillRegion(const DrawState& state, const Region& region, COLORREF color) override {
    (void)state;
    (void)region;
    (void)color;  // FillRgn always comes with its brush (FillRegionWith)
  }

  void FillRegionWith(const DrawState& state, const Region& region, HBRUSH brush,
                      COLORREF color) override {
    (void)state;
    (void)color;
    // Rows far outside the picture are invisible; leaving them out keeps a huge solid small.
    const RECT clip{-width_ - 2, -height_ - 2, 2 * width_ + 2, 2 * height_ + 2};
    const std::vector<RECT> rects = detail::RegionRects(region, clip);
    if (rects.empty()) return;
    const std::uint32_t brushIndex = IndexFor(brush);
    RECT b = rects[0];
    for (const RECT& r : rects) {
      b.left = std::min(b.left, r.left);
      b.top = std::min(b.top, r.top);
      b.right = std::max(b.right, r.right);
      b.bottom = std::max(b.bottom, r.bottom);
    }
    const auto rgnData = static_cast<std::uint32_t>(32 + 16 * rects.size());
    rec_.Clear();
    rec_.U32(EMR_FILLRGN);
    rec_.U32(8 + 16 + 8 + rgnData);
    Rect({b.left, b.top, b.right - 1, b.bottom - 1});  // bounds, inclusive
    rec_.U32(rgnData);
    rec_.U32(brushIndex);
    rec_.U32(32);  // RGNDATAHEADER: dwSize
    rec_.U32(1);   // RDH_RECTANGLES
    rec_.U32(static_cast<std::uint32_t>(rects.size()));
    rec_.U32(static_cast<std::uint32_t>(16 * rects.size()));
    Rect(b);
    for (const RECT& r : rects) Rect(r);
    Emit();
    // The same fill once more as a filled path of the region's outline: one of the two readers
    // checked does not play region records. A path fill uses the selected brush.
    const POINT corners[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
    const std::span<const POINT> outline =
        region.isPolygon && !region.points.empty() ? region.points : std::span<const POINT>(corners);
    const std::uint32_t previous = selectedBrush_;
    if (previous != brushIndex) SelectIndex(brushIndex);
    Simple(EMR_BEGINPATH);
    PolygonRecord(outline);
    Simple(EMR_ENDPATH);
    rec_.Clear();
    rec_.U32(EMR_FILLPATH);
    rec_.U32(24);
    Rect({b.left, b.top, b.right - 1, b.bottom - 1});
    Emit();
    if (previous != brushIndex) SelectIndex(previous);
    Include(b.left, b.top, b.right - 1, b.bottom - 1);
  }

  void SetPixel(const DrawState& state, int x, int y, COLORREF color) override {
    (void)state;
    rec_.Clear();
    rec_.U32(EMR_SETPIXELV);
    rec_.U32(20);
    rec_.I32(x);
    rec_.I32(y);
    rec_.U32(color);
    Emit();
    Include(x, y, x, y);
  }

  COLORREF GetPixel(int x, int y) const override {
    (void)x;
    (void)y;
    return CLR_INVALID;
  }

  void Text(const DrawState& state, int x, int y, std::string_view text) override {
    if (text.empty()) return;
    advances_.clear();
    for (char ch : text) {
      double w = 0, h = 0;
      detail::MeasureText(measureCr_, state.font, std::string_view(&ch, 1), &w, &h);
      advances_.push_back(w);
    }
    TextRecord(state, x, y, detail::Cp1252ToUtf16(text));
  }

  // Unicode text goes into the record as it is; characters the code page lacks are measured
  // in the font itself.
  void TextW(const DrawState& state, int x, int y, std::u16string_view text) override {
    if (text.empty()) return;
    advances_.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t u = text[i];
      double w = 0, h = 0;
      const unsigned char b = Cp1252ByteOf(u);
      if (b != 0 && u < 0xD800) {
        const char ch = static_cast<char>(b);
        detail::MeasureText(measureCr_, state.font, std::string_view(&ch, 1), &w, &h);
      } else if (u >= 0xDC00 && u < 0xE000) {
        w = 0;  // the second half of a pair: measured with the first
      } else {
        const std::size_t n = u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() ? 2 : 1;
        const std::string utf8 = Utf16ToUtf8(text.substr(i, n));
        detail::SetCairoFont(measureCr_, state.font, false);
        cairo_text_extents_t te;
        cairo_text_extents(measureCr_, utf8.c_str(), &te);
        w = te.x_advance;
      }
      advances_.push_back(w);
    }
    TextRecord(state, x, y, std::u16string(text));
  }

  SIZE TextExtent(const LOGFONT& font, std::string_view text) override {
    double w = 0, h = 0;
    detail::MeasureText(measureCr_, font, text, &w, &h);
    return {static_cast<std::int32_t>(std::lround(w)), static_cast<std::int32_t>(std::lround(h))};
  }

  void OnSelectObject(HGDIOBJ handle) override {
    ObjectDescription d;
    if (!DescribeObject(handle, &d)) return;
    if (d.kind == ObjectDescription::Kind::Region) return;
    const std::uint32_t index =
        d.stockIndex >= 0 ? kStockFlag | static_cast<std::uint32_t>(d.stockIndex) : IndexFor(handle);
    SelectIndex(index);
    if (d.kind == ObjectDescription::Kind::Brush) selectedBrush_ = index;
  }

  void OnDeleteObject(HGDIOBJ handle) override {
    const std::int64_t index = objects_.Remove(handle);
    if (index < 0) return;
    rec_.Clear();
    rec_.U32(EMR_DELETEOBJECT);
    rec_.U32(12);
    rec_.U32(static_cast<std::uint32_t>(index));
    Emit();
  }

  void OnWindow(bool extent, int x, int y) override {
    rec_.Clear();
    rec_.U32(extent ? EMR_SETWINDOWEXTEX : EMR_SETWINDOWORGEX);
    rec_.U32(16);
    rec_.I32(x);
    rec_.I32(y);
    Emit();
  }

  void OnStateChange(const DrawState& state) override {
    auto set = [&](std::uint32_t type, std::uint32_t value, std::uint32_t& last) {
      if (value == last) return;
      last = value;
      rec_.Clear();
      rec_.U32(type);
      rec_.U32(12);
      rec_.U32(value);
      Emit();
    };
    set(EMR_SETTEXTALIGN, state.textAlign, textAlign_);
    set(EMR_SETTEXTCOLOR, state.textColor, textColor_);
    set(EMR_SETROP2, static_cast<std::uint32_t>(state.rop2), rop2_);
    set(EMR_SETPOLYFILLMODE, static_cast<std::uint32_t>(state.polyFillMode), fillMode_);
  }

 private:
  // EXTTEXTOUTW of WIDE at (x, y) with the character advances in advances_, rounded so that
  // their sum keeps the measured width.
  void TextRecord(const DrawState& state, int x, int y, const std::u16string& wide) {
    dx_.clear();
    double total = 0;
    std::int32_t placed = 0;
    for (double w : advances_) {
      total += w;
      const auto next = static_cast<std::int32_t>(std::lround(total));
      dx_.push_back(next - placed);
      placed = next;
    }
    double cellWidth = 0, cell = 0;
    detail::MeasureText(measureCr_, state.font, std::string_view(), &cellWidth, &cell);
    const auto n = static_cast<std::uint32_t>(wide.size());
    const std::uint32_t stringBytes = (n * 2 + 3) / 4 * 4;
    const std::uint32_t offString = 76;
    const std::uint32_t offDx = offString + stringBytes;
    // Bounds: a box about the reference point that holds the text at any escapement.
    const double extent = static_cast<double>(placed) + cell;
    const RECT box{static_cast<std::int32_t>(std::floor(x - extent)),
                   static_cast<std::int32_t>(std::floor(y - extent)),
                   static_cast<std::int32_t>(std::ceil(x + extent)),
                   static_cast<std::int32_t>(std::ceil(y + extent))};
    rec_.Clear();
    rec_.U32(EMR_EXTTEXTOUTW);
    rec_.U32(offDx + 4 * n);
    Rect(box);
    rec_.U32(1);  // GM_COMPATIBLE
    // Scales from page units to 0.01 mm.
    rec_.F32(static_cast<float>(deviceMillimetres_.cx * 100.0 / devicePixels_.cx));
    rec_.F32(static_cast<float>(deviceMillimetres_.cy * 100.0 / devicePixels_.cy));
    rec_.I32(x);
    rec_.I32(y);
    rec_.U32(n);
    rec_.U32(offString);
    rec_.U32(0);  // options
    Rect({0, 0, -1, -1});
    rec_.U32(offDx);
    for (char16_t c : wide) rec_.U16(static_cast<std::uint16_t>(c));
    rec_.PadTo(4);
    for (std::int32_t d : dx_) rec_.I32(d);
    Emit();
    Include(box.left, box.top, box.right, box.bottom);
  }

  // Writes the create record of HANDLE the first time the metafile meets it; its index.
  std::uint32_t IndexFor(HGDIOBJ handle) {
    const std::int64_t known = objects_.Find(handle);
    if (known >= 0) return static_cast<std::uint32_t>(known);
    ObjectDescription d;
    DescribeObject(handle, &d);
    const std::uint32_t index = objects_.Add(handle);
    rec_.Clear();
    switch (d.kind) {
      case ObjectDescription::Kind::Pen:
        rec_.U32(EMR_CREATEPEN);
        rec_.U32(28);
        rec_.U32(index);
        rec_.U32(static_cast<std::uint32_t>(d.pen.style));
        rec_.I32(d.pen.width);
        rec_.I32(0);
        rec_.U32(d.pen.color);
        break;
      case ObjectDescription::Kind::Brush:
        rec_.U32(EMR_CREATEBRUSHINDIRECT);
        rec_.U32(24);
        rec_.U32(index);
        rec_.U32(static_cast<std::uint32_t>(d.brush.style));
        rec_.U32(d.brush.color);
        rec_.U32(0);
        break;
      case ObjectDescription::Kind::Font: FontRecord(index, d.font); break;
      default: return index;
    }
    Emit();
    return index;
  }

  // EXTCREATEFONTINDIRECTW with a LogFontPanose (the fixed 320-byte form).
  void FontRecord(std::uint32_t index, const LOGFONT& f) {
    rec_.U32(EMR_EXTCREATEFONTINDIRECTW);
    rec_.U32(332);
    rec_.U32(index);
    rec_.I32(-static_cast<std::int32_t>(std::lround(detail::EmSize(f))));
    rec_.I32(f.width);
    rec_.I32(f.escapement);
    rec_.I32(f.orientation);
    rec_.I32(f.weight);
    rec_.U8(f.italic ? 1 : 0);
    rec_.U8(f.underline ? 1 : 0);
    rec_.U8(f.strikeOut ? 1 : 0);
    rec_.U8(f.charSet);
    rec_.U8(f.outPrecision);
    rec_.U8(f.clipPrecision);
    rec_.U8(f.quality);
    rec_.U8(f.pitchAndFamily);
    const std::u16string face = detail::Cp1252ToUtf16(f.faceName.substr(0, 31));
    for (int i = 0; i < 32; ++i)
      rec_.U16(i < static_cast<int>(face.size()) ? static_cast<std::uint16_t>(face[static_cast<std::size_t>(i)]) : 0);
    // Full name (64), style (32), version, style size, match, reserved, vendor id, culture,
    // PANOSE (10) and padding: left empty.
    const std::size_t rest = 320 - 92;
    for (std::size_t i = 0; i < rest; ++i) rec_.U8(0);
  }

  void SelectIndex(std::uint32_t index) {
    rec_.Clear();
    rec_.U32(EMR_SELECTOBJECT);
    rec_.U32(12);
    rec_.U32(index);
    Emit();
  }

  // A record of its type and size only.
  void Simple(std::uint32_t type) {
    rec_.Clear();
    rec_.U32(type);
    rec_.U32(8);
    Emit();
  }

  // EMR_POLYGON; returns the points' bounds.
  RECT PolygonRecord(std::span<const POINT> points) {
    RECT b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (POINT p : points) {
      b.left = std::min(b.left, p.x);
      b.top = std::min(b.top, p.y);
      b.right = std::max(b.right, p.x);
      b.bottom = std::max(b.bottom, p.y);
    }
    rec_.Clear();
    rec_.U32(EMR_POLYGON);
    rec_.U32(static_cast<std::uint32_t>(28 + 8 * points.size()));
    Rect(b);
    rec_.U32(static_cast<std::uint32_t>(points.size()));
    for (POINT p : points) {
      rec_.I32(p.x);
      rec_.I32(p.y);
    }
    Emit();
    return b;
  }

  RecordBuffer Header() const {
    RecordBuffer h;
    const auto descBytes = static_cast<std::uint32_t>(description_.size() * 2);
    const std::uint32_t size = static_cast<std::uint32_t>(kHeaderFixed) + (descBytes + 3) / 4 * 4;
    h.U32(EMR_HEADER);
    h.U32(size);
    // With a frame the bounds are the picture's whole area once anything is drawn: readers
    // place the picture by its bounds, and the drawn part of a view is not the view.
    RECT bounds = haveBounds_ ? bounds_ : RECT{0, 0, -1, -1};
    if (haveBounds_ && frame_) bounds = {0, 0, width_ - 1, height_ - 1};
    h.I32(bounds.left);
    h.I32(bounds.top);
    h.I32(bounds.right);
    h.I32(bounds.bottom);
    RECT frame;
    if (frame_) {
      frame = *frame_;
    } else {
      // The bounds in 0.01 mm of the reference device.
      const double fx = deviceMillimetres_.cx * 100.0 / devicePixels_.cx;
      const double fy = deviceMillimetres_.cy * 100.0 / devicePixels_.cy;
      frame = {static_cast<std::int32_t>(std::lround(bounds.left * fx)),
               static_cast<std::int32_t>(std::lround(bounds.top * fy)),
               static_cast<std::int32_t>(std::lround(bounds.right * fx)),
               static_cast<std::int32_t>(std::lround(bounds.bottom * fy))};
    }
    h.I32(frame.left);
    h.I32(frame.top);
    h.I32(frame.right);
    h.I32(frame.bottom);
    h.U32(kSignature);
    h.U32(0x10000);  // version
    h.U32(static_cast<std::uint32_t>(out_.Size() == 0 ? size : out_.Size()));
    h.U32(records_ == 0 ? 1 : records_);
    h.U16(static_cast<std::uint16_t>(std::max<std::uint32_t>(objects_.HighWater(), 1)));
    h.U16(0);
    h.U32(static_cast<std::uint32_t>(description_.size()));
    h.U32(description_.empty() ? 0 : static_cast<std::uint32_t>(kHeaderFixed));
    h.U32(0);  // palette entries
    h.I32(devicePixels_.cx);
    h.I32(devicePixels_.cy);
    h.I32(deviceMillimetres_.cx);
    h.I32(deviceMillimetres_.cy);
    h.U32(0);  // cbPixelFormat
    h.U32(0);  // offPixelFormat
    h.U32(0);  // bOpenGL
    h.I32(deviceMillimetres_.cx * 1000);
    h.I32(deviceMillimetres_.cy * 1000);
    for (char16_t c : description_) h.U16(static_cast<std::uint16_t>(c));
    h.PadTo(4);
    return h;
  }

  void Rect(const RECT& r) {
    rec_.I32(r.left);
    rec_.I32(r.top);
    rec_.I32(r.right);
    rec_.I32(r.bottom);
  }

  void Emit() {
    out_.Append(rec_);
    ++records_;
  }

  static int PenHalf(const DrawState& state) { return std::max(state.pen.width, 1) / 2; }

  void Include(int l, int t, int r, int b) {
    if (!haveBounds_) {
      bounds_ = {l, t, r, b};
      haveBounds_ = true;
      return;
    }
    bounds_.left = std::min(bounds_.left, l);
    bounds_.top = std::min(bounds_.top, t);
    bounds_.right = std::max(bounds_.right, r);
    bounds_.bottom = std::max(bounds_.bottom, b);
  }

  std::optional<RECT> frame_;
  std::u16string description_;
  SIZE devicePixels_;
  SIZE deviceMillimetres_;
  int width_ = 1;
  int height_ = 1;
  detail::MetafileOutput out_;
  RecordBuffer rec_;
  std::uint32_t records_ = 0;
  detail::ObjectTable objects_{1};  // index 0 is the metafile itself
  RECT bounds_;
  bool haveBounds_ = false;
  std::uint32_t selectedBrush_ = kStockFlag | WHITE_BRUSH;  // the brush a path fill uses
  std::uint32_t textAlign_ = TA_LEFT | TA_TOP;
  std::uint32_t textColor_ = 0;
  std::uint32_t rop2_ = R2_COPYPEN;
  std::uint32_t fillMode_ = ALTERNATE;
  std::vector<std::int32_t> dx_;
  std::vector<double> advances_;
  cairo_surface_t* measure_ = nullptr;
  cairo_t* measureCr_ = nullptr;
};

// The description up to and with its closing double NUL.
std::u16string Description(const char* text) {
  if (!text) return {};
  std::size_t n = 0;
  while (!(text[n] == '\0' && text[n + 1] == '\0')) ++n;
  return detail::Cp1252ToUtf16(std::string_view(text, n + 2));
}

}  // namespace

HDC CreateEnhMetaFileA(HDC reference, const char* fileName, const RECT* frame,
                       const char* description) {
  // The display when no reference context is given.
  SIZE pixels{kScreenWidth, kScreenHeight};
  SIZE millimetres{kScreenWidth * 254 / (kScreenDpi * 10), kScreenHeight * 254 / (kScreenDpi * 10)};
  if (const Surface* ref = SurfaceOf(reference)) {
    pixels = {ref->DeviceCaps(HORZRES), ref->DeviceCaps(VERTRES)};
    millimetres = {ref->DeviceCaps(HORZSIZE), ref->DeviceCaps(VERTSIZE)};
  }
  if (pixels.cx <= 0 || pixels.cy <= 0 || millimetres.cx <= 0 || millimetres.cy <= 0) return 0;
  std::optional<RECT> f;
  if (frame) {
    RECT r = *frame;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    f = r;
  }
  auto recorder = std::make_shared<EmfRecorder>(f, Description(description), pixels, millimetres);
  if (!recorder->Open(fileName)) return 0;
  return CreateSurfaceDC(std::move(recorder));
}

HENHMETAFILE CloseEnhMetaFile(HDC dc) {
  auto* recorder = dynamic_cast<EmfRecorder*>(SurfaceOf(dc));
  if (!recorder) return 0;
  const HENHMETAFILE h = recorder->Close();
  DeleteDC(dc);
  return h;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
  auto& all = EnhMetaFiles();
  if (!FindEnhMetaFile(metafile)) return 0;
  all[static_cast<std::size_t>(metafile - kFirstEnhMetaFile)].reset();
  return 1;
}

std::vector<BYTE> EnhMetaFileBytes(HENHMETAFILE metafile) {
  const EnhMetaFile* mf = FindEnhMetaFile(metafile);
  if (!mf) return {};
  if (mf->path.empty()) return mf->memory;
  std::ifstream in(mf->path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* buffer) {
  const std::vector<BYTE> bytes = EnhMetaFileBytes(metafile);
  if (buffer && size >= bytes.size()) std::memcpy(buffer, bytes.data(), bytes.size());
  return static_cast<UINT>(bytes.size());
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* bytes) {
  if (!bytes || size < kHeaderFixed) return 0;
  std::uint32_t type = 0, signature = 0;
  std::memcpy(&type, bytes, 4);
  std::memcpy(&signature, bytes + 40, 4);
  if (type != EMR_HEADER || signature != kSignature) return 0;
  auto mf = std::make_unique<EnhMetaFile>();
  mf->memory.assign(bytes, bytes + size);
  return AddEnhMetaFile(std::move(mf));
}

int LiveEnhMetaFileCount() {
  int n = 0;
  for (const auto& mf : EnhMetaFiles())
    if (mf) ++n;
  return n;
}

}  // namespace gdi
