// Entity readers: layers, simple entities, conversions, polylines, texts and attributes.
#include "platform/vb/files.h"
#include "tests/viewer/viewer_util.h"
#include "viewer/store/conversions.h"

namespace {

using namespace viewer_test;
using pictor::DXF;

// The results hold red in the low byte, so 0x0000FF is red and 0xFFFF00 is cyan. The rows sit
// mostly at the ends of the ranges that share a colour, such as 10 and 39 for red, where a shifted
// bound would show. Numbers without a colour of their own, including 256 and negative ones, give
// 0.
TEST(Conversions, AciToRgbTable) {
  const std::pair<int, std::int32_t> rows[] = {
      {1, 0x0000FF}, {10, 0x0000FF}, {39, 0x0000FF}, {2, 0x00FFFF}, {59, 0x00FFFF}, {3, 0x00FF00},
      {129, 0x00FF00}, {4, 0xFFFF00}, {149, 0xFFFF00}, {5, 0x800000}, {189, 0x800000},
      {6, 0xFF00FF}, {229, 0xFF00FF}, {0, 0}, {7, 0}, {8, 0x404040}, {9, 0x404040},
      {250, 0x808080}, {252, 0xC0C0C0}, {253, 0xE0E0E0}, {255, 0xFFFFFF}, {230, 0}, {251, 0},
      {254, 0}, {256, 0}, {-7, 0}};
  for (const auto& [aci, rgb] : rows) {
    SCOPED_TRACE(aci);
    EXPECT_EQ(pictor::AciToRgb(static_cast<std::int16_t>(aci)), rgb);
  }
}

TEST(Conversions, LineTypesBitsAndAngles) {
  EXPECT_EQ(pictor::LineTypeToPenStyle("DASHEDX2"), 1);
  EXPECT_EQ(pictor::LineTypeToPenStyle("DOT2"), 2);
  EXPECT_EQ(pictor::LineTypeToPenStyle("DASHDOT"), 3);
  EXPECT_EQ(pictor::LineTypeToPenStyle("PHANTOM2"), 4);
  // Names must match in full and in capitals; anything else falls back to 0, the solid pen.
  EXPECT_EQ(pictor::LineTypeToPenStyle("DASHED3"), 0);
  EXPECT_EQ(pictor::LineTypeToPenStyle("dashed"), 0);
  EXPECT_TRUE(pictor::BitIsSet(1, 0));
  EXPECT_FALSE(pictor::BitIsSet(64, 0));
  // The second argument is a bit number counted from 0, not a mask: 16 + 4 has bit 4, worth 16,
  // set.
  EXPECT_TRUE(pictor::BitIsSet(16 + 4, 4));
  EXPECT_TRUE(pictor::BitIsSet(512, 3));  // 512 or more: every bit test is True
  float a = 725;
  // Whole turns come off from above only: 725 less 720 is 5, while the negative angle below stays
  // as it is.
  EXPECT_EQ(pictor::NormalizeAngle(a), 5);
  float b = -30;
  EXPECT_EQ(pictor::NormalizeAngle(b), -30);
  float big = 1e9f;  // subtracting 360 from a Single this large changes nothing
  const float r = pictor::NormalizeAngle(big);
  // Only the range is required here, not a particular remainder.
  EXPECT_GE(r, 0);
  EXPECT_LT(r, 360);
}

// Covers how the flags and the sign of the colour decide whether a layer is on. Flag 1 and a
// negative colour switch it off; flag 64 does not.
TEST(SimpleReaders, LayerTableEntries) {
  Scratch s;
  DXF dxf;
  Load(dxf, s, Drawing("", LayerTable(Layer("FROZEN", 3, 1) + Layer("LOCKED", 3, 64) + Layer("OFF", -7) +
                                      Layer("FROZEN", 5))));
  ASSERT_EQ(dxf.Layers().Count(), 4);  // a name already present is added again
  EXPECT_EQ(dxf.Layers().Item(1).LayerOn, pictor::kFalse);
  EXPECT_EQ(dxf.Layers().Item(2).LayerOn, pictor::kTrue);
  EXPECT_EQ(dxf.Layers().Item(3).LayerOn, pictor::kFalse);
  // The colour table gives 0 for 7 and for -7 alike, so this value does not tell whether the sign
  // was dropped first.
  EXPECT_EQ(dxf.Layers().Item(3).LayerColor, 0);
  // The second FROZEN entry, with colour 5, leaves the first one's green alone.
  EXPECT_EQ(dxf.Layers().Item(1).LayerColor, 0x00FF00);
  // Layers from the table are not marked new; that mark goes to a layer first met on an entity,
  // like WALLS in the info test.
  EXPECT_EQ(dxf.Layers().Item(4).NewLayer, pictor::kFalse);
}

TEST(SimpleReaders, LineColourAndLineType) {
  Scratch s;
  DXF dxf;
  // Groups 62 and 6 are left out altogether when the argument is empty, because a missing group
  // and a written one take different paths.
  const auto line = [](const std::string& extra62, const std::string& lt) {
    std::string body = Pairs({{0, "LINE"}, {8, "RED"}});
    if (!extra62.empty()) body += Pairs({{62, extra62}});
    if (!lt.empty()) body += Pairs({{6, lt}});
    return body + Pairs({{10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
  };
  Load(dxf, s, Drawing(line("", "") + line("256", "DASHED") + line("3", "DASHED3"), LayerTable(Layer("RED", 1))));
  ASSERT_EQ(dxf.Store().gLineCount, 3);
  // Without group 62 the line takes its layer's red. A written 256 on the next line is not treated
  // the same way: it stores 0, the table's value for 256.
  EXPECT_EQ(dxf.Store().gLines[1].Color, 0x0000FF);
  EXPECT_EQ(dxf.Store().gLines[2].Color, 0);
  EXPECT_EQ(dxf.Store().gLines[2].LineType, 1);
  EXPECT_EQ(dxf.Store().gLines[3].Color, 0x00FF00);
  EXPECT_EQ(dxf.Store().gLines[3].LineType, 0);
  EXPECT_EQ(dxf.Store().gLines[1].Redline, pictor::kFalse);
}

TEST(SimpleReaders, ArcsSolidsAndFaces) {
  Scratch s;
  DXF dxf;
  const std::string body =
      Pairs({{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "370"}, {51, "725"}}) +
      Pairs({{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "-30"}, {51, "30"}}) +
      Pairs({{0, "SOLID"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"},
             {13, "1"}, {23, "1"}}) +
      Pairs({{0, "3DFACE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "2"}, {21, "0"}, {12, "2"}, {22, "2"},
             {13, "2"}, {23, "2"}});
  Load(dxf, s, Drawing(body));
  ASSERT_EQ(dxf.Store().gCircleCount, 2);
  // The two angles are reduced separately, 370 to 10 and 725 to 5, so the end may be smaller than
  // the start.
  EXPECT_EQ(dxf.Store().gCircles[1].StartAngle, 10);
  EXPECT_EQ(dxf.Store().gCircles[1].EndAngle, 5);
  EXPECT_EQ(dxf.Store().gCircles[2].StartAngle, -30);
  ASSERT_EQ(dxf.Store().gSolidCount, 1);
  const auto& so = dxf.Store().gSolids[1];
  // The file gives a solid's corners in zigzag order and the store keeps them in order around the
  // outline, so the third and fourth change places. Kept as read, the outline would cross itself.
  EXPECT_EQ(std::vector<float>({so.X1, so.Y1, so.X2, so.Y2, so.X3, so.Y3, so.X4, so.Y4}),
            std::vector<float>({0, 0, 1, 0, 1, 1, 0, 1}));
  ASSERT_EQ(dxf.Store().gLineCount, 4);  // the face's four edges, the last of zero length... P3-P4
  // The face's third and fourth corners are both (2,2), so its third edge has no length but is
  // stored all the same. The fourth edge runs back to the first corner at X 0.
  EXPECT_EQ(dxf.Store().gLines[3].X1, dxf.Store().gLines[3].X2);
  EXPECT_EQ(dxf.Store().gLines[4].X2, 0);
  // Two arcs, one solid and four edges: each edge of the face takes a sequence number of its own.
  EXPECT_EQ(dxf.Store().gSeqCount, 7);
  EXPECT_EQ(dxf.Store().ValidateStore(), "");
}

// --- Polylines ----------------------------------------------------------------------------

std::string Vertex(const std::string& x, const std::string& y, const std::string& bulge = "",
                   int flags = 0) {
  // Bulge and flags are written only when given, so a plain vertex also covers the reader's
  // defaults.
  std::string v = Pairs({{0, "VERTEX"}, {8, "0"}, {10, x}, {20, y}});
  if (!bulge.empty()) v += Pairs({{42, bulge}});
  if (flags != 0) v += Pairs({{70, std::to_string(flags)}});
  return v;
}

// Wraps the vertices in a POLYLINE header and the SEQEND that ends them. Bit 1 of flags closes the
// polyline, an extrusion of -1 in group 230 mirrors it, and width goes into group 40.
std::string Polyline(const std::string& vertices, int flags, const std::string& extrusion = "",
                     const std::string& width = "") {
  std::string p = Pairs({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, std::to_string(flags)}});
  if (!extrusion.empty()) p += Pairs({{230, extrusion}});
  if (!width.empty()) p += Pairs({{40, width}});
  return p + vertices + Pairs({{0, "SEQEND"}, {8, "0"}});
}

struct Seg {
  float x1, y1, x2, y2, bulge;
};

std::vector<Seg> Segments(const DXF& dxf) {
  std::vector<Seg> out;
  // The store's arrays count from 1, so element i of the result is gPolys[i + 1].
  for (std::int32_t i = 1; i <= dxf.Store().gPolyCount; ++i) {
    const auto& p = dxf.Store().gPolys[i];
    out.push_back({p.X1, p.Y1, p.X2, p.Y2, p.Bulge});
  }
  return out;
}

void ExpectSegments(const DXF& dxf, const std::vector<Seg>& want) {
  const auto got = Segments(dxf);
  // Guards the indexing below. A failed ASSERT leaves this helper only, and the calling test
  // carries on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].x1, want[i].x1);
    EXPECT_EQ(got[i].y1, want[i].y1);
    EXPECT_EQ(got[i].x2, want[i].x2);
    EXPECT_EQ(got[i].y2, want[i].y2);
    EXPECT_EQ(got[i].bulge, want[i].bulge);
  }
}

// Each block loads into a fresh DXF, so the segments compared come from one drawing alone.
TEST(PolylineReader, SegmentsBulgesClosingAndMirroring) {
  Scratch s;
  const std::string vertices = Vertex("0", "0") + Vertex("10", "0", "1") + Vertex("10", "10");
  {
    DXF dxf;
    Load(dxf, s, Drawing(Polyline(vertices, 1) + Pairs({{0, "LINE"}, {8, "0"}})));
    // A segment carries the bulge of the vertex it starts from, so the 1 at (10,0) lands on the
    // second segment. The closing segment is stored from the first vertex to the last, (0,0) to
    // (10,10), not the other way round.
    ExpectSegments(dxf, {{0, 0, 10, 0, 0}, {10, 0, 10, 10, 1}, {0, 0, 10, 10, 0}});
    EXPECT_EQ(dxf.Store().gLineCount, 1);  // the driver goes on after SEQEND
  }
  {
    DXF dxf;
    Load(dxf, s, Drawing(Polyline(vertices, 1, "-1", "0.5")));
    // An extrusion of -1 negates X and leaves the bulge at 1. The extents below are taken from the
    // mirrored points, hence -10 on the left.
    ExpectSegments(dxf, {{0, 0, -10, 0, 0}, {-10, 0, -10, 10, 1}, {0, 0, -10, 10, 0}});
    EXPECT_EQ(dxf.Store().gPolys[2].Width, 0.5f);
    EXPECT_EQ(dxf.Store().gExtents.Left, -10);
  }
  {
    DXF dxf;
    Load(dxf, s, Drawing(Polyline(Vertex("1", "1"), 0) + Polyline(Vertex("2", "2"), 1)));
    // A lone vertex gives nothing when the polyline is open. When it is closed, the closing
    // segment joins the vertex to itself, so only (2,2) appears.
    ExpectSegments(dxf, {{2, 2, 2, 2, 0}});
  }
  {
    // A spline frame control point makes no segment of its own but starts the next one.
    DXF dxf;
    Load(dxf, s, Drawing(Polyline(Vertex("0", "0") + Vertex("5", "5", "", 16) + Vertex("9", "0"), 0)));
    ExpectSegments(dxf, {{5, 5, 9, 0, 0}});
  }
}

TEST(PolylineReader, PolyfaceFaceRecordsMakeNoSegments) {
  Scratch s;
  DXF dxf;
  // Flags 192 (128 + 64) mark the mesh's corner points, while 128 alone marks a face record, which
  // lists corners and has no position of its own. The three points make two segments; counting the
  // face records would add one from (4,4) back to (0,0).
  const std::string mesh = Vertex("0", "0", "", 192) + Vertex("4", "0", "", 192) + Vertex("4", "4", "", 192) +
                           Vertex("0", "0", "", 128) + Vertex("0", "0", "", 128);
  Load(dxf, s, Drawing(Polyline(mesh, 64)));
  ExpectSegments(dxf, {{0, 0, 4, 0, 0}, {4, 0, 4, 4, 0}});
}

TEST(PolylineReader, MissingVertexShowsTheReadErrorOnce) {
  Scratch s;
  // The recorder has to exist before the load, since the box comes up while the file is read.
  activex::MessageBoxRecorder boxes;
  DXF dxf;
  Load(dxf, s, Drawing(Pairs({{0, "POLYLINE"}, {8, "0"}, {70, "0"}, {0, "SEQEND"}, {8, "0"}}) +
                       Pairs({{0, "LINE"}, {8, "0"}})));
  ASSERT_GE(boxes.calls.size(), 1u);  // the drawing pass may add its viewport notice
  EXPECT_EQ(boxes.calls[0].prompt, "Polyline read error");
  // Other boxes may follow, so the count is taken over this prompt rather than over all calls.
  EXPECT_EQ(std::count_if(boxes.calls.begin(), boxes.calls.end(),
                          [](const auto& c) { return c.prompt == "Polyline read error"; }),
            1);
  EXPECT_EQ(boxes.calls[0].buttons, activex::vbOKOnly);
}

// --- Texts and attributes -----------------------------------------------------------------

std::string Text(const std::string& text, std::initializer_list<Pair> extra = {}) {
  // The two points differ, (1,2) and (30,40), so a test can tell from the stored position which
  // one the reader used. The extra groups come after the text itself.
  std::string t = Pairs({{0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "30"}, {21, "40"}, {40, "2.5"},
                         {1, text}});
  for (const auto& p : extra) t += Pairs({p});
  return t;
}

TEST(TextReader, ControlCodesQuotesAndCutting) {
  struct Row {
    std::string in;
    std::string out;
    bool underline;
  };
  // Codes work in either case, and an unknown one vanishes together with its character, as in
  // %%1x. Some literals are split after a hex escape because the escape would otherwise swallow
  // the digits that follow.
  const Row rows[] = {
      {"%%c25", std::string(1, '\xD8') + "25", false},
      {"%%uTITLE", "TITLE", true},
      {"AB %%u CD", "AB  CD", true},
      {"%%d90 %%P1", "\xB0" "90 \xB1" "1", false},
      {"50%%%", "50", false},
      {"%%1x", "x", false},
      {"end%%", "end", false},  // a lone %% at the end is dropped instead of failing the load
      {"say \"hi\"", "say ''hi''", false},
      {std::string(120, 'x'), std::string(100, 'x'), false},
  };
  Scratch s;
  std::string body;
  for (const auto& r : rows) body += Text(r.in);
  DXF dxf;
  Load(dxf, s, Drawing(body));
  ASSERT_EQ(dxf.Store().gTextCount, static_cast<std::int32_t>(std::size(rows)));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].in);
    const auto& t = dxf.Store().gTexts[static_cast<std::int32_t>(i + 1)];
    // Stored texts are padded to a fixed width, so they are trimmed before comparing. The last row
    // shows that width: 120 characters are cut to 100.
    EXPECT_EQ(std::string(t.Text.trimmed()), rows[i].out);
    EXPECT_EQ(t.Underline != 0, rows[i].underline);
  }
  EXPECT_EQ(dxf.RedlineTextHeight(), 2.5f);
}

TEST(TextReader, JustificationStylesAndFitRotation) {
  Scratch s;
  const std::string body =
      Text("L", {{72, "0"}}) + Text("R", {{72, "2"}}) + Text("X", {{72, "7"}}) +
      Text("S", {{7, " simplex "}}) + Text("M", {{7, "MYSTYLE"}}) +
      Pairs({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "10"}, {72, "5"}, {1, "F1"}}) +
      Pairs({{0, "TEXT"}, {8, "0"}, {10, "10"}, {20, "10"}, {11, "1"}, {21, "1"}, {72, "5"}, {1, "F2"}}) +
      Pairs({{0, "TEXT"}, {8, "0"}, {10, "5"}, {20, "0"}, {11, "0"}, {21, "9"}, {50, "12"}, {72, "5"}, {1, "F3"}}) +
      Pairs({{0, "TEXT"}, {8, "0"}, {2, "TAG"}, {3, "PROMPT"}, {1, "VALUE"}});
  DXF dxf;
  // The font is set before the load because the reader writes a font name into each text. The
  // simplex style gets this one, matched despite its small letters and blanks; MYSTYLE gets
  // Courier New.
  dxf.PropFontName("Liberation Sans");
  Load(dxf, s, Drawing(body));
  ASSERT_EQ(dxf.Store().gTextCount, 9);
  EXPECT_EQ(dxf.Store().gTexts[1].X, 1);
  // Right-justified text is placed by its second point, (30,40), left-justified text by its first.
  // The unknown justification 7 uses neither and ends up at X 0.
  EXPECT_EQ(dxf.Store().gTexts[2].X, 30);
  EXPECT_EQ(dxf.Store().gTexts[2].Y, 40);
  EXPECT_EQ(dxf.Store().gTexts[3].X, 0);
  EXPECT_EQ(dxf.Store().gTexts[4].FontName.trimmed(), "Liberation Sans");
  EXPECT_EQ(dxf.Store().gTexts[5].FontName.trimmed(), "Courier New");
  // Fitted text takes its angle from the line between its two points: (0,0) to (10,10) is 45
  // degrees, and (10,10) to (1,1) points the opposite way.
  EXPECT_NEAR(dxf.Store().gTexts[6].Rotation, 45, 1e-3);
  EXPECT_NEAR(dxf.Store().gTexts[7].Rotation, -135, 1e-3);  // right to left: the true direction
  EXPECT_EQ(dxf.Store().gTexts[8].Rotation, 12);            // second point X 0: group 50 stays
  // With a tag in group 2, the tag is stored, although the value in group 1 comes later in the
  // file.
  EXPECT_EQ(dxf.Store().gTexts[9].Text.trimmed(), "TAG");
}

