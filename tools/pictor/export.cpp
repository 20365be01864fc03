// pictor export: loads a drawing, shows its extents (or a window) on a picture box of the given
// size and exports the view through the control's SaveWMF: an enhanced metafile for OUT.emf, a
// placeable Windows metafile for OUT.wmf.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "tools/common/options.h"
#include "tools/pictor/commands.h"
#include "tools/pictor/output_options.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace {

// Turns one command line into one metafile. The arguments are read into input, output, size and an
// optional window, and a bad command line returns 2 before a control exists. After that a control
// loads the drawing and sets up the view, SaveWMF writes it, and the control's last export state
// decides between the summary line and an error with exit code 1.
void PrintExportHelp() {
  std::puts(
      "Usage: pictor export FILE OUT.emf|OUT.wmf [--size WxH] [--window LEFT,BOTTOM,RIGHT,TOP]\n"
      "Loads the DXF drawing FILE, shows its extents (or the window given, in drawing units) on a\n"
      "picture box of the given size (default 1024x768) and exports that view with SaveWMF:\n"
      "OUT.emf becomes an enhanced metafile, OUT.wmf a placeable Windows metafile.\n"
      "  --size WxH          picture size in pixels (1 to 8192 each)\n"
      "  --window L,B,R,T    export this window of the drawing instead of its extents\n"
      "Exit status: 0 written, 1 nothing written or the drawing has nothing to draw (the reason\n"
      "is printed), 2 bad command line.");
}

int Usage(const std::string& message) { return UsageError("export", message); }

}  // namespace

int ExportCommand(int argc, char** argv) {
  std::string input, output;
  int width = 1024, height = 768;
  bool haveWindow = false;
  pictor::ZoomRect window;
  for (tools::ArgReader args(argc, argv); args.More(); args.Next()) {
    std::string value;
    if (args.Flag({"--help", "-h"})) {
      PrintExportHelp();
      return 0;
    } else if (args.Option("--size")) {
      if (!args.Value(value) || !pictor_output::ParseSize(value.c_str(), width, height))
        return Usage("--size needs WxH, 1 to 8192 each");
    } else if (args.Option("--window")) {
      if (!args.Value(value) || !pictor_output::ParseWindow(value.c_str(), window))
        return Usage("--window needs LEFT,BOTTOM,RIGHT,TOP");
      // Without this flag LoadView gets a null window and the extents are shown.
      haveWindow = true;
    } else if (args.IsOption()) {
      return Usage("unknown option '" + args.Name() + "'");
    } else if (input.empty()) {
      input = args.Current();
    } else if (output.empty()) {
      output = args.Current();
    } else {
      return Usage("too many arguments");
    }
  }
  // Checked after the loop because options and the two names may come in any order.
  if (input.empty()) return Usage("no drawing given");
  if (output.empty()) return Usage("no output file given (OUT.emf or OUT.wmf)");
  // Serves the name check and the wording of the summary; SaveWMF itself gets only the path. Case
  // does not matter, so OUT.WMF counts as placeable.
  const bool placeable = tools::EndsWithNoCase(output, ".wmf");
  if (!placeable && !tools::EndsWithNoCase(output, ".emf"))
    return Usage("the output file must end in .emf or .wmf");

  try {
    pictor::DXF control;
    pictor_output::LoadView(control, input, width, height, haveWindow ? &window : nullptr);
    control.SaveWMF(output);
    // The outcome of SaveWMF is read from the control's state, and any value but dxfExportFile
    // counts as nothing written.
    if (control.LastExport() != pictor::dxfExportFile) {
      ReportFileError(output, "nothing was written: " + control.LastExportMessage());
      return 1;
    }
    struct stat st {};
    ::stat(output.c_str(), &st);
    std::printf("%s: %s of %dx%d pixels, %lld bytes, %d entities\n", output.c_str(),
                placeable ? "placeable Windows metafile" : "enhanced metafile", width, height,
                static_cast<long long>(st.st_size), control.Store().gSeqCount);
    // A drawing without entities still leaves a file and its summary line, but the exit code 1
    // lets a script notice the blank picture.
    if (control.Store().gSeqCount == 0) {
      ReportFileError(input, "the drawing has nothing to draw (the metafile is blank)");
      return 1;
    }
    return 0;
  } catch (const vb::Error& e) {
    // The message names the drawing even when the export threw, since one try block covers both
    // steps.
    ReportFileError(input, e.description());
    return 1;
  } catch (const std::exception& e) {
    ReportFileError(input, e.what());
    return 1;
  }
}
