// Text search: Find walks the text table from the row after the last one found, matching
// whole texts in upper case, and can pan the view onto the text it found.
//
// Search state (per instance, kept across loads): mFindLastFound, the row the next search
// starts after (0: from the first row), and mFindLastLayer, the layer argument of the last
// call; a different layer restarts the search, as does a search that reached the last text.
#include "platform/activex/host.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"
#include "viewer/store/conversions.h"

namespace pictor {

std::int32_t DXF::Find(std::string& TextToFind, std::int16_t LayerID, bool Pan) {
  try {
    if (LayerID != mFindLastLayer) mFindLastFound = 0;
    mFindLastLayer = LayerID;
    TextToFind = vb::UCase(TextToFind);

    std::int32_t result = 0;
    float foundX = 0, foundY = 0;
    std::string trimmed, upper;  // reused for every row
    std::int32_t i = mFindLastFound + 1;
    for (; i <= Store().gTextCount; ++i) {
      TextRec& row = Store().gTexts[i];
      const std::string_view text = TrimBlanks(row.Text.view());
      trimmed.assign(text.data(), text.size());
      row.Text = trimmed;
      vb::UCaseInto(trimmed, upper);
      if (upper == TextToFind && (LayerID == 0 || row.LayerID == LayerID)) {
        result = i;
        foundX = row.X;
        foundY = row.Y;
        mFindLastFound = i;
        break;
      }
    }
    if (i >= Store().gTextCount) mFindLastFound = 0;

    if (result != 0 && Pan && View().gScale != 0) {
      const double width = static_cast<double>(View().gCurrentZoom.Right) - View().gCurrentZoom.Left;
      const double height = static_cast<double>(View().gCurrentZoom.Top) - View().gCurrentZoom.Bottom;
      mZoomTools.gNewZoom.Left = static_cast<float>(foundX - width / 2);
      mZoomTools.gNewZoom.Right = static_cast<float>(foundX + width / 2);
      mZoomTools.gNewZoom.Bottom = static_cast<float>(foundY - height / 2);
      mZoomTools.gNewZoom.Top = static_cast<float>(foundY + height / 2);
      AddToPrevZoomStack(mZoomTools.gNewZoom);
      View().PictureCls();
      View().gDrawingShown = View().Zoom(mZoomTools.gNewZoom);
      View().PictureRefresh();
    }
    activex::SetMousePointer(activex::vbDefault);
    return result;
  } catch (...) {
    Fail("Find");
  }
}

}  // namespace pictor
