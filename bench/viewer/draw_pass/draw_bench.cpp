// Drawing-pass speed: the generated 50 MB drawing (the load benchmark's file, made here with
// the same recipe when it is missing) drawn at its extents by the control's pass on a
// 1600 x 1200 picture box, side by side with the floor of drawing the same lines, segments,
// circles, solids and texts with Cairo directly (one stroke or glyph run per entity, no
// culling, no objects made per entity). Prints entities per second and the ratio.
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/activex/host.h"
#include "platform/gdi/gdi.h"
#include "viewer/control/control_view.h"
#include "bench/viewer/draw_pass/output_bench.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void P(std::ofstream& out, int code, const std::string& value) {
  char c[8];
  std::snprintf(c, sizeof c, "%3d", code);
  out << c << "\r\n" << value << "\r\n";
}
void P(std::ofstream& out, int code, double value) {
  char v[32];
  std::snprintf(v, sizeof v, "%.6f", value);
  P(out, code, std::string(v));
}

// PREFIX followed by N (snprintf: GCC 12 misreads string concatenation at -O3, -Wrestrict).
std::string Name(const char* prefix, long n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%ld", prefix, n);
  return buf;
}

// Lines (half), 6-vertex polylines (a fifth), texts (a tenth) and block inserts (a fifth) on
// 24 layers over 10000 x 10000 units; 40 blocks of six lines, a circle and a text.
void Generate(const std::string& path, std::int64_t target) {
  std::ofstream out(path, std::ios::binary);
  unsigned state = 12345;
  auto rnd = [&](double scale) {
    state = state * 214013u + 2531011u;
    return static_cast<double>((state >> 8) & 0xFFFFF) / 1048576.0 * scale;
  };
  P(out, 0, "SECTION"); P(out, 2, "HEADER");
  P(out, 9, "$EXTMIN"); P(out, 10, 0.0); P(out, 20, 0.0);
  P(out, 9, "$EXTMAX"); P(out, 10, 10000.0); P(out, 20, 10000.0);
  P(out, 0, "ENDSEC"); P(out, 0, "SECTION"); P(out, 2, "TABLES"); P(out, 0, "TABLE");
  P(out, 2, "LAYER");
  for (int i = 0; i < 24; ++i) {
    P(out, 0, "LAYER"); P(out, 2, Name("LAYER_", i)); P(out, 70, "0");
    P(out, 62, std::to_string(1 + i % 7)); P(out, 6, "CONTINUOUS");
  }
  P(out, 0, "ENDTAB"); P(out, 0, "ENDSEC"); P(out, 0, "SECTION"); P(out, 2, "BLOCKS");
  for (int b = 0; b < 40; ++b) {
    P(out, 0, "BLOCK"); P(out, 8, "0"); P(out, 2, Name("SYMBOL_", b)); P(out, 70, "0");
    P(out, 10, 0.0); P(out, 20, 0.0);
    for (int k = 0; k < 6; ++k) {
      P(out, 0, "LINE"); P(out, 8, "0"); P(out, 10, rnd(2) - 1); P(out, 20, rnd(2) - 1);
      P(out, 11, rnd(2) - 1); P(out, 21, rnd(2) - 1);
    }
    P(out, 0, "CIRCLE"); P(out, 8, "0"); P(out, 10, 0.0); P(out, 20, 0.0); P(out, 40, 0.75);
    P(out, 0, "TEXT"); P(out, 8, "0"); P(out, 10, 0.0); P(out, 20, -1.2); P(out, 40, 0.25);
    P(out, 1, Name("S", b));
    P(out, 0, "ENDBLK"); P(out, 8, "0");
  }
  P(out, 0, "ENDSEC"); P(out, 0, "SECTION"); P(out, 2, "ENTITIES");
  for (long n = 0; static_cast<std::int64_t>(out.tellp()) < target; ++n) {
    const std::string layer = Name("LAYER_", n % 24);
    const long kind = n % 10;
    if (kind < 5) {
      P(out, 0, "LINE"); P(out, 8, layer); P(out, 10, rnd(10000)); P(out, 20, rnd(10000));
      P(out, 11, rnd(10000)); P(out, 21, rnd(10000));
    } else if (kind < 7) {
      P(out, 0, "POLYLINE"); P(out, 8, layer); P(out, 66, "1"); P(out, 70, n % 20 == 5 ? "1" : "0");
      const double x = rnd(10000), y = rnd(10000);
      for (int v = 0; v < 6; ++v) {
        P(out, 0, "VERTEX"); P(out, 8, layer); P(out, 10, x + rnd(20)); P(out, 20, y + rnd(20));
      }
      P(out, 0, "SEQEND"); P(out, 8, layer);
    } else if (kind == 7) {
      P(out, 0, "TEXT"); P(out, 8, layer); P(out, 10, rnd(10000)); P(out, 20, rnd(10000));
      P(out, 40, 2.5); P(out, 1, Name("Label ", n)); P(out, 7, "STANDARD");
    } else {
      P(out, 0, "INSERT"); P(out, 8, layer); P(out, 2, Name("SYMBOL_", n % 40));
      P(out, 10, rnd(10000)); P(out, 20, rnd(10000)); P(out, 41, 2.0); P(out, 42, 2.0);
      P(out, 50, rnd(360));
    }
  }
  P(out, 0, "ENDSEC"); P(out, 0, "EOF");
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

void Source(cairo_t* cr, std::int32_t c) {
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

// The floor: the store's entities drawn straight with Cairo at the pass's transform.
void CairoFloor(pictor::DXF& d, cairo_t* cr, cairo_font_face_t* face) {
  const double s = d.View().gScale, ox = d.View().gOriginX, oy = d.View().gOriginY, ph = d.View().gPixelHeight;
  auto X = [&](double x) { return std::nearbyint((x - ox) * s) + 0.5; };
  auto Y = [&](double y) { return std::nearbyint(ph - (y - oy) * s) + 0.5; };
  const double pw = d.View().gPixelWidth;
  // The plain bounding-box test a direct renderer does before it strokes.
  auto Off = [&](double x1, double y1, double x2, double y2) {
    return (x1 < 0 && x2 < 0) || (x1 > pw && x2 > pw) || (y1 < 0 && y2 < 0) || (y1 > ph && y2 > ph);
  };
  cairo_set_line_width(cr, 1);
  cairo_set_font_face(cr, face);
  for (std::int32_t i = 1; i <= d.Store().gSeqCount; ++i) {
    const pictor::SeqEntry& e = d.Store().gSeqArray[i];
    switch (e.EntityType) {
      case pictor::kLine: {
        const auto& r = d.Store().gLines[e.Index];
        if (Off(X(r.X1), Y(r.Y1), X(r.X2), Y(r.Y2))) break;
        Source(cr, r.Color);
        cairo_move_to(cr, X(r.X1), Y(r.Y1));
        cairo_line_to(cr, X(r.X2), Y(r.Y2));
        cairo_stroke(cr);
        break;
      }
      case pictor::kPolySeg: {
        const auto& r = d.Store().gPolys[e.Index];
        if (Off(X(r.X1), Y(r.Y1), X(r.X2), Y(r.Y2))) break;
        Source(cr, r.Color);
        cairo_move_to(cr, X(r.X1), Y(r.Y1));
        cairo_line_to(cr, X(r.X2), Y(r.Y2));
        cairo_stroke(cr);
        break;
      }
      case pictor::kCircle: {
        const auto& r = d.Store().gCircles[e.Index];
        if (Off(X(r.X - r.Radius), Y(r.Y - r.Radius), X(r.X + r.Radius), Y(r.Y + r.Radius))) break;
        Source(cr, r.Color);
        cairo_new_sub_path(cr);
        cairo_arc(cr, X(r.X), Y(r.Y), r.Radius * s, 0, 2 * 3.14159265);
        cairo_stroke(cr);
        break;
      }
      case pictor::kText: {
        const auto& r = d.Store().gTexts[e.Index];
        const double h = r.FontScalar * r.Height * s;
        if (h < 2) break;
        if (Off(X(r.X), Y(r.Y), X(r.X) + h * 8, Y(r.Y) - h)) break;
        Source(cr, r.Color);
        cairo_set_font_size(cr, h * 0.8951);
        cairo_move_to(cr, X(r.X), Y(r.Y));
        // Windows-1252 to UTF-8 as any drawing of the store's texts must (Cairo refuses the
        // rest and stops drawing altogether).
        const std::string text = gdi::Cp1252ToUtf8(r.Text.trimmed());
        cairo_show_text(cr, text.c_str());
        break;
      }
      default: break;
    }
  }
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    std::printf("cairo: %s\n", cairo_status_to_string(cairo_status(cr)));
  cairo_surface_flush(cairo_get_target(cr));
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = (fs::temp_directory_path() / "pictor-bench-50mb.dxf").string();
  // The one non-flag argument names the drawing; Google Benchmark's flags (which make bench may
  // pass to every program) are not file names.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--benchmark_list_tests" || arg == "--benchmark_list_tests=true") {
      std::puts("draw/extents\ndraw/centre_tenth");
      return 0;
    }
    if (arg.rfind("--", 0) != 0) path = arg;
  }
  std::error_code ec;
  if (!fs::exists(path) || fs::file_size(path, ec) < 50'000'000) {
    std::printf("generating %s ...\n", path.c_str());
    Generate(path, 50'000'000);
  }
  activex::MessageBoxRecorder quiet;
  pictor::DXF d;
  d.Resize(1600, 1200);
  d.filename(path);
  auto t0 = Clock::now();
  d.Regen(pictor::dxfMergeNew);  // loads and draws once
  const double load = Seconds(t0);
  struct Scenario {
    const char* name;
    pictor::ZoomRect window;
  };
  // At the extents every text is below two pixels; the centre window (a tenth of the width)
  // draws them, about 1% of the entities.
  const Scenario scenarios[] = {{"extents", d.Store().gExtents}, {"centre tenth", {4500, 5375, 5500, 4625}}};
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1600, 1200);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_font_face_t* face =
      cairo_toy_font_face_create("Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  const int rounds = 3;
  double pass[2], floor[2];
  for (int k = 0; k < 2; ++k) {
    pass[k] = floor[k] = 1e30;
    for (int r = 0; r < rounds; ++r) {
      t0 = Clock::now();
      d.View().PicturePrepare();
      d.View().Zoom(scenarios[k].window);
      d.View().PictureRefresh();
      pass[k] = std::min(pass[k], Seconds(t0));
    }
    d.View().picPictor.SaveScreenPng((fs::temp_directory_path() / (std::string("pictor-bench-draw-") + (k ? "window" : "extents") + ".png")).string());
    for (int r = 0; r < rounds; ++r) {
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      t0 = Clock::now();
      CairoFloor(d, cr, face);  // at the transform the pass just set
      floor[k] = std::min(floor[k], Seconds(t0));
    }
    cairo_surface_write_to_png(surface, (fs::temp_directory_path() / (std::string("pictor-bench-floor-") + (k ? "window" : "extents") + ".png")).string().c_str());
  }
  cairo_font_face_destroy(face);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  const double n = d.Store().gSeqCount;
  std::printf("drawing %s: %.1f MB, %d entities (lines %d, segments %d, texts %d, circles %d), load %.2f s\n",
              path.c_str(), static_cast<double>(fs::file_size(path, ec)) / 1e6, d.Store().gSeqCount,
              d.Store().gLineCount, d.Store().gPolyCount, d.Store().gTextCount, d.Store().gCircleCount, load);
  std::printf("%-34s %10s %14s %10s %14s %8s\n", "pass on 1600x1200", "ours s", "entities/s",
              "Cairo s", "entities/s", "ratio");
  for (int k = 0; k < 2; ++k)
    std::printf("%-34s %10.3f %14.0f %10.3f %14.0f %8.2f\n", scenarios[k].name, pass[k], n / pass[k],
                floor[k], n / floor[k], pass[k] / floor[k]);
  output_bench::Run(d, pass[0]);
  return 0;
}
