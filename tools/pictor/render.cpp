// pictor render: loads a drawing with the viewer control, draws it on the control's picture
// box (the extents, or a window of the drawing) and writes the screen bitmap as a PNG file.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/activex/host.h"
#include "tools/common/options.h"
#include "tools/pictor/commands.h"
#include "tools/pictor/load_bounds.h"
#include "tools/pictor/output_options.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/control/view_transforms.h"
#include "viewer/store/drawing_store.h"

namespace {

void PrintRenderHelp() {
  std::puts(
      "Usage: pictor render FILE -o OUT.png [--size WxH] [--window LEFT,BOTTOM,RIGHT,TOP]\n"
      "                     [--margin PCT] [--layer-off NAME]... [--attributes] [--back-color RRGGBB]\n"
      "                     [--r12] [--max-entities N] [--spool-budget BYTES]\n"
      "Loads the DXF drawing FILE, draws its extents (or the window given, in drawing units)\n"
      "on a picture box of the given size (default 1024x768) and writes the picture as PNG.\n"
      "Every option takes its value as the next argument or after '=' (--size=800x600).\n"
      "  -o, --output OUT.png  the picture file to write (its name ends in .png)\n"
      "  --size WxH          picture size in pixels (1 to 8192 each)\n"
      "  --window L,B,R,T    draw this window of the drawing instead of its extents\n"
      "                      (LEFT not above RIGHT, BOTTOM not above TOP)\n"
      "  --margin PCT        centre the extents with PCT percent of the picture free on every\n"
      "                      side (0 to 45; default: the control's own ZoomExtents)\n"
      "  --layer-off NAME    do not draw the layer NAME (case does not matter; repeatable)\n"
      "  --attributes        draw block attributes\n"
      "  --back-color RRGGBB background colour (default: the window colour, white)\n"
      "  --r12               read by the R12 rules alone (entities of newer drawings skipped)\n"
      "  --max-entities N    fail the load (Out of memory) beyond N rows and spool records\n"
      "                      together (default 20000000)\n"
      "  --spool-budget BYTES fail the load beyond BYTES of block spool files (default 4 GiB)\n"
      "Exit codes: 0 written, 1 the load or the drawing pass failed, the drawing has nothing to\n"
      "draw or the picture could not be written (the message names the file), 2 a bad command\n"
      "line.");
}

// Hands back UsageError's value, so that a bad argument can end RenderCommand in one return
// statement.
int Usage(const std::string& message) { return UsageError("render", message); }

// COLOUR is written only when the text is accepted, so a refused value leaves it unchanged.
bool ParseColour(const char* text, std::int32_t& colour) {
  // Exactly six characters are required, so the short form "FFF" is refused and the value always
  // fits in 24 bits.
  if (std::strlen(text) != 6) return false;
  char* end = nullptr;
  unsigned long rgb = std::strtoul(text, &end, 16);
  if (*end != '\0') return false;
  // RRGGBB as written; the control keeps red in the low byte.
  colour = static_cast<std::int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  return true;
}

// The window that shows the extents E centred on a picture of W x H pixels with the fraction
// MARGIN of the picture free on every side. A drawing that is a point keeps its extents (the
// drawing pass reports it).
pictor::ZoomRect CentredWindow(const pictor::ZoomRect& e, int w, int h, double margin) {
  // Widened to double before the subtraction, so that a small drawing far from the origin loses no
  // further digits in the difference.
  const double ew = static_cast<double>(e.Right) - e.Left;
  const double eh = static_cast<double>(e.Top) - e.Bottom;
  // MARGIN is taken off twice, once for each side: 1000 pixels with a margin of 0.1 leave 800 for
  // the drawing.
  const double iw = w * (1.0 - 2.0 * margin);
  const double ih = h * (1.0 - 2.0 * margin);
  double scale = 0;  // pixels per drawing unit
  if (ew > 0 && eh > 0) {
    // The smaller scale lets both directions fit. Extents of 100 x 50 units in 800 x 800 free
    // pixels give 8 and 16 pixels per unit; 8 is used, since 16 would make the drawing 1600 pixels
    // wide.
    scale = std::min(iw / ew, ih / eh);
  } else if (ew > 0) {
    // A drawing without height, such as one horizontal line, is scaled by its width alone; the
    // missing side would be a division by zero. The next branch does the same for a drawing
    // without width.
    scale = iw / ew;
  } else if (eh > 0) {
    scale = ih / eh;
  } else {
    // With neither width nor height there is no scale to divide by below.
    return e;
  }
  const double cx = (static_cast<double>(e.Left) + e.Right) / 2;
  const double cy = (static_cast<double>(e.Bottom) + e.Top) / 2;
  pictor::ZoomRect r;
  // The window spans the full picture W, not the reduced IW, and this is what makes the margin
  // appear. With W 1000 and scale 8 it reaches 62.5 units to each side of the centre, 125 in all,
  // of which 100 units of drawing take up 800 pixels.
  r.Left = static_cast<float>(cx - w / (2 * scale));
  r.Right = static_cast<float>(cx + w / (2 * scale));
  r.Bottom = static_cast<float>(cy - h / (2 * scale));
  r.Top = static_cast<float>(cy + h / (2 * scale));
  return r;
}

// Message boxes of the control during a render: written to standard error as the default
// sink writes them; a "Viewport error" box is kept as the failure of the pass.
class BoxWatch {
 public:
  // Installs the sink for as long as the object lives. The lambda holds this object's address,
  // which is why copying is ruled out below.
  BoxWatch() {
    activex::SetMessageBoxSink([this](const activex::MessageBoxCall& call) {
      // rfind from position 0 compares the start of the title only, so any text may follow
      // "Viewport error".
      if (call.title.rfind("Viewport error", 0) == 0) {
        viewportError = call.title + ": " + call.prompt;
      } else {
        std::fprintf(stderr, "[%s] %s\n", call.title.c_str(), call.prompt.c_str());
      }
      // The low four bits of the buttons value select the set of buttons. A Yes/No box is answered
      // with Yes and other boxes with OK, so a render never waits for a user.
      return (call.buttons & 0xF) == activex::vbYesNo ? activex::vbYes : activex::vbOK;
    });
  }
  // Takes the sink away before the object it points to is gone.
  ~BoxWatch() { activex::SetMessageBoxSink(nullptr); }
  BoxWatch(const BoxWatch&) = delete;
  BoxWatch& operator=(const BoxWatch&) = delete;

