// Stand-in for the polygon and per-region modes in a build without the mode module: both fail
// with a clear error instead of writing nothing.
#include "triangulation/modes.h"

namespace trivola {

void TriangulatePolygonMode(CTriangulation& /*model*/, const char* /*vertexOut*/,
                            const char* /*triangleOut*/) {
  AfxThrowNotSupportedException("the polygon mode (mode 1) is not available in this build");
}

void RegionMode(CTriangulation& /*model*/, const char* /*vertexOut*/, const char* /*triangleOut*/) {
  AfxThrowNotSupportedException("the per-region mode is not available in this build");
}

}  // namespace trivola
