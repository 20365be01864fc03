// Every enhanced metafile the viewer writes for the text drawings of the corpus, read by two
// programs nobody here wrote: LibreOffice Draw (headless conversion to PNG) and Inkscape (PNG
// export), each compared with the screen picture of the same view (what `pictor render`
// writes). The placeable Windows metafiles go through LibreOffice too.
//
// Comparison: the ink (pixels that are not white) of both pictures, cut to its bounding box and
// laid on a grid of cells of about six pixels (at most 32 x 24); the share of cells inked in both of those inked in either
// (intersection over union) must reach kMinimumOverlap (kMinimumOverlapInkscape). The readers' own line rendering (anti-
// aliasing, cap styles, dash lengths) moves ink by a pixel or two, which the grid absorbs.
//
// Set PICTOR_INTEROP_KEEP to a folder to keep every picture for looking at them side by side.
// A reader that is not installed fails the test: `make interop` installs both.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/activex/host.h"
#include "tests/viewer/viewer_util.h"
#include "tests/viewer_output/output_util.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace {

using namespace pictor;
using namespace viewer_output_test;
namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 480;
constexpr int kGridX = 32, kGridY = 24;
// LibreOffice draws the corpus alike (0.86 and more); Inkscape draws cosmetic dashes in its own
// lengths and anti-aliases small texts (0.77 and more).
constexpr double kMinimumOverlap = 0.75;
constexpr double kMinimumOverlapInkscape = 0.65;
// Fewer ink pixels than this on the screen (a drawing in white on white) are not compared.
constexpr int kLeastInk = 200;

// The ink of a PNG (alpha below one half counts as white) and its bounding box.
struct Ink {
  bool read = false;
  int width = 0, height = 0;
  int pixels = 0;
  int left = 0, top = 0, right = -1, bottom = -1;
  std::vector<bool> mask;
};

Ink InkOf(const std::string& png) {
  Ink ink;
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return ink;
  }
  ink.read = true;
  ink.width = cairo_image_surface_get_width(s);
  ink.height = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
  const unsigned char* data = cairo_image_surface_get_data(s);
  ink.mask.assign(static_cast<std::size_t>(ink.width) * static_cast<std::size_t>(ink.height), false);
  ink.left = ink.width;
  ink.top = ink.height;
  for (int y = 0; y < ink.height; ++y) {
    for (int x = 0; x < ink.width; ++x) {
      const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
      if (alpha && (p >> 24) < 128) continue;
      const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (r >= 200 && g >= 200 && b >= 200) continue;
      ink.mask[static_cast<std::size_t>(y * ink.width + x)] = true;
      ++ink.pixels;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  cairo_surface_destroy(s);
  return ink;
}

// INK's bounding box laid on a grid of GX x GY cells: which cells hold ink.
std::vector<bool> Cells(const Ink& ink, int gx, int gy) {
  std::vector<bool> cells(static_cast<std::size_t>(gx * gy), false);
  if (ink.pixels == 0) return cells;
  const double cw = (ink.right - ink.left + 1) / static_cast<double>(gx);
  const double ch = (ink.bottom - ink.top + 1) / static_cast<double>(gy);
  for (int y = ink.top; y <= ink.bottom; ++y) {
    for (int x = ink.left; x <= ink.right; ++x) {
      if (!ink.mask[static_cast<std::size_t>(y * ink.width + x)]) continue;
      const int cx = std::min(gx - 1, static_cast<int>((x - ink.left) / cw));
      const int cy = std::min(gy - 1, static_cast<int>((y - ink.top) / ch));
      cells[static_cast<std::size_t>(cy * gx + cx)] = true;
    }
  }
  return cells;
}

// Intersection over union of the inked cells; the grid has cells of about 6 pixels of the
// reference picture, at most kGridX x kGridY.
double Overlap(const Ink& reference, const Ink& other) {
  if (reference.pixels == 0 && other.pixels == 0) return 1;
  const int gx = std::clamp((reference.right - reference.left + 1) / 6, 1, kGridX);
  const int gy = std::clamp((reference.bottom - reference.top + 1) / 6, 1, kGridY);
  const std::vector<bool> a = Cells(reference, gx, gy), b = Cells(other, gx, gy);
  int both = 0, either = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    both += a[i] && b[i];
    either += a[i] || b[i];
  }
  return either == 0 ? 0 : static_cast<double>(both) / either;
}

bool Installed(const char* program) {
  if (Run(std::string("command -v ") + program)) return true;
  ADD_FAILURE() << program << " is not installed: run `scripts/setup interop` (make interop does)";
  return false;
}

struct Exported {
  std::string stem;
  std::string reference;  // the screen picture
  std::string emf;
  std::string wmf;
  bool drawn = false;  // the screen pass drew the view (else the picture box holds a notice)
};

