// trivola: command-line host of the triangulation library.
#include <cstdio>
#include <cstring>

namespace {

void PrintHelp() {
  std::puts(
      "Usage: trivola VERTEX_FILE OUTLINE_FILE VERTEX_OUT TRIANGLE_OUT [--mode N] [--seed S]\n"
      "               [--svg PICTURE.svg]\n"
      "Builds a triangulated terrain model from surveyed points, break lines, an outer\n"
      "boundary and holes.\n"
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
      std::printf("trivola %s\n", GEO_VERSION);
      return 0;
    }
  }
  std::fprintf(stderr, "trivola: triangulation is not available in this build\n");
  return 2;
}