  // Holds the last viewport error; RenderCommand empties it before a second pass, so that it
  // speaks for the latest pass alone.
  std::string viewportError;
};

}  // namespace

// Checks the whole command line before anything is loaded. Then Regen loads the drawing and draws
// its extents, layers are switched off, and a second pass follows if a window, a margin or a
// switched layer calls for one. The result of the last pass decides between an error and writing
// the PNG.
int RenderCommand(int argc, char** argv) {
  std::string input, output;
  int width = 1024, height = 768;
  bool haveWindow = false, attributes = false, haveBack = false, haveMargin = false, r12 = false;
  double margin = 0;
  pictor::ZoomRect window;
  std::int32_t back = 0;
  std::vector<std::string> layersOff;
  pictor_host::LoadBounds bounds;
  std::string v;
  for (tools::ArgReader args(argc, argv); args.More(); args.Next()) {
    if (args.Option({"--max-entities", "--spool-budget"})) {
      const std::string name = args.Name();
      if (!args.Value(v)) return Usage(name + " needs a number");
      if (!pictor_host::SetBoundOption(name, v, bounds, "render")) return 2;
    } else if (args.Flag({"--help", "-h"})) {
      PrintRenderHelp();
      return 0;
    } else if (args.Option({"-o", "--output"})) {
      if (!args.Value(output) || output.empty()) return Usage("-o needs a file name");
    } else if (args.Option("--size")) {
      if (!args.Value(v) || !pictor_output::ParseSize(v.c_str(), width, height)) return Usage("--size needs WxH, 1 to 8192 each");
    } else if (args.Option("--window")) {
      if (!args.Value(v) || !pictor_output::ParseWindow(v.c_str(), window)) return Usage("--window needs LEFT,BOTTOM,RIGHT,TOP");
      if (window.Left > window.Right) return Usage("--window: LEFT is greater than RIGHT");
      if (window.Bottom > window.Top) return Usage("--window: BOTTOM is greater than TOP");
      haveWindow = true;
    } else if (args.Option("--margin")) {
      char* end = nullptr;
      // The comma expression converts the text and then yields the test for leftover characters.
      // The range is written as a negated "inside" test so that NaN, for which both comparisons
      // are false, is refused too.
      if (!args.Value(v) || v.empty() || (margin = std::strtod(v.c_str(), &end), *end != '\0') ||
          !(margin >= 0 && margin <= 45))
        return Usage("--margin needs a percentage from 0 to 45");
      // From percent to the fraction CentredWindow expects: 5 becomes 0.05.
      margin /= 100;
      haveMargin = true;
    } else if (args.Option("--layer-off")) {
      if (!args.Value(v)) return Usage("--layer-off needs a layer name");
      // Only collected here, since the layers to look the names up in exist once the drawing is
      // loaded.
      layersOff.push_back(v);
    } else if (args.Flag("--attributes")) {
      attributes = true;
    } else if (args.Flag("--r12")) {
      r12 = true;
    } else if (args.Option("--back-color")) {
      if (!args.Value(v) || !ParseColour(v.c_str(), back)) return Usage("--back-color needs RRGGBB in hexadecimal");
      haveBack = true;
    } else if (args.IsOption()) {
      return Usage("unknown option '" + args.Name() + "'");
    } else if (input.empty()) {
      input = args.Current();
    } else {
      return Usage("more than one drawing given");
    }
  }
  if (input.empty()) return Usage("no drawing given");
  if (output.empty()) return Usage("no output file given (-o OUT.png)");
  if (!tools::EndsWithNoCase(output, ".png")) return Usage(output + ": the picture is a PNG file; its name must end in .png");
  // Both set the window of the second pass, so only one of them can be given.
  if (haveWindow && haveMargin) return Usage("--window and --margin exclude each other");

  try {
    // Declared before the control so that boxes raised while it is set up or loaded are caught,
    // and so that the sink is still in place when the control is destroyed.
    BoxWatch boxes;
    pictor::DXF control;
    // The load limits, the size, the colour and the entity mode must all be in place before Regen
    // reads and draws.
    bounds.ApplyTo(control);
    control.Resize(static_cast<float>(width), static_cast<float>(height));
    if (haveBack) control.BackColor(back);
    if (attributes) control.DisplayAttributes(pictor::dxfAttribsOn);
    control.NewerEntities(!r12);
    control.filename(input);
    bool drawn = control.Regen(pictor::dxfMergeNew) != 0;
    bool redraw = false;
    for (const std::string& name : layersOff) {
      const bool found = pictor_output::SwitchLayers(control, name, false) > 0;
      // A name that matches no layer is only a warning; the picture is still made.
      if (!found) std::fprintf(stderr, "pictor render: no layer named '%s'\n", name.c_str());
      redraw = redraw || found;
    }
    // Regen has drawn the extents; the picture is drawn again for a window or for layers off.
    pictor::ZoomRect drawnWindow = control.Store().gExtents;
    // Remembers which window the last pass was asked for, so that a failure can be explained
    // further down.
    if (haveMargin) {
      // The margin can be worked out only now, because the extents are known after the load. From
      // here on it is handled like a window given by the user.
      window = CentredWindow(control.Store().gExtents, width, height, margin);
      haveWindow = true;
    }
    if (haveWindow) {
      // An error of the first pass over the extents must not be blamed on this pass, which
      // replaces it.
      boxes.viewportError.clear();
      drawnWindow = window;
      control.View().PictureBringToFront();
      control.View().PicturePrepare();
      drawn = control.View().Zoom(window);
      // No separate redraw for switched-off layers is needed on this branch, because Zoom draws
      // with the new layer flags already set.
      control.View().PictureRefresh();
    } else if (redraw) {
      boxes.viewportError.clear();
      drawn = control.ZoomExtents();
    }
    const std::int32_t entities = control.Store().gSeqCount;
    // A drawing without entities is not treated as a stopped pass: its blank picture is still
    // written, and the test at the end returns 1 for it.
    if (!drawn && entities > 0) {
      // The pass stopped: its box, or the window the picture cannot show.
      std::string message = boxes.viewportError;
      if (message.empty()) {
        // When no box explained the failure, the fit of the window to the picture is worked out
        // again, just to tell a window out of range from any other stop.
        const pictor::FitResult fit = pictor::FitWindow(drawnWindow, width, height);
        message = fit.status == pictor::FitResult::OutOfRange ? "Zoom out of range" : "the drawing pass stopped";
      }
      std::fprintf(stderr, "pictor render: %s: %s\n", input.c_str(), message.c_str());
      return 1;
    }
    std::string error;
    if (!control.View().picPictor.SaveScreenPng(output, &error)) {
      ReportFileError(output, error);
      return 1;
    }
    float l = 0, t = 0, r = 0, b = 0;
    // The control gives left, top, right, bottom. The line below prints left, bottom, right, top,
    // the order --window takes, so the numbers can be passed back in.
    control.GetCurrentZoom(l, t, r, b);
    std::printf("%s: %dx%d pixels, %d entities, window %g,%g,%g,%g%s\n", output.c_str(), width,
                height, entities, static_cast<double>(l), static_cast<double>(b),
                static_cast<double>(r), static_cast<double>(t), drawn ? "" : " (nothing drawn)");
    if (entities == 0) {
      // The picture is written, but blank: that is no success for the caller.
      ReportFileError(input, "the drawing has nothing to draw (the picture is blank)");
      return 1;
    }
    return 0;
  } catch (const vb::Error& e) {
    ReportFileError(input, e.description());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pictor render: %s\n", e.what());
    return 1;
  }
}
