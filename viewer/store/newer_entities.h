// Entities of newer drawings (LWPOLYLINE, ELLIPSE, SPLINE, TRACE, HATCH) and the bulges and
// object coordinate systems of the older ones, turned into the store's rows: polyline
// segments, arcs, solids and filled regions. The converters know nothing of the store: they
// hand each row in world coordinates to a RowSink, which appends it (growing the extents) or
// writes it into the spool file of the block being read.
#pragma once

#include <cstdint>
#include <vector>

#include "viewer/store/curves.h"
#include "viewer/store/group_pairs.h"
#include "viewer/store/hatch.h"
#include "viewer/store/ocs.h"
#include "viewer/store/records.h"

namespace pictor {

class RowSink {
 public:
  virtual ~RowSink() = default;
  // Each returns false when the store cannot take the row (the load then ends).
  virtual bool Segment(const PolySegRec& r) = 0;
  virtual bool Arc(const CircleRec& r) = 0;
  virtual bool Solid(const SolidRec& r) = 0;
  virtual bool Hatch(const HatchRec& r) = 0;
};

// Layer, colour and pen style of the entity being converted (resolved by the reader).
struct EntityStyle {
  std::int32_t LayerID = 0;
  std::int32_t Color = 0;
  std::int32_t LineType = 0;
};

// What a converter made of its entity.
enum class Converted { Rows, Nothing, Failed };

// The extrusion direction of the entity's groups 210, 220, 230 (absent: (0, 0, 1)).
Vec3 ExtrusionOf(const GroupPairs& g);

// The chain P0-P1-...-Pn as polyline segments of WIDTH.
bool EmitChain(const std::vector<curves::Pt>& pts, float width, const EntityStyle& s, RowSink& sink);

// The polyline segment P-N with the bulge of P, its X values multiplied by E afterwards (the
// polyline's mirroring rule): an exact arc when the pen is thin and E is 1 or -1, otherwise
// a chain of short segments. SCRATCH is a reusable buffer.
bool EmitBulgedSegment(curves::Pt p, curves::Pt n, double bulge, double E, float width,
                       const EntityStyle& s, RowSink& sink, std::vector<curves::Pt>& scratch);

// An arc or circle of a plane OCS (centre, radius, angles in degrees; both 0 for a circle):
// an arc row when the plane is the world plane seen from either side, a chain otherwise.
bool EmitOcsArc(const Ocs& ocs, double cx, double cy, double elevation, double radius, double start,
                double end, const EntityStyle& s, RowSink& sink);

// The converters, from the entity's pairs in file order. LWPOLYLINE and HATCH points, TRACE
// corners are points of the entity's plane (its object coordinate system).
Converted ConvertLwPolyline(const GroupPairs& g, const EntityStyle& s, RowSink& sink);
Converted ConvertEllipse(const GroupPairs& g, const EntityStyle& s, RowSink& sink);
Converted ConvertSpline(const GroupPairs& g, const EntityStyle& s, RowSink& sink);
// TRACE and SOLID: the four corners (10..13, 20..23) through the OCS, in outline order.
Converted ConvertTrace(const GroupPairs& g, const EntityStyle& s, RowSink& sink);
Converted ConvertHatch(const GroupPairs& g, const EntityStyle& s, RowSink& sink);

}  // namespace pictor
