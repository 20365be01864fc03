// Display rules and drawing primitives: whether an entity's layer is shown, its colour, the
// pixel height of its text, and the six primitives that turn one entity into device-context
// calls. Each primitive makes its own pen, brush or font, selects it, draws, selects the
// previous object back and deletes its own, so the context is left as it was found.
#include "viewer/control/primitives.h"

#include <cmath>
#include <string>

#include "platform/activex/host.h"
#include "platform/gdi/gdi.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace pictor {

namespace {
constexpr std::int32_t kBlack = 0;
constexpr std::int32_t kWhite = 16777215;
}  // namespace

// Y is the text's baseline in every case. Codes 1 and 4 both centre, 2 aligns right, and any other
// value, negative ones included, falls back to left.
unsigned TextAlignOf(std::int32_t horzAlign) {
  switch (horzAlign) {
    case 1:
    case 4: return gdi::TA_BASELINE | gdi::TA_CENTER;
    case 2: return gdi::TA_BASELINE | gdi::TA_RIGHT;
    default: return gdi::TA_BASELINE | gdi::TA_LEFT;
  }
}

// Tenths of a degree, from whole degrees only: 450 becomes 90 and gives 900, -90 gives -900, and a
// fraction of a degree is lost in CLng.
std::int32_t EscapementOf(float rotationDegrees) {
  // Whole turns change nothing on the surface; keeping the degrees below one turn keeps the
  // tenths inside a Long for any rotation a file holds.
  return (vb::CLng(rotationDegrees) % 360) * 10;
}

// An id with no layer behind it counts as on, so such an entity is still drawn.
bool ControlView::LayerIsOn(std::int32_t LayerID) {
  const DXFLayer* layer = control_.Layers().Find(LayerID);
  return layer == nullptr || layer->LayerOn != 0;
}

std::int32_t ControlView::EntityColour(std::int32_t LayerID, std::int32_t Color) {
  // Comes first, so it overrides entity colours as well as layer colours.
  if (control_.PrintAllBlack()) return kBlack;
  // Zero means "take the layer's colour" only while gColourByLayer is set; otherwise it falls
  // through and is returned as plain black.
  if (Color == 0 && store_.gColourByLayer != 0) {
    const DXFLayer* layer = control_.Layers().Find(LayerID);
    if (layer == nullptr) return kBlack;
    const std::int32_t colour = layer->LayerColor;
    // Swaps black and white only on an exact match with the background, so the line stays visible;
    // every other layer colour passes unchanged.
    if (colour == kBlack && control_.BackColor() == kBlack) return kWhite;
    if (colour == kWhite && control_.BackColor() == kWhite) return kBlack;
    return colour;
  }
  return Color;
}

std::int32_t ControlView::TextPixelHeight(float FontScalar, float Height) {
  const double product = static_cast<double>(FontScalar) * Height * gScale;
  // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(product);
  // Tested before the cast, because converting a NaN, an infinity or a value outside 32 bits to an
  // integer is undefined; such heights become 0.
  if (!std::isfinite(r) || r < -2147483648.0 || r > 2147483647.0) {
    activex::SetMousePointer(activex::vbDefault);
    return 0;
  }
  return static_cast<std::int32_t>(r);
}

void ControlView::TextExtent(gdi::HDC dc, std::string_view text, std::int16_t& width,
                     std::int16_t& height) {
  width = 0;
  height = 0;
  gdi::SIZE size;
  if (!gdi::GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size)) return;
  // CInt yields 16 bits and raises above 32767. Both results are then zeroed, so a caller never
  // gets a valid width paired with a failed height.
  try {
    width = vb::CInt(size.cx);
    height = vb::CInt(size.cy);
  } catch (const vb::Error&) {
    width = 0;
    height = 0;
  }
}

void ControlView::DrawLine(gdi::HDC dc, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                   std::int32_t y2, std::int32_t penWidth, std::int32_t colour,
                   std::int32_t penStyle) {
  const gdi::HPEN pen = gdi::CreatePen(penStyle, penWidth, static_cast<gdi::COLORREF>(colour));
  const gdi::HGDIOBJ old = gdi::SelectObject(dc, pen);
  gdi::MoveToEx(dc, x1, y1, nullptr);
  // GDI's LineTo leaves out the end point, so a one-pixel line stops just before (x2, y2).
  gdi::LineTo(dc, x2, y2);
  // The old pen goes back first, because GDI does not delete an object that is still selected; the
  // other primitives keep the same order.
  gdi::SelectObject(dc, old);
  gdi::DeleteObject(pen);
}

