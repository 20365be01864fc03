// The readers of newer drawings' entities (LWPOLYLINE, ELLIPSE, SPLINE, TRACE, HATCH) and the
// store's side of their rows: the filled-region table, the entity kinds a load skipped, the
// colour rule with true colours and the pair reader for entities whose groups repeat.
#include <cmath>

#include "platform/vb/files.h"
#include "viewer/control/errors.h"
#include "viewer/control/layers.h"
#include "viewer/store/conversions.h"
#include "viewer/store/drawing_store.h"
#include "viewer/store/mtext_format.h"
#include "viewer/store/newer_entities.h"
#include "viewer/store/true_colour.h"

namespace pictor {

namespace {

// Rows of the newer readers: into the store (growing the extents) or, while a block is read,
// into its spool file less the block's base point.
class StoreSink : public RowSink {
 public:
  explicit StoreSink(DrawingStore& s) : s_(s) {
    if (s_.gInBlock && s_.gBlockCount > 0) {
      baseX_ = s_.gBlocks[s_.gBlockCount].BaseX;
      baseY_ = s_.gBlocks[s_.gBlockCount].BaseY;
    }
  }

  bool Segment(const PolySegRec& r) override {
    if (s_.gInBlock) {
      PolySegRec t = r;
      t.X1 -= baseX_; t.Y1 -= baseY_; t.X2 -= baseX_; t.Y2 -= baseY_;
      s_.WriteSpoolSegment(s_.gBlockFile, t);
      return true;
    }
    if (!s_.AppendPoly(r, DrawingStore::Growth::Reading)) return Refuse();
    s_.GrowExtents(r.X1, r.Y1, r.X2, r.Y2);
    return true;
  }

  bool Arc(const CircleRec& r) override {
    if (s_.gInBlock) {
      CircleRec t = r;
      t.X -= baseX_;
      t.Y -= baseY_;
      s_.WriteSpoolCircle(s_.gBlockFile, t);
      return true;
    }
    if (!s_.AppendCircle(r, DrawingStore::Growth::Reading)) return Refuse();
    s_.GrowExtents(r.X - r.Radius, r.Y - r.Radius, r.X + r.Radius, r.Y + r.Radius);
    return true;
  }

  bool Solid(const SolidRec& r) override {
    if (s_.gInBlock) {
      SolidRec t = r;
      t.X1 -= baseX_; t.Y1 -= baseY_; t.X2 -= baseX_; t.Y2 -= baseY_;
      t.X3 -= baseX_; t.Y3 -= baseY_; t.X4 -= baseX_; t.Y4 -= baseY_;
      s_.WriteSpoolSolid(s_.gBlockFile, t);
      return true;
    }
    if (!s_.AppendSolid(r, DrawingStore::Growth::Reading)) return Refuse();
    s_.GrowExtents(r.X1, r.Y1, r.X2, r.Y2);
    s_.GrowExtents(r.X3, r.Y3, r.X4, r.Y4);
    return true;
  }

  bool Hatch(const HatchRec& r) override {
    if (s_.gInBlock) {
      WriteSpoolHatch(s_, s_.gBlockFile, r, baseX_, baseY_);
      return true;
    }
    return s_.AppendHatch(r, DrawingStore::Growth::Reading) || Refuse();
  }

  // True once the store refused a row (the drawing-order table could not grow).
  bool Refused() const { return refused_; }

 private:
  bool Refuse() {
    refused_ = true;
    return false;
  }
  bool refused_ = false;
  DrawingStore& s_;
  float baseX_ = 0, baseY_ = 0;
};

// The number of a group-code line: blanks and up to four digits read directly (what every
// writer puts there); anything else the way LoadEntity reads it.
double GroupCodeOf(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  int v = 0, digits = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && digits < 5) {
    v = v * 10 + (line[i] - '0');
    ++i;
    ++digits;
  }
  if (digits > 0 && digits < 5 && i == line.size()) return v;
  return std::nearbyint(vb::Val(line));
}

}  // namespace

bool DrawingStore::AppendHatch(const HatchRec& rec, Growth growth) {
  ChargeEntity();
  const std::int32_t n = gHatchCount + 1;
  gHatches.Store(n, rec, growth == Growth::Reading ? 10 : 5);
  gHatchCount = n;
  const std::int32_t s = gSeqCount + 1;
  gSeqCount = s;
  if (s > gSeqArray.UBound() && !ExpandSeqArray()) {
    gHatchCount = n - 1;
    gSeqCount = s - 1;
    return false;
  }
  gSeqArray[s] = SeqEntry{kHatch, n};
  for (std::size_t i = 0; i + 1 < rec.XY.size(); i += 2) {
    GrowExtents(rec.XY[i], rec.XY[i + 1], rec.XY[i], rec.XY[i + 1]);
  }
  return true;
}

std::int32_t DrawingStore::ColourOf(std::int32_t layer) {
  const std::string& c = gGroupValue[62];
  if (gNewerEntities && !gTrueColour.empty() && TrueColourWins(LngVal(gTrueColour), IntVal(c))) {
    return TrueColourToRgb(LngVal(gTrueColour));
  }
  if (!c.empty()) return AciToRgb(IntVal(c));
  return Layers().Item(layer).LayerColor;
}

bool DrawingStore::StoreBulgedSegment(double px, double py, double nx, double ny, double bulge,
                                      double E, float width, std::int32_t layer,
                                      std::int32_t colour) {
  EntityStyle style;
  style.LayerID = layer;
  style.Color = colour;
  StoreSink sink(*this);
  std::vector<curves::Pt> scratch;
  return EmitBulgedSegment(curves::Pt{px, py}, curves::Pt{nx, ny}, bulge, E, width, style, sink, scratch);
}

