// The filled-region row of the drawing store (a solid HATCH): one or more rings of points
// filled together with the alternate (even-odd) rule, so islands stay open; no outline.
// Its entity type code is 8 in the drawing-order table and in block spool files.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/vb/files.h"

namespace pictor {

constexpr std::int32_t kHatch = 8;

class DrawingStore;

struct HatchRec {
  std::int32_t LayerID = 0;
  std::int32_t Color = 0;
  std::vector<float> XY;               // x0, y0, x1, y1, ... of all rings in turn
  std::vector<std::int32_t> RingSizes;  // points per ring
};

// Spool record: "8", then LayerID, Color, number of rings, and per ring its point count and
// its X, Y values.
void WriteSpoolHatch(DrawingStore& store, int handle, const HatchRec& r, float shiftX, float shiftY);
// The record read back from its fields; false when the fields do not make one.
bool ReadSpoolHatch(const vb::FieldList& f, HatchRec& r);

}  // namespace pictor
