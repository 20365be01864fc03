// pictor about: the texts of the viewer control's About box, shown through its About method.
#include <cstdio>
#include <string_view>

#include "tools/pictor/commands.h"
#include "viewer/control/dxf.h"
#include "viewer/output/forms.h"

// Installs a presenter that prints the About box's caption and non-empty labels to standard
// output, then opens the box through a control; a stray argument ends with exit code 2.
int AboutCommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::puts("Usage: pictor about\nPrints the caption and the texts of the control's About box.");
      return 0;
    }
    std::fprintf(stderr, "pictor about: unexpected argument '%s' (try pictor about --help)\n", argv[i]);
    return 2;
  }
  // Set before About is called, so that the box reaches this printer.
  pictor::SetAboutBoxPresenter([](pictor::FrmAbout& box) {
    std::puts(box.Caption.c_str());
    for (const pictor::FormControl& c : box.Controls())
      if (c.kind == "label" && !c.text.empty()) std::puts(c.text.c_str());
    // Presses OK from code, as no user is there to do it.
    box.cmdOK_Click();
  });
  pictor::DXF control;
  control.About();
  return 0;
}
