// What SetPrinter reads of the host's printer object: its device name, orientation, paper size
// and paper bin. A host hands its own printer object (HostPrinter wraps the process's printers)
// or any object offering the four members.
#pragma once

#include <memory>
#include <string>

namespace activex {
class Printer;
}

namespace pictor {

class AppPrinter {
 public:
  virtual ~AppPrinter() = default;
  virtual std::string DeviceName() const = 0;
  // The codes as the object holds them; SetPrinter converts each to an Integer.
  virtual double Orientation() const = 0;
  virtual double PaperSize() const = 0;
  virtual double PaperBin() const = 0;
};

// A printer of the printers collection as a host's printer object.
class HostPrinter final : public AppPrinter {
 public:
  explicit HostPrinter(std::shared_ptr<activex::Printer> printer) : printer_(std::move(printer)) {}
  std::string DeviceName() const override;
  double Orientation() const override;
  double PaperSize() const override;
  double PaperBin() const override;

 private:
  std::shared_ptr<activex::Printer> printer_;
};

// A printer description of the host's own making (a host's printer dialog, a command line).
struct AppPrinterValues final : public AppPrinter {
  std::string deviceName;
  double orientation = 0;
  double paperSize = 0;
  double paperBin = 0;
  std::string DeviceName() const override { return deviceName; }
  double Orientation() const override { return orientation; }
  double PaperSize() const override { return paperSize; }
  double PaperBin() const override { return paperBin; }
};

}  // namespace pictor
