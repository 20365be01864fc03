// Block spool-file records; see spool.h.
#include "viewer/store/spool.h"

namespace pictor {

void WriteSpoolLine(int h, const LineRec& r) {
  vb::PrintLine(h, "1");
  vb::WriteFields(h, {r.X1, r.Y1, r.X2, r.Y2, r.Color, r.LayerID, std::int32_t{1}, r.LineType});
}

void WriteSpoolSegment(int h, const PolySegRec& r) {
  vb::PrintLine(h, "2");
  vb::WriteFields(h, {r.X1, r.Y1, r.X2, r.Y2, r.Color, r.LayerID, r.Width});
}

void WriteSpoolText(int h, float X, float Y, std::string_view text, const TextRec& r) {
  vb::PrintLine(h, "3");
  vb::WriteFields(h, {X, Y, text, r.Height, r.Rotation, r.HorzAlign, r.Underline, r.LayerID, r.Color,
                      r.FontName.trimmed(), r.FontScalar});
}

void WriteSpoolCircle(int h, const CircleRec& r) {
  vb::PrintLine(h, "4");
  vb::WriteFields(h, {r.X, r.Y, r.Radius, r.StartAngle, r.EndAngle, r.LayerID, r.Color, r.LineType});
}

void WriteSpoolSolid(int h, const SolidRec& r) {
  vb::PrintLine(h, "5");
  vb::WriteFields(h, {r.X1, r.Y1, r.X2, r.Y2, r.X3, r.Y3, r.X4, r.Y4, r.LayerID, r.Color});
}

void WriteSpoolPoint(int h, const PointRec& r) {
  vb::PrintLine(h, "6");
  vb::WriteFields(h, {r.X, r.Y, r.Color, r.LayerID});
}

}  // namespace pictor
