// Per-region mode: the first break line less every hole outline, each resulting region
// triangulated on its own from its outer outline, all regions appended to the two outputs.
#include "triangulation/modes/region_mode.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "triangulation/files.h"
#include "triangulation/holes/hole_steps.h"
#include "triangulation/mesh.h"
#include "triangulation/modes.h"
#include "triangulation/notes.h"
#include "triangulation/polygon/polygon.h"
#include "triangulation/predicates.h"

namespace trivola {

// Cuts the hole outlines out of the first break line and meshes what is left, region by region, in
// the same model. RegionMode turns the outlines into contours on a scaled grid, subtracts the
// holes with BooleanOp, then refills the model from each region's outer contour and runs the mesh
// steps and writers on it. Missing heights are taken from the holes first, then from
// InterpolateOnOutline, which uses the first outline segment close to the point and otherwise
// returns the fallback. Between regions ReleaseMesh empties the model, while appendOutput and
// vertexOffset carry on.
double InterpolateOnOutline(const CVertex& v, const std::vector<CVertex>& outline, double fallback) {
  const size_t m = outline.size();
  for (size_t i = 0; i < m; ++i) {
    const CVertex& q = outline[i];
    const CVertex& r = outline[(i + 1) % m];
    // The segment q-r itself: v near its line and its foot between q and r. A segment of zero
    // length (the closing repeat against the first point) holds no point.
    const double dx = r.x - q.x, dy = r.y - q.y, len2 = dx * dx + dy * dy;
    if (!(len2 > 0.0)) continue;
    if (!(std::fabs(Orient(v, q, r)) < 0.5)) continue;
    const double t = ((v.x - q.x) * dx + (v.y - q.y) * dy) / len2;
    if (t < 0.0 || t > 1.0) continue;
    double f = 1.0;  // share of q's height
    if (r.x != q.x) {
      // With q at x 0 and height 10, r at x 4 and height 20, and v at x 1, f is 0.75 and the
      // height 20 * 0.25 + 10 * 0.75 = 12.5.
      f = std::fabs(r.x - v.x) / std::fabs(r.x - q.x);
    } else {
      f = std::fabs(r.y - v.y) / std::fabs(r.y - q.y);  // a vertical edge: along y
    }
    return f == 1.0 ? q.z : r.z * (1.0 - f) + q.z * f;
  }
  return fallback;
}

namespace {

constexpr double kMissingHeight = 10025000.0;

// A height of exactly 0 counts as missing as well, so it is replaced whenever a hole or the
// outline offers another.
bool Missing(double z) { return z == 0.0 || std::fabs(z) == kMissingHeight; }

// Keeps the hole outlines, unlike CTriangulation::Clear, because they have to last until the final
// region is done.
void ReleaseMesh(CTriangulation& model) {
  DeleteAll(model.vertices.vertices);
  DeleteAll(model.edges.edges);
  DeleteAll(model.boundary.points);
  DeleteLines(model.breakLines.lines);
  model.borderPath.RemoveAll();
  model.floodStop = nullptr;
  model.edges.walkCounter = 0;
}

}  // namespace

void RegionMode(CTriangulation& model, const char* vertexOut, const char* triangleOut) {
  const double scale = model.scale;
  CBreakLine* first = model.breakLines.lines[0];
  CVertexList& pts = first->points;
  const int n = pts.GetSize();
  // 1. A point on the line through its neighbours moves up by 0.01, so the outline has no
  //    collinear triples; the moved position is the one used and written.
  std::vector<CVertex> outline;
  outline.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // The point is moved in place, so the test of the next point already sees its new position.
    // The first and last points stay where they are.
    if (i > 0 && i < n - 1 && std::fabs(Orient(*pts[i + 1], *pts[i - 1], *pts[i])) < kCollinear) pts[i]->y += 0.01;
    CVertex copy(*pts[i]);
    copy.kind = kindConstraint;
    outline.push_back(copy);
  }
  Contour* outer = OutlineContour(pts, 0, n, scale, 0.0, 0.0);
  // 2.
  DeleteAll(pts);
  model.breakLines.lines.RemoveAt(0);
  delete first;
  if (outer == nullptr) {
    ReportNote(model, "RegionMode: the outer outline lies outside the grid range; nothing is written");
    DeleteLines(model.holes.outlines);
    return;
  }
  RegionSet s = SingleContourSet(outer);
  // 3.
  bool lastEmpty = true;
  const CBreakLineList& holes = model.holes.outlines;
  for (int h = 0; h < holes.GetSize(); ++h) {
    const CVertexList& hp = holes[h]->points;
    // Two points or fewer enclose no area.
    if (hp.GetSize() <= 2) continue;
    Contour* c = OutlineContour(hp, 0, hp.GetSize(), scale, 0.0, 0.0);
    if (c == nullptr) {
      ReportNote(model, "RegionMode: hole %d lies outside the grid range and is skipped", h);
      continue;
    }
    RegionSet hole = SingleContourSet(c);
    RegionSet diff;
    const int code = BooleanOp(s, opDifference, hole, diff);
    Free(hole);
    if (code != pcOk) {
      ReportNote(model, "RegionMode: the difference with hole %d failed (code %d); the hole is skipped", h, code);
      continue;
    }
    lastEmpty = diff.Empty();
    if (!lastEmpty) {
      // s takes over the contours of diff, so the old set is freed first and diff is not freed on
      // its own.
      Free(s);
      s = diff;
    }
  }
  // 4.
  if (lastEmpty) {
    // Also reached when no hole could be subtracted, since lastEmpty starts out true.
    Free(s);
    DeleteLines(model.holes.outlines);
    return;
  }
  // 5.
  model.appendOutput = false;
  // The vertices read from the vertex file go too: a region is meshed from its outline points
  // alone.
  ReleaseMesh(model);
  CVertexCollection& vc = model.vertices;
  // The regions form a ring, entered at its last member: A, B, C are written as C, A, B.
  const Region* r = s.head->prev;
  do {
    auto* line = new CBreakLine;
    model.breakLines.lines.Add(line);
    // Placeholders that hold indices 0 to 3, as AcceptVertex expects; their positions follow once
    // the extent is known.
    for (int k = 0; k < 4; ++k) vc.Append(new CVertex(0.0, 0.0, 0.0, kindFrame));
    auto repair = [&](CVertex& v) {
      if (Missing(v.z)) v.z = NearestHoleHeight(model, v);
      if (Missing(v.z)) v.z = InterpolateOnOutline(v, outline, v.z);
    };
    auto addOutlineCopies = [&](const CVertex& v) {
      // The boundary and the break line get separate copies because each list frees its own
      // points.
      auto* b = new CVertex(v.x, v.y, v.z, kindConstraint);
      b->id = model.boundary.points.Add(b);
      line->points.Add(new CVertex(v.x, v.y, v.z, kindConstraint));
    };
    const ContourNode* nd = r->contours->head;
    do {
      auto* v = new CVertex(static_cast<double>(nd->x) / scale, static_cast<double>(nd->y) / scale, nd->z, kindData);
      // Repaired before AcceptVertex, so that a missing-height marker that can be replaced does
      // not enter the extent.
      repair(*v);
      vc.AcceptVertex(v);
      addOutlineCopies(*v);
      nd = nd->next;
    } while (nd != r->contours->head);
    if (vc.vertices.GetSize() > 4) {
      CVertex& v4 = *vc.vertices[4];
      repair(v4);
      // Repeats the first point to close both outlines: a region with 4 corners gets 5 points in
      // each.
      addOutlineCopies(v4);
    }
    vc.min.z = std::trunc(vc.min.z);
    // A tenth of the extent on each side: x from 0 to 50 puts the corners at -5 and 55.
    const double mx = (vc.max.x - vc.min.x) * 0.1, my = (vc.max.y - vc.min.y) * 0.1;
    const double cx[4] = {vc.min.x - mx, vc.max.x + mx, vc.max.x + mx, vc.min.x - mx};
    const double cy[4] = {vc.min.y - my, vc.min.y - my, vc.max.y + my, vc.max.y + my};
    for (int k = 0; k < 4; ++k) {
      CVertex& corner = *vc.vertices[k];
      corner.x = cx[k];
      corner.y = cy[k];
      corner.z = vc.min.z;
    }
    CreateFrameAndFan(model);
    InsertAllAndFlip(model);
    // Forced in before clipping, so that triangles do not straddle the outline and the centroid
    // test can decide for the whole triangle.
    EnforceBreakLines(model);
    ClipToBoundary(model);
    if (model.WriteVertices(vertexOut) == 0) model.WriteTriangles(triangleOut);
    model.vertexOffset = vc.writtenCount;
    // The first region starts the files afresh; from here on the others are added behind it.
    model.appendOutput = true;
    ReleaseMesh(model);
    r = r->next;
  } while (r != s.head->prev);
  Free(s);
  // 6.
  DeleteLines(model.holes.outlines);
}

}  // namespace trivola
