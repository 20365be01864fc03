// The pictor host's render command: the picture it writes, its options, failures and usage.
#include <cairo.h>

#include "tests/viewer/pictor_run.h"
#include "tests/viewer/viewer_util.h"

namespace {

using namespace viewer_test;

using Output = PictorOutput;

Output Render(const std::string& args) { return RunPictor("render " + args); }

// Colour (0xRRGGBB) of a pixel of a PNG file, or -1 when it cannot be read.
long PixelOf(const std::string& png, int x, int y, int* width = nullptr, int* height = nullptr) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  long colour = -1;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    if (width) *width = cairo_image_surface_get_width(s);
    if (height) *height = cairo_image_surface_get_height(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    colour = static_cast<long>(reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu);
  }
  cairo_surface_destroy(s);
  return colour;
}

TEST(PictorRender, WritesThePictureWithItsOptions) {
  Scratch s;
  // A red horizontal line on layer WALLS through the middle of extents 0..100 x 0..50.
  const std::string file = s.File(
      "a.dxf", Drawing(Pairs({{0, "LINE"}, {8, "WALLS"}, {62, "1"}, {10, "0"}, {20, "25"}, {11, "100"}, {21, "25"}}) +
                           Pairs({{0, "LINE"}, {8, "FRAME"}, {62, "5"}, {10, "0"}, {20, "0"}, {11, "100"}, {21, "50"}})));
  const std::string png = s.Path("a.png");
  Output out = Render("'" + file + "' -o '" + png + "' --size 200x100");
  ASSERT_EQ(out.status, 0) << out.text;
  int w = 0, h = 0;
  EXPECT_EQ(PixelOf(png, 40, 50, &w, &h), 0xFF0000);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 100);
  // The layer switched off, a black background.
  out = Render("'" + file + "' -o '" + png + "' --size 200x100 --layer-off walls --back-color 000000");
  ASSERT_EQ(out.status, 0) << out.text;
  EXPECT_EQ(PixelOf(png, 40, 50), 0x000000);
  EXPECT_EQ(PixelOf(png, 40, 80), 0x000080);  // the other layer still drawn (colour 5)
  EXPECT_EQ(PixelOf(png, 20, 10), 0x000000);
  // A window: the left half, four pixels a unit.
  out = Render("'" + file + "' -o '" + png + "' --size 200x200 --window 0,0,50,50");
  ASSERT_EQ(out.status, 0) << out.text;
  EXPECT_EQ(PixelOf(png, 150, 100), 0xFF0000);
  EXPECT_NE(out.text.find("window 0,0,50,50"), std::string::npos) << out.text;
}

TEST(PictorRender, FailuresAndUsage) {
  Scratch s;
  const std::string bad = s.File("bad.dxf", "not a drawing\r\n");
  Output out = Render("'" + bad + "' -o '" + s.Path("x.png") + "'");
  EXPECT_EQ(out.status, 1);
  EXPECT_NE(out.text.find("does not appear to be a DXF file."), std::string::npos) << out.text;
  const std::string good = s.File("g.dxf", Drawing(Pairs({{0, "LINE"}, {8, "0"}, {11, "1"}, {21, "1"}})));
  out = Render("'" + good + "' -o /nonexistent-folder/x.png");
  EXPECT_EQ(out.status, 1);
  EXPECT_NE(out.text.find("cannot write"), std::string::npos) << out.text;
  for (const char* args : {"", "a.dxf", "a.dxf -o", "a.dxf -o x.png --size 0x10", "a.dxf -o x.png --size 10",
                           "a.dxf -o x.png --window 1,2,3", "a.dxf -o x.png --back-color red",
                           "a.dxf -o x.png --bogus", "a.dxf b.dxf -o x.png"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Render(args).status, 2);
  }
  EXPECT_EQ(Render("--help").status, 0);
}

}  // namespace
