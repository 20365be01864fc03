// Placeholder of the render subcommand for builds without the drawing surface.
#include <cstdio>

#include "tools/pictor/commands.h"

int RenderCommand(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::fprintf(stderr, "pictor: render is not available\n");
  return 1;
}
