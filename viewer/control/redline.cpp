// Redline mark-up: the add methods that append flagged lines, circles and texts to the store,
// and Save, which hands the store's redline rows to the DXF copy writer.
#include <cmath>

#include "platform/activex/host.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"
#include "viewer/store/redline_writer.h"

namespace pictor {

namespace {

// Texts from the host become one line of text: CR, LF and every other character below 32
// would otherwise add groups (and entities) to a saved copy.
std::string HostText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  return out;
}

// Appends REC as the new last row of TABLE and of the drawing order, both dimensioned to
// exactly their new counts; returns the new row.
template <typename Rec>
std::int32_t AppendRedlineRow(DrawingStore& store, Table<Rec>& table, std::int32_t& count, const Rec& rec,
                              EntityTypeCode type) {
  const std::int32_t seq = store.gSeqCount + 1;
  const std::int32_t row = count + 1;
  store.gSeqArray.ReDimPreserve(seq);
  table.ReDimPreserve(row);
  store.gSeqCount = seq;
  count = row;
  store.gSeqArray[seq] = SeqEntry{type, row};
  table[row] = rec;
  return row;
}

// The store's drawing order as the copy writer reads it.
class StoreRedlines : public RedlineSource {
 public:
  explicit StoreRedlines(const DrawingStore& store) : store_(store) {}
  std::int32_t EntryCount() const override { return store_.gSeqCount; }
  bool RedlineAt(std::int32_t i, RedlineEntity& out) const override {
    const SeqEntry& e = store_.gSeqArray[i];
    switch (e.EntityType) {
      case kLine: {
        const LineRec& r = store_.gLines[e.Index];
        if (r.Redline == kFalse) return false;
        // The record keeps the caller's second point first: the copy's LINE runs from the
        // record's second point (groups 10/20) to its first (11/21).
        out = RedlineEntity{kLine, r.X2, r.Y2, r.X1, r.Y1, 0, {}};
        return true;
      }
      case kCircle: {
        const CircleRec& r = store_.gCircles[e.Index];
        if (r.Redline == kFalse) return false;
        out = RedlineEntity{kCircle, r.X, r.Y, 0, 0, r.Radius, {}};
        return true;
      }
      case kText: {
        const TextRec& r = store_.gTexts[e.Index];
        if (r.Redline == kFalse) return false;
        out = RedlineEntity{kText, r.X, r.Y, 0, 0, r.Height, r.Text.view()};
        return true;
      }
      default:
        return false;
    }
  }

 private:
  const DrawingStore& store_;
};

}  // namespace

std::int32_t DXF::DXFAddLine(std::int16_t X1, std::int16_t Y1, std::int16_t X2, std::int16_t Y2,
                             std::string_view LayerName) {
  try {
    LineRec rec;
    rec.X1 = IntToRealX(X2);
    rec.Y1 = IntToRealY(Y2);
    rec.X2 = IntToRealX(X1);
    rec.Y2 = IntToRealY(Y1);
    rec.Color = 255;
    rec.LineType = 0;
    rec.Redline = kTrue;
    rec.LayerID = Store().SetLayerID(LayerName);
    const std::int32_t row = AppendRedlineRow(Store(), Store().gLines, Store().gLineCount, rec, kLine);
    DXFRefresh();
    return row;
  } catch (...) {
    Fail("DXFAddLine");
  }
}

std::int32_t DXF::DXFAddCircle(std::int16_t CenterX, std::int16_t CenterY, std::int16_t RadiusX,
                               std::int16_t RadiusY, std::string_view LayerName) {
  try {
    CircleRec rec;
    rec.X = IntToRealX(CenterX);
    rec.Y = IntToRealY(CenterY);
    const float ex = IntToRealX(RadiusX);
    const float ey = IntToRealY(RadiusY);
    const double dx = static_cast<double>(ex) - rec.X;
    const double dy = static_cast<double>(ey) - rec.Y;
    rec.Radius = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    rec.StartAngle = 0;
    rec.EndAngle = 0;
    rec.Color = 255;
    rec.LineType = 0;
    rec.Redline = kTrue;
    rec.LayerID = Store().SetLayerID(LayerName);
    const std::int32_t row = AppendRedlineRow(Store(), Store().gCircles, Store().gCircleCount, rec, kCircle);
    DXFRefresh();
    return row;
  } catch (...) {
    Fail("DXFAddCircle");
  }
}

std::int32_t DXF::DXFAddText(float X1, float Y1, std::string_view Text, std::string_view LayerName,
                             CoordSystem CoordinateSystem, std::optional<float> TextHeight,
                             std::optional<std::int32_t> HorzAlignment,
                             std::optional<std::int32_t> TextColor) {
  try {
    TextRec rec;
    if (CoordinateSystem != dxfPixel) {
      rec.X = X1;
      rec.Y = Y1;
    } else {
      rec.X = IntToRealX(X1);
      rec.Y = IntToRealY(Y1);
    }
    rec.Text = HostText(Text);
    rec.Height = TextHeight ? *TextHeight : RedlineTextHeight();
    rec.HorzAlign = HorzAlignment ? *HorzAlignment : 0;
    rec.Color = TextColor ? *TextColor : 255;
    rec.Rotation = 0;
    rec.Underline = kFalse;
    rec.FontName = "Arial";
    rec.FontScalar = 1;
    rec.Redline = kTrue;
    rec.LayerID = Store().SetLayerID(LayerName);
    const std::int32_t row = AppendRedlineRow(Store(), Store().gTexts, Store().gTextCount, rec, kText);
    DXFRefresh();
    return row;
  } catch (...) {
    Fail("DXFAddText");
  }
}

std::int16_t DXF::Save(const std::string& NewFileName) {
  try {
    activex::SetMousePointer(activex::vbHourglass);
    WriteRedlineCopy(Store().gCurrentFile, NewFileName, StoreRedlines(Store()));
    activex::SetMousePointer(activex::vbDefault);
    return kTrue;
  } catch (...) {
    Fail("Save");
  }
}

std::int16_t DXF::DXFReplaceText(std::int32_t StringID, std::string_view NewText) {
  try {
    DrawingStore& store = Store();
    if (StringID > store.gTextCount) return kFalse;
    store.gTexts[StringID].Text = HostText(NewText);
    return kTrue;
  } catch (...) {
    Fail("DXFReplaceText");
  }
}

}  // namespace pictor
