// Device contexts with pens, brushes, fonts and regions, called with the names and argument
// orders of the Windows graphics interface so that the viewer's drawing code reads as it would
// there. Handles are small integers into one process-wide table; 0 is "none".
//
// A device context draws onto a Surface (surface.h): the Cairo image back end (raster_surface.h)
// for the screen bitmaps, the PDF back end (pdf_surface.h) for printed pages. Metafile recorders
// are further Surfaces: they see every object creation, selection and deletion through the
// Surface hooks, in addition to the drawing calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace gdi {

using COLORREF = std::uint32_t;  // 0x00BBGGRR: red in the low byte
using HGDIOBJ = std::int32_t;
using HDC = std::int32_t;
using HPEN = std::int32_t;
using HBRUSH = std::int32_t;
using HFONT = std::int32_t;
using HRGN = std::int32_t;
using BOOL = int;

struct POINT {
  std::int32_t x = 0;
  std::int32_t y = 0;
  // Spelled out (not defaulted) so that the header stays C++17 for the control's users.
  friend bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
  friend bool operator!=(const POINT& a, const POINT& b) { return !(a == b); }
};

struct SIZE {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
};

// Laid out like the Windows RECT: right and bottom are exclusive.
struct RECT {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  friend bool operator!=(const RECT& a, const RECT& b) { return !(a == b); }
};

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
constexpr unsigned GetRValue(COLORREF c) { return c & 0xFFu; }
constexpr unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFFu; }
constexpr unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFFu; }

// Pen styles (cosmetic: the dash patterns are counted in pixels).
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };
// Brush styles.
enum : int { BS_SOLID = 0, BS_NULL = 1 };
// Foreground mix modes.
enum : int { R2_NOT = 6, R2_COPYPEN = 13 };
// Polygon fill modes.
enum : int { ALTERNATE = 1, WINDING = 2 };
// Text alignment flags.
enum : unsigned {
  TA_LEFT = 0,
  TA_TOP = 0,
  TA_UPDATECP = 1,
  TA_RIGHT = 2,
  TA_CENTER = 6,
  TA_BOTTOM = 8,
  TA_BASELINE = 24,
};
// Region kinds (CombineRgn results, GetRgnBox).
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
// Stock objects.
enum : int {
  WHITE_BRUSH = 0,
  BLACK_BRUSH = 4,
  NULL_BRUSH = 5,
  BLACK_PEN = 7,
  NULL_PEN = 8,
  SYSTEM_FONT = 13,
};
constexpr std::uint32_t CLR_INVALID = 0xFFFFFFFFu;

// Logical font as CreateFontA takes it.
struct LOGFONT {
  std::int32_t height = 0;  // > 0: cell height (ascent + descent); < 0: em height
  std::int32_t width = 0;
  std::int32_t escapement = 0;  // tenths of a degree, counter-clockwise
  std::int32_t orientation = 0;
  std::int32_t weight = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  std::uint8_t charSet = 0;
  std::uint8_t outPrecision = 0;
  std::uint8_t clipPrecision = 0;
  std::uint8_t quality = 0;
  std::uint8_t pitchAndFamily = 0;
  std::string faceName;
};

struct LOGPEN {
  int style = PS_SOLID;
  int width = 1;  // 0 and 1 are both one pixel
  COLORREF color = 0;
};

struct LOGBRUSH {
  int style = BS_SOLID;
  COLORREF color = 0;
};

class Surface;

// ---- device contexts -------------------------------------------------------------------------

// Makes a device context drawing onto SURFACE (shared: a picture box keeps its bitmaps alive
// across the device contexts it hands out). The context starts with the black pen, the white
// brush (NULL_BRUSH when HOLLOW is set, as a picture box with transparent fill), the default
// font, TA_LEFT|TA_TOP, black text, R2_COPYPEN and ALTERNATE fill mode.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, bool hollowBrush = false);
BOOL DeleteDC(HDC dc);
// Hands a window's context back; contexts here belong to their creator, so this only checks it.
int ReleaseDC(std::int32_t window, HDC dc);
// The surface a context draws on (nullptr for a bad handle).
Surface* SurfaceOf(HDC dc);