void ControlView::DrawEllipse(gdi::HDC dc, const PixelRect& box, std::int32_t colour,
                      std::int32_t penStyle) {
  const gdi::HPEN pen = gdi::CreatePen(penStyle, 1, static_cast<gdi::COLORREF>(colour));
  const gdi::HGDIOBJ old = gdi::SelectObject(dc, pen);
  // GDI also fills the inside with the brush selected in DC, so the caller's brush decides whether
  // the ellipse is hollow.
  gdi::Ellipse(dc, box.Left, box.Bottom, box.Right, box.Top);
  gdi::SelectObject(dc, old);
  gdi::DeleteObject(pen);
}

void ControlView::DrawArc(gdi::HDC dc, const PixelRect& box, std::int32_t xs, std::int32_t ys,
                  std::int32_t xe, std::int32_t ye, std::int32_t colour, std::int32_t penStyle) {
  const gdi::HPEN pen = gdi::CreatePen(penStyle, 1, static_cast<gdi::COLORREF>(colour));
  const gdi::HGDIOBJ old = gdi::SelectObject(dc, pen);
  // The start and end points need not lie on the curve: GDI cuts the arc where the rays from the
  // box's centre through them meet the ellipse.
  gdi::Arc(dc, box.Left, box.Bottom, box.Right, box.Top, xs, ys, xe, ye);
  gdi::SelectObject(dc, old);
  gdi::DeleteObject(pen);
}

// The corners are joined in the order given, so a crossing order gives a bow tie rather than a
// full quadrilateral.
bool ControlView::FillSolid(gdi::HDC dc, const gdi::POINT (&corners)[4], std::int32_t colour) {
  gdi::Polygon(dc, corners, 4);  // outline in the context's own pen, inside its own brush
  const gdi::HBRUSH brush = gdi::CreateSolidBrush(static_cast<gdi::COLORREF>(colour));
  const gdi::HGDIOBJ old = gdi::SelectObject(dc, brush);
  const gdi::HRGN region = gdi::CreatePolygonRgn(corners, 4, gdi::ALTERNATE);
  // Without a region only the Polygon call above has drawn anything, and the result is still true.
  if (region != 0) {
    gdi::FillRgn(dc, region, brush);
    gdi::DeleteObject(region);
  }
  gdi::SelectObject(dc, old);
  gdi::DeleteObject(brush);
  return true;
}

void ControlView::DrawPoint(gdi::HDC dc, std::int32_t x, std::int32_t y, std::int32_t colour) {
  gdi::SetPixel(dc, x, y, static_cast<gdi::COLORREF>(colour));
}

void ControlView::DrawTextAt(gdi::HDC dc, std::string_view text, std::int32_t x, std::int32_t y,
                     std::int32_t pixelHeight, float rotation, std::int32_t alignment,
                     std::int32_t colour, std::string_view fontName, std::u16string_view unicode) {
  // A string_view need not end in a null character, which CreateFontA expects of the face name,
  // hence the copy.
  const std::string face(fontName);
  const gdi::HFONT font = gdi::CreateFontA(pixelHeight, 0, EscapementOf(rotation), 0, 100, 0, 0,
                                           0, 0, 6, 0, 2, 0, face.c_str());
  const gdi::HGDIOBJ old = gdi::SelectObject(dc, font);
  gdi::SetTextAlign(dc, TextAlignOf(alignment));
  gdi::SetTextColor(dc, static_cast<gdi::COLORREF>(colour));
  // A non-empty UNICODE replaces TEXT entirely; both calls pass the length, so neither text needs
  // a terminator.
  if (unicode.empty()) {
    gdi::TextOutA(dc, x, y, text.data(), static_cast<int>(text.size()));
  } else {
    gdi::TextOutW(dc, x, y, unicode.data(), static_cast<int>(unicode.size()));
  }
  gdi::SelectObject(dc, old);
  gdi::DeleteObject(font);
}

}  // namespace pictor
