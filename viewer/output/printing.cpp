// Printing and plotting: choosing the printer and its page settings, and the printer pass of
// the drawing pass around which Plot is built.
//
// The printer document of a Plot never outlives the call: the pass ends it when a complete
// drawing was drawn; every other exit ends it here (a pass that walked the drawing writes what
// it drew, one that stopped before drawing or failed abandons its document), so a Plot after a
// failed load starts a document of its own instead of adding to a half-open one.
#include <filesystem>

#include "platform/activex/host.h"
#include "platform/activex/printers.h"
#include "platform/vb/vb.h"
#include "viewer/control/drawing_pass.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace pictor {
namespace {

// The current printer as the drawing pass sees it.
class CurrentPrinterPass final : public PassPrinter {
 public:
  explicit CurrentPrinterPass(activex::Printer& printer) : printer_(printer) {}
  void SetScaleMode(int mode) override { printer_.SetScaleMode(mode); }
  void Print(std::string_view text) override { printer_.Print(text); }
  gdi::HDC hDC() override { return printer_.hDC(); }
  double ScaleWidth() const override { return printer_.ScaleWidth(); }
  double ScaleHeight() const override { return printer_.ScaleHeight(); }
  void EndDoc() override { printer_.EndDoc(); }

 private:
  activex::Printer& printer_;
};

// Puts the control's printer back and ends a document the pass left open.
class PlotScope {
 public:
  PlotScope(DXF& control, activex::Printer& printer)
      : control_(control), printer_(printer), pass_(printer), previous_(control.View().gPrinter) {
    control_.View().gPrinter = &pass_;
  }
  ~PlotScope() {
    control_.View().gPrinter = previous_;
    printer_.KillDoc();  // only a document still open: an error left it
  }
  PlotScope(const PlotScope&) = delete;
  PlotScope& operator=(const PlotScope&) = delete;

 private:
  DXF& control_;
  activex::Printer& printer_;
  CurrentPrinterPass pass_;
  PassPrinter* previous_;
};

}  // namespace

std::string HostPrinter::DeviceName() const { return printer_->DeviceName(); }
double HostPrinter::Orientation() const { return printer_->Orientation(); }
double HostPrinter::PaperSize() const { return printer_->PaperSize(); }
double HostPrinter::PaperBin() const { return printer_->PaperBin(); }

bool DXF::SetPrinter(const AppPrinter& AppPrinter) {
  // No handler of its own: what goes wrong reaches the host as raised.
  const std::string wanted = AppPrinter.DeviceName();
  for (const auto& printer : activex::Printers()) {
    if (printer->DeviceName() != wanted) continue;
    activex::SetCurrentPrinter(printer);
    activex::Printer& current = activex::CurrentPrinter();
    current.SetOrientation(vb::CInt(AppPrinter.Orientation()));
    current.SetPaperSize(vb::CInt(AppPrinter.PaperSize()));
    current.SetPaperBin(vb::CInt(AppPrinter.PaperBin()));
    break;
  }
  return true;
}

bool DXF::SetPrinterDetail(std::string& strError, std::int16_t Orientation, std::int16_t PaperSize,
                           std::int16_t PaperBin) {
  try {
    activex::Printer& printer = activex::CurrentPrinter();
    if (Orientation != 0) printer.SetOrientation(Orientation);
    if (PaperSize != 0) printer.SetPaperSize(PaperSize);
    if (PaperBin != 0) printer.SetPaperBin(PaperBin);
    strError = "";
    return true;
  } catch (const std::exception& e) {
    const auto* error = dynamic_cast<const vb::Error*>(&e);
    strError = "Error in Pictor.SetPrinterDetail. The message is: " +
               (error ? error->description() : std::string(e.what()));
    return false;
  }
}

bool DXF::Plot(std::int16_t& PlotSize) {
  try {
    const ZoomRect window = PlotSize == dxfExtents ? Store().gExtents : View().gCurrentZoom;
    activex::Printer& printer = activex::CurrentPrinter();
    // Documents are named after the drawing ("site.dxf" prints as "site.pdf").
    if (!filename().empty()) printer.SetDocumentName(std::filesystem::path(filename()).stem().string());
    PlotScope scope(*this, printer);
    const bool walked = View().Zoom(window, 0, kTrue);
    if (printer.DocumentOpen()) {
      if (walked) {
        printer.EndDoc();
      } else {
        printer.KillDoc();
      }
    }
    return true;
  } catch (...) {
    Fail("Plot");
  }
}

}  // namespace pictor