// Closes a metafile context and returns the metafile's handle (0 when DC does not record a
// Windows metafile: an enhanced-metafile context stays open for its creator). The context is
// gone once a handle is returned.
HGDIOBJ CloseMetaFile(HDC dc);
// Frees a metafile handle CloseMetaFile returned.
BOOL DeleteMetaFile(HGDIOBJ metafile);
// For recorders: registers a closed metafile (kept alive until DeleteMetaFile) and returns
// its handle.
HGDIOBJ RegisterMetaFile(std::shared_ptr<void> metafile);

// ---- objects ----------------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  unsigned italic, unsigned underline, unsigned strikeOut, unsigned charSet,
                  unsigned outPrecision, unsigned clipPrecision, unsigned quality,
                  unsigned pitchAndFamily, const char* faceName);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
HGDIOBJ GetStockObject(int which);
// Selects OBJ (pen, brush or font) and returns the one it replaced; 0 on a bad handle.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
// Deletes a pen, brush, font or region; refuses a stock object or one selected into a context.
BOOL DeleteObject(HGDIOBJ obj);
// Number of live objects (pens, brushes, fonts, regions) and contexts: a leak detector for tests.
int LiveObjectCount();
int LiveDCCount();

// ---- state ------------------------------------------------------------------------------------

int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
unsigned SetTextAlign(HDC dc, unsigned align);
COLORREF SetTextColor(HDC dc, COLORREF color);
int SetPolyFillMode(HDC dc, int mode);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
// The window origin and extent of the mapping mode. The contexts here keep MM_TEXT, where both
// leave drawing unchanged; metafile recorders write them, so that readers know the picture's
// logical size.
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL GetCurrentPositionEx(HDC dc, POINT* position);

// ---- drawing ----------------------------------------------------------------------------------

// Line from the current position to (x, y), the end pixel excluded; the position moves there.
BOOL LineTo(HDC dc, int x, int y);
// Ellipse in the box (corners in any order, right and bottom exclusive), outlined with the pen
// and filled with the brush.
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// Counter-clockwise (as seen) arc of the ellipse in the box, from the radial through
// (xStart, yStart) to the radial through (xEnd, yEnd).
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
// Text in Windows-1252 at (x, y) by the text alignment, in the selected font and text colour;
// the background stays (transparent mode, as the picture box draws).
BOOL TextOutA(HDC dc, int x, int y, const char* text, int length);
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size);
// Text in UTF-16 (characters outside Windows-1252 too) as TextOutA draws it.
BOOL TextOutW(HDC dc, int x, int y, const char16_t* text, int length);

// ---- regions ----------------------------------------------------------------------------------

// Non-zero when the rectangle (its corners in any order) meets the region.
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL PtInRegion(HRGN region, int x, int y);
int GetRgnBox(HRGN region, RECT* box);

// ---- text helpers -----------------------------------------------------------------------------

// Windows-1252 bytes to UTF-8 (the undefined bytes 81, 8D, 8F, 90, 9D map to U+FFFD).
std::string Cp1252ToUtf8(std::string_view text);
// The code point of one Windows-1252 byte (U+FFFD for the five undefined ones).
char32_t Cp1252CodePoint(unsigned char byte);
// Appends the UTF-8 form of CP (a code point of the Basic Multilingual Plane or beyond).
void AppendUtf8(std::string& out, char32_t cp);
// UTF-16 to UTF-8 (a lone surrogate becomes U+FFFD).
std::string Utf16ToUtf8(std::u16string_view text);
// The Windows-1252 byte of a code point; 0 when the code page has none (or for U+0000).
unsigned char Cp1252ByteOf(char32_t cp);

}  // namespace gdi
