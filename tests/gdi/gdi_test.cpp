// Device contexts on the raster and PDF back ends: which pixels pens, fills and text light.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/pdf_surface.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/raster_surface.h"

namespace {

using namespace gdi;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// A white raster surface with a context on it; checks on exit that nothing leaked.
struct Canvas {
  std::shared_ptr<RasterSurface> surface;
  HDC dc;
  int objectsBefore;
  // Members are set in the order of their declaration, so the count is taken when the context
  // already exists. The destructor therefore compares before it deletes the context.
  Canvas(int w, int h, bool hollow = true)
      : surface(std::make_shared<RasterSurface>(w, h, kWhite)),
        dc(CreateSurfaceDC(surface, hollow)),
        objectsBefore(LiveObjectCount()) {}
  ~Canvas() {
    EXPECT_EQ(LiveObjectCount(), objectsBefore) << "a GDI object leaked";
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return surface->GetPixel(x, y); }
  // Anything not white counts as lit, so white drawing goes unnoticed here.
  std::set<std::pair<int, int>> Lit() const {
    std::set<std::pair<int, int>> lit;
    for (int y = 0; y < surface->Height(); ++y)
      for (int x = 0; x < surface->Width(); ++x)
        if (At(x, y) != kWhite) lit.insert({x, y});
    return lit;
  }
  void Line(int x0, int y0, int x1, int y1, int style = PS_SOLID, int width = 1,
            COLORREF color = 0) {
    HPEN pen = CreatePen(style, width, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    // The old pen goes back first, because a pen that is still selected is not deleted and would
    // show up as a leak.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  // Copies the colour of each pixel, so a comparison also sees changes between two colours that
  // Lit would treat alike.
  std::vector<std::uint32_t> Bytes() const {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < surface->Height(); ++y)
      for (int x = 0; x < surface->Width(); ++x) out.push_back(At(x, y));
    return out;
  }
};

// Lines include their start and exclude their end, so x runs from 10 to 49, which makes 40 pixels.
TEST(GdiLine, HorizontalLineLandsOnItsRowWithoutItsEndPixel) {
  Canvas c(64, 40);
  c.Line(10, 20, 50, 20, PS_SOLID, 1, kRed);
  auto lit = c.Lit();
  EXPECT_EQ(lit.size(), 40u);
  for (int x = 10; x < 50; ++x) EXPECT_EQ(c.At(x, 20), kRed) << x;
  EXPECT_EQ(c.At(50, 20), kWhite);
  EXPECT_EQ(c.At(9, 20), kWhite);
}

TEST(GdiLine, BresenhamHasOnePixelPerMajorStepAndEndsNextToTheEndPoint) {
  // The fixed seed repeats the same lines in each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(0, 99);
  for (int i = 0; i < 200; ++i) {
    POINT a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
    std::vector<POINT> pixels;
    detail::ForEachLinePixel(a, b, 100, 100, [&](int x, int y, std::int64_t) {
      pixels.push_back({x, y});
    });
    // A line takes one pixel per step along its longer axis: (0,0) to (5,2) gives 5, with the end
    // point left out.
    int major = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    ASSERT_EQ(static_cast<int>(pixels.size()), major);
    // Equal ends give no pixel, and front and back need at least one.
    if (major == 0) continue;
    EXPECT_EQ(pixels.front(), a);
    EXPECT_LE(std::abs(pixels.back().x - b.x), 1);
    EXPECT_LE(std::abs(pixels.back().y - b.y), 1);
    for (std::size_t k = 1; k < pixels.size(); ++k) {  // 8-connected
      EXPECT_LE(std::abs(pixels[k].x - pixels[k - 1].x), 1);
      EXPECT_LE(std::abs(pixels[k].y - pixels[k - 1].y), 1);
    }
  }
}

TEST(GdiLine, ClippingKeepsThePixelsOfTheUnclippedLine) {
  // Drawn on a 100 x 100 surface, a line with far-away ends lights exactly the pixels that the
  // same line lights inside that square of a large surface.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(-300, 400);
  for (int i = 0; i < 300; ++i) {
    POINT a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
    std::set<std::pair<int, int>> small, big;
    detail::ForEachLinePixel(a, b, 100, 100, [&](int x, int y, std::int64_t s) {
      // The key is unique because y stays below 100. The third value is compared as well, so a
      // clipped line must report the same number at a pixel as the whole line, which keeps a
      // pattern counted along it in step.
      small.insert({x * 1000 + y, static_cast<int>(s)});
    });
    // The shift moves all coordinates into 0 to 700, inside the 1000 x 1000 area, so this line is
    // not clipped and can serve as the reference.
    POINT a2{a.x + 300, a.y + 300}, b2{b.x + 300, b.y + 300};
    detail::ForEachLinePixel(a2, b2, 1000, 1000, [&](int x, int y, std::int64_t s) {
      x -= 300;
      y -= 300;
      if (x >= 0 && y >= 0 && x < 100 && y < 100) big.insert({x * 1000 + y, static_cast<int>(s)});
    });
    ASSERT_EQ(small, big) << a.x << "," << a.y << " " << b.x << "," << b.y;
  }
}

TEST(GdiLine, FarAwayEndsCostOnlyTheVisibleSteps) {
  Canvas c(50, 10);
  // The ends are 4000000000 apart, more than a 32-bit int holds, so the difference must be taken
  // in a wider type. Walking each step would also take far too long for the 50 visible pixels.
  c.Line(-2000000000, 5, 2000000000, 5);
  EXPECT_EQ(c.Lit().size(), 50u);
}

TEST(GdiLine, CosmeticDashPatternsCountPixels) {
  struct Row {
    int style;
    const char* pattern;  // one period, '#' on, '.' off
  };
  const Row rows[] = {
      {PS_DASH, "##################......"},
      {PS_DOT, "###..."},
      {PS_DASHDOT, "#########......###......"},
      {PS_DASHDOTDOT, "#########...###...###..."},
      {PS_SOLID, "#"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.style);
    Canvas c(120, 3);
    c.Line(0, 1, 96, 1, row.style);
    std::string period(row.pattern);
    // The pattern starts with the line and repeats by its length. For PS_DASH, which has 24
    // pixels, x = 17 is on, 18 is off and 24 is on again.
    for (int x = 0; x < 96; ++x)
      EXPECT_EQ(c.At(x, 1) != kWhite, period[static_cast<std::size_t>(x) % period.size()] == '#') << x;
    // Vertical lines count along Y the same way.
    Canvas v(3, 120);
    v.Line(1, 0, 1, 96, row.style);
    for (int y = 0; y < 96; ++y)
      EXPECT_EQ(v.At(1, y) != kWhite, period[static_cast<std::size_t>(y) % period.size()] == '#') << y;
  }
}

TEST(GdiLine, WidePenCoversItsWidthAndIsSolid) {
  Canvas c(60, 30);
  c.Line(10, 15, 50, 15, PS_DASH, 5, kRed);
  // Width 5 around row 15 covers rows 13 to 17, without gaps although the pen asks for dashes. The
  // columns near both ends are left out, since the shape of the ends is not under test.
  for (int x = 12; x < 48; ++x)
    for (int y = 13; y <= 17; ++y) EXPECT_EQ(c.At(x, y), kRed) << x << "," << y;
  EXPECT_EQ(c.At(30, 10), kWhite);
  EXPECT_EQ(c.At(30, 20), kWhite);
}

TEST(GdiEllipse, OutlineStaysInsideItsBoxAndTouchesEverySide) {
  for (int w = 2; w <= 40; w += 3) {
    for (int h = 2; h <= 40; h += 5) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      // Right and bottom lie outside the box, so the last column and row that may be lit are right
      // - 1 and bottom - 1.
      RECT box{5, 7, 5 + w, 7 + h};
      std::vector<POINT> pixels;
      detail::EllipsePixels(box, 100, 100, pixels);
      ASSERT_FALSE(pixels.empty());
      int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
      for (POINT p : pixels) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
      }
      EXPECT_EQ(minX, box.left);
      EXPECT_EQ(maxX, box.right - 1);
      EXPECT_EQ(minY, box.top);
      EXPECT_EQ(maxY, box.bottom - 1);
      // Mirror symmetric about both axes of the box.
      std::set<std::pair<int, int>> set;
      for (POINT p : pixels) set.insert({p.x, p.y});
      for (POINT p : pixels) {
        // A column x mirrors to left + right - 1 - x. In a box from 5 to 7 the columns 5 and 6
        // swap.
        EXPECT_TRUE(set.count({box.left + box.right - 1 - p.x, p.y}));
        EXPECT_TRUE(set.count({p.x, box.top + box.bottom - 1 - p.y}));
      }
    }
  }
}