TEST(TextReader, MTextChunksAttachmentAndDirection) {
  Scratch s;
  const std::string body =
      Pairs({{0, "MTEXT"}, {8, "0"}, {10, "3"}, {20, "4"}, {11, "0"}, {21, "1"}, {40, "1"}, {71, "5"},
             {72, "1"}, {3, "first "}, {3, "second "}, {1, "last"}}) +
      Pairs({{0, "MTEXT"}, {8, "0"}, {10, "3"}, {20, "4"}, {40, "1"}, {71, "9"}, {50, "90"}, {1, "x"}});
  DXF dxf;
  Load(dxf, s, Drawing(body));
  ASSERT_EQ(dxf.Store().gTextCount, 2);
  // The group 3 pieces are joined in file order and group 1 ends the text; the blanks at the ends
  // of the pieces survive.
  EXPECT_EQ(dxf.Store().gTexts[1].Text.trimmed(), "first second last");
  EXPECT_NEAR(dxf.Store().gTexts[1].X, 3.5, 1e-5);  // middle row, turned 90 degrees: half a height
  EXPECT_NEAR(dxf.Store().gTexts[1].Y, 4, 1e-5);    // to the right is down for the text
  // The column of the attachment point becomes the alignment: 5 is the middle column and gives 1,
  // 9 is the right one and gives 2.
  EXPECT_EQ(dxf.Store().gTexts[1].HorzAlign, 1);
  EXPECT_NEAR(dxf.Store().gTexts[1].Rotation, 90, 1e-2);
  EXPECT_EQ(dxf.Store().gTexts[2].HorzAlign, 2);
  EXPECT_NEAR(dxf.Store().gTexts[2].Rotation, 90, 1e-2);  // group 50 is in degrees
  EXPECT_EQ(dxf.Store().gTexts[2].X, 3);                   // bottom row: on the baseline
  EXPECT_EQ(dxf.Store().gTexts[2].Y, 4);
}

