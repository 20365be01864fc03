// The mapping between drawing coordinates (Y up) and the pixels of a drawing target (Y down,
// origin at the top left): fitting a window to a target, and what a fit answers. The
// conversions themselves are members of the control's view (CvtX, CvtY) and of the control
// (IntToRealX, IntToRealY), view_transforms.cpp.
#pragma once

#include <cstdint>

#include "viewer/store/records.h"

namespace pictor {

// What FitWindow answers.
struct FitResult {
  enum Status { Fitted, ZeroWidth, OutOfRange } status = Fitted;
  ZoomRect window;  // the fitted window (Left and Bottom as requested); set unless ZeroWidth
  float scale = 0;  // pixels per drawing unit; set unless ZeroWidth
};

// Fits WINDOW to a target of PIXELWIDTH x PIXELHEIGHT pixels, all intermediate values held as
// Singles. A window of zero height but some width is made taller and one of zero width but
// some height is made wider, both about the line, so a drawing that is one horizontal or
// vertical line can be shown; only a window of zero width and zero height fails as ZeroWidth. A zero pixel height
// raises division by zero (11), as the aspect division does.
FitResult FitWindow(const ZoomRect& window, std::int32_t pixelWidth, std::int32_t pixelHeight);

// The box handed to the visibility test: Left + 1 and Top + 1, except that a Left that would
// equal Right becomes Left - 1 and a Top that would equal Bottom becomes Top - 1.
PixelRect MakeTestRect(const PixelRect& box);

}  // namespace pictor
