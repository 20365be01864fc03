// pictor-view: the desktop viewer of DXF drawings. `pictor-view [--tool NAME] [FILE]`.
#include <QApplication>
#include <QSettings>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "tools/pictor-view/host_bridge.h"
#include "tools/pictor-view/viewer_window.h"

namespace {

// Reads the command line by hand, then runs one viewer window in Qt's event loop. The arguments
// are checked before QApplication is made, so help, version and usage errors end the process
// without a display, with exit code 0 for the first two and 2 for an error. What the loop leaves
// behind is a tool code, a size and a file name, each with a value that means "not given". The
// window takes them in a fixed order: tool, show, size, drawing.
void PrintHelp(std::FILE* out) {
  std::fputs(
      "Usage: pictor-view [--tool window|drill|pan|line|circle|text] [--size WxH] [FILE]\n"
      "Shows the DXF drawing FILE in a window: zoom, pan, mark up with redlines, find texts,\n"
      "print and export.\n"
      "  --tool NAME   the zoom tool selected at start (default: the control's own, drill)\n"
      "  --size WxH    the size of the drawing area in pixels at start\n"
      "  --help        show this text\n"
      "  --version     show the version\n"
      "Settings and the control's properties are kept in $XDG_CONFIG_HOME/pictor-view/.\n",
      out);
}

// The ZoomFunction of a --tool name, or -1.
int ToolCode(std::string_view name) {
  if (name == "window") return pictor::dxfWindow;
  if (name == "drill") return pictor::dxfDrillDown;
  if (name == "pan") return pictor::dxfPan;
  if (name == "text") return pictor::dxfRedLineText;
  if (name == "line") return pictor::dxfRedLineLine;
  if (name == "circle") return pictor::dxfRedLineCircle;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  // -1 and a width of 0 mean "not given": the control then keeps its own tool and the window its
  // own size.
  int tool = -1;
  int width = 0, height = 0;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintHelp(stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("pictor-view %s\n", GEO_VERSION);
      return 0;
    }
    std::string_view value;
    // "--size" takes the next argument and steps i past it; "--size=800x600" is read from its
    // character 7 on. A missing value becomes an empty text, which sscanf turns down below.
    if (arg == "--size" || arg.substr(0, 7) == "--size=") {
      const char* text = arg == "--size" ? (i + 1 < argc ? argv[++i] : "") : argv[i] + 7;
      if (std::sscanf(text, "%dx%d", &width, &height) != 2 || width < 64 || height < 48 ||
          width > 8192 || height > 8192) {
        std::fprintf(stderr, "pictor-view: --size needs WxH, 64x48 to 8192x8192\n");
        return 2;
      }
      // Skips the tool lookup at the end of the loop, which is meant for the two --tool forms
      // alone.
      continue;
    }
    if (arg == "--tool") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "pictor-view: --tool needs a name (try pictor-view --help)\n");
        return 2;
      }
      value = argv[++i];
    } else if (arg.substr(0, 7) == "--tool=") {
      value = arg.substr(7);
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "pictor-view: unknown option '%s' (try pictor-view --help)\n", argv[i]);
      return 2;
    } else if (file) {
      std::fprintf(stderr, "pictor-view: more than one drawing given\n");
      return 2;
    } else {
      file = argv[i];
      continue;
    }
    // With several --tool options the last one wins. "--tool=" leaves an empty name, for which
    // ToolCode gives -1.
    tool = ToolCode(value);
    if (tool < 0) {
      // Printed by length, as a string_view does not promise a closing nul.
      std::fprintf(stderr, "pictor-view: unknown tool '%.*s' (window, drill, pan, line, circle, text)\n",
                   static_cast<int>(value.size()), value.data());
      return 2;
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("pictor-view"));
  // Declared before the window, which keeps a reference to it, and so destroyed after it.
  QSettings settings(pictorview::ConfigFolder() + QStringLiteral("/pictor-view.ini"),
                     QSettings::IniFormat);
  pictorview::ViewerWindow window(settings);
  if (tool >= 0) window.SelectTool(static_cast<pictor::ZoomFunctionEnum>(tool));
  window.show();
  // Comes after show(), because SetCanvasSize works from the size the layout has given the canvas.
  if (width > 0) window.SetCanvasSize(QSize(width, height));
  if (file) window.OpenDrawing(QString::fromLocal8Bit(file));
  return app.exec();
}
