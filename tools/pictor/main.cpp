// pictor: command-line host of the DXF viewer control. Dispatches to its subcommands.
#include <cstdio>
#include <cstring>

#include "tools/pictor/commands.h"

namespace {

// The usage text: on standard output for --help, on standard error for a bad command line.
void PrintHelp(std::FILE* to) {
  // fputs writes to the stream the caller picked and adds no newline, so the text carries its own
  // at the end.
  std::fputs(
      "Usage: pictor info FILE [--json] [--entities] [--r12] [--max-entities N] [--spool-budget BYTES]\n"
      "       pictor render FILE -o OUT.png [--size WxH] [--window LEFT,BOTTOM,RIGHT,TOP]\n"
      "                     [--margin PCT] [--layer-off NAME]... [--attributes]\n"
      "                     [--back-color RRGGBB] [--r12] [--max-entities N]\n"
      "                     [--spool-budget BYTES]\n"
      "       pictor steps FILE [--size WxH] [--window LEFT,BOTTOM,RIGHT,TOP] [--json] STEP...\n"
      "       pictor export FILE OUT.emf|OUT.wmf [--size WxH] [--window LEFT,BOTTOM,RIGHT,TOP]\n"
      "       pictor plot FILE [--printer NAME] [--current-view] [--window L,B,R,T]\n"
      "                   [--landscape] [--paper a4|letter] [--out-dir DIR]\n"
      "       pictor printers | pictor about\n"
      "Loads, inspects and renders DXF drawings with the viewer control.\n"
      "  info         load FILE and print its table counts, layers, extents and blocks\n"
      "    --json       as one JSON object\n"
      "    --entities   with --json: add the drawing-order table with every record\n"
      "  render       load FILE, zoom to --window when given (else the extents) and write\n"
      "               the picture as PNG; `pictor render --help` lists every option\n"
      "  steps        load FILE and run zoom, redline, search and save steps on the control,\n"
      "               one line per step; `pictor steps --help` lists the steps\n"
      "  export       write the view as an enhanced metafile (.emf) or placeable WMF (.wmf)\n"
      "  plot         print the extents or the view (PDF printer: a PDF file per document)\n"
      "  printers     list the printers, one a line\n"
      "  about        print the texts of the About box\n"
      "  --help       show this text\n"
      "  --version    show the version\n"
      "Options take their value as the next argument or after '=' (--size=800x600).\n",
      to);
}

}  // namespace

// Looks only at the first argument, compares it exactly, and returns the chosen subcommand's exit
// code as that of the process. Options after a subcommand are left to it, so "pictor info --help"
// shows the help of info, not the text above.
int main(int argc, char** argv) {
  // A call without arguments is a usage error: the help goes to standard error with code 2, so a
  // pipe reading standard output gets nothing.
  if (argc < 2) {
    PrintHelp(stderr);
    return 2;
  }
  const char* command = argv[1];
  if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0 ||
      std::strcmp(command, "help") == 0) {
    PrintHelp(stdout);
    return 0;
  }
  if (std::strcmp(command, "--version") == 0) {
    // GEO_VERSION has to be a C string, as %s prints it.
    std::printf("pictor %s\n", GEO_VERSION);
    return 0;
  }
  if (std::strcmp(command, "info") == 0) {
    // Drops the program name so that the subcommand's own name becomes argv[0]. For "pictor info
    // a.dxf --json", argc goes from 4 to 3 and the command's loop, which starts at 1, meets a.dxf
    // first. The other subcommands get the same shift.
    return InfoCommand(argc - 1, argv + 1);
  }
  if (std::strcmp(command, "render") == 0) {
    return RenderCommand(argc - 1, argv + 1);
  }
  if (std::strcmp(command, "steps") == 0) {
    return StepsCommand(argc - 1, argv + 1);
  }
  if (std::strcmp(command, "export") == 0) return ExportCommand(argc - 1, argv + 1);
  if (std::strcmp(command, "plot") == 0) return PlotCommand(argc - 1, argv + 1);
  if (std::strcmp(command, "printers") == 0) return PrintersCommand(argc - 1, argv + 1);
  if (std::strcmp(command, "about") == 0) return AboutCommand(argc - 1, argv + 1);
  // Reached when no name matched. Case counts, so "Info" ends here too, with the usage code 2.
  std::fprintf(stderr, "pictor: unknown command '%s' (try pictor --help)\n", command);
  return 2;
}
