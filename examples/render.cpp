// Loads a DXF drawing into PictorView's control, zooms in on the middle of its extents with
// the drill-down tool and saves the picture as a PNG file.
//
//   render DRAWING.dxf OUT.png
#include <cstdio>
#include <string>

#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: render DRAWING.dxf OUT.png\n");
    return 2;
  }
  try {
    pictor::DXF control;
    control.Resize(800, 600);
    control.filename(argv[1]);
    control.Regen(pictor::dxfMergeNew);  // loads the drawing and draws its extents
    // A left click in the middle of the picture zooms in there (OnTheSpotZoomPctLeft).
    control.ZoomFunction(pictor::dxfDrillDown);
    control.OnTheSpotZoom(400, 300, 1);
    float left = 0, top = 0, right = 0, bottom = 0;
    control.GetCurrentZoom(left, top, right, bottom);
    std::string error;
    if (!control.View().picPictor.SaveScreenPng(argv[2], &error)) {
      std::fprintf(stderr, "render: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s: window %g,%g,%g,%g\n", argv[2], static_cast<double>(left), static_cast<double>(bottom),
                static_cast<double>(right), static_cast<double>(top));
    return 0;
  } catch (const vb::Error& e) {
    std::fprintf(stderr, "render: %s: %s\n", argv[1], e.description().c_str());
    return 1;
  }
}