class Interop : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* keep = std::getenv("PICTOR_INTEROP_KEEP");
    dir = keep && *keep ? fs::path(keep) : scratch.Dir();
    fs::create_directories(dir / "lo-emf");
    fs::create_directories(dir / "lo-wmf");
    fs::create_directories(dir / "ink");
    for (const std::string& path : CorpusTextDrawings()) {
      Exported e;
      e.stem = fs::path(path).stem().string();
      DXF control;
      control.Resize(kWidth, kHeight);
      control.NewerEntities(true);  // as pictor render reads drawings
      control.filename(path);
      try {
        e.drawn = control.Regen(dxfMergeNew) != 0;
      } catch (const vb::Error&) {
        continue;  // the loader refuses it: no picture to compare
      }
      e.reference = (dir / (e.stem + ".render.png")).string();
      ASSERT_TRUE(control.View().picPictor.SaveScreenPng(e.reference));
      e.emf = (dir / (e.stem + ".emf")).string();
      e.wmf = (dir / (e.stem + ".wmf")).string();
      control.SaveWMF(e.emf);
      ASSERT_EQ(control.LastExport(), dxfExportFile) << e.stem;
      control.SaveWMF(e.wmf);
      ASSERT_EQ(control.LastExport(), dxfExportFile) << e.stem;
      drawings.push_back(e);
    }
  }

  // LibreOffice converts all files of one kind in one run (its start-up is the slow part).
  void LibreOffice(const std::string& kind) {
    std::string command = "soffice -env:UserInstallation=file://" + (dir / "lo-profile").string() +
                          " --headless --convert-to png --outdir " + Quoted((dir / ("lo-" + kind)).string());
    for (const Exported& e : drawings) command += " " + Quoted(kind == "emf" ? e.emf : e.wmf);
    ASSERT_TRUE(viewer_output_test::Run(command + " > /dev/null")) << "soffice failed";
  }

  viewer_test::Scratch scratch;
  activex::MessageBoxRecorder boxes;
  fs::path dir;
  std::vector<Exported> drawings;
};

TEST_F(Interop, LibreOfficeAndInkscapeDrawEveryEnhancedMetafileAsTheScreenShowsIt) {
  if (drawings.empty()) GTEST_SKIP() << "the shared corpus is not beside the project";
  if (!Installed("soffice") || !Installed("inkscape")) return;
  LibreOffice("emf");
  std::printf("%-40s %8s %8s %8s\n", "drawing", "ink px", "LO", "Inkscape");
  for (const Exported& e : drawings) {
    SCOPED_TRACE(e.stem);
    const Ink reference = InkOf(e.reference);
    ASSERT_TRUE(reference.read);
    const std::string lo = (dir / "lo-emf" / (e.stem + ".png")).string();
    const Ink office = InkOf(lo);
    EXPECT_TRUE(office.read) << "LibreOffice made no picture of " << e.emf;
    const std::string inkPng = (dir / "ink" / (e.stem + ".png")).string();
    EXPECT_TRUE(viewer_output_test::Run("inkscape " + Quoted(e.emf) + " --export-type=png --export-background=white "
                    "--export-background-opacity=1 --export-filename=" + Quoted(inkPng) + " > /dev/null"))
        << "Inkscape refused " << e.emf;
    const Ink inkscape = InkOf(inkPng);
    EXPECT_TRUE(inkscape.read);
    if (!e.drawn) {
      // The pass stopped before drawing (extents of no width, a scale out of range): the
      // screen shows a notice, which belongs to the picture box, not to the metafile.
      std::printf("%-40s %8s %8d %8d (nothing drawn: no ink expected)\n", e.stem.c_str(), "-", office.pixels,
                  inkscape.pixels);
      EXPECT_EQ(office.pixels, 0);
      EXPECT_EQ(inkscape.pixels, 0);
      continue;
    }
    if (reference.pixels < kLeastInk) {
      // Drawn, but (nearly) all in the background's colour (white entities on white): the
      // readers' anti-aliased glyph edges are most of what they show; too little to compare.
      std::printf("%-40s %8d %8d %8d (too little ink on the screen to compare)\n", e.stem.c_str(),
                  reference.pixels, office.pixels, inkscape.pixels);
      continue;
    }
    const double lo_ = Overlap(reference, office), ink_ = Overlap(reference, inkscape);
    std::printf("%-40s %8d %8.2f %8.2f\n", e.stem.c_str(), reference.pixels, lo_, ink_);
    EXPECT_GE(lo_, kMinimumOverlap) << "LibreOffice: " << lo;
    EXPECT_GE(ink_, kMinimumOverlapInkscape) << "Inkscape: " << inkPng;
    // Inkscape keeps the picture's pixel size.
    EXPECT_EQ(inkscape.width, kWidth);
    EXPECT_EQ(inkscape.height, kHeight);
  }
}

TEST_F(Interop, LibreOfficeDrawsEveryPlaceableWindowsMetafile) {
  if (drawings.empty()) GTEST_SKIP() << "the shared corpus is not beside the project";
  if (!Installed("soffice")) return;
  LibreOffice("wmf");
  for (const Exported& e : drawings) {
    SCOPED_TRACE(e.stem);
    const Ink reference = InkOf(e.reference);
    const Ink office = InkOf((dir / "lo-wmf" / (e.stem + ".png")).string());
    EXPECT_TRUE(office.read) << "LibreOffice made no picture of " << e.wmf;
    if (e.drawn && reference.pixels >= kLeastInk) {
      EXPECT_GE(Overlap(reference, office), kMinimumOverlap);
    }
  }
}

}  // namespace
