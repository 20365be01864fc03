// The Windows-metafile recorder: a Surface that writes the records of the published Windows
// metafile format (16-bit) for every call of the contexts drawing on it.
//
// Layout written: the 18-byte header (type 1, header size 9, version 0x300, file size in words,
// number of objects = the size of the object table the playback needs, largest record in words,
// 0), then the records in call order, then the end record. Windows metafiles have no stock
// objects: a stock pen, brush or font is written as an object of its own the first time it is
// selected and stays in the table. Coordinates are 16-bit: lines are clipped to that range,
// other figures beyond it are left out, region fills cut to it.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/gdi/cairo_text.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/metafile_common.h"
#include "platform/gdi/surface.h"

namespace gdi {
namespace {

using detail::RecordBuffer;

enum : std::uint16_t {
  META_EOF = 0x0000,
  META_SETBKMODE = 0x0102,
  META_SETROP2 = 0x0104,
  META_SETPOLYFILLMODE = 0x0106,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_DELETEOBJECT = 0x01F0,
  META_SETTEXTCOLOR = 0x0209,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_FILLREGION = 0x0228,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_ELLIPSE = 0x0418,
  META_SETPIXEL = 0x041F,
  META_CREATEREGION = 0x06FF,
  META_ARC = 0x0817,
  META_EXTTEXTOUT = 0x0A32,
};
constexpr double kMin = std::numeric_limits<std::int16_t>::min();
constexpr double kMax = std::numeric_limits<std::int16_t>::max();

bool Fits(std::int64_t v) { return v >= -32768 && v <= 32767; }
std::int16_t S16(std::int64_t v) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767)); }

// Clips the segment A-B to the 16-bit square (Liang-Barsky); false when nothing is left.
bool ClipSegment(double& ax, double& ay, double& bx, double& by) {
  double t0 = 0, t1 = 1;
  const double dx = bx - ax, dy = by - ay;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - kMin, kMax - ax, ay - kMin, kMax - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const double x0 = ax + t0 * dx, y0 = ay + t0 * dy;
  bx = ax + t1 * dx;
  by = ay + t1 * dy;
  ax = x0;
  ay = y0;
  return true;
}

class WmfRecorder final : public Surface {
 public:
  WmfRecorder() {
    measure_ = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    measureCr_ = cairo_create(measure_);
  }
  ~WmfRecorder() override {
    cairo_destroy(measureCr_);
    cairo_surface_destroy(measure_);
  }
  WmfRecorder(const WmfRecorder&) = delete;
  WmfRecorder& operator=(const WmfRecorder&) = delete;

  bool Open(const char* fileName) {
    if (fileName && !out_.OpenFile(fileName)) return false;
    out_.Append(Header());
    Begin(META_SETBKMODE);
    rec_.U16(1);  // TRANSPARENT
    rec_.U16(0);
    End();
    return true;
  }

  int Width() const override { return 32767; }
  int Height() const override { return 32767; }

  void Line(const DrawState& state, POINT a, POINT b) override {
    (void)state;
    double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    if (!ClipSegment(ax, ay, bx, by)) return;
    const auto x0 = static_cast<std::int16_t>(std::lround(ax));
    const auto y0 = static_cast<std::int16_t>(std::lround(ay));
    const auto x1 = static_cast<std::int16_t>(std::lround(bx));
    const auto y1 = static_cast<std::int16_t>(std::lround(by));
    if (!havePosition_ || x0 != px_ || y0 != py_) {
      Begin(META_MOVETO);
      rec_.I16(y0);
      rec_.I16(x0);
      End();
    }
    Begin(META_LINETO);
    rec_.I16(y1);
    rec_.I16(x1);
    End();
    px_ = x1;
    py_ = y1;
    havePosition_ = true;
  }

  void Ellipse(const DrawState& state, RECT box) override {
    (void)state;
    if (!FitsRect(box)) return;
    Begin(META_ELLIPSE);
    rec_.I16(S16(box.bottom));
    rec_.I16(S16(box.right));
    rec_.I16(S16(box.top));
    rec_.I16(S16(box.left));
    End();
  }

