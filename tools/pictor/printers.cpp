// pictor printers: the printers collection, one device name a line (the PDF printer first).
#include <cstdio>
#include <string_view>

#include "platform/activex/printers.h"
#include "tools/pictor/commands.h"

// Prints the device name of each entry of activex::Printers in the order of that collection, and
// takes no arguments but the help flags.
int PrintersCommand(int argc, char** argv) {
  // Both ways through the body return, so the first argument alone decides: "x --help" is an error
  // with status 2.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::puts(
          "Usage: pictor printers\n"
          "Lists the printers the viewer can print on, one device name a line: PDF (writes PDF\n"
          "files) and every printer of the print system (lpstat -e).");
      return 0;
    }
    std::fprintf(stderr, "pictor printers: unexpected argument '%s' (try pictor printers --help)\n", argv[i]);
    return 2;
  }
  for (const auto& printer : activex::Printers()) std::puts(printer->DeviceName().c_str());
  return 0;
}