Ocs DrawingStore::EntityOcs() const {
  const std::string& z = gGroupValue[230];
  if (z.empty() && gGroupValue[210].empty() && gGroupValue[220].empty()) return Ocs();
  return Ocs(Vec3{vb::Val(gGroupValue[210]), vb::Val(gGroupValue[220]), z.empty() ? 1.0 : vb::Val(z)});
}

bool DrawingStore::StoreOcsCircle(const Ocs& ocs, const CircleRec& r) {
  EntityStyle style;
  style.LayerID = r.LayerID;
  style.Color = r.Color;
  style.LineType = r.LineType;
  StoreSink sink(*this);
  return EmitOcsArc(ocs, r.X, r.Y, vb::Val(gGroupValue[30]), r.Radius, r.StartAngle, r.EndAngle, style, sink);
}

void DrawingStore::TextToWorld(float& X, float& Y, float& rotation) const {
  if (!gNewerEntities) return;
  const Ocs ocs = EntityOcs();
  if (ocs.IsWorld()) return;
  double x = 0, y = 0;
  ocs.ToWorldXY(X, Y, vb::Val(gGroupValue[30]), x, y);
  X = static_cast<float>(x);
  Y = static_cast<float>(y);
  rotation = static_cast<float>(ocs.AngleToWorld(rotation));
}

bool DrawingStore::StoreOcsSolid(const Ocs& ocs, const SolidRec& r) {
  const double z = vb::Val(gGroupValue[30]);
  SolidRec w = r;
  double x = 0, y = 0;
  ocs.ToWorldXY(r.X1, r.Y1, z, x, y); w.X1 = static_cast<float>(x); w.Y1 = static_cast<float>(y);
  ocs.ToWorldXY(r.X2, r.Y2, z, x, y); w.X2 = static_cast<float>(x); w.Y2 = static_cast<float>(y);
  ocs.ToWorldXY(r.X3, r.Y3, z, x, y); w.X3 = static_cast<float>(x); w.Y3 = static_cast<float>(y);
  ocs.ToWorldXY(r.X4, r.Y4, z, x, y); w.X4 = static_cast<float>(x); w.Y4 = static_cast<float>(y);
  StoreSink sink(*this);
  return sink.Solid(w);
}

void DrawingStore::KeepText(std::string_view utf8, TextRec& r) {
  std::string cp;
  const bool all = Utf8ToCp1252(utf8, cp);
  r.Text = cp;
  r.Unicode = 0;
  if (!all) {
    gUnicodeTexts.emplace_back(Utf8Prefix(utf8, TextRec{}.Text.size()));
    r.Unicode = static_cast<std::int32_t>(gUnicodeTexts.size());
  }
}

std::string DrawingStore::SpoolTextOf(const std::string& text) const {
  if (!gNewerEntities) return text;
  std::string cp;
  if (Utf8ToCp1252(text, cp)) return cp;
  return "\x01" + text;
}

void DrawingStore::CountSkipped(std::string_view name) {
  const auto it = gSkipped.find(name);
  if (it != gSkipped.end()) {
    ++it->second;
  } else {
    gSkipped.emplace(std::string(name), 1);
  }
}

void DrawingStore::LoadEntityPairs() {
  try {
    gPairs.Clear();
    gGroupValue.Clear();
    gTrueColour.clear();
    for (;;) {
      const double code = GroupCodeOf(vb::LineInput(gDXFFile));
      if (code == 0) {
        mPrevCode = 0;
        break;
      }
      const std::string_view value = vb::LineInput(gDXFFile);
      // A code outside the 16-bit range of DXF group codes (or no number at all) names
      // nothing a reader asks for: the pair is dropped, as LoadEntity drops it, before the
      // conversion to int could overflow.
      if (!(code >= -32768 && code <= 32767)) continue;
      const int c = static_cast<int>(code);
      gPairs.Add(c, value);
      // Coordinates, knots, widths and bulges (10 to 59) are read from the pairs only.
      if (c >= 1 && c <= 250 && (c < 10 || c > 59)) {
        gGroupValue.Set(c, value);
      } else if (c == 420) {
        gTrueColour.assign(value.data(), value.size());
      }
    }
  } catch (...) {
    const std::string description = CurrentErrorDescription(std::current_exception());
    host_.ErrorCleanUp(false);
    RaiseControlError(description + ". Error in LoadEntity.");
  }
}

bool DrawingStore::DXFNewerEntity(std::string_view name) {
  try {
    const std::string_view kind = name;  // the driver's own copy of the name line
    LoadEntityPairs();
    EntityStyle style;
    style.LayerID = SetLayerID(gGroupValue[8]);
    style.Color = ColourOf(style.LayerID);
    style.LineType = LineTypeToPenStyle(gGroupValue[6]);
    StoreSink sink(*this);
    Converted result = Converted::Nothing;
    if (kind == "LWPOLYLINE") {
      result = ConvertLwPolyline(gPairs, style, sink);
    } else if (kind == "ELLIPSE") {
      result = ConvertEllipse(gPairs, style, sink);
    } else if (kind == "SPLINE") {
      result = ConvertSpline(gPairs, style, sink);
    } else if (kind == "TRACE") {
      result = ConvertTrace(gPairs, style, sink);
    } else if (kind == "HATCH") {
      result = ConvertHatch(gPairs, style, sink);
    }
    // A row the store could not take ends the load; data that make no curve skip the entity.
    if (sink.Refused()) return false;
    if (result == Converted::Failed) CountSkipped(kind);
    return true;
  } catch (...) {
    Fail(std::string(name));
  }
}

}  // namespace pictor
