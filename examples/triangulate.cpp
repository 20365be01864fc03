// Triangulates a point file inside an outline file through Trivola's plain entry point
// TriangulateIt and writes the vertex and triangle files of the terrain model.
//
//   triangulate POINTS.xyz OUTLINE.txt VERTICES_OUT TRIANGLES_OUT
#include <cstdio>

#include "triangulation/trivola.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: triangulate POINTS.xyz OUTLINE.txt VERTICES_OUT TRIANGLES_OUT\n");
    return 2;
  }
  // Mode 0: the normal mode (mesh, break lines, boundary, holes). The fourth text is unused.
  const int triangles = TriangulateIt(argv[1], argv[2], argv[3], "", argv[4], 0);
  std::printf("%d triangles written to %s\n", triangles, argv[4]);
  return triangles > 0 ? 0 : 1;
}
