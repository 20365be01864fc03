// pictor-view's output: printing through Qt's print dialog onto the control's printers, the
// metafile export and copy, and the About box and property page shown as Qt dialogs.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <string>

class QPrinter;
class QWidget;

namespace pictor {
class DXF;
class FrmAbout;
}

namespace pictorview {

// What a print asks for, as Qt's print dialog leaves it in a QPrinter.
struct PrintRequest {
  QString pdfFile;      // printing to a PDF file: its path (empty for a printer)
  QString printerName;  // a printer of the print system (when pdfFile is empty)
  std::int16_t orientation = 1;  // 1 portrait, 2 landscape
  std::int16_t paperSize = 9;    // 9 A4, 1 Letter, ...
  bool currentView = false;      // the view on screen instead of the extents
};

// The request a print dialog's printer describes.
PrintRequest RequestFromPrinter(const QPrinter& printer, bool currentView);

// Prints through the control (SetPrinter, SetPrinterDetail, Plot); the file or printer written
// to, or an empty string with the reason in ERROR.
QString PrintDrawing(pictor::DXF& control, const PrintRequest& request, QString* error);

// Hands the control's clipboard content (an enhanced metafile) to the system clipboard as
// image/x-emf, with PICTURE as its image; false when the control put nothing there.
bool PublishClipboard(const QImage& picture);

// Shows the About box model as a modal Qt dialog.
void ShowAboutBox(pictor::FrmAbout& box, QWidget* parent);

// Shows the property page on CONTROL as a dialog; true when its changes were applied.
bool ShowPropertyPage(pictor::DXF& control, QWidget* parent);

}  // namespace pictorview
