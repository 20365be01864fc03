// pictor render: loads a drawing with the viewer control, draws it on the control's picture
// box (the extents, or a window of the drawing) and writes the screen bitmap as a PNG file.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/activex/host.h"
#include "tools/pictor/commands.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace {

void PrintRenderHelp() {
  std::puts(
      "Usage: pictor render FILE -o OUT.png [--size WxH] [--window LEFT,BOTTOM,RIGHT,TOP]\n"
      "                     [--layer-off NAME]... [--attributes] [--back-color RRGGBB]\n"
      "Loads the DXF drawing FILE, draws its extents (or the window given, in drawing units)\n"
      "on a picture box of the given size (default 1024x768) and writes the picture as PNG.\n"
      "  -o OUT.png          the picture file to write\n"
      "  --size WxH          picture size in pixels (1 to 8192 each)\n"
      "  --window L,B,R,T    draw this window of the drawing instead of its extents\n"
      "  --layer-off NAME    do not draw the layer NAME (case does not matter; repeatable)\n"
      "  --attributes        draw block attributes\n"
      "  --back-color RRGGBB background colour (default: the window colour, white)");
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "pictor render: %s (try pictor render --help)\n", message.c_str());
  return 2;
}

bool ParseSize(const char* text, int& w, int& h) {
  char* end = nullptr;
  errno = 0;
  long a = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* second = end + 1;
  long b = std::strtol(second, &end, 10);
  if (end == second || *end != '\0' || errno != 0) return false;
  if (a < 1 || b < 1 || a > 8192 || b > 8192) return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}

bool ParseWindow(const char* text, pictor::ZoomRect& window) {
  double v[4];
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    v[i] = std::strtod(p, &end);
    if (end == p) return false;
    if (i < 3) {
      if (*end != ',') return false;
      p = end + 1;
    } else if (*end != '\0') {
      return false;
    }
  }
  window.Left = static_cast<float>(v[0]);
  window.Bottom = static_cast<float>(v[1]);
  window.Right = static_cast<float>(v[2]);
  window.Top = static_cast<float>(v[3]);
  return true;
}

bool ParseColour(const char* text, std::int32_t& colour) {
  if (std::strlen(text) != 6) return false;
  char* end = nullptr;
  unsigned long rgb = std::strtoul(text, &end, 16);
  if (*end != '\0') return false;
  // RRGGBB as written; the control keeps red in the low byte.
  colour = static_cast<std::int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  return true;
}

bool SameName(std::string_view a, std::string_view b) {
  while (!a.empty() && a.front() == ' ') a.remove_prefix(1);
  while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

int RenderCommand(int argc, char** argv) {
  std::string input, output;
  int width = 1024, height = 768;
  bool haveWindow = false, attributes = false, haveBack = false;
  pictor::ZoomRect window;
  std::int32_t back = 0;
  std::vector<std::string> layersOff;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      PrintRenderHelp();
      return 0;
    } else if (arg == "-o" || arg == "--output") {
      const char* v = value("-o");
      if (!v) return Usage("-o needs a file name");
      output = v;
    } else if (arg == "--size") {
      const char* v = value("--size");
      if (!v || !ParseSize(v, width, height)) return Usage("--size needs WxH, 1 to 8192 each");
    } else if (arg == "--window") {
      const char* v = value("--window");
      if (!v || !ParseWindow(v, window)) return Usage("--window needs LEFT,BOTTOM,RIGHT,TOP");
      haveWindow = true;
    } else if (arg == "--layer-off") {
      const char* v = value("--layer-off");
      if (!v) return Usage("--layer-off needs a layer name");
      layersOff.emplace_back(v);
    } else if (arg == "--attributes") {
      attributes = true;
    } else if (arg == "--back-color") {
      const char* v = value("--back-color");
      if (!v || !ParseColour(v, back)) return Usage("--back-color needs RRGGBB in hexadecimal");
      haveBack = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage("unknown option '" + std::string(arg) + "'");
    } else if (input.empty()) {
      input = std::string(arg);
    } else {
      return Usage("more than one drawing given");
    }
  }
  if (input.empty()) return Usage("no drawing given");
  if (output.empty()) return Usage("no output file given (-o OUT.png)");

  try {
    pictor::DXF control;
    control.Resize(static_cast<float>(width), static_cast<float>(height));
    if (haveBack) control.BackColor(back);
    if (attributes) control.DisplayAttributes(pictor::dxfAttribsOn);
    control.filename(input);
    bool drawn = control.Regen(pictor::dxfMergeNew) != 0;
    bool redraw = false;
    for (const std::string& name : layersOff) {
      bool found = false;
      pictor::DXFLayers& layers = control.Layers();
      for (std::int32_t id = 1; id <= layers.Count(); ++id) {
        pictor::DXFLayer& layer = layers.Item(id);
        if (SameName(layer.LayerName, name)) {
          layer.LayerOn = pictor::kFalse;
          found = true;
        }
      }
      if (!found) std::fprintf(stderr, "pictor render: no layer named '%s'\n", name.c_str());
      redraw = redraw || found;
    }
    if (haveWindow) {
      control.View().PictureBringToFront();
      control.View().PicturePrepare();
      drawn = control.View().Zoom(window);
      control.View().PictureRefresh();
    } else if (redraw) {
      drawn = control.ZoomExtents();
    }
    std::string error;
    if (!control.View().picPictor.SaveScreenPng(output, &error)) {
      std::fprintf(stderr, "pictor render: %s\n", error.c_str());
      return 1;
    }
    float l = 0, t = 0, r = 0, b = 0;
    control.GetCurrentZoom(l, t, r, b);
    std::printf("%s: %dx%d pixels, %d entities, window %g,%g,%g,%g%s\n", output.c_str(), width,
                height, control.Store().gSeqCount, static_cast<double>(l), static_cast<double>(b),
                static_cast<double>(r), static_cast<double>(t), drawn ? "" : " (nothing drawn)");
    return 0;
  } catch (const vb::Error& e) {
    std::fprintf(stderr, "pictor render: %s\n", e.description().c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pictor render: %s\n", e.what());
    return 1;
  }
}
