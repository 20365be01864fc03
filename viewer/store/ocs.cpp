// The arbitrary-axis algorithm; see ocs.h.
#include "viewer/store/ocs.h"

#include <cmath>

namespace pictor {

namespace {

constexpr double kPi = 3.14159265358979323846;

Vec3 Cross(Vec3 a, Vec3 b) {
  return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool Normalize(Vec3& v) {
  const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(len > 0) || !std::isfinite(len)) return false;
  v.x /= len;
  v.y /= len;
  v.z /= len;
  return true;
}

}  // namespace

Ocs::Ocs(Vec3 n) {
  if (!Normalize(n)) return;
  az_ = n;
  // Near the world Z axis the plane's X axis comes from world Y, otherwise from world Z.
  constexpr double kLimit = 1.0 / 64.0;
  if (std::fabs(n.x) < kLimit && std::fabs(n.y) < kLimit) {
    ax_ = Cross(Vec3{0, 1, 0}, n);
  } else {
    ax_ = Cross(Vec3{0, 0, 1}, n);
  }
  Normalize(ax_);
  ay_ = Cross(n, ax_);
  Normalize(ay_);
  world_ = n.x == 0 && n.y == 0 && n.z > 0;
  flat_ = std::fabs(n.x) < 1e-9 && std::fabs(n.y) < 1e-9;
}

Vec3 Ocs::ToWorld(Vec3 p) const {
  if (world_) return p;
  return Vec3{p.x * ax_.x + p.y * ay_.x + p.z * az_.x, p.x * ax_.y + p.y * ay_.y + p.z * az_.y,
              p.x * ax_.z + p.y * ay_.z + p.z * az_.z};
}

void Ocs::ToWorldXY(double x, double y, double elevation, double& wx, double& wy) const {
  const Vec3 w = ToWorld(Vec3{x, y, elevation});
  wx = w.x;
  wy = w.y;
}

double Ocs::AngleToWorld(double deg) const {
  if (world_) return deg;
  const double r = deg * kPi / 180.0;
  const double c = std::cos(r), s = std::sin(r);
  const double dx = c * ax_.x + s * ay_.x, dy = c * ax_.y + s * ay_.y;
  if (dx == 0 && dy == 0) return deg;  // the direction points straight at the viewer
  return std::atan2(dy, dx) * 180.0 / kPi;
}

}  // namespace pictor
