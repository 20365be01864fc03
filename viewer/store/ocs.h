// Object coordinate systems of 2D entities: the arbitrary-axis algorithm of the DXF format
// that turns an extrusion direction (groups 210, 220, 230) into the entity's X and Y axes,
// and the mapping of points and angles of that plane into world coordinates (seen from
// above, so Z is dropped after the mapping).
#pragma once

namespace pictor {

struct Vec3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

class Ocs {
 public:
  // The world system (extrusion (0, 0, 1)).
  Ocs() = default;
  // The system of extrusion N; a zero or non-finite N stands for (0, 0, 1).
  explicit Ocs(Vec3 n);

  // True when the extrusion is (0, 0, 1) (points are world points already).
  bool IsWorld() const { return world_; }
  // True when the entity's plane is the world XY plane seen from either side, so circles
  // stay circles in the world view (the extrusion is (0, 0, +-1)).
  bool IsFlat() const { return flat_; }
  // True when the plane is seen from behind (mirrored in the world view).
  bool Mirrors() const { return az_.z < 0; }

  Vec3 ToWorld(Vec3 p) const;
  // World X and Y of the point (x, y, elevation) of the plane.
  void ToWorldXY(double x, double y, double elevation, double& wx, double& wy) const;
  // The direction of angle DEG (degrees, counter-clockwise in the plane) as seen in the world
  // view, in degrees.
  double AngleToWorld(double deg) const;
  // The plane's axes in world coordinates.
  const Vec3& AxisX() const { return ax_; }
  const Vec3& AxisY() const { return ay_; }

 private:
  Vec3 ax_{1, 0, 0};
  Vec3 ay_{0, 1, 0};
  Vec3 az_{0, 0, 1};
  bool world_ = true;
  bool flat_ = true;
};

}  // namespace pictor
