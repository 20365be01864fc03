// pictor: command-line host of the DXF viewer control.
#include <cstdio>
#include <cstring>

namespace {

void PrintHelp() {
  std::puts(
      "Usage: pictor info FILE [--json] [--entities]\n"
      "       pictor render FILE -o OUT.png [--size WxH]\n"
      "Loads, inspects and renders DXF drawings with the viewer control.\n"
      "  --help       show this text\n"
      "  --version    show the version");
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintHelp();
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("pictor %s\n", GEO_VERSION);
      return 0;
    }
  }
  std::fprintf(stderr, "pictor: the viewer is not available in this build\n");
  return 2;
}
