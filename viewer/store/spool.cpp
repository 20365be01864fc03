// Block spool-file records: two lines each, the entity type code and then the values
// separated by commas (strings in double quotes). Written by the entity readers while a block
// definition is read and by the placing of nested inserts; read back by INSERT and DIMENSION.
// Every record is charged to the load's bounds (MaxEntities, SpoolBudget) before it is
// written.
#include "platform/vb/files.h"
#include "viewer/store/drawing_store.h"

namespace pictor {

void DrawingStore::ChargeEntity() {
  if (std::int64_t{gSeqCount} + mSpoolRecords >= std::int64_t{host_.MaxEntities()}) {
    vb::Raise(vb::errOutOfMemory);
  }
}

void DrawingStore::WriteSpoolRecord(int h, char type, std::initializer_list<vb::Field> fields) {
  std::string& values = mSpoolValues;
  values.clear();
  bool first = true;
  for (const vb::Field& field : fields) {
    if (!first) values.push_back(',');
    first = false;
    field.AppendTo(values);
  }
  const std::int64_t bytes = 3 + static_cast<std::int64_t>(values.size()) + 2;  // two lines, CR LF each
  ChargeEntity();
  if (mSpoolBytes + bytes > host_.SpoolBudget()) {
    vb::Raise(vb::errOutOfMemory);
  }
  const char code[1] = {type};
  vb::PrintLine(h, std::string_view(code, 1));
  vb::PrintLine(h, values);
  ++mSpoolRecords;
  mSpoolBytes += bytes;
}

void DrawingStore::WriteSpoolLine(int h, const LineRec& r) {
  WriteSpoolRecord(h, '1', {r.X1, r.Y1, r.X2, r.Y2, r.Color, r.LayerID, std::int32_t{1}, r.LineType});
}

void DrawingStore::WriteSpoolSegment(int h, const PolySegRec& r) {
  WriteSpoolRecord(h, '2', {r.X1, r.Y1, r.X2, r.Y2, r.Color, r.LayerID, r.Width});
}

void DrawingStore::WriteSpoolText(int h, float X, float Y, std::string_view text, const TextRec& r) {
  WriteSpoolRecord(h, '3', {X, Y, text, r.Height, r.Rotation, r.HorzAlign, r.Underline, r.LayerID, r.Color,
                            r.FontName.trimmed(), r.FontScalar});
}

void DrawingStore::WriteSpoolCircle(int h, const CircleRec& r) {
  WriteSpoolRecord(h, '4', {r.X, r.Y, r.Radius, r.StartAngle, r.EndAngle, r.LayerID, r.Color, r.LineType});
}

void DrawingStore::WriteSpoolSolid(int h, const SolidRec& r) {
  WriteSpoolRecord(h, '5', {r.X1, r.Y1, r.X2, r.Y2, r.X3, r.Y3, r.X4, r.Y4, r.LayerID, r.Color});
}

void DrawingStore::WriteSpoolPoint(int h, const PointRec& r) {
  WriteSpoolRecord(h, '6', {r.X, r.Y, r.Color, r.LayerID});
}

}  // namespace pictor
