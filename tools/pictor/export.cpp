// pictor export: loads a drawing, shows its extents (or a window) on a picture box of the given
// size and exports the view through the control's SaveWMF: an enhanced metafile for OUT.emf, a
// placeable Windows metafile for OUT.wmf.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "tools/pictor/commands.h"
#include "tools/pictor/output_options.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace {

void PrintExportHelp() {
  std::puts(
      "Usage: pictor export FILE OUT.emf|OUT.wmf [--size WxH] [--window LEFT,BOTTOM,RIGHT,TOP]\n"
      "Loads the DXF drawing FILE, shows its extents (or the window given, in drawing units) on a\n"
      "picture box of the given size (default 1024x768) and exports that view with SaveWMF:\n"
      "OUT.emf becomes an enhanced metafile, OUT.wmf a placeable Windows metafile.\n"
      "  --size WxH          picture size in pixels (1 to 8192 each)\n"
      "  --window L,B,R,T    export this window of the drawing instead of its extents\n"
      "Exit status: 0 written, 1 nothing written (the reason is printed), 2 bad command line.");
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "pictor export: %s (try pictor export --help)\n", message.c_str());
  return 2;
}

bool EndsWith(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    const char c = name[name.size() - suffix.size() + i];
    if (static_cast<char>(std::tolower(static_cast<unsigned char>(c))) != suffix[i]) return false;
  }
  return true;
}

}  // namespace

int ExportCommand(int argc, char** argv) {
  std::string input, output;
  int width = 1024, height = 768;
  bool haveWindow = false;
  pictor::ZoomRect window;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintExportHelp();
      return 0;
    } else if (arg == "--size") {
      if (i + 1 >= argc || !pictor_output::ParseSize(argv[++i], width, height))
        return Usage("--size needs WxH, 1 to 8192 each");
    } else if (arg == "--window") {
      if (i + 1 >= argc || !pictor_output::ParseWindow(argv[++i], window))
        return Usage("--window needs LEFT,BOTTOM,RIGHT,TOP");
      haveWindow = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage("unknown option '" + std::string(arg) + "'");
    } else if (input.empty()) {
      input = std::string(arg);
    } else if (output.empty()) {
      output = std::string(arg);
    } else {
      return Usage("too many arguments");
    }
  }
  if (input.empty()) return Usage("no drawing given");
  if (output.empty()) return Usage("no output file given (OUT.emf or OUT.wmf)");
  const bool placeable = EndsWith(output, ".wmf");
  if (!placeable && !EndsWith(output, ".emf")) return Usage("the output file must end in .emf or .wmf");

  try {
    pictor::DXF control;
    pictor_output::LoadView(control, input, width, height, haveWindow ? &window : nullptr);
    control.SaveWMF(output);
    if (control.LastExport() != pictor::dxfExportFile) {
      std::fprintf(stderr, "pictor export: nothing was written: %s\n", control.LastExportMessage().c_str());
      return 1;
    }
    struct stat st {};
    ::stat(output.c_str(), &st);
    std::printf("%s: %s of %dx%d pixels, %lld bytes, %d entities\n", output.c_str(),
                placeable ? "placeable Windows metafile" : "enhanced metafile", width, height,
                static_cast<long long>(st.st_size), control.Store().gSeqCount);
    return 0;
  } catch (const vb::Error& e) {
    std::fprintf(stderr, "pictor export: %s\n", e.description().c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pictor export: %s\n", e.what());
    return 1;
  }
}
