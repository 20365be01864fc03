// Option values the output commands of the pictor host share: a picture size and a window of
// the drawing, and loading a drawing onto a control of that size with that view.
#pragma once

#include <string>
#include <string_view>

#include "viewer/control/dxf.h"

namespace pictor_output {

// "WxH", 1 to 8192 each.
bool ParseSize(const char* text, int& width, int& height);
// "LEFT,BOTTOM,RIGHT,TOP" in drawing units.
bool ParseWindow(const char* text, pictor::ZoomRect& window);

// Switches every layer named NAME on or off (names compare as the drawing's layer names do:
// trimmed, Windows-1252 capitals); the number of layers switched.
int SwitchLayers(pictor::DXF& control, std::string_view name, bool on);

// Sizes CONTROL to WIDTH x HEIGHT, loads INPUT with the newer entity kinds (as pictor render
// does) and shows WINDOW when given (else the extents).
// Raises the control's errors.
void LoadView(pictor::DXF& control, const std::string& input, int width, int height,
              const pictor::ZoomRect* window);

}  // namespace pictor_output
