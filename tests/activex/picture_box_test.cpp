// Picture box: persistent and screen bitmaps, scale modes, draw modes, text at the position.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "platform/activex/picture_box.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/raster_surface.h"

namespace {

using activex::PictureBox;
// A new box shows this colour wherever nothing was drawn, so the tests use it to mean an untouched
// pixel.
constexpr gdi::COLORREF kWhite = gdi::RGB(255, 255, 255);
constexpr gdi::COLORREF kRed = gdi::RGB(255, 0, 0);

// Counts the pixels that differ from background, in the screen bitmap or else the persistent one.
// Zero means the whole bitmap has that one colour.
int CountNot(const PictureBox& box, gdi::COLORREF background, bool screen) {
  int n = 0;
  for (int y = 0; y < box.PixelHeight(); ++y)
    for (int x = 0; x < box.PixelWidth(); ++x)
      if ((screen ? box.ScreenPixel(x, y) : box.PersistentPixel(x, y)) != background) ++n;
  return n;
}

TEST(PictureBox, PersistentDrawingWaitsForRefresh) {
  PictureBox box(60, 40);
  box.SetAutoRedraw(true);
  box.Line(0, 10, 59, 10, kRed);
  EXPECT_EQ(box.PersistentPixel(20, 10), kRed);
  // The line is in the persistent bitmap only. The screen stays as it was until Refresh copies it
  // over.
  EXPECT_EQ(box.ScreenPixel(20, 10), kWhite);
  box.Refresh();
  EXPECT_EQ(box.ScreenPixel(20, 10), kRed);
  EXPECT_EQ(box.RefreshCount(), 1);
  // With persistent drawing off, drawing goes straight to the screen and Refresh keeps it.
  box.SetAutoRedraw(false);
  box.Line(0, 20, 59, 20, kRed);
  EXPECT_EQ(box.ScreenPixel(20, 20), kRed);
  EXPECT_EQ(box.PersistentPixel(20, 20), kWhite);
  // Row 20 exists on the screen but not in the persistent bitmap, so a Refresh that copied
  // everything regardless of the mode would wipe it out here.
  box.Refresh();
  EXPECT_EQ(box.ScreenPixel(20, 20), kRed);
}

TEST(PictureBox, RefreshAlwaysLeavesTheScreenEqualToThePersistentBitmap) {
  // Refresh copies only what changed; random drawing between refreshes, with persistent
  // drawing switched off and on now and then, must still leave the two bitmaps equal.
  PictureBox box(97, 61);  // not a whole number of tiles
  // The fixed seed repeats the same sequence on each run of a build, so a failing step can be
  // reproduced.
  std::mt19937 rng(3);
  // Coordinates run 20 pixels past each edge of the 97 by 61 box, so shapes are also clipped.
  // Values 6 to 9 of op take the default case, which makes plain lines the most frequent
  // operation.
  std::uniform_int_distribution<int> x(-20, 117), y(-20, 81), op(0, 9);
  box.SetAutoRedraw(true);
  for (int step = 0; step < 300; ++step) {
    switch (op(rng)) {
      case 0: box.SetAutoRedraw(!box.AutoRedraw()); break;
      case 1: box.Circle(x(rng), y(rng), std::abs(x(rng)) % 30, 0xFF00); break;
      case 2: box.Line(x(rng), y(rng), x(rng), y(rng), 0xFF, true, true); break;
      case 3: box.SetCurrentX(x(rng)); box.SetCurrentY(y(rng)); box.Print("Tile"); break;
      case 4: box.SetDrawWidth(1 + step % 4); break;
      // Clears only when the step is also a multiple of 7, so that drawing can build up between
      // clears.
      case 5: if (step % 7 == 0) box.Cls(); break;
      default: box.Line(x(rng), y(rng), x(rng), y(rng), 0xFF0000); break;
    }
    // The bitmaps are compared only while persistent drawing is on. While it is off they may
    // differ, because drawing then reaches the screen alone.
    if (step % 3 == 0 && box.AutoRedraw()) {
      box.Refresh();
      for (int py = 0; py < box.PixelHeight(); ++py)
        for (int px = 0; px < box.PixelWidth(); ++px)
          ASSERT_EQ(box.ScreenPixel(px, py), box.PersistentPixel(px, py)) << step << " " << px << "," << py;
    }
  }
}

TEST(PictureBox, ClsClearsToTheBackColour) {
  PictureBox box(30, 20);
  box.SetAutoRedraw(true);
  EXPECT_EQ(box.BackColor(), activex::vbWindowBackground);
  EXPECT_EQ(box.PersistentPixel(3, 3), kWhite);  // the window background colour
  box.SetBackColor(0);
  EXPECT_EQ(CountNot(box, 0, false), 0);
  box.Line(0, 0, 29, 19, kRed);
  // Moved away from 0 so that the reset of the position by Cls can be seen.
  box.SetCurrentX(5);
  box.Cls();
  EXPECT_EQ(CountNot(box, 0, false), 0);
  EXPECT_EQ(CountNot(box, 0, true), 0);
  EXPECT_EQ(box.CurrentX(), 0);
}

TEST(PictureBox, MillimetreScaleConvertsToPixels) {
  // At 96 pixels per inch the width is exactly 25.4 mm, and 48 pixels are 12.7 mm.
  PictureBox box(96, 48);
  box.SetScaleMode(activex::vbMillimeters);
  EXPECT_NEAR(box.ScaleWidth(), 25.4, 1e-9);
  EXPECT_NEAR(box.ScaleHeight(), 12.7, 1e-9);
  // 6.35 mm * 96 / 25.4 = 24. The white pixel in row 23 shows that the line is not one row too
  // high.
  box.Line(0, 6.35, 25.4, 6.35, kRed);  // the middle row, 24 pixels down
  EXPECT_EQ(box.ScreenPixel(40, 24), kRed);
  EXPECT_EQ(box.ScreenPixel(40, 23), kWhite);
  box.SetScaleMode(activex::vbPixels);
  EXPECT_EQ(box.ScaleWidth(), 96);
}

TEST(PictureBox, InvertModeTwiceRestoresTheBitmap) {
  PictureBox box(50, 50);
  // Drawn before the mode changes, so the bitmap to be restored holds more than plain background.
  box.Line(0, 0, 49, 49, kRed);
  box.SetDrawMode(activex::vbInvert);
  std::vector<gdi::COLORREF> before;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) before.push_back(box.ScreenPixel(x, y));
  // Both passes flip a given pixel the same number of times, even where the shapes cross. The
  // total is therefore even and each pixel returns to its first colour.
  for (int pass = 0; pass < 2; ++pass) {
    box.Line(5, 40, 45, 5);
    box.Line(10, 10, 40, 30, -1, true);
    box.Circle(25, 25, 12);
  }
  std::vector<gdi::COLORREF> after;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) after.push_back(box.ScreenPixel(x, y));
  EXPECT_EQ(before, after);
}

