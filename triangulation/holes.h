// Hole steps of TrivolaIt, run after the boundary clip when there is at least one hole
// outline: MergeHoles (when there are two or more), ClipFirstHole, CarveHoles.
//
// Implemented by the hole module under triangulation/holes/; triangulation/holes_stub.cpp is
// the stand-in of a build without it and does nothing.
#pragma once

#include "triangulation/trivola.h"

namespace trivola {

void RunHoleSteps(CTriangulation& model);

}  // namespace trivola
