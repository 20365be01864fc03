// Boundary clipping: every triangle whose centroid lies outside the outer boundary is marked
// removed. The centroids are tested against a y-bucketed index of the boundary edges
// (InsideIndex), which gives the answers of IsInsidePolygon without testing every edge.
#include "triangulation/files.h"
#include "triangulation/mesh.h"

namespace trivola {

void ClipToBoundary(CTriangulation& model) {
  const InsideIndex inside(model.boundary.points);
  CEdgeList& list = model.edges.edges;
  // visited marks triangles already found inside: testing them again from their other
  // half-edges would give the same answer.
  for (CEdge* e : list) e->visited = false;
  for (CEdge* e : list) {
    if (e->outsideTested || e->visited) continue;
    CEdge* f = e->next;
    if (f == nullptr || f->next == nullptr) continue;
    CEdge* g = f->next;
    const double x = (e->origin->x + e->dest->x + f->dest->x) / 3;
    const double y = (e->origin->y + e->dest->y + f->dest->y) / 3;
    if (!inside.Contains(x, y)) {
      e->removed = f->removed = g->removed = true;
      e->outsideTested = f->outsideTested = g->outsideTested = true;
    } else {
      e->visited = f->visited = g->visited = true;
    }
  }
  for (CEdge* e : list) e->visited = false;
}

}  // namespace trivola