TEST(PictureBox, BoxAndFilledBoxAndCircle) {
  PictureBox box(40, 40);
  // Both corners belong to the filled box: 15,15 is red and 16,16 is the first pixel outside on
  // the diagonal.
  box.Line(5, 5, 15, 15, kRed, true, true);
  EXPECT_EQ(box.ScreenPixel(10, 10), kRed);
  EXPECT_EQ(box.ScreenPixel(15, 15), kRed);
  EXPECT_EQ(box.ScreenPixel(16, 16), kWhite);
  // Radius 5 around 25,25 puts the outline at x = 30 on the right and y = 20 at the top.
  box.Circle(25, 25, 5, kRed);
  EXPECT_EQ(box.ScreenPixel(30, 25), kRed);
  EXPECT_EQ(box.ScreenPixel(25, 20), kRed);
  EXPECT_EQ(box.ScreenPixel(25, 25), kWhite);  // transparent fill
}

TEST(PictureBox, PrintDrawsBelowTheCurrentPositionAndMovesToTheNextLine) {
  PictureBox box(200, 60);
  box.SetCurrentX(20);
  box.SetCurrentY(10);
  // Measured before printing, since the size bounds the pixels checked below and gives the
  // expected new position.
  double w = box.TextWidth("Zoom out of range");
  double h = box.TextHeight("Zoom out of range");
  EXPECT_GT(w, 40);
  EXPECT_GE(h, 10);
  EXPECT_LT(h, 20);
  box.Print("Zoom out of range");
  int lit = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      if (box.ScreenPixel(x, y) != kWhite) {
        ++lit;
        // The position is the top left corner of the text, not its baseline, so nothing may appear
        // above y = 10. Sideways, one pixel of slack is allowed.
        EXPECT_GE(y, 10);
        EXPECT_LT(y, 10 + h + 1);
        EXPECT_GE(x, 19);
        EXPECT_LE(x, 20 + w + 1);
      }
  // Without this count the checks in the loop would also pass if nothing had been printed.
  EXPECT_GT(lit, 30);
  // Printing returns to x = 0, not to the starting x = 20, and moves down by one text height.
  EXPECT_EQ(box.CurrentX(), 0);
  EXPECT_EQ(box.CurrentY(), 10 + h);
}

TEST(PictureBox, HandlesAndPng) {
  PictureBox a(20, 10), b(20, 10);
  EXPECT_NE(a.hWnd(), 0);
  EXPECT_NE(a.hWnd(), b.hWnd());
  gdi::HDC screen = a.hDC();
  a.SetAutoRedraw(true);
  // hDC follows the drawing mode: with persistent drawing on it names the context of the
  // persistent surface. A handle fetched before the switch still differs from it, so fetch it
  // again after a change.
  EXPECT_NE(a.hDC(), screen);
  EXPECT_EQ(gdi::SurfaceOf(a.hDC()), &a.PersistentSurface());
  std::string png = ::testing::TempDir() + "picture_box_test.png";
  ASSERT_TRUE(a.SaveScreenPng(png));
  std::ifstream in(png, std::ios::binary);
  std::string magic(4, '\0');
  in.read(magic.data(), 4);
  // These are the first four bytes of the PNG signature. The hex escape ends before P, which is
  // not a hex digit.
  EXPECT_EQ(magic, "\x89PNG");
  std::remove(png.c_str());
  a.Resize(30, 15);
  EXPECT_EQ(a.PixelWidth(), 30);
  EXPECT_EQ(a.ClientRect().bottom, 15);
}

TEST(PictureBox, LeavesNoObjectsBehind) {
  // The counts are compared with their values before the box existed, not with zero, so objects
  // held elsewhere in the process do not matter.
  int objects = gdi::LiveObjectCount(), contexts = gdi::LiveDCCount();
  {
    // The box dies at the end of this block. Anything its setters, drawing or resize left behind
    // would then raise the counts.
    PictureBox box(20, 20);
    box.SetForeColor(kRed);
    box.SetFontName("Courier New");
    box.SetDrawWidth(3);
    box.Line(0, 0, 10, 10);
    box.Print("x");
    box.Resize(25, 25);
  }
  EXPECT_EQ(gdi::LiveObjectCount(), objects);
  EXPECT_EQ(gdi::LiveDCCount(), contexts);
}

}  // namespace