TEST(GdiEllipse, CirclePixelsLieOnTheRadius) {
  RECT box{0, 0, 81, 81};  // radius 40 about (40, 40)
  std::vector<POINT> pixels;
  detail::EllipsePixels(box, 100, 100, pixels);
  for (POINT p : pixels) EXPECT_NEAR(std::hypot(p.x - 40, p.y - 40), 40.0, 0.75);
  // A huge circle whose rim crosses the surface is sampled there and still on its radius.
  RECT huge{50 - 2000000, 50 - 1000000, 51, 51 + 1000000};  // rim through (50, 50)
  // The vector still holds the small circle, so the call must replace its contents. A leftover
  // such as (0, 40) would miss the huge radius by 50.
  detail::EllipsePixels(huge, 100, 100, pixels);
  ASSERT_FALSE(pixels.empty());
  for (POINT p : pixels) EXPECT_NEAR(std::hypot(p.x - (50.0 - 1e6), p.y - 50.0), 1e6, 1.0);
}

TEST(GdiEllipse, ArcRunsCounterClockwiseAsSeen) {
  Canvas c(60, 60);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HGDIOBJ old = SelectObject(c.dc, pen);
  // From the rightmost point to the top point: the upper-right quarter only.
  Arc(c.dc, 10, 10, 51, 51, 60, 30, 30, 0);
  SelectObject(c.dc, old);
  DeleteObject(pen);
  auto lit = c.Lit();
  ASSERT_FALSE(lit.empty());
  for (auto [x, y] : lit) {
    EXPECT_GE(x, 30);
    EXPECT_LE(y, 30);
  }
  EXPECT_TRUE(lit.count({50, 30}));
  EXPECT_TRUE(lit.count({30, 10}));
}

