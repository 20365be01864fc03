// DXFPoly: a POLYLINE with its VERTEX entities and the closing SEQEND, stored as a chain of
// straight segments that carry the bulge of their start vertex.
#include "platform/activex/host.h"
#include "viewer/store/drawing_store.h"

#include "viewer/control/layers.h"
#include "viewer/store/conversions.h"

namespace pictor {

namespace {

// A polyface mesh's face record (flag 128 set, 64 clear) has no position of its own.
bool IsFaceRecord(std::int32_t flags) { return (flags & 128) != 0 && (flags & 64) == 0; }

}  // namespace

bool DrawingStore::DXFPoly() {
  try {
    LoadEntity();
    PolySegRec seg;
    seg.LayerID = SetLayerID(gGroupValue[8]);
    seg.Color = ColourOf(seg.LayerID);
    const std::int32_t flags = LngVal(gGroupValue[70]);
    seg.Width = SngVal(gGroupValue[40]);
    float E = SngVal(gGroupValue[230]);
    if (E == 0) {
      E = 1;
    }
    float baseX = 0, baseY = 0;
    if (gInBlock) {
      baseX = gBlocks[gBlockCount].BaseX;
      baseY = gBlocks[gBlockCount].BaseY;
    }
    // Stores the segment P-N (bulge B); false when the drawing-order table cannot grow.
    auto store = [&](float px, float py, float nx, float ny, float bulge, bool extents) {
      if (gNewerEntities && bulge != 0) {
        return StoreBulgedSegment(px, py, nx, ny, bulge, E, seg.Width, seg.LayerID, seg.Color);
      }
      seg.X1 = px * E;
      seg.Y1 = py;
      seg.X2 = nx * E;
      seg.Y2 = ny;
      if (gInBlock) {
        PolySegRec s = seg;
        s.X1 -= baseX; s.Y1 -= baseY; s.X2 -= baseX; s.Y2 -= baseY;
        WriteSpoolSegment(gBlockFile, s);
        return true;
      }
      seg.Bulge = bulge;
      if (!AppendPoly(seg, Growth::Reading)) {
        return false;
      }
      if (extents) {
        GrowExtents(seg.X1, seg.Y1, seg.X2, seg.Y2);
      }
      return true;
    };

    ReadDrawingLine();
    if (gCurrentLine != "VERTEX") {
      activex::MsgBox("Polyline read error", activex::vbOKOnly);
    }
    LoadEntity();
    bool havePoint = !IsFaceRecord(LngVal(gGroupValue[70]));
    float Px = havePoint ? SngVal(gGroupValue[10]) : 0;
    float Py = havePoint ? SngVal(gGroupValue[20]) : 0;
    float Fx = Px, Fy = Py;
    float b = SngVal(gGroupValue[42]);
    int before = mPrevCode;
    while (!(gCurrentLine == "SEQEND" && before == 0)) {
      before = mPrevCode;
      ReadDrawingLine();
      if (gCurrentLine == "VERTEX" && before == 0) {
        LoadEntity();
        before = 0;
        const std::int32_t vflags = LngVal(gGroupValue[70]);
        if (IsFaceRecord(vflags)) {
          continue;  // no segment, and not the previous point either
        }
        const float Nx = SngVal(gGroupValue[10]);
        const float Ny = SngVal(gGroupValue[20]);
        if (!havePoint) {
          havePoint = true;
          Fx = Nx;
          Fy = Ny;
        } else if (!BitIsSet(vflags, 4)) {
          if (!store(Px, Py, Nx, Ny, b, true)) {
            return false;
          }
        }
        Px = Nx;
        Py = Ny;
        b = SngVal(gGroupValue[42]);
      }
    }
    if ((flags & 1) != 0 && havePoint && gNewerEntities && b != 0) {
      // The last vertex's bulge curves the closing segment, from the last vertex back to
      // the first.
      if (!store(Px, Py, Fx, Fy, b, true)) {
        return false;
      }
    } else if ((flags & 1) != 0 && havePoint) {
      if (!store(Fx, Fy, Px, Py, 0, false)) {
        return false;
      }
    }
    return true;
  } catch (...) {
    Fail("DXFPoly");
  }
}

}  // namespace pictor
