// pictor plot: loads a drawing and prints it through the control's SetPrinter /
// SetPrinterDetail / Plot, on the PDF printer (a PDF file in the output folder) or on a printer
// of the print system.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/activex/printers.h"
#include "tools/common/options.h"
#include "tools/pictor/commands.h"
#include "tools/pictor/output_options.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace {

void PrintPlotHelp() {
  std::puts(
      "Usage: pictor plot FILE [--printer NAME] [--current-view] [--window LEFT,BOTTOM,RIGHT,TOP]\n"
      "                   [--landscape] [--paper a4|letter] [--out-dir DIR]\n"
      "Loads the DXF drawing FILE and prints its extents, or the view on screen (a 1024x768\n"
      "picture box), with a margin of 5% on every side. Prints the path of each PDF written.\n"
      "  --printer NAME     print on NAME (see pictor printers; default: PDF, which writes a PDF\n"
      "                     file named after the drawing, never over an existing file)\n"
      "  --current-view     print the view on screen instead of the extents\n"
      "  --window L,B,R,T   show this window of the drawing first (implies --current-view)\n"
      "  --landscape        landscape pages (default portrait)\n"
      "  --paper a4|letter  paper size (default: the printer's, A4)\n"
      "  --out-dir DIR      the folder the PDF printer writes into (default: the current folder)\n"
      "Exit status: 0 printed, 1 nothing printed (the reason is printed), 2 bad command line.");
}

// Hands back UsageError's value, so that PlotCommand can report a bad argument and leave in one
// return statement.
int Usage(const std::string& message) { return UsageError("plot", message); }

}  // namespace

// Reads the whole command line first, then sets the PDF folder, picks the printer, loads the
// drawing and plots it. Whether a page came out is judged by the printer's count of ended
// documents and not by what Plot returns.
int PlotCommand(int argc, char** argv) {
  std::string input, printerName, outDir;
  bool currentView = false, landscape = false, haveWindow = false;
  // Zero stands for "no --paper given": SetPrinterDetail gets it as it is, while the --printer
  // branch puts the current printer's paper size in its place.
  std::int16_t paper = 0;
  pictor::ZoomRect window;
  for (tools::ArgReader args(argc, argv); args.More(); args.Next()) {
    std::string value;
    if (args.Flag({"--help", "-h"})) {
      PrintPlotHelp();
      return 0;
    } else if (args.Option("--printer")) {
      if (!args.Value(printerName) || printerName.empty()) return Usage("--printer needs a printer name");
    } else if (args.Flag("--current-view")) {
      currentView = true;
    } else if (args.Option("--window")) {
      if (!args.Value(value) || !pictor_output::ParseWindow(value.c_str(), window))
        return Usage("--window needs LEFT,BOTTOM,RIGHT,TOP");
      // A plot of the extents would pass over the window, so giving one also selects the current
      // view.
      haveWindow = currentView = true;
    } else if (args.Flag("--landscape")) {
      landscape = true;
    } else if (args.Option("--paper")) {
      if (!args.Value(value)) return Usage("--paper needs a4 or letter");
      // The ending and the length together make a comparison of the whole word without regard to
      // case: "A4" passes, "xa4" has the right ending but three characters and is refused.
      if (tools::EndsWithNoCase(value, "a4") && value.size() == 2) paper = activex::vbPRPSA4;
      else if (tools::EndsWithNoCase(value, "letter") && value.size() == 6) paper = activex::vbPRPSLetter;
      else return Usage("--paper needs a4 or letter");
    } else if (args.Option("--out-dir")) {
      if (!args.Value(outDir) || outDir.empty()) return Usage("--out-dir needs a folder");
    } else if (args.IsOption()) {
      return Usage("unknown option '" + args.Name() + "'");
    } else if (input.empty()) {
      input = args.Current();
    } else {
      return Usage("more than one drawing given");
    }
  }
  if (input.empty()) return Usage("no drawing given");

  try {
    // Set before a printer is chosen and long before Plot, so that the PDF goes to this folder.
    if (!outDir.empty()) activex::SetPdfOutputFolder(outDir);
    pictor::DXF control;
    if (!printerName.empty()) {
      // The printer that is current before the switch; it supplies the paper bin, and the paper
      // size when --paper is absent.
      activex::Printer& now = activex::CurrentPrinter();
      pictor::AppPrinterValues wanted;
      wanted.deviceName = printerName;
      wanted.orientation = landscape ? activex::vbPRORLandscape : activex::vbPRORPortrait;
      wanted.paperSize = paper != 0 ? paper : now.PaperSize();
      wanted.paperBin = now.PaperBin();
      control.SetPrinter(wanted);
      // An unknown name is noticed by looking at which printer is current after SetPrinter. The
      // comparison is exact, so the name must be written as pictor printers lists it.
      if (activex::CurrentPrinter().DeviceName() != printerName) {
        std::fprintf(stderr, "pictor plot: no printer named '%s' (see pictor printers)\n", printerName.c_str());
        return 1;
      }
    } else {
      // Without --printer the choice of printer is left alone and only orientation and paper are
      // passed on.
      std::string error;
      if (!control.SetPrinterDetail(error, landscape ? activex::vbPRORLandscape : activex::vbPRORPortrait,
                                    paper, 0)) {
        std::fprintf(stderr, "pictor plot: %s\n", error.c_str());
        return 1;
      }
    }
    // The picture box is always 1024x768 here; its view is what --current-view prints. A null
    // window leaves the extents in view.
    pictor_output::LoadView(control, input, 1024, 768, haveWindow ? &window : nullptr);
    // Fetched only now, because SetPrinter may have made another printer the current one.
    activex::Printer& printer = activex::CurrentPrinter();
    // Taken before Plot and compared after it: if the count goes from 0 to 1 a document was ended,
    // if it is still 0 nothing was printed and the command returns 1.
    const int before = printer.DocumentsEnded();
    std::int16_t size = currentView ? pictor::dxfCurrentView : pictor::dxfExtents;
    control.Plot(size);
    if (printer.DocumentsEnded() == before) {
      // The drawing's entity count tells an empty drawing from a plot that produced no page.
      ReportFileError(input, std::string("nothing was printed (") +
                                 (control.Store().gSeqCount == 0 ? "the drawing has nothing to draw"
                                                                 : "the pass drew no page") + ")");
      return 1;
    }
    std::puts(printer.LastOutput().c_str());
    return 0;
  } catch (const vb::Error& e) {
    ReportFileError(input, e.description());
    return 1;
  } catch (const std::exception& e) {
    ReportFileError(input, e.what());
    return 1;
  }
}
