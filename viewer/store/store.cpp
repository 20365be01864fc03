// The drawing store: InitDB, table growth, extents and the layer lookup.
#include <new>

#include "viewer/control/dxf.h"
#include "viewer/store/conversions.h"

namespace pictor {

namespace {

// Growth steps while reading the file and while placing an INSERT or DIMENSION.
constexpr std::int32_t kSeqStep = 100;
constexpr std::int32_t kPlaceStep = 5;

std::int32_t Step(DXF::Growth growth, std::int32_t readingStep) {
  return growth == DXF::Growth::Reading ? readingStep : kPlaceStep;
}

void UpperAscii(std::string_view in, std::string& out) {
  out.assign(in.data(), in.size());
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
}


}  // namespace

bool DXF::InitDB(bool Reset) {
  try {
    if (Reset) {
      gColourByLayer = kTrue;
      gLineCount = gPolyCount = gTextCount = gCircleCount = 0;
      gPointCount = gSolidCount = gAttribCount = gSeqCount = 0;
      gSeqArray.ReDim(100);
      gLines.ReDim(50);
      gPolys.ReDim(50);
      gTexts.ReDim(50);
      gCircles.ReDim(10);
      gSolids.ReDim(10);
      gAttribs.ReDim(5);
      gPendingInserts.ReDim(0);
    }
    gBlocks.ReDim(5);
    gInBlock = kFalse;
    return true;
  } catch (...) {
    Fail("InitDB");
  }
}

bool DXF::ExpandSeqArray() {
  try {
    gSeqArray.ReDimPreserve(gSeqCount + kSeqStep);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void DXF::CheckExtents(double X1, double Y1, double X2, double Y2) {
  ZoomRect& e = gExtents;
  if (X1 < e.Left) e.Left = static_cast<float>(X1);
  if (X2 < e.Left) e.Left = static_cast<float>(X2);
  if (X1 > e.Right) e.Right = static_cast<float>(X1);
  if (X2 > e.Right) e.Right = static_cast<float>(X2);
  if (Y1 < e.Bottom) e.Bottom = static_cast<float>(Y1);
  if (Y2 < e.Bottom) e.Bottom = static_cast<float>(Y2);
  if (Y1 > e.Top) e.Top = static_cast<float>(Y1);
  if (Y2 > e.Top) e.Top = static_cast<float>(Y2);
}

std::int16_t DXF::SetLayerID(std::string_view LayerName) {
  try {
    DXFLayers& layers = Layers();
    UpperAscii(LayerName, mKeyBuffer);
    if (mLayerIndexLive && layers.Generation() == mLayerIndexGeneration) {
      // Index the layers added since the last lookup (first entry of a name wins).
      std::string key;
      while (mLayerIndexCount < layers.Count()) {
        ++mLayerIndexCount;
        UpperAscii(TrimBlanks(layers.Item(mLayerIndexCount).LayerName), key);
        mLayerIndex.try_emplace(key, vb::CInt(mLayerIndexCount));
      }
      const auto it = mLayerIndex.find(std::string_view(mKeyBuffer));
      if (it != mLayerIndex.end()) {
        return it->second;
      }
    } else {
      std::string key;
      const std::int32_t n = layers.Count();
      for (std::int32_t i = 1; i <= n; ++i) {
        UpperAscii(TrimBlanks(layers.Item(i).LayerName), key);
        if (key == mKeyBuffer) {
          return vb::CInt(i);
        }
      }
    }
    layers.Add(kTrue, 0, LayerName, kTrue);
    return vb::CInt(layers.Count());
  } catch (...) {
    Fail("SetLayerID");
  }
}

// --- Appending an entity: the row, then its drawing-order entry -----------------------------

namespace {

template <typename Rec>
bool AppendRow(DXF& dxf, Table<Rec>& table, std::int32_t& count, const Rec& rec, std::int32_t step,
               std::int32_t type) {
  const std::int32_t n = count + 1;
  table.Store(n, rec, step);
  count = n;
  const std::int32_t s = dxf.gSeqCount + 1;
  if (s > dxf.gSeqArray.UBound()) {
    const std::int32_t keep = dxf.gSeqCount;
    if (!dxf.ExpandSeqArray()) {
      count = n - 1;  // the row stays unreferenced: take it back
      dxf.gSeqCount = keep;
      return false;
    }
  }
  dxf.gSeqCount = s;
  dxf.gSeqArray[s] = SeqEntry{type, n};
  return true;
}

}  // namespace

bool DXF::AppendLine(const LineRec& rec, Growth growth) {
  return AppendRow(*this, gLines, gLineCount, rec, Step(growth, 100), kLine);
}
bool DXF::AppendPoly(const PolySegRec& rec, Growth growth) {
  return AppendRow(*this, gPolys, gPolyCount, rec, Step(growth, 100), kPolySeg);
}
bool DXF::AppendText(const TextRec& rec, Growth growth) {
  return AppendRow(*this, gTexts, gTextCount, rec, Step(growth, 50), kText);
}
bool DXF::AppendCircle(const CircleRec& rec, Growth growth) {
  return AppendRow(*this, gCircles, gCircleCount, rec, Step(growth, 10), kCircle);
}
bool DXF::AppendSolid(const SolidRec& rec, Growth growth) {
  return AppendRow(*this, gSolids, gSolidCount, rec, Step(growth, 10), kSolid);
}
bool DXF::AppendPoint(const PointRec& rec, Growth growth) {
  return AppendRow(*this, gPoints, gPointCount, rec, Step(growth, 100), kPoint);
}
bool DXF::AppendAttrib(const AttribRec& rec) {
  return AppendRow(*this, gAttribs, gAttribCount, rec, 10, kAttrib);
}

}  // namespace pictor
