// Helpers of the output tests: the sample drawing, files read back, metafile headers, the
// picture box's pixels, and the programs of others that read what the control writes.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/viewer/viewer_util.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace viewer_output_test {

using Bytes = std::vector<std::uint8_t>;

// A square frame 0..100 (four lines, drawn first), a circle, an arc, a text and a solid.
inline std::string SampleDrawing() {
  using viewer_test::Pairs;
  const std::string header = viewer_test::Section(
      "HEADER", Pairs({{9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {9, "$EXTMAX"}, {10, "100"}, {20, "100"}}));
  std::string body;
  const double square[5][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    body += Pairs({{0, "LINE"}, {8, "0"}, {62, "1"}, {10, std::to_string(square[i][0])},
                   {20, std::to_string(square[i][1])}, {11, std::to_string(square[i + 1][0])},
                   {21, std::to_string(square[i + 1][1])}});
  }
  body += Pairs({{0, "CIRCLE"}, {8, "0"}, {62, "3"}, {10, "30"}, {20, "60"}, {40, "15"}});
  body += Pairs({{0, "ARC"}, {8, "0"}, {62, "5"}, {10, "70"}, {20, "60"}, {40, "15"}, {50, "0"}, {51, "180"}});
  body += Pairs({{0, "TEXT"}, {8, "0"}, {62, "7"}, {10, "10"}, {20, "10"}, {40, "8"}, {1, "Site 1"}});
  body += Pairs({{0, "SOLID"}, {8, "0"}, {62, "4"}, {10, "60"}, {20, "10"}, {11, "90"}, {21, "10"},
                 {12, "60"}, {22, "30"}, {13, "90"}, {23, "30"}});
  return viewer_test::Drawing(body, header);
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline std::uint16_t Word(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t Dword(const Bytes& b, std::size_t at) {
  return Word(b, at) | (static_cast<std::uint32_t>(Word(b, at + 2)) << 16);
}

struct EmfHeader {
  bool valid = false;
  gdi::RECT bounds, frame;
  std::uint32_t bytes = 0, records = 0;
  std::uint16_t handles = 0;
  std::u16string description;
};

// The header of an enhanced metafile; valid when type and signature are right.
inline EmfHeader ReadEmfHeader(const Bytes& b) {
  EmfHeader h;
  if (b.size() < 108 || Dword(b, 0) != 1 || Dword(b, 40) != 0x464D4520) return h;
  auto rect = [&](std::size_t at) {
    return gdi::RECT{static_cast<std::int32_t>(Dword(b, at)), static_cast<std::int32_t>(Dword(b, at + 4)),
                     static_cast<std::int32_t>(Dword(b, at + 8)), static_cast<std::int32_t>(Dword(b, at + 12))};
  };
  h.valid = true;
  h.bounds = rect(8);
  h.frame = rect(24);
  h.bytes = Dword(b, 48);
  h.records = Dword(b, 52);
  h.handles = Word(b, 56);
  const std::uint32_t n = Dword(b, 60), off = Dword(b, 64);
  for (std::uint32_t i = 0; i < n && off + 2 * i + 1 < b.size(); ++i) h.description.push_back(static_cast<char16_t>(Word(b, off + 2 * i)));
  return h;
}

// Records of an enhanced metafile, walked by their sizes up to EOF.
inline std::uint32_t CountEmfRecords(const Bytes& b) {
  std::uint32_t n = 0;
  std::size_t at = 0;
  while (at + 8 <= b.size()) {
    const std::uint32_t size = Dword(b, at + 4);
    if (size < 8 || at + size > b.size()) break;
    ++n;
    if (Dword(b, at) == 14) break;
    at += size;
  }
  return n;
}

inline std::vector<std::uint32_t> ScreenPixels(const pictor::DXF& control) {
  std::vector<std::uint32_t> px;
  const activex::PictureBox& box = control.View().picPictor;
  for (int y = 0; y < box.PixelHeight(); ++y)
    for (int x = 0; x < box.PixelWidth(); ++x) px.push_back(box.ScreenPixel(x, y));
  return px;
}

// Sets an environment variable for its lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Runs COMMAND (a shell command of fixed text and our own paths); its standard output, or
// nullopt when it did not exit with 0.
inline std::optional<std::string> Run(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

inline std::string Quoted(const std::string& path) {
  std::string q = "'";
  for (char c : path) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

// The SVG libwmf makes of a Windows metafile (a test failure when wmf2svg is missing or refuses).
inline std::string WmfToSvg(const std::string& wmf) {
  if (!Run("command -v wmf2svg")) {
    ADD_FAILURE() << "wmf2svg (Debian libwmf-bin) is not installed: run scripts/setup";
    return {};
  }
  const auto svg = Run("wmf2svg " + Quoted(wmf));
  EXPECT_TRUE(svg.has_value()) << "wmf2svg refused " << wmf;
  return svg.value_or(std::string());
}

inline bool HavePoppler() {
  if (Run("command -v pdftoppm") && Run("command -v pdfinfo")) return true;
  ADD_FAILURE() << "pdftoppm/pdfinfo (Debian poppler-utils) are not installed: run scripts/setup";
  return false;
}

inline int PdfPages(const std::string& pdf) {
  if (!HavePoppler()) return -1;
  const auto info = Run("pdfinfo " + Quoted(pdf));
  if (!info) return -1;
  const std::size_t at = info->find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info->c_str() + at + 6);
}

// The first page rendered by pdftoppm as PNG bytes (empty when it fails).
inline std::string PdfToPng(const std::string& pdf, const std::string& prefix) {
  if (!HavePoppler()) return {};
  if (!Run("pdftoppm -r 30 -png -singlefile " + Quoted(pdf) + " " + Quoted(prefix))) return {};
  return ReadText(prefix + ".png");
}

inline bool PdfRenders(const std::string& pdf) { return !PdfToPng(pdf, pdf + "-page").empty(); }

// The box of the non-white pixels of the first page, rendered at 30 pixels per inch.
struct PageInk {
  bool valid = false;
  int width = 0, height = 0;
  int left = 0, top = 0, right = -1, bottom = -1;
};
inline PageInk InkOfPage(const std::string& pdf) {
  PageInk ink;
  if (PdfToPng(pdf, pdf + "-ink").empty()) return ink;
  cairo_surface_t* s = cairo_image_surface_create_from_png((pdf + "-ink.png").c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    ink.width = cairo_image_surface_get_width(s);
    ink.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    ink.left = ink.width;
    ink.top = ink.height;
    for (int y = 0; y < ink.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
      for (int x = 0; x < ink.width; ++x) {
        if ((row[x] & 0xFFFFFF) == 0xFFFFFF) continue;
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
    }
    ink.valid = ink.right >= ink.left;
  }
  cairo_surface_destroy(s);
  return ink;
}

}  // namespace viewer_output_test

namespace viewer_output_test {

// Drawing records (lines, ellipses, arcs, polygons, region fills, pixels, texts) of the Windows
// metafile that starts at byte START of B.
inline int WmfDrawingRecords(const Bytes& b, std::size_t start) {
  int n = 0;
  std::size_t at = start + 18;
  while (at + 6 <= b.size()) {
    const std::uint32_t words = Dword(b, at);
    if (words < 3) break;
    switch (Word(b, at + 4)) {
      case 0x0213: case 0x0418: case 0x0817: case 0x0324: case 0x0228: case 0x041F: case 0x0A32: ++n;
    }
    at += 2ull * words;
  }
  return n;
}

// The text drawings of the shared corpus (binary DXF files left out), sorted; empty when the
// corpus is not beside the project.
inline std::vector<std::string> CorpusTextDrawings() {
  std::vector<std::string> out;
  if (std::string(GEO_CORPUS).empty()) return out;
  const std::filesystem::path dir = std::filesystem::path(GEO_CORPUS) / "dxf";
  if (!std::filesystem::is_directory(dir)) return out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".dxf") continue;
    if (ReadText(e.path().string()).rfind("AutoCAD Binary DXF", 0) == 0) continue;
    out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace viewer_output_test
