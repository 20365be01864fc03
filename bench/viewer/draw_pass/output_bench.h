// The output passes beside the screen pass of the drawing-pass benchmark: the extents view
// exported as an enhanced metafile and as a placeable Windows metafile (SaveWMF) and printed on
// the PDF printer (Plot), each timed as the host sees it (best of three), side by side with the
// screen pass of the same view. Each output call ends with the control's screen redraw, which
// the table also shows taken off.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/activex/printers.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace output_bench {

inline double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double MegaBytes(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<double>(n) / 1e6;
}

// SCREEN: the best screen pass of the extents on the same picture box.
inline void Run(pictor::DXF& d, double screen) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "pictor-bench-output-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return;
  activex::SetPdfOutputFolder(dir);
  d.View().PicturePrepare();
  d.View().Zoom(d.Store().gExtents);
  d.View().PictureRefresh();
  struct Row {
    const char* name;
    std::string file;
    double seconds = 1e30;
  } rows[] = {{"SaveWMF to an enhanced metafile", dir + "/out.emf"},
              {"SaveWMF to a placeable WMF", dir + "/out.wmf"},
              {"Plot extents on the PDF printer", ""}};
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 2; ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      d.SaveWMF(rows[k].file);
      rows[k].seconds = std::min(rows[k].seconds, Since(t0));
    }
    std::int16_t extents = pictor::dxfExtents;
    const auto t0 = std::chrono::steady_clock::now();
    d.Plot(extents);
    rows[2].seconds = std::min(rows[2].seconds, Since(t0));
    rows[2].file = activex::CurrentPrinter().LastOutput();
  }
  std::printf("%-34s %10s %10s %10s %12s\n", "output of the extents view", "s", "MB", "ratio",
              "ratio - redraw");
  std::printf("%-34s %10.3f %10s %10.2f %12s\n", "screen pass (1600x1200)", screen, "-", 1.0, "-");
  for (const Row& row : rows) {
    std::printf("%-34s %10.3f %10.1f %10.2f %12.2f\n", row.name, row.seconds, MegaBytes(row.file),
                row.seconds / screen, (row.seconds - screen) / screen);
  }
  activex::SetPdfOutputFolder("");
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace output_bench