TEST(GdiMix, InvertTwiceRestoresEveryByte) {
  Canvas c(80, 60);
  c.Line(0, 0, 79, 59, PS_SOLID, 1, kRed);
  c.Line(0, 30, 79, 30, PS_SOLID, 7, RGB(0, 128, 255));
  const auto before = c.Bytes();
  // R2_NOT flips what is on the surface and ignores the pen colour. Both passes draw the same
  // pixels, so each is flipped an even number of times in total, even where shapes cross. Blended
  // edges or a dash pattern that carried on from the first pass would break this.
  SetROP2(c.dc, R2_NOT);
  for (int pass = 0; pass < 2; ++pass) {
    c.Line(5, 5, 70, 50);
    c.Line(5, 50, 70, 5, PS_DASH);
    c.Line(0, 40, 79, 10, PS_SOLID, 4);
    Ellipse(c.dc, 10, 10, 60, 45);
    const POINT tri[3] = {{2, 2}, {60, 10}, {20, 55}};
    Polygon(c.dc, tri, 3);
    if (pass == 0) {
      // Guards against a mode that draws nothing, which would pass the final comparison too.
      EXPECT_NE(c.Bytes(), before);
    }
  }
  EXPECT_EQ(c.Bytes(), before);
}

TEST(GdiRegion, RectInRegionByOverlap) {
  HRGN view = CreateRectRgn(0, 0, 100, 50);
  struct Row {
    RECT r;
    bool meets;
  };
  // Right and bottom edges don't belong to a rectangle, so one that ends at (0, 0) or starts at x
  // = 100 only touches the region and does not meet it. Swapped corners such as 20,20 to 10,10 are
  // put in order first, and a rectangle of zero width meets nothing.
  const Row rows[] = {
      {{10, 10, 20, 20}, true},   {{-10, -10, 0, 0}, false}, {{-10, -10, 1, 1}, true},
      {{100, 10, 120, 20}, false}, {{99, 49, 120, 80}, true}, {{20, 20, 10, 10}, true},
      {{-50, 10, 200, 11}, true},  {{5, 5, 5, 9}, false},     {{-5, 60, 200, 70}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.r.left) + "," + std::to_string(row.r.top) + "," +
                 std::to_string(row.r.right) + "," + std::to_string(row.r.bottom));
    EXPECT_EQ(RectInRegion(view, &row.r) != 0, row.meets);
  }
  DeleteObject(view);
}

