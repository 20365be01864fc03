// What the drawing pass needs of a printer: the output of printing sets one (the printer object
// of the host); the pass only uses these calls. The pass itself is ControlView::Zoom (drawing_pass.cpp).
#pragma once

#include <string_view>

#include "platform/gdi/gdi.h"

namespace pictor {

class PassPrinter {
 public:
  virtual ~PassPrinter() = default;
  virtual void SetScaleMode(int mode) = 0;
  // Printer.Print: an empty text opens the page.
  virtual void Print(std::string_view text) = 0;
  virtual gdi::HDC hDC() = 0;
  virtual double ScaleWidth() const = 0;
  virtual double ScaleHeight() const = 0;
  virtual void EndDoc() = 0;
};

}  // namespace pictor
