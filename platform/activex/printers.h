// The printer object and the printers collection of a control's host.
//
// The collection holds the default printer "PDF", which writes each printed document as a PDF
// file into an output folder (a setting; the current folder by default), followed by every
// printer the print system lists (`lpstat -e`, when that program is there); printing on one of
// those sends the PDF to it with `lp -d NAME`. There is one current printer per process, as
// there is one Printer object: settings made on it stay for every later document.
//
// Codes are the platform's: orientation 1 portrait, 2 landscape; paper size 1 Letter, 3 Tabloid,
// 5 Legal, 8 A3, 9 A4, 11 A5; paper bin any positive code, passed through (1 upper, 7 auto ...).
// A code the printer does not know is refused with the runtime's error 380 "Invalid property
// value".
//
// A document is opened by the first Print or hDC and ended by EndDoc (the file appears under
// a new name, never over an existing file) or abandoned by KillDoc (nothing appears).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi {
class PdfSurface;
}

namespace activex {

enum PrinterOrientationConstants : int { vbPRORPortrait = 1, vbPRORLandscape = 2 };
enum PrinterPaperSizeConstants : int {
  vbPRPSLetter = 1,
  vbPRPSTabloid = 3,
  vbPRPSLegal = 5,
  vbPRPSA3 = 8,
  vbPRPSA4 = 9,
  vbPRPSA5 = 11,
};
enum PrinterBinConstants : int { vbPRBNUpper = 1, vbPRBNAuto = 7 };

class Printer {
 public:
  enum class Kind { Pdf, PrintSystem };
  Printer(std::string deviceName, Kind kind);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  const std::string& DeviceName() const { return deviceName_; }
  Kind PrinterKind() const { return kind_; }
  int Orientation() const { return orientation_; }
  void SetOrientation(int code);
  int PaperSize() const { return paperSize_; }
  void SetPaperSize(int code);
  int PaperBin() const { return paperBin_; }
  void SetPaperBin(int code);

  // Resolution of the page (pixels per inch) and the page size in pixels.
  static constexpr int kDpi = 300;
  int PagePixelWidth() const;
  int PagePixelHeight() const;

  int ScaleMode() const { return scaleMode_; }
  void SetScaleMode(int mode);  // 1 twips (the default), 3 pixels
  double ScaleWidth() const;
  double ScaleHeight() const;

  // Print: opens the document and its page when none is open (the text itself is not drawn
  // here: the viewer prints only the empty text that opens the page).
  void Print(std::string_view text);
  // The device context of the open document's page (opening the document when needed).
  gdi::HDC hDC();
  bool DocumentOpen() const { return dc_ != 0; }
  // Ends the document: the PDF file is written (or sent to the print system). Raises the
  // runtime's error 75 with the reason when it cannot be written.
  void EndDoc();
  // Abandons the open document: nothing is written.
  void KillDoc() noexcept;

  // The name documents get ("Pictor" by default; a file "NAME.pdf", "NAME (2).pdf" ...).
  const std::string& DocumentName() const { return documentName_; }
  void SetDocumentName(std::string_view name);
  // The file the last EndDoc wrote (PDF printer) or sent; empty before.
  const std::string& LastOutput() const { return lastOutput_; }
  int DocumentsEnded() const { return documentsEnded_; }

 private:
  void Open();
  std::string deviceName_;
  Kind kind_;
  int orientation_ = vbPRORPortrait;
  int paperSize_ = vbPRPSA4;
  int paperBin_ = vbPRBNAuto;
  int scaleMode_ = 1;
  std::string documentName_ = "Pictor";
  std::shared_ptr<gdi::PdfSurface> surface_;
  gdi::HDC dc_ = 0;
  std::string scratchPath_;
  std::string lastOutput_;
  int documentsEnded_ = 0;
};

// The printers collection (made on first use).
std::vector<std::shared_ptr<Printer>>& Printers();
// Makes the collection again (the print system's list may have changed).
void ReloadPrinters();
// The current printer (the PDF printer until another is made current).
Printer& CurrentPrinter();
void SetCurrentPrinter(const std::shared_ptr<Printer>& printer);

// The PDF printer's output folder ("" = the current folder).
const std::string& PdfOutputFolder();
void SetPdfOutputFolder(std::string_view folder);

// Seams of the print system: the command that lists printers (default: `lpstat -e`, nothing
// when the program is missing) and the one that prints a PDF file on one (default:
// `lp -d NAME -- FILE`; returns false with the reason in ERROR). Empty functions restore the
// defaults.
using PrinterLister = std::function<std::vector<std::string>()>;
using PrintCommand = std::function<bool(const std::string& printer, const std::string& pdf, std::string* error)>;
void SetPrinterLister(PrinterLister lister);
void SetPrintCommand(PrintCommand command);

}  // namespace activex
