// Readers of the layer table, the header extents and the simple entities (LINE, POINT,
// CIRCLE, ARC, SOLID, 3DFACE).
#include "platform/vb/files.h"
#include "viewer/store/drawing_store.h"

#include "viewer/control/layers.h"
#include "viewer/store/conversions.h"
#include "viewer/store/true_colour.h"

namespace pictor {

namespace {

// Layer and colour of the entity just read: group 8 through SetLayerID, the colour by
// ColourOf (group 62 through AciToRgb or else the layer's colour at this moment).
void LayerAndColour(DrawingStore& dxf, std::int32_t& layer, std::int32_t& colour) {
  // The layer comes first because ColourOf falls back on that layer's row when the entity gives no
  // colour of its own.
  layer = dxf.SetLayerID(dxf.gGroupValue[8]);
  colour = dxf.ColourOf(layer);
}

// Reads from the group table that LoadEntity filled last, so a reader takes its coordinates before
// anything loads another entity.
float G(const DrawingStore& dxf, int code) { return SngVal(dxf.gGroupValue[code]); }

}  // namespace

bool DrawingStore::DXFNewLayer() {
  try {
    LoadEntity();
    // A reference into the group table, not a copy: it has to be used before the next LoadEntity.
    const std::string& name = gGroupValue[2];
    const std::int16_t n = IntVal(gGroupValue[62]);
    // A layer's true colour (newer drawings) wins over its colour number; a negative number
    // still turns the layer off.
    const std::int32_t colour =
        gNewerEntities && !gTrueColour.empty() && TrueColourWins(LngVal(gTrueColour), n)
            ? TrueColourToRgb(LngVal(gTrueColour))
            : AciToRgb(n);
    std::int16_t on = kTrue;
    // The sign of group 62 decides first: -3 stores the layer as off whatever group 70 says. With
    // 62 = 7 the layer is on unless bit 0 of group 70, the frozen flag, is set.
    if (n < 0) {
      on = kFalse;
    } else {
      on = BitIsSet(LngVal(gGroupValue[70]), 0) ? kFalse : kTrue;
    }
    Layers().Add(on, colour, name, kFalse);
    return true;
  } catch (...) {
    // Fail has to leave by an exception, since no return value follows it; the other readers end
    // the same way.
    Fail("DXFNewLayer");
  }
}

bool DrawingStore::DXFMinExtents() {
  try {
    LoadEntity();
    gExtents.Left = G(*this, 10);
    gExtents.Bottom = G(*this, 20);
    // The two corners may come in either order. Whichever is read second finds the other's flag
    // set and marks the extents as the header's, so one corner alone does not count.
    if (gGotExtMax) {
      gExtentsFromHeader = kTrue;
    }
    gGotExtMin = kTrue;
    return true;
  } catch (...) {
    Fail("DXFMinExtents");
  }
}

bool DrawingStore::DXFMaxExtents() {
  try {
    LoadEntity();
    gExtents.Right = G(*this, 10);
    gExtents.Top = G(*this, 20);
    if (gGotExtMin) {
      gExtentsFromHeader = kTrue;
    }
    gGotExtMax = kTrue;
    return true;
  } catch (...) {
    Fail("DXFMaxExtents");
  }
}

bool DrawingStore::DXFLine() {
  try {
    LoadEntity();
    LineRec r;
    LayerAndColour(*this, r.LayerID, r.Color);
    r.LineType = LineTypeToPenStyle(gGroupValue[6]);
    r.X1 = G(*this, 10);
    r.Y1 = G(*this, 20);
    r.X2 = G(*this, 11);
    r.Y2 = G(*this, 21);
    GrowExtents(r.X1, r.Y1, r.X2, r.Y2);
    if (gInBlock) {
      // The block being defined is the last row of gBlocks. Spool rows are relative to its base
      // point: with base (10, 5), a line from (12, 5) to (15, 9) is written as (2, 0) to (5, 4).
      const BlockRec& b = gBlocks[gBlockCount];
      r.X1 -= b.BaseX;
      r.Y1 -= b.BaseY;
      r.X2 -= b.BaseX;
      r.Y2 -= b.BaseY;
      WriteSpoolLine(gBlockFile, r);
      return true;
    }
    r.Redline = kFalse;
    return AppendLine(r, Growth::Reading);
  } catch (...) {
    Fail("DXFLine");
  }
}

bool DrawingStore::DXFPoint() {
  try {
    LoadEntity();
    PointRec r;
    LayerAndColour(*this, r.LayerID, r.Color);
    r.X = G(*this, 10);
    r.Y = G(*this, 20);
    if (gInBlock) {
      const BlockRec& b = gBlocks[gBlockCount];
      r.X -= b.BaseX;
      r.Y -= b.BaseY;
      WriteSpoolPoint(gBlockFile, r);
      return true;
    }
    return AppendPoint(r, Growth::Reading);
  } catch (...) {
    Fail("DXFPoint");
  }
}

// Serves full circles and arcs alike, taking the angles from groups 50 and 51.
bool DrawingStore::DXFCircle() {
  try {
    LoadEntity();
    CircleRec r;
    LayerAndColour(*this, r.LayerID, r.Color);
    r.LineType = LineTypeToPenStyle(gGroupValue[6]);
    r.X = G(*this, 10);
    r.Y = G(*this, 20);
    r.Radius = G(*this, 40);
    r.StartAngle = G(*this, 50);
    r.EndAngle = G(*this, 51);
    // Angles below 360, negative ones included, are kept as read.
    if (r.StartAngle >= 360) {
      NormalizeAngle(r.StartAngle);
    }
    if (r.EndAngle >= 360) {
      NormalizeAngle(r.EndAngle);
    }
    // A tilted or mirrored circle leaves here with its centre as read: the sink behind
    // StoreOcsCircle subtracts the block base and grows the extents itself, so running the steps
    // below as well would apply them twice.
    if (gNewerEntities) {
      const Ocs ocs = EntityOcs();
      if (!ocs.IsWorld()) return StoreOcsCircle(ocs, r);
    }
    // The box is that of the full circle even for an arc: a quarter arc of radius 2 about (0, 0)
    // still claims -2 to 2 both ways. The sums are done in double to keep float rounding out of
    // them.
    GrowExtents(static_cast<double>(r.X) - r.Radius, static_cast<double>(r.Y) - r.Radius,
                   static_cast<double>(r.X) + r.Radius, static_cast<double>(r.Y) + r.Radius);
    if (gInBlock) {
      const BlockRec& b = gBlocks[gBlockCount];
      r.X -= b.BaseX;
      r.Y -= b.BaseY;
      WriteSpoolCircle(gBlockFile, r);
      return true;
    }
    r.Redline = kFalse;
    return AppendCircle(r, Growth::Reading);
  } catch (...) {
    Fail("");
  }
}

bool DrawingStore::DXFSolid() {
  try {
    LoadEntity();
    SolidRec r;
    LayerAndColour(*this, r.LayerID, r.Color);
    const float x1 = G(*this, 10), y1 = G(*this, 20);
    const float x2 = G(*this, 11), y2 = G(*this, 21);
    const float x3 = G(*this, 12), y3 = G(*this, 22);
    const float x4 = G(*this, 13), y4 = G(*this, 23);
    // Outline order P1, P2, P4, P3: DXF gives a solid's last two corners swapped.
    r.X1 = x1; r.Y1 = y1;
    r.X2 = x2; r.Y2 = y2;
    // Corners given as (0,0), (1,0), (0,1), (1,1) are stored as (0,0), (1,0), (1,1), (0,1), which
    // runs round the square instead of crossing it.
    r.X3 = x4; r.Y3 = y4;
    r.X4 = x3; r.Y4 = y3;
    // The corners are already in outline order, and StoreOcsSolid maps each one in its place.
    // Extrusion (0, 0, -1) mirrors X, so (5, 2) becomes (-5, 2).
    if (gNewerEntities) {
      const Ocs ocs = EntityOcs();
      if (!ocs.IsWorld()) return StoreOcsSolid(ocs, r);
    }
    GrowExtents(x1, y1, x2, y2);
    if (gInBlock) {
      const BlockRec& b = gBlocks[gBlockCount];
      r.X1 -= b.BaseX; r.Y1 -= b.BaseY;
      r.X2 -= b.BaseX; r.Y2 -= b.BaseY;
      r.X3 -= b.BaseX; r.Y3 -= b.BaseY;
      r.X4 -= b.BaseX; r.Y4 -= b.BaseY;
      WriteSpoolSolid(gBlockFile, r);
      return true;
    }
    if (!AppendSolid(r, Growth::Reading)) {
      return false;
    }
    GrowExtents(x4, y4, x3, y3);
    return true;
  } catch (...) {
    Fail("DXFSolid ");
  }
}

// A face is kept as four separate line rows sharing one layer, colour and line type; it has no row
// type of its own.
bool DrawingStore::DXF3DFace() {
  try {
    LoadEntity();
    LineRec r;
    LayerAndColour(*this, r.LayerID, r.Color);
    r.LineType = LineTypeToPenStyle(gGroupValue[6]);
    const float px[4] = {G(*this, 10), G(*this, 11), G(*this, 12), G(*this, 13)};
    const float py[4] = {G(*this, 20), G(*this, 21), G(*this, 22), G(*this, 23)};
    GrowExtents(px[0], py[0], px[1], py[1]);
    float bx = 0, by = 0;
    if (gInBlock) {
      bx = gBlocks[gBlockCount].BaseX;
      by = gBlocks[gBlockCount].BaseY;
    }
    for (int i = 0; i < 4; ++i) {
      // The remainder closes the outline: edges 0-1, 1-2, 2-3 and 3-0. If the last two corners
      // coincide, edge 2-3 has no length.
      const int j = (i + 1) % 4;
      // The ends are refilled from px and py on each pass, so the base point is subtracted once
      // per edge and does not add up.
      r.X1 = px[i];
      r.Y1 = py[i];
      r.X2 = px[j];
      r.Y2 = py[j];
      if (gInBlock) {
        r.X1 -= bx; r.Y1 -= by; r.X2 -= bx; r.Y2 -= by;
        WriteSpoolLine(gBlockFile, r);
      } else {
        r.Redline = kFalse;
        // A refusal stops at this edge; the edges stored before it stay in the table.
        if (!AppendLine(r, Growth::Reading)) {
          return false;
        }
      }
    }
    return true;
  } catch (...) {
    Fail("DXF3DFace");
  }
}

}  // namespace pictor
