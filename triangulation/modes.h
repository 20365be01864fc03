// The two further modes of TriangulateIt, implemented by the mode module under
// triangulation/modes/; triangulation/modes_stub.cpp is the stand-in of a build without it
// and raises CNotSupportedException.
#pragma once

#include "triangulation/trivola.h"

namespace trivola {

// Polygon mode (mode 1): triangulates the first break line as a simple polygon and writes
// vertexOut and triangleOut; sets model.trianglesWritten.
void TriangulatePolygonMode(CTriangulation& model, const char* vertexOut, const char* triangleOut);

// Per-region mode: the first break line less the holes, one mesh per region, appended to
// vertexOut and triangleOut; accumulates model.trianglesWritten through WriteTriangles.
void RegionMode(CTriangulation& model, const char* vertexOut, const char* triangleOut);

}  // namespace trivola
