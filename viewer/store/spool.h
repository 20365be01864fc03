// Block spool-file records: two lines each, the entity type code and then the values
// separated by commas (strings in double quotes). Written by the entity readers while a block
// definition is read and by the placing of nested inserts; read back by INSERT and DIMENSION.
#pragma once

#include <string_view>

#include "platform/vb/files.h"
#include "viewer/store/records.h"

namespace pictor {

// Line: X1, Y1, X2, Y2, Color, LayerID, 1, LineType.
void WriteSpoolLine(int handle, const LineRec& r);
// Segment: X1, Y1, X2, Y2, Color, LayerID, Width (no bulge).
void WriteSpoolSegment(int handle, const PolySegRec& r);
// Text: X, Y, Text, Height, Rotation, HorzAlign, Underline, LayerID, Color, FontName, FontScalar.
void WriteSpoolText(int handle, float X, float Y, std::string_view text, const TextRec& r);
// Circle: X, Y, Radius, StartAngle, EndAngle, LayerID, Color, LineType.
void WriteSpoolCircle(int handle, const CircleRec& r);
// Solid: X1, Y1, ... X4, Y4, LayerID, Color.
void WriteSpoolSolid(int handle, const SolidRec& r);
// Point: X, Y, Color, LayerID.
void WriteSpoolPoint(int handle, const PointRec& r);

}  // namespace pictor
