// The events the control raises to its host. The host installs a sink; without one the
// events go nowhere.
#pragma once

#include <cstdint>

namespace pictor {

class DXFEvents {
 public:
  virtual ~DXFEvents() = default;
  // The picture box's mouse events, raised unchanged (Button, Shift, picture-box pixels).
  virtual void MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) = 0;
  virtual void MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) = 0;
  virtual void MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) = 0;
};

}  // namespace pictor
