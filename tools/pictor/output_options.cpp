// Option values of the output commands (see output_options.h).
#include "tools/pictor/output_options.h"

#include "platform/vb/vb.h"
#include "viewer/control/control_view.h"

#include <cerrno>
#include <cstdlib>

namespace pictor_output {

// Reads two whole numbers around an 'x' or 'X'. WIDTH and HEIGHT are written only after every
// check has passed, so a refused text leaves the caller's defaults as they were. "800x600" stops
// the first strtol at the 'x' and gives 800, then 600.
bool ParseSize(const char* text, int& width, int& height) {
  char* end = nullptr;
  errno = 0;
  const long a = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* second = end + 1;
  const long b = std::strtol(second, &end, 10);
  // errno was cleared before the first conversion and is read only here, so an overflow in either
  // number is caught by this one test.
  if (end == second || *end != '\0' || errno != 0) return false;
  if (a < 1 || b < 1 || a > 8192 || b > 8192) return false;
  width = static_cast<int>(a);
  height = static_cast<int>(b);
  return true;
}

// Does not compare the edges with each other; a caller that needs LEFT not above RIGHT has to test
// that itself.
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

int SwitchLayers(pictor::DXF& control, std::string_view name, bool on) {
  auto key = [](std::string_view n) {
    while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
    while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
    return vb::UCase(n);
  };
  const std::string wanted = key(name);
  pictor::DXFLayers& layers = control.Layers();
  int switched = 0;
  // Layer ids start at 1. The loop goes on after a match, so layers that share the name are all
  // switched and counted. Only the flags change here: the caller has to redraw.
  for (std::int32_t id = 1; id <= layers.Count(); ++id) {
    pictor::DXFLayer& layer = layers.Item(id);
    if (key(layer.LayerName) == wanted) {
      layer.LayerOn = on ? pictor::kTrue : pictor::kFalse;
      ++switched;
    }
  }
  return switched;
}

void LoadView(pictor::DXF& control, const std::string& input, int width, int height,
              const pictor::ZoomRect* window) {
  // Size and entity mode are set before Regen, which draws the extents with them.
  control.Resize(static_cast<float>(width), static_cast<float>(height));
  control.NewerEntities(true);  // as pictor render reads drawings
  control.filename(input);
  control.Regen(pictor::dxfMergeNew);
  // Without a window the extents drawn by Regen stay in view.
  if (window != nullptr) {
    control.View().PictureBringToFront();
    control.View().PicturePrepare();
    control.View().Zoom(*window);
    control.View().PictureRefresh();
  }
}

}  // namespace pictor_output
