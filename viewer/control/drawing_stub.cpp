// Stand-in for the drawing pass and the picture box until they are built: the pass answers
// False when the store is empty and True otherwise, and the picture operations do nothing.
// The drawing pass's own files replace this one.
#include "platform/activex/host.h"
#include "viewer/control/dxf.h"

namespace pictor {

bool DXF::Zoom(const ZoomRect& window, std::intptr_t metafileDC, std::int16_t printerFlag) {
  (void)metafileDC;
  (void)printerFlag;
  if (gSeqCount == 0) {
    activex::SetMousePointer(activex::vbDefault);
    return false;
  }
  gCurrentZoom = window;
  activex::SetMousePointer(activex::vbDefault);
  return true;
}

void DXF::PictureCls() {}
void DXF::PicturePrepare() {}
void DXF::PictureBringToFront() {}
void DXF::PictureRefresh() {}
void DXF::PictureBackColorChanged() {}
void DXF::PictureResize(float width, float height) {
  (void)width;
  (void)height;
}

}  // namespace pictor
