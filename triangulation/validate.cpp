// Checker of the half-edge structure, used by the tests after every kind of mutation.
#include "triangulation/mesh.h"

namespace trivola {

// Walks the half-edge list in index order and returns a message for the first broken rule, or an
// empty string when every edge passes. Null pointers are ruled out before later tests follow them,
// so the order of the tests matters.
CString ValidateMesh(const CTriangulation& model) {
  const CEdgeList& list = model.edges.edges;
  CString problem;
  for (int i = 0; i < list.GetSize(); ++i) {
    const CEdge* e = list[i];
    if (e == nullptr) {
      problem.Format("half-edge %d is null", i);
      return problem;
    }
    if (e->origin == nullptr || e->dest == nullptr) {
      problem.Format("half-edge %d has no origin or dest", i);
      return problem;
    }
    if (e->next == nullptr || e->next->next == nullptr || e->next->next->next != e) {
      problem.Format("half-edge %d is not in a cycle of three", i);
      return problem;
    }
    if (e->next->origin != e->dest) {
      problem.Format("half-edge %d: dest is not next's origin", i);
      return problem;
    }
    // Indices 0 to 3 hold the frame edges, which must have no twin, so the twin tests below are
    // skipped for them.
    if (i < 4) {
      if (e->twin != nullptr) {
        problem.Format("frame edge %d has a twin", i);
        return problem;
      }
      continue;
    }
    if (e->twin == nullptr) {
      problem.Format("half-edge %d has no twin", i);
      return problem;
    }
    // A twin runs the other way: for an edge from A to B it goes from B to A and points back.
    if (e->twin->twin != e || e->twin->origin != e->dest || e->twin->dest != e->origin) {
      problem.Format("half-edge %d and its twin disagree", i);
      return problem;
    }
  }
  return problem;
}

}  // namespace trivola
