// Curves of newer drawings turned into what the store holds: the circular arc of a polyline
// bulge, and point chains along circular and elliptical arcs and B-splines.
//
// Accuracy rule: a chain never leaves its curve by more than half a pixel of a picture
// 1 600 pixels wide that shows the curve's own extent (ToleranceFor), and arc and ellipse
// steps are at most 2 degrees of angle or parameter. A curve lies inside the drawing's
// extents, so its chain is at least as accurate at the extents view of the drawing.
#pragma once

#include <cstddef>
#include <vector>

namespace pictor::curves {

struct Pt {
  double x = 0;
  double y = 0;
};

// The largest distance a chain may keep from a curve whose extent (larger side of its
// bounding box) is SPAN; never below a tiny fraction of a unit, so that degenerate curves
// still end.
double ToleranceFor(double span);

// The arc a polyline bulge makes from A to B (bulge = tan of a quarter of the included
// angle, positive counter-clockwise). Angles are degrees, counter-clockwise, start to end;
// a negative bulge gives the same arc with start and end taken the other way round.
struct BulgeArc {
  Pt centre;
  double radius = 0;
  double startDeg = 0;  // counter-clockwise from startDeg ...
  double endDeg = 0;    // ... to endDeg, in [0, 360)
};
// False (and ARC untouched) when the segment is straight: bulge 0, not finite, or A equal to B.
bool ArcOfBulge(Pt a, Pt b, double bulge, BulgeArc& arc);

// Appends the points of the bulged segment from A to B to OUT: A itself is not appended, B is
// (the last point is B exactly). A straight segment appends B only.
void AppendBulgePoints(Pt a, Pt b, double bulge, std::vector<Pt>& out);

// Points of centre + cos(t) u + sin(t) v for t from t0 to t1 (radians, t1 > t0 sweeps
// counter-clockwise in the u-v frame), both ends included. U and V need not be
// perpendicular (an ellipse or circle seen in a tilted plane).
void AppendEllipse(Pt centre, Pt u, Pt v, double t0, double t1, std::vector<Pt>& out);

// Points of a (rational) B-spline of DEGREE with KNOTS (size ctrl + degree + 1), control
// points CTRL and WEIGHTS (empty, or one per control point), over its whole knot range, both
// ends included. False, OUT untouched, when the data do not make a curve.
bool AppendBSpline(int degree, const std::vector<double>& knots, const std::vector<Pt>& ctrl,
                   const std::vector<double>& weights, std::vector<Pt>& out);

// The B-spline of DEGREE (at most the number of points - 1) through FIT points, parameters
// by chord length, knots by averaging. False when there are fewer than two distinct points.
bool InterpolateFitPoints(const std::vector<Pt>& fit, int degree, std::vector<double>& knots,
                          std::vector<Pt>& ctrl);

}  // namespace pictor::curves