// The vertical part of the attachment point moves the stored point to the first line's
// baseline along the text's rotation; group 50 is in degrees; the extents take the moved point.
TEST(TextReader, MTextAttachmentRowsMoveThePointToTheBaseline) {
  struct Row {
    const char* name;
    std::initializer_list<Pair> extra;
    float x, y, rotation;
  };
  // The insertion point is (10,10) and the height 2. A top row moves the point down by 2, a middle
  // row by 1, a bottom row not at all. Down is meant in the text's own frame: at 90 degrees it is
  // towards larger X, giving (12,10), and at -90 degrees towards smaller X, giving (8,10).
  // Attachment 7 is a bottom row, so its rotation cannot move the point.
  const Row rows[] = {
      {"top left", {{71, "1"}}, 10, 8, 0},
      {"no attachment: top left", {}, 10, 8, 0},
      {"top right", {{71, "3"}}, 10, 8, 0},
      {"middle left", {{71, "4"}}, 10, 9, 0},
      {"bottom centre", {{71, "8"}}, 10, 10, 0},
      {"top, 90 degrees", {{71, "1"}, {50, "90"}}, 12, 10, 90},
      {"top, 30 degrees", {{71, "7"}, {50, "30"}}, 10, 10, 30},
      {"direction wins over group 50", {{71, "1"}, {50, "30"}, {11, "0"}, {21, "-1"}}, 8, 10, -90},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Scratch s;
    std::string body = Pairs({{0, "MTEXT"}, {8, "0"}, {10, "10"}, {20, "10"}, {40, "2"}});
    for (const Pair& p : r.extra) body += Pairs({p});
    body += Pairs({{1, "x"}});
    DXF dxf;
    Load(dxf, s, Drawing(body));
    ASSERT_EQ(dxf.Store().gTextCount, 1);
    const auto& t = dxf.Store().gTexts[1];
    EXPECT_NEAR(t.X, r.x, 1e-4);
    EXPECT_NEAR(t.Y, r.y, 1e-4);
    EXPECT_NEAR(t.Rotation, r.rotation, 1e-2);
    // A lone text: the window reaches its height beyond the moved point.
    EXPECT_NEAR(dxf.Store().gExtents.Bottom, r.y - 2, 1e-4);
    EXPECT_NEAR(dxf.Store().gExtents.Left, r.x - 2, 1e-4);
    EXPECT_NEAR(dxf.Store().gExtents.Top, r.y + 2, 1e-4);
  }
}