TEST(GdiRegion, PolygonRegionFillsAlternately) {
  Canvas c(40, 40);
  const POINT square[4] = {{5, 5}, {25, 5}, {25, 25}, {5, 25}};
  HRGN rgn = CreatePolygonRgn(square, 4, ALTERNATE);
  HBRUSH brush = CreateSolidBrush(kRed);
  FillRgn(c.dc, rgn, brush);
  EXPECT_EQ(c.Lit().size(), 400u);  // 20 x 20, right and bottom edges excluded
  EXPECT_EQ(c.At(5, 5), kRed);
  EXPECT_EQ(c.At(25, 5), kWhite);
  DeleteObject(rgn);
  // A bow tie: its two triangles filled, the crossing point's surroundings split.
  const POINT bow[4] = {{0, 30}, {20, 39}, {20, 30}, {0, 39}};
  // The variable is reused, so the first region had to be deleted before or its handle would be
  // lost and counted as a leak.
  rgn = CreatePolygonRgn(bow, 4, ALTERNATE);
  FillRgn(c.dc, rgn, brush);
  EXPECT_EQ(c.At(1, 34), kRed);
  EXPECT_EQ(c.At(10, 31), kWhite);
  DeleteObject(rgn);
  DeleteObject(brush);
}

TEST(GdiObjects, SelectedObjectsAreNotDeletedAndStockObjectsStay) {
  Canvas c(10, 10);
  HPEN pen = CreatePen(PS_DOT, 1, kRed);
  HGDIOBJ old = SelectObject(c.dc, pen);
  EXPECT_NE(old, 0);
  EXPECT_EQ(DeleteObject(pen), 0);  // still selected
  // SelectObject returns what was selected until now. Once the pen is out of the context, deleting
  // it works.
  EXPECT_EQ(SelectObject(c.dc, old), pen);
  EXPECT_EQ(DeleteObject(pen), 1);
  EXPECT_EQ(SelectObject(c.dc, pen), 0);  // a deleted handle selects nothing
  // An unknown style gives the null handle and must not leave an object behind, which the
  // destructor of the canvas would notice.
  EXPECT_EQ(CreatePen(9, 1, 0), 0);
}

TEST(GdiText, PositiveHeightIsTheCellHeight) {
  Canvas c(200, 60);
  for (const char* face : {"Arial", "Courier New"}) {
    SCOPED_TRACE(face);
    HFONT font = CreateFontA(20, 0, 0, 0, 100, 0, 0, 0, 0, 6, 0, 2, 0, face);
    HGDIOBJ old = SelectObject(c.dc, font);
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "Hello", 5, &size));
    // The cell runs from the ascent to the descent, so the height is exactly the one asked for.
    // The width depends on the font found on the machine and gets a wide range.
    EXPECT_EQ(size.cy, 20);
    EXPECT_GT(size.cx, 30);
    EXPECT_LT(size.cx, 70);
    SelectObject(c.dc, old);
    DeleteObject(font);
  }
}

TEST(GdiText, BaselineAlignmentPutsGlyphsAboveTheReferenceRow) {
  for (unsigned horizontal : {TA_LEFT, TA_CENTER, TA_RIGHT}) {
    SCOPED_TRACE(horizontal);
    Canvas c(200, 60);
    HFONT font = CreateFontA(30, 0, 0, 0, 100, 0, 0, 0, 0, 6, 0, 2, 0, "Arial");
    HGDIOBJ old = SelectObject(c.dc, font);
    // The reference point (100, 40) fixes the baseline row, and the horizontal flag decides
    // whether the text starts, is centred or ends at x = 100.
    SetTextAlign(c.dc, TA_BASELINE | horizontal);
    SetTextColor(c.dc, kRed);
    TextOutA(c.dc, 100, 40, "HHH", 3);
    SIZE size;
    GetTextExtentPoint32A(c.dc, "HHH", 3, &size);
    SelectObject(c.dc, old);
    DeleteObject(font);
    auto lit = c.Lit();
    ASSERT_FALSE(lit.empty());
    int minX = 1000, maxX = -1;
    for (auto [x, y] : lit) {
      EXPECT_LT(y, 40);  // H has no descender
      EXPECT_GT(y, 10);
      // Exactly the text colour: glyphs are drawn without blended edge pixels.
      EXPECT_EQ(c.At(x, y), kRed);
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    }
    int expectLeft = horizontal == TA_LEFT ? 100 : horizontal == TA_CENTER ? 100 - size.cx / 2 : 100 - size.cx;
    // The extent includes the blank margins beside the letters, hence the tolerance of a few
    // pixels.
    EXPECT_NEAR(minX, expectLeft, 4);
    EXPECT_NEAR(maxX, expectLeft + size.cx, 5);
  }
}

