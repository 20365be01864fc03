// Drawing store: initial bounds, growth steps, extents, layer lookup, merging, validator.
#include "tests/viewer/viewer_util.h"

namespace {

using namespace viewer_test;
using pictor::DXF;

// A table grows when the new count passes its bound, and the new bound is that count plus a step:
// 100 for Reading, 5 for Placing. Entries count from 1, so a bound of 50 holds 50 lines.
TEST(DrawingStore, InitDbSetsBoundsAndTablesGrowInTheirSteps) {
  DXF dxf;
  ASSERT_TRUE(dxf.Store().InitDB(true));
  EXPECT_EQ(dxf.Store().gSeqCount, 0);
  EXPECT_EQ(dxf.Store().gSeqArray.UBound(), 100);
  EXPECT_EQ(dxf.Store().gLines.UBound(), 50);
  EXPECT_EQ(dxf.Store().gTexts.UBound(), 50);
  EXPECT_EQ(dxf.Store().gCircles.UBound(), 10);
  EXPECT_EQ(dxf.Store().gAttribs.UBound(), 5);
  EXPECT_EQ(dxf.Store().gBlocks.UBound(), 5);
  EXPECT_EQ(dxf.Store().gPoints.UBound(), -1);  // no capacity until the first point
  EXPECT_EQ(dxf.Store().gColourByLayer, pictor::kTrue);

  pictor::LineRec line;
  line.LayerID = 0;
  for (int i = 1; i <= 51; ++i) {
    ASSERT_TRUE(dxf.Store().AppendLine(line, pictor::DrawingStore::Growth::Reading));
    // The 50th line exactly fills the table, so the bound must not have moved yet.
    if (i == 50) {
      EXPECT_EQ(dxf.Store().gLines.UBound(), 50);
    }
  }
  EXPECT_EQ(dxf.Store().gLines.UBound(), 151);  // the 51st line: 51 + 100
  for (int i = 52; i <= 101; ++i) {
    ASSERT_TRUE(dxf.Store().AppendLine(line, pictor::DrawingStore::Growth::Reading));
  }
  EXPECT_EQ(dxf.Store().gSeqArray.UBound(), 201);  // ExpandSeqArray at the 101st: 101 + 100
  pictor::PointRec point;
  ASSERT_TRUE(dxf.Store().AppendPoint(point, pictor::DrawingStore::Growth::Placing));
  EXPECT_EQ(dxf.Store().gPoints.UBound(), 6);  // placing step 5
  EXPECT_EQ(dxf.Store().ValidateStore(), "");
  // An order entry holds a type and an index into that type's own table: after 101 lines the point
  // is entity 102 but point 1.
  EXPECT_EQ(dxf.Store().gSeqArray[102].EntityType, pictor::kPoint);
  EXPECT_EQ(dxf.Store().gSeqArray[102].Index, 1);
}

// The point table's first growth, to 101, already holds all 101 points, so it grows once; the
// order table passes its bound of 100 at the last point and goes to 101 + 100.
TEST(DrawingStore, HundredAndFirstEntityOfAFileGrowsTheOrderTable) {
  Scratch s;
  std::string body;
  for (int i = 0; i < 101; ++i) {
    body += Pairs({{0, "POINT"}, {8, "0"}, {10, std::to_string(i)}, {20, "0"}});
  }
  DXF dxf;
  Load(dxf, s, Drawing(body));
  EXPECT_EQ(dxf.Store().gSeqCount, 101);
  EXPECT_EQ(dxf.Store().gSeqArray.UBound(), 201);
  EXPECT_EQ(dxf.Store().gPoints.UBound(), 101);  // the first point: 1 + 100
  EXPECT_EQ(dxf.Store().ValidateStore(), "");
}

TEST(DrawingStore, CheckExtentsFromTheEmptyRectangle) {
  DXF dxf;
  // An inverted rectangle, left and bottom hugely positive, right and top hugely negative, so that
  // the first box wins every comparison and a single point sets all four sides.
  dxf.Store().gExtents = pictor::ZoomRect{1e30f, -1e30f, -1e30f, 1e30f};
  dxf.Store().CheckExtents(2, 3, 2, 3);
  EXPECT_EQ(dxf.Store().gExtents.Left, 2);
  EXPECT_EQ(dxf.Store().gExtents.Right, 2);
  EXPECT_EQ(dxf.Store().gExtents.Top, 3);
  EXPECT_EQ(dxf.Store().gExtents.Bottom, 3);
}

TEST(DrawingStore, SetLayerIdTrimsStoredNamesOnlyAndIgnoresCase) {
  DXF dxf;
  dxf.Layers().Add(pictor::kTrue, 255, " walls ", pictor::kFalse);
  EXPECT_EQ(dxf.Store().SetLayerID("WALLS"), 1);
  EXPECT_EQ(dxf.Store().SetLayerID(" WALLS"), 2);  // a name with a blank matches no layer
  EXPECT_EQ(dxf.Layers().Item(2).LayerName, " WALLS");
  // A miss adds the layer, marked as new and with colour 0, and returns its number.
  EXPECT_EQ(dxf.Layers().Item(2).NewLayer, pictor::kTrue);
  EXPECT_EQ(dxf.Layers().Item(2).LayerColor, 0);
  EXPECT_EQ(dxf.Store().SetLayerID(""), 3);
  EXPECT_EQ(dxf.Store().SetLayerID(""), 3);
  // The repeated name got the same number both times, so no fourth layer was added.
  EXPECT_EQ(dxf.Layers().Count(), 3);
}

TEST(DrawingStore, SetLayerIdComparesWindows1252CapitalsDuringAndOutsideALoad) {
  // Drawing texts are Windows-1252: the accented small letters match their capitals, as the
  // runtime's UCase has them; other bytes match only themselves.
  struct Row {
    std::string stored, asked;
    bool same;
  };
  // Case pairs in this code page are not a fixed distance apart: C4 and E4 differ by 20 hex, 8A
  // and 9A by 10, 9F and FF by 60, while D7 and F7 differ by 20 and are no pair. Flipping one bit
  // would therefore get rows wrong.
  const Row rows[] = {
      {"W\xC4NDE", "w\xE4nde", true},   // A umlaut
      {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF", true},  // S/OE/Z caron, Y diaeresis
      {"\xDE", "\xFE", true},           // thorn
      {"\xD7", "\xF7", false},          // multiplication and division signs
      {"\xDF", "SS", false},             // sharp s stays itself
      {"\xB5", "\xB5", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.asked);
    DXF dxf;
    dxf.Layers().Add(pictor::kTrue, 255, r.stored, pictor::kFalse);
    // The stored name is layer 1 of a fresh drawing, so 2 means that nothing matched and a layer
    // was added.
    EXPECT_EQ(dxf.Store().SetLayerID(r.asked), r.same ? 1 : 2);
    // The same rule through the name index of a load.
    Scratch s;
    DXF loaded;
    Load(loaded, s,
         Drawing(Pairs({{0, "POINT"}, {8, r.asked}, {10, "0"}, {20, "0"}}),
                 LayerTable(Layer(r.stored, 1))));
    EXPECT_EQ(loaded.Store().gPoints[1].LayerID, r.same ? 1 : 2);
  }
}

TEST(DrawingStore, LayersOfTheSameNameDuringALoadUseTheFirstEntry) {
  Scratch s;
  DXF dxf;
  Load(dxf, s,
       Drawing(Pairs({{0, "LINE"}, {8, "b"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}),
               LayerTable(Layer("A", 1) + Layer("B", 2) + Layer("a", 3))));
  // A and a each keep an entry, so the numbers follow the order of the table and B is 2.
  ASSERT_EQ(dxf.Layers().Count(), 3);
  EXPECT_EQ(dxf.Store().gLines[1].LayerID, 2);
  // Colour 2 is yellow, held with blue in the high byte, hence 00FFFF.
  EXPECT_EQ(dxf.Store().gLines[1].Color, 0x00FFFF);  // the layer's colour at that moment
}

TEST(DrawingStore, MergeAddAppendsAfterTheHeldDrawingAndTakesTheNewExtents) {
  Scratch s;
  DXF dxf;
  Load(dxf, s, Drawing(Pairs({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "10"}})),
       pictor::dxfMergeNew, "a.dxf");
  Load(dxf, s, Drawing(Pairs({{0, "CIRCLE"}, {8, "0"}, {10, "100"}, {20, "100"}, {40, "1"}})),
       pictor::dxfMergeAdd, "b.dxf");
  ASSERT_EQ(dxf.Store().gSeqCount, 2);
  EXPECT_EQ(dxf.Store().gSeqArray[1].EntityType, pictor::kLine);
  EXPECT_EQ(dxf.Store().gSeqArray[2].EntityType, pictor::kCircle);
  // The circle's own box: 100 - 1 and 100 + 1. A union with the held line would put Left at 0.
  EXPECT_EQ(dxf.Store().gExtents.Left, 99);
  EXPECT_EQ(dxf.Store().gExtents.Top, 101);
  EXPECT_EQ(dxf.Layers().Count(), 1);  // layers accumulate, the name is found again
  Load(dxf, s, Drawing(""), pictor::dxfMergeNew, "c.dxf");
  EXPECT_EQ(dxf.Store().gSeqCount, 0);
}

TEST(DrawingStore, RegenWithoutFileNameLoadsNothing) {
  DXF dxf;
  // The hourglass is set first so that the check below shows Regen resetting the pointer even when
  // it loads nothing.
  activex::SetMousePointer(activex::vbHourglass);
  EXPECT_EQ(dxf.Regen(pictor::dxfMergeNew), 0);
  EXPECT_EQ(activex::MousePointer(), activex::vbDefault);
  EXPECT_FALSE(dxf.View().gDrawingShown);
}

}  // namespace
