// The back-end seam of the device contexts. A device context (gdi.h) keeps the selected pen,
// brush and font, the current position, text alignment, text colour and mix mode; every drawing
// call reaches its Surface with that state resolved into a DrawState. Raster and PDF back ends
// only draw; a metafile recorder also overrides the object hooks to write create / select /
// delete records in the order the caller made them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/gdi/gdi.h"

namespace gdi {

// What a drawing call needs to know of the context it came through.
struct DrawState {
  LOGPEN pen;           // style PS_NULL when the null pen is selected
  LOGBRUSH brush;       // style BS_NULL when the null (hollow) brush is selected
  LOGFONT font;         // the selected font (the default font when none was selected)
  unsigned textAlign = TA_LEFT | TA_TOP;
  COLORREF textColor = 0;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
};

// A region as the contexts keep it: a rectangle or a polygon with its fill mode.
struct Region {
  bool isPolygon = false;
  RECT rect;                 // the rectangle, or the polygon's bounding box
  std::span<const POINT> points;  // polygon vertices (owned by the region table)
  int fillMode = ALTERNATE;
};

class Surface {
 public:
  virtual ~Surface() = default;

  // Pixel size of the drawing area.
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // Straight line from A to B, B excluded, in the pen.
  virtual void Line(const DrawState& state, POINT a, POINT b) = 0;
  // Ellipse in the normalised box (right and bottom exclusive): brush inside, pen outline.
  virtual void Ellipse(const DrawState& state, RECT box) = 0;
  // Counter-clockwise arc of the ellipse in BOX between the radials through START and END.
  virtual void Arc(const DrawState& state, RECT box, POINT start, POINT end) = 0;
  // Closed polygon: brush inside (by the fill mode), pen outline.
  virtual void Polygon(const DrawState& state, std::span<const POINT> points) = 0;
  // Fills REGION with a solid COLOR.
  virtual void FillRegion(const DrawState& state, const Region& region, COLORREF color) = 0;
  // FillRgn: fills REGION with the brush BRUSH (of colour COLOR). Recorders write the brush;
  // drawing surfaces fill with its colour.
  virtual void FillRegionWith(const DrawState& state, const Region& region, HBRUSH brush,
                              COLORREF color) {
    (void)brush;
    FillRegion(state, region, color);
  }
  virtual void SetPixel(const DrawState& state, int x, int y, COLORREF color) = 0;
  // CLR_INVALID when the surface cannot read back.
  virtual COLORREF GetPixel(int x, int y) const = 0;
  // Windows-1252 text at (x, y) by the state's alignment, font and text colour.
  virtual void Text(const DrawState& state, int x, int y, std::string_view text) = 0;
  // Width of TEXT and cell height of FONT in pixels.
  virtual SIZE TextExtent(const LOGFONT& font, std::string_view text) = 0;
  // UTF-16 text at (x, y) as Text draws it. A surface that keeps only Windows-1252 text (the
  // default) draws "?" for the characters that code page lacks.
  virtual void TextW(const DrawState& state, int x, int y, std::u16string_view text);

  // Recorder hooks: an object was created, selected into a context drawing here, or deleted.
  virtual void OnCreateObject(HGDIOBJ /*handle*/) {}
  virtual void OnSelectObject(HGDIOBJ /*handle*/) {}
  virtual void OnDeleteObject(HGDIOBJ /*handle*/) {}
  // CloseMetaFile on a context drawing here: a Windows-metafile recorder finishes its file and
  // answers RegisterMetaFile's handle; every other surface answers 0 and stays usable.
  virtual HGDIOBJ CloseMetaFile() { return 0; }
  // A state setter ran (text alignment, text colour, mix mode, fill mode, current position).
  virtual void OnStateChange(const DrawState& /*state*/) {}
  // SetWindowOrgEx / SetWindowExtEx ran (EXTENT false: the origin).
  virtual void OnWindow(bool extent, int x, int y) {
    (void)extent;
    (void)x;
    (void)y;
  }
  // GetDeviceCaps (metafile.h indices); the default answers for the display.
  virtual int DeviceCaps(int index) const;
};

// What the object table holds under a handle, for recorders that write objects.
struct ObjectDescription {
  enum class Kind { None, Pen, Brush, Font, Region } kind = Kind::None;
  int stockIndex = -1;  // the GetStockObject number of a stock object, else -1
  LOGPEN pen;
  LOGBRUSH brush;
  LOGFONT font;
  Region region;
};
// Fills OUT for a live object; false for a bad handle.
bool DescribeObject(HGDIOBJ handle, ObjectDescription* out);

}  // namespace gdi