  void Arc(const DrawState& state, RECT box, POINT start, POINT end) override {
    (void)state;
    if (!FitsRect(box)) return;
    Begin(META_ARC);
    rec_.I16(S16(end.y));
    rec_.I16(S16(end.x));
    rec_.I16(S16(start.y));
    rec_.I16(S16(start.x));
    rec_.I16(S16(box.bottom));
    rec_.I16(S16(box.right));
    rec_.I16(S16(box.top));
    rec_.I16(S16(box.left));
    End();
  }

  void Polygon(const DrawState& state, std::span<const POINT> points) override {
    (void)state;
    for (POINT p : points)
      if (!Fits(p.x) || !Fits(p.y)) return;
    Begin(META_POLYGON);
    rec_.I16(static_cast<std::int16_t>(std::min<std::size_t>(points.size(), 32767)));
    for (std::size_t i = 0; i < points.size() && i < 32767; ++i) {
      rec_.I16(S16(points[i].x));
      rec_.I16(S16(points[i].y));
    }
    End();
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
    const std::vector<RECT> rects = detail::RegionRects(region, RECT{-32768, -32768, 32767, 32767});
    if (rects.empty()) return;
    const std::uint16_t brushIndex = IndexFor(brush);
    // The region object: rectangles grouped into scans of equal top and bottom.
    RecordBuffer body;
    std::uint16_t scans = 0, maxScan = 0;
    RECT b = rects[0];
    for (std::size_t i = 0; i < rects.size();) {
      std::size_t j = i;
      while (j < rects.size() && rects[j].top == rects[i].top && rects[j].bottom == rects[i].bottom) ++j;
      const auto count = static_cast<std::uint16_t>(2 * (j - i));
      body.U16(count);
      body.I16(S16(rects[i].top));
      body.I16(S16(rects[i].bottom));
      for (std::size_t k = i; k < j; ++k) {
        body.I16(S16(rects[k].left));
        body.I16(S16(rects[k].right));
        b.left = std::min(b.left, rects[k].left);
        b.right = std::max(b.right, rects[k].right);
      }
      body.U16(count);
      b.top = std::min(b.top, rects[i].top);
      b.bottom = std::max(b.bottom, rects[i].bottom);
      ++scans;
      maxScan = std::max<std::uint16_t>(maxScan, count);
      i = j;
    }
    const auto regionIndex = static_cast<std::uint16_t>(objects_.Add(0x7FFFFFFF));  // a region of this call only
    Begin(META_CREATEREGION);
    rec_.U16(0);  // nextInChain
    rec_.U16(6);  // ObjectType: region
    rec_.U32(0);  // ObjectCount
    rec_.I16(static_cast<std::int16_t>(std::min<std::size_t>(22 + body.Size(), 32767)));
    rec_.U16(scans);
    rec_.U16(maxScan);
    rec_.I16(S16(b.left));
    rec_.I16(S16(b.top));
    rec_.I16(S16(b.right));
    rec_.I16(S16(b.bottom));
    rec_.Bytes(body.Data().data(), body.Size());
    End();
    Begin(META_FILLREGION);
    rec_.U16(regionIndex);
    rec_.U16(brushIndex);
    End();
    objects_.Remove(0x7FFFFFFF);
    Begin(META_DELETEOBJECT);
    rec_.U16(regionIndex);
    End();
    // The same fill once more as a polygon in the brush without an outline: one of the two
    // readers checked does not play region records.
    const POINT corners[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
    const std::span<const POINT> outline =
        region.isPolygon && !region.points.empty() ? region.points : std::span<const POINT>(corners);
    for (POINT p : outline)
      if (!Fits(p.x) || !Fits(p.y)) return;
    if (nullPen_ < 0) {
      nullPen_ = objects_.Add(0x7FFFFFFE);
      Begin(META_CREATEPENINDIRECT);
      rec_.U16(PS_NULL);
      rec_.I16(0);
      rec_.I16(0);
      rec_.U32(0);
      End();
    }
    Select(static_cast<std::uint16_t>(nullPen_));
    Select(brushIndex);
    Begin(META_POLYGON);
    rec_.I16(static_cast<std::int16_t>(std::min<std::size_t>(outline.size(), 32767)));
    for (std::size_t i = 0; i < outline.size() && i < 32767; ++i) {
      rec_.I16(S16(outline[i].x));
      rec_.I16(S16(outline[i].y));
    }
    End();
    // Back to what was selected; the context's defaults are written as objects of their own.
    Select(pen_ >= 0 ? static_cast<std::uint16_t>(pen_) : IndexFor(GetStockObject(BLACK_PEN)));
    Select(brush_ >= 0 ? static_cast<std::uint16_t>(brush_) : IndexFor(GetStockObject(WHITE_BRUSH)));
  }

  void SetPixel(const DrawState& state, int x, int y, COLORREF color) override {
    (void)state;
    if (!Fits(x) || !Fits(y)) return;
    Begin(META_SETPIXEL);
    rec_.U32(color);
    rec_.I16(S16(y));
    rec_.I16(S16(x));
    End();
  }

  COLORREF GetPixel(int x, int y) const override {
    (void)x;
    (void)y;
    return CLR_INVALID;
  }

  void Text(const DrawState& state, int x, int y, std::string_view text) override {
    if (text.empty() || !Fits(x) || !Fits(y)) return;
    if (text.size() > 8000) text = text.substr(0, 8000);
    Begin(META_EXTTEXTOUT);
    rec_.I16(S16(y));
    rec_.I16(S16(x));
    rec_.I16(static_cast<std::int16_t>(text.size()));
    rec_.U16(0);  // options: no rectangle
    rec_.Bytes(text.data(), text.size());
    rec_.PadTo(2);
    double total = 0;
    std::int32_t placed = 0;
    for (char ch : text) {
      double w = 0, h = 0;
      detail::MeasureText(measureCr_, state.font, std::string_view(&ch, 1), &w, &h);
      total += w;
      const auto next = static_cast<std::int32_t>(std::lround(total));
      rec_.I16(S16(next - placed));
      placed = next;
    }
    End();
  }

  SIZE TextExtent(const LOGFONT& font, std::string_view text) override {
    double w = 0, h = 0;
    detail::MeasureText(measureCr_, font, text, &w, &h);
    return {static_cast<std::int32_t>(std::lround(w)), static_cast<std::int32_t>(std::lround(h))};
  }

  void OnSelectObject(HGDIOBJ handle) override {
    ObjectDescription d;
    if (!DescribeObject(handle, &d) || d.kind == ObjectDescription::Kind::Region) return;
    const std::uint16_t index = IndexFor(handle);
    Select(index);
    if (d.kind == ObjectDescription::Kind::Pen) pen_ = index;
    if (d.kind == ObjectDescription::Kind::Brush) brush_ = index;
  }

  void OnDeleteObject(HGDIOBJ handle) override {
    const std::int64_t index = objects_.Remove(handle);
    if (index < 0) return;
    Begin(META_DELETEOBJECT);
    rec_.U16(static_cast<std::uint16_t>(index));
    End();
  }

  void OnStateChange(const DrawState& state) override {
    auto set = [&](std::uint16_t function, std::uint32_t value, std::uint32_t& last) {
      if (value == last) return;
      last = value;
      Begin(function);
      rec_.U32(value);
      End();
    };
    set(META_SETTEXTALIGN, state.textAlign, textAlign_);
    set(META_SETTEXTCOLOR, state.textColor, textColor_);
    set(META_SETROP2, static_cast<std::uint32_t>(state.rop2), rop2_);
    set(META_SETPOLYFILLMODE, static_cast<std::uint32_t>(state.polyFillMode), fillMode_);
  }

  void OnWindow(bool extent, int x, int y) override {
    Begin(extent ? META_SETWINDOWEXT : META_SETWINDOWORG);
    rec_.I16(S16(y));
    rec_.I16(S16(x));
    End();
  }

  HGDIOBJ CloseMetaFile() override {
    if (closed_) return 0;
    closed_ = true;
    Begin(META_EOF);
    End();
    if (!out_.Finish(Header())) return 0;
    auto image = std::make_shared<std::vector<std::uint8_t>>(std::move(out_.Memory()));
    return RegisterMetaFile(std::move(image));
  }

 private:
  RecordBuffer Header() const {
    RecordBuffer h;
    // Type 1 also on disk, as the platform's recorder writes it: readers take "01 00 09 00 00 03"
    // for the start of a Windows metafile, and one of the two checked refuses type 2.
    h.U16(1);
    h.U16(9);
    h.U16(0x0300);
    h.U32(static_cast<std::uint32_t>((out_.Size() == 0 ? 18 : out_.Size()) / 2));
    h.U16(static_cast<std::uint16_t>(objects_.HighWater()));
    h.U32(maxRecord_);
    h.U16(0);
    return h;
  }

  void Begin(std::uint16_t function) {
    rec_.Clear();
    rec_.U32(0);  // size, set by End
    rec_.U16(function);
  }
  void End() {
    rec_.PadTo(2);
    const auto words = static_cast<std::uint32_t>(rec_.Size() / 2);
    rec_.PatchU32(0, words);
    maxRecord_ = std::max(maxRecord_, words);
    out_.Append(rec_);
  }

  void Select(std::uint16_t index) {
    Begin(META_SELECTOBJECT);
    rec_.U16(index);
    End();
  }

  static bool FitsRect(const RECT& r) {
    return Fits(r.left) && Fits(r.top) && Fits(r.right) && Fits(r.bottom);
  }

  // Writes the create record of HANDLE the first time the metafile meets it; its index.
  std::uint16_t IndexFor(HGDIOBJ handle) {
    const std::int64_t known = objects_.Find(handle);
    if (known >= 0) return static_cast<std::uint16_t>(known);
    ObjectDescription d;
    DescribeObject(handle, &d);
    const auto index = static_cast<std::uint16_t>(objects_.Add(handle));
    switch (d.kind) {
      case ObjectDescription::Kind::Pen:
        Begin(META_CREATEPENINDIRECT);
        rec_.U16(static_cast<std::uint16_t>(d.pen.style));
        rec_.I16(S16(d.pen.width));
        rec_.I16(0);
        rec_.U32(d.pen.color);
        End();
        break;
      case ObjectDescription::Kind::Brush:
        Begin(META_CREATEBRUSHINDIRECT);
        rec_.U16(static_cast<std::uint16_t>(d.brush.style));
        rec_.U32(d.brush.color);
        rec_.U16(0);
        End();
        break;
      case ObjectDescription::Kind::Font: {
        const LOGFONT& f = d.font;
        Begin(META_CREATEFONTINDIRECT);
        rec_.I16(S16(-std::lround(detail::EmSize(f))));
        rec_.I16(S16(f.width));
        rec_.I16(S16(f.escapement));
        rec_.I16(S16(f.orientation));
        rec_.I16(S16(f.weight));
        rec_.U8(f.italic ? 1 : 0);
        rec_.U8(f.underline ? 1 : 0);
        rec_.U8(f.strikeOut ? 1 : 0);
        rec_.U8(f.charSet);
        rec_.U8(f.outPrecision);
        rec_.U8(f.clipPrecision);
        rec_.U8(f.quality);
        rec_.U8(f.pitchAndFamily);
        char face[32] = {};
        f.faceName.copy(face, 31);
        rec_.Bytes(face, sizeof face);
        End();
        break;
      }
      default: break;
    }
    return index;
  }

  detail::MetafileOutput out_;
  RecordBuffer rec_;
  bool closed_ = false;
  std::uint32_t maxRecord_ = 0;
  detail::ObjectTable objects_{0};
  // Indices of the selected pen and brush (-1 while the defaults are selected) and of the null
  // pen the second region fill uses (-1 until made).
  std::int64_t pen_ = -1;
  std::int64_t brush_ = -1;
  std::int64_t nullPen_ = -1;
  bool havePosition_ = false;
  std::int16_t px_ = 0;
  std::int16_t py_ = 0;
  std::uint32_t textAlign_ = TA_LEFT | TA_TOP;
  std::uint32_t textColor_ = 0;
  std::uint32_t rop2_ = R2_COPYPEN;
  std::uint32_t fillMode_ = ALTERNATE;
  cairo_surface_t* measure_ = nullptr;
  cairo_t* measureCr_ = nullptr;
};

}  // namespace

HDC CreateMetaFileA(const char* fileName) {
  auto recorder = std::make_shared<WmfRecorder>();
  if (!recorder->Open(fileName)) return 0;
  return CreateSurfaceDC(std::move(recorder));
}

}  // namespace gdi