// ezdxf_text_mtext_attrib.dxf: the embedded object after group 101 repeats 10/20, 11/21 and 40
// with column data; the text stays where the entity's own groups put it.
TEST(TextReader, MTextEmbeddedObjectDoesNotMoveTheText) {
  Scratch s;
  const std::string body =
      Pairs({{0, "MTEXT"}, {8, "0"}, {10, "1657.9"}, {20, "2717.7"}, {40, "100"}, {71, "1"}, {1, "X"},
             {101, "Embedded Object"}, {70, "1"}, {10, "1.0"}, {20, "0.0"}, {11, "1657.9"}, {21, "2717.7"},
             {40, "86.47"}, {1, "column"}});
  DXF dxf;
  Load(dxf, s, Drawing(body));
  ASSERT_EQ(dxf.Store().gTextCount, 1);
  // Reading on past group 101 would replace this text with "column".
  EXPECT_EQ(dxf.Store().gTexts[1].Text.trimmed(), "X");
  EXPECT_FLOAT_EQ(dxf.Store().gTexts[1].X, 1657.9f);
  EXPECT_FLOAT_EQ(dxf.Store().gTexts[1].Y, 2617.7f);  // top left: one height down to the baseline
  EXPECT_FLOAT_EQ(dxf.Store().gTexts[1].Height, 100.0f);
  // The embedded 11/21 pair, taken as a direction, would turn the text by about 59 degrees.
  EXPECT_NEAR(dxf.Store().gTexts[1].Rotation, 0, 1e-3);
}

