// The mesh kernel: point location, vertex insertion, edge flips, flip passes, edge splits and
// the forcing of break lines. These are the building blocks of TrivolaIt; the hole carving
// and the per-region mode reuse them.
#pragma once

#include "triangulation/trivola.h"

namespace trivola {

// Result of Locate: a half-edge of the triangle that contains p (null when p lies outside
// the frame), and whether p coincides with a mesh vertex (then one end of edge is that
// vertex: the half-edge's dest or origin as the walk met it).
struct LocateResult {
  CEdge* edge = nullptr;
  bool coincident = false;
};

// Walks to the triangle containing p: from the bottom frame edge (edge list index 0) when the
// model's locateMode is lmWalk, otherwise from a half-edge next to p (the vertex inserted last
// while the mesh is built, afterwards the one inserted last in p's grid cell). The triangle
// found for a point strictly inside one does not depend on the start. Always ends: every walk
// takes its own mark number and marks the half-edges it crosses into; a walk that returns to
// one of them falls back to a scan of the triangles, so no point inside the frame is lost to
// rounding.
LocateResult Locate(CTriangulation& model, const CVertex& p);

// Inserts the vertex p (already in the vertex list) into the mesh: splits the containing
// triangle into three and, unless noFlip, flips about p until its link is legal. Returns the
// new half-edge A->p from the first vertex of the split triangle, or null when p lies outside
// the frame or coincides with a mesh vertex.
CEdge* InsertVertex(CTriangulation& model, CVertex* p, bool noFlip);
// The same with the result of a Locate of p made on the current mesh.
CEdge* InsertVertexAt(CTriangulation& model, CVertex* p, const LocateResult& found, bool noFlip);

// Drops the walk start points of model (its half-edges are being released).
void ForgetWalkStarts(const CTriangulation& model);

// A half-edge leaving v among the triangles near hint (hint's, its neighbours' and theirs);
// null when there is none. For a vertex whose half-edge was just split or turned.
CEdge* LeavingNear(const CVertex* v, CEdge* hint);

// Replaces the diagonal shared by e's triangle and its twin's; returns e (now X->P).
CEdge* FlipEdge(CEdge* e);

// Empty-circumcircle test of s against p, the apex of s's triangle: false only when the far
// apex exists, lies right of s and inside the circle through s.origin, apex, s.dest.
bool IsLegal(const CEdge* s, const CVertex& p);

// One flip pass over the half-edges from index 4 on; true when nothing was flipped. (TrivolaIt
// uses a queue of the edges a change can have made illegal instead; the outcome is the same.)
bool FlipPass(CTriangulation& model);

// Frame edges and the first fan at vertex 4 (raises the invalid-argument exception when
// there are four vertices or fewer).
void CreateFrameAndFan(CTriangulation& model);
// Inserts vertices 5 to the end (in list order with lmWalk, along a Hilbert curve with lmFast;
// the vertex list keeps its order either way), then flips until every edge passes the
// empty-circle test. Of coincident vertices the mesh keeps a data vertex before a skirt vertex,
// else the earlier one in the list, whatever the insertion order.
void InsertAllAndFlip(CTriangulation& model);

// Splits e = O->D at v (on the edge) into four triangles; returns the new half-edge Y->V
// (Y the apex of e's twin triangle).
CEdge* SplitEdge(CTriangulation& model, CEdge* e, CVertex* v);
// When v lies on a side of the triangle of `edge` (Orient within the collinearity tolerance,
// strictly between the side's ends) and that side has a neighbour, splits the side at v with
// SplitEdge and returns the new half-edge into v; null, with nothing changed, otherwise.
// Constraint points go in this way: split into one triangle without flips, a point on a side
// would leave a flat triangle there that no later step replaces, and the triangle beyond the
// side without a vertex at the point, so that no segment could leave the point into it.
CEdge* SplitSideAt(CTriangulation& model, CEdge* edge, CVertex* v);

// True when P->Q and the edge E1-E2 cross at a single interior point: no end of one lies on
// the other (within the collinearity tolerance); an end near the other's line beyond its ends
// does not count as on it.
bool SegmentsCross(const CVertex& P, const CVertex& Q, const CVertex& E1, const CVertex& E2);
// The point of P->Q on the line E1-E2, with z interpolated along P->Q (kind 1, id -1).
CVertex CrossingPoint(const CVertex& P, const CVertex& Q, const CVertex& E1, const CVertex& E2);

// Sets nearBoundary on break lines from index 1 on with a segment within 0.2 of a boundary
// point (measured to the segment, not to its infinite line).
void MarkNearBoundary(CTriangulation& model);
// Forces every break line whose nearBoundary is false into the mesh as chains of edges: the
// points go in on the 0.001 grid (or are the mesh vertex there); a crossed mesh edge is split at
// a grid point on the segment, or, when it is an edge the forcing itself made and no part of a
// line, turned instead (so dense or overlapping lines grow linearly). Raises the framework's
// exception (BoundHit) when a step exceeds its bound.
void EnforceBreakLines(CTriangulation& model);
// Ends the run with the framework's exception naming the step whose loop exceeded bound.
[[noreturn]] void BoundHit(const char* step, long bound);

// Marks every triangle whose centroid lies outside the boundary as removed.
void ClipToBoundary(CTriangulation& model);

// Checks the half-edge structure (twin of twin, closed 3-cycles, counter-clockwise or flat
// triangles, consistent dest = next.origin). Returns an empty string when it holds, else a
// description of the first violation.
CString ValidateMesh(const CTriangulation& model);

}  // namespace trivola