// Characters the chosen font lacks (Arial's stand-in has neither a snowman nor an umbrella)
// come from a fallback font: each draws its own glyph, not the one missing-glyph box of the
// chosen font for both.
TEST(GdiText, MissingCharactersComeFromAFallbackFont) {
  // Each call has its own canvas, so the two pixel sets can be compared directly.
  auto draw = [](char16_t ch) {
    Canvas c(120, 80);
    HFONT font = CreateFontA(50, 0, 0, 0, 100, 0, 0, 0, 0, 6, 0, 2, 0, "Arial");
    HGDIOBJ old = SelectObject(c.dc, font);
    SetTextAlign(c.dc, TA_BASELINE);
    SetTextColor(c.dc, kRed);
    TextOutW(c.dc, 20, 60, &ch, 1);
    SelectObject(c.dc, old);
    DeleteObject(font);
    return c.Lit();
  };
  const auto snowman = draw(u'\u2603');
  const auto umbrella = draw(u'\u2602');
  // A blank drawing would also differ from the other one, so both must have a fair number of
  // pixels.
  EXPECT_GT(snowman.size(), 50u);
  EXPECT_GT(umbrella.size(), 50u);
  EXPECT_NE(snowman, umbrella);
}

TEST(GdiText, EscapementRotatesCounterClockwise) {
  Canvas c(100, 100);
  // The escapement is in tenths of a degree, so 900 turns the text by 90 degrees.
  HFONT font = CreateFontA(16, 0, 900, 0, 100, 0, 0, 0, 0, 6, 0, 2, 0, "Arial");
  HGDIOBJ old = SelectObject(c.dc, font);
  SetTextAlign(c.dc, TA_BASELINE);
  TextOutA(c.dc, 50, 90, "HHHHH", 5);
  SelectObject(c.dc, old);
  DeleteObject(font);
  // 90 degrees: the text runs upwards from (50, 90), glyphs left of the baseline column.
  for (auto [x, y] : c.Lit()) {
    EXPECT_LE(x, 50);
    EXPECT_LE(y, 90);
  }
  // The loop above passes when nothing is lit, so this makes sure that text was drawn.
  EXPECT_GT(c.Lit().size(), 20u);
}

TEST(GdiText, Windows1252BecomesUtf8) {
  // Byte 0x80 is the euro sign in Windows-1252 and takes three bytes in UTF-8, while 0xE9 and 0xB0
  // take two each.
  EXPECT_EQ(Cp1252ToUtf8("A\x80\xE9\xB0"), "A\xE2\x82\xAC\xC3\xA9\xC2\xB0");
  // 0x81 has no character in this code page and becomes the replacement character U+FFFD.
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xEF\xBF\xBD");
  EXPECT_EQ(Cp1252ToUtf8(""), "");
}

TEST(GdiSurface, PngAndPdfFilesAreWritten) {
  std::string png = ::testing::TempDir() + "gdi_test.png";
  std::string pdf = ::testing::TempDir() + "gdi_test.pdf";
  {
    Canvas c(30, 20);
    c.Line(0, 10, 30, 10, PS_SOLID, 1, kRed);
    ASSERT_TRUE(c.surface->WritePng(png));
    cairo_surface_t* back = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(back), 30);
    // The stride counts bytes and may be larger than the width times four, so row 10 is located on
    // the byte pointer before the cast.
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        cairo_image_surface_get_data(back) + 10 * cairo_image_surface_get_stride(back));
    // Cairo keeps red in bits 16 to 23, whereas a COLORREF has it in the lowest byte. The mask
    // drops the top byte, which holds no colour.
    EXPECT_EQ(row[5] & 0xFFFFFFu, 0xFF0000u);
    cairo_surface_destroy(back);
    std::string error;
    EXPECT_FALSE(c.surface->WritePng("/nonexistent-folder/x.png", &error));
    EXPECT_FALSE(error.empty());
  }
  {
    auto surface = std::make_shared<PdfSurface>(pdf, 800, 600, 150);
    HDC dc = CreateSurfaceDC(surface);
    HPEN pen = CreatePen(PS_DASH, 1, kRed);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 10, 10, nullptr);
    LineTo(dc, 700, 500);
    Ellipse(dc, 100, 100, 300, 200);
    TextOutA(dc, 50, 50, "PDF", 3);
    SelectObject(dc, old);
    DeleteObject(pen);
    // The context goes first, while the shared pointer keeps the surface alive for Finish. The
    // file is only read back after that.
    DeleteDC(dc);
    ASSERT_TRUE(surface->Finish());
  }
  std::ifstream in(pdf, std::ios::binary);
  // Filled with zero bytes, so a file that can't be read fails the comparison.
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  std::remove(png.c_str());
  std::remove(pdf.c_str());
}

}  // namespace