TEST(AttribReader, FlagsLayerAndBlockNumber) {
  Scratch s;
  // The INSERT below needs a block B to refer to; being the first block, it gives the attribute
  // BlockNo 1.
  const std::string blocks = Section("BLOCKS", Pairs({{0, "BLOCK"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}}) +
                                                   Pairs({{0, "ENDBLK"}}));
  const std::string body =
      Pairs({{0, "ATTRIB"}, {8, "X"}, {10, "1"}, {20, "1"}, {40, "1"}, {1, "before"}, {70, "0"}}) +
      Pairs({{0, "INSERT"}, {8, "WALLS"}, {2, "B"}, {10, "0"}, {20, "0"}}) +
      Pairs({{0, "ATTRIB"}, {8, "OTHER"}, {10, "1"}, {20, "1"}, {40, "1"}, {1, "hidden"}, {70, "1"}}) +
      Pairs({{0, "ATTRIB"}, {8, "OTHER"}, {10, "1"}, {20, "1"}, {40, "1"}, {1, "shown"}, {70, "0"}});
  DXF dxf;
  Load(dxf, s, Drawing(body, LayerTable(Layer("WALLS", 4)) + blocks));
  // Three attributes are read but the one with flag 1 in group 70 is not stored, so "shown" is
  // number 2.
  ASSERT_EQ(dxf.Store().gAttribCount, 2);
  EXPECT_EQ(dxf.Store().gAttribs[1].LayerID, 0);  // before the first INSERT
  EXPECT_EQ(dxf.Store().gAttribs[1].Color, 0);
  EXPECT_EQ(dxf.Store().gAttribs[2].Text.trimmed(), "shown");
  // An attribute after an INSERT takes the INSERT's layer, not its own OTHER, and with it the
  // layer's colour 4, cyan. Layers count from 1, so the LayerID of 0 above means none.
  EXPECT_EQ(dxf.Layers().Item(dxf.Store().gAttribs[2].LayerID).LayerName, "WALLS");
  EXPECT_EQ(dxf.Store().gAttribs[2].Color, 0xFFFF00);
  EXPECT_EQ(dxf.Store().gAttribs[2].BlockNo, 1);
  EXPECT_EQ(dxf.Store().ValidateStore(), "");
}

}  // namespace

namespace {

TEST(Conversions, RotatePointTurnsCounterClockwise) {
  float x = 1, y = 0;
  // The point is turned in place and the new X is not what comes back: the call returns 1 while x
  // drops to about 0.
  EXPECT_EQ(pictor::RotatePoint(x, y, 90), 1);
  EXPECT_NEAR(x, 0, 1e-5);
  EXPECT_NEAR(y, 1, 1e-5);
  float a = 2, b = 3, c = -1, d = 4;
  // Here the angle comes first, unlike in RotatePoint. Zero degrees must leave the values exactly
  // as they were, while the half turn below is compared with a tolerance for rounding.
  pictor::RotatePointPair(0, a, b, c, d);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(d, 4);
  pictor::RotatePointPair(180, a, b, c, d);
  EXPECT_NEAR(a, -2, 1e-4);
  EXPECT_NEAR(d, -4, 1e-4);
}

}  // namespace
