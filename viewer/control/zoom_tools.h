// The zoom tools' state between the host's mouse-handler calls (see zoom_tools.cpp for the
// state machine a drag runs through).
#pragma once

#include <cstdint>

#include "viewer/store/records.h"

namespace pictor {

struct ZoomToolState {
  // The rubber band: the end point it was last drawn to and the anchor where the drag began
  // (pixels of the picture box).
  struct RubberBand {
    std::int16_t EndX = 0, AnchorX = 0, EndY = 0, AnchorY = 0;
  };
  RubberBand gRubberBand;
  // True from ZoomInitiate until ZoomEnd of a window, pan, redline-line or circle tool.
  bool gZoomInProgress = false;
  // The window a tool computed before it is drawn.
  ZoomRect gNewZoom;
};

}  // namespace pictor
