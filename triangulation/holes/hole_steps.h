// The hole steps of TrivolaIt and their helpers: merging the hole outlines into one set
// (MergeHoles), clipping the first one to the first break line (ClipFirstHole), and carving
// every outline into the mesh (CarveHoles: forced border edges, barrier marks, the border
// path, its gap closing and the removal flood).
#pragma once

#include "triangulation/polygon/polygon.h"
#include "triangulation/trivola.h"

namespace trivola {

// z of the first hole point at the smallest squared x, y distance from p, over all outlines
// in order; 0 when there are no hole points. With skipMissing, points whose z is 0 (a missing
// height, such as a crossing node) are not candidates.
double NearestHoleHeight(const CTriangulation& model, const CVertex& p, bool skipMissing = false);

// Union of all hole outlines (run when there are two or more).
void MergeHoles(CTriangulation& model);

// Intersection of the first hole outline with the first break line.
void ClipFirstHole(CTriangulation& model);

// Forces every hole outline into the mesh and removes the triangles inside it.
void CarveHoles(CTriangulation& model);

// One turn of the carving about the vertex `out` leaves, towards `to`: the turn at the start of
// a segment (ctStart), at its end (ctEnd), the search for the next mesh vertex on the segment
// (ctAhead), or the snap's turn to another triangle at the vertex (ctSnap: here the triangle
// after `out` that contains `to`). Returns the half-edge the carving goes on with; a turn whose
// links do not close raises the framework's exception naming the step. For the carving and its
// tests.
enum CarveTurn { ctStart, ctEnd, ctAhead, ctSnap };
CEdge* CarveTurnAt(CTriangulation& model, CEdge* out, const CVertex& to, CarveTurn turn);

// The removal flood from every entry of the border path; iterative, so its depth is not
// bounded by the call stack.
void FloodRemove(CTriangulation& model);

// Closes the gaps of the border path (entry 0 is not touched). True when the path then forms
// one closed chain of half-edges.
bool CloseBorderPath(CTriangulation& model);

// Makes a contour of points [first, last) of list scaled to the grid relative to (ox, oy).
// Null, with nothing allocated, when a coordinate is not finite or too large for the grid.
Contour* OutlineContour(const CVertexList& list, int first, int last, double scale, double ox, double oy);

// A set of one contour, made positive. Takes ownership of c; an empty set when c is null or
// has no area.
RegionSet SingleContourSet(Contour* c);

}  // namespace trivola
