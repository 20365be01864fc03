// Redline entities and the saved copy: what the add methods store, where Save puts the layer
// entry and the entities, handles, host texts, and what a failed save leaves behind.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "tests/viewer/viewer_util.h"
#include "viewer/control/control_view.h"
#include "viewer/store/drawing_store.h"
#include "viewer/store/redline_writer.h"

namespace {

using namespace viewer_test;
using pictor::DXF;

// Loads small DXF drawings into the control, adds redline lines, circles and texts, and compares
// the store and the saved copy with expected values. Most tests build a Loaded, call the add
// methods, and Save to a second path in the same scratch folder. The copy is then taken apart in
// steps: CopyLines splits it into lines, Entities finds the group-0 positions, EntityAt collects
// the groups from such a position, and Value picks one of them. These helpers rely on group codes
// standing on even line indexes and values on odd ones. The failure tests also count the folder's
// entries and re-read the files already there.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of a saved copy (every one must end in CR LF).
std::vector<std::string> CopyLines(const std::string& path) {
  const std::string text = ReadAll(path);
  std::vector<std::string> lines;
  std::size_t at = 0;
  // Each pass takes one line and its two end bytes. For "0\r\nEOF\r\n" the ends are found at 1 and
  // 6, so at becomes 3 and then 8, the size, and no empty last line is added.
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF at byte " << at;
    // EXPECT_NE does not leave the function. Without this break, npos + 2 would wrap round to 1
    // and the loop would scan the same text again without end.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    EXPECT_EQ(lines.back().find('\n'), std::string::npos);
    at = end + 2;
  }
  return lines;
}

// The groups of the entity that starts at group-0 line I of LINES, as code -> value pairs.
std::vector<Pair> EntityAt(const std::vector<std::string>& lines, std::size_t i) {
  std::vector<Pair> groups;
  // The entity's own group 0 is taken before the loop, because the loop stops at the first code 0
  // it meets.
  groups.emplace_back(0, lines[i + 1]);
  // The bound k + 1 keeps the value line inside the vector when a file ends in the middle of a
  // pair. std::stoi skips leading blanks, so a padded code such as "  0" also ends the entity.
  for (std::size_t k = i + 2; k + 1 < lines.size(); k += 2) {
    const int code = std::stoi(lines[k]);
    if (code == 0) break;
    groups.emplace_back(code, lines[k + 1]);
  }
  return groups;
}

// Positions of the group-0 lines whose value is NAME.
std::vector<std::size_t> Entities(const std::vector<std::string>& lines, const std::string& name) {
  std::vector<std::size_t> at;
  // Stepping by two looks at code lines only, so a text value that happens to read "0" or "LINE"
  // is not taken for the start of an entity.
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    if (std::stoi(lines[i]) == 0 && lines[i + 1] == name) at.push_back(i);
  }
  return at;
}

std::string Hex(unsigned long v) {
  // Room for the 16 hex digits of a 64-bit value and the closing null. The digits are upper case
  // without leading zeros, the form the tests expect of written handles.
  char b[24];
  std::snprintf(b, sizeof b, "%lX", v);
  return b;
}

// Gives the first group with this code. "(none)" keeps a missing group apart from one whose value
// is empty.
std::string Value(const std::vector<Pair>& groups, int code) {
  for (const auto& [c, v] : groups)
    if (c == code) return v;
  return "(none)";
}

// A drawing whose extents (0,0)-(400,300) fill an 800 x 600 picture box: 2 pixels a unit.
std::string Plan(const std::string& extra = "") {
  // 800 / 400 and 600 / 300 both give 2, so the drawing fits without a margin: pixel x 110 is 55,
  // and pixel row 20 is 300 - 20 / 2 = 290. The seed 2A is the handle the first redline is
  // expected to take.
  const std::string header = Section("HEADER", Pairs({{9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {30, "0"},
                                                     {9, "$EXTMAX"}, {10, "400"}, {20, "300"}, {30, "0"},
                                                     {9, "$HANDSEED"}, {5, "2A"}}));
  return Drawing(Pairs({{0, "LINE"}, {8, "WALLS"}, {5, "20"}, {10, "0"}, {20, "0"}, {11, "400"}, {21, "300"}}) + extra,
                 header + LayerTable(Layer("WALLS", 3)));
}

// Members are destroyed in reverse order, so the control goes before the scratch folder that holds
// its file, and the message box recorder goes last. The box is sized before Regen, whose scale the
// pixel conversions of the add methods then use.
struct Loaded {
  activex::MessageBoxRecorder boxes;
  Scratch scratch;
  DXF dxf;
  std::string file;
  explicit Loaded(const std::string& text) {
    dxf.Resize(800, 600);
    file = scratch.File("plan.dxf", text);
    dxf.filename(file);
    dxf.Regen();
  }
};

TEST(Redline, AddLineStoresTheSecondPointFirstAndSavesFromTheFirst) {
  Loaded l(Plan());
  const std::int32_t row = l.dxf.DXFAddLine(10, 20, 110, 20, "MARKUP");
  // Rows count from 1 and the plan's own WALLS line is row 1.
  ASSERT_EQ(row, 2);
  const pictor::LineRec& r = l.dxf.Store().gLines[row];
  EXPECT_FLOAT_EQ(r.X1, 55);   // pixel 110
  EXPECT_FLOAT_EQ(r.X2, 5);    // pixel 10
  EXPECT_FLOAT_EQ(r.Y1, 290);  // pixel row 20 of 600
  EXPECT_EQ(r.Color, 255);
  EXPECT_EQ(r.Redline, pictor::kTrue);
  EXPECT_EQ(l.dxf.Layers().Item(r.LayerID).LayerName, "MARKUP");
  // An add leaves no spare slots: the upper bounds of the sequence and of the line table equal
  // their counts.
  EXPECT_EQ(l.dxf.Store().gSeqArray.UBound(), l.dxf.Store().gSeqCount);
  EXPECT_EQ(l.dxf.Store().gLines.UBound(), l.dxf.Store().gLineCount);
  EXPECT_EQ(l.dxf.Store().ValidateStore(), "");

  const std::string out = l.scratch.Path("copy.dxf");
  EXPECT_EQ(l.dxf.Save(out), pictor::kTrue);
  const auto lines = CopyLines(out);
  const auto at = Entities(lines, "LINE");
  ASSERT_EQ(at.size(), 2u);
  const auto red = EntityAt(lines, at[0]);  // the redline comes first in ENTITIES
  // The writer turns the points round again: groups 10 and 20 come from X2 and Y2, groups 11 and
  // 21 from X1 and Y1. The layer written is the fixed redline layer, not the "MARKUP" kept in the
  // store.
  EXPECT_EQ(red, (std::vector<Pair>{{0, "LINE"}, {8, "DADIRUVADOZAV"}, {5, "2A"}, {10, "5"}, {20, "290"},
                                    {30, "0"}, {11, "55"}, {21, "290"}, {31, "0"}}));
}

TEST(Redline, AddCircleRadiusIsTheRimDistanceInDrawingUnits) {
  Loaded l(Plan());
  // The rim point lies 3 pixels across and 4 down from the centre, which makes 5 pixels. The
  // centre (50, 50) becomes x = 25 and y = 300 - 25 = 275.
  const std::int32_t row = l.dxf.DXFAddCircle(50, 50, 53, 54, "MARKUP");
  const pictor::CircleRec& c = l.dxf.Store().gCircles[row];
  EXPECT_FLOAT_EQ(c.Radius, 2.5f);  // five pixels at two pixels a unit
  EXPECT_FLOAT_EQ(c.X, 25);
  EXPECT_FLOAT_EQ(c.Y, 275);
  EXPECT_EQ(c.StartAngle, 0);
  EXPECT_EQ(c.EndAngle, 0);
  EXPECT_EQ(c.Color, 255);
  EXPECT_EQ(c.Redline, pictor::kTrue);
}

TEST(Redline, AddTextDefaultsAndHeights) {
  // The taller text comes first, so taking the height of the last text read would give 1.5 and
  // fail the test.
  const std::string texts = Pairs({{0, "TEXT"}, {8, "WALLS"}, {10, "1"}, {20, "1"}, {40, "2.5"}, {1, "A"},
                                   {0, "TEXT"}, {8, "WALLS"}, {10, "1"}, {20, "1"}, {40, "1.5"}, {1, "B"}});
  Loaded l(Plan(texts));
  std::int32_t row = l.dxf.DXFAddText(7, 8, "NOTE", "MARKUP", pictor::dxfRealWorld);
  const pictor::TextRec& t = l.dxf.Store().gTexts[row];
  EXPECT_FLOAT_EQ(t.Height, 2.5f);  // the largest height of the file
  EXPECT_FLOAT_EQ(t.X, 7);
  EXPECT_EQ(t.Color, 255);
  EXPECT_EQ(t.HorzAlign, 0);
  EXPECT_EQ(t.FontName.trimmed(), "Arial");
  EXPECT_EQ(t.FontScalar, 1);
  EXPECT_EQ(t.Rotation, 0);
  // dxfPixel converts only the insertion point, (10, 20) to (5, 290). The height 4 is stored as
  // given, in drawing units.
  row = l.dxf.DXFAddText(10, 20, "P", "MARKUP", pictor::dxfPixel, 4.0f, pictor::dxfRight, 0x00FF00);
  const pictor::TextRec& p = l.dxf.Store().gTexts[row];
  EXPECT_FLOAT_EQ(p.X, 5);
  EXPECT_FLOAT_EQ(p.Y, 290);
  EXPECT_FLOAT_EQ(p.Height, 4);
  EXPECT_EQ(p.HorzAlign, 2);
  EXPECT_EQ(p.Color, 0x00FF00);

  Loaded none(Plan());
  row = none.dxf.DXFAddText(7, 8, "NOTE", "MARKUP", pictor::dxfRealWorld);
  EXPECT_EQ(none.dxf.Store().gTexts[row].Height, 0);  // a file without texts
}

TEST(Redline, TextIsWrittenPaddedToOneHundredCharacters) {
  Loaded l(Plan());
  l.dxf.DXFAddText(1.5f, 2.25f, "REVISED", "MARKUP", pictor::dxfRealWorld, 0.1f);
  const std::string out = l.scratch.Path("copy.dxf");
  l.dxf.Save(out);
  const auto lines = CopyLines(out);
  const auto at = Entities(lines, "TEXT");
  ASSERT_EQ(at.size(), 1u);
  const auto text = EntityAt(lines, at[0]);
  // "REVISED" has 7 characters, so 93 blanks fill it up to 100.
  EXPECT_EQ(Value(text, 1), "REVISED" + std::string(93, ' '));
  EXPECT_EQ(Value(text, 8), "DADIRUVADOZAV");
  EXPECT_EQ(Value(text, 10), "1.5");
  EXPECT_EQ(Value(text, 20), "2.25");
  EXPECT_EQ(Value(text, 40), "0.1");  // the shortest text that reads back as the Single
}

TEST(Redline, NumbersReadBackAsTheSameSingle) {
  // Covers fractions with no exact binary form, 2^24, where Singles stop holding every whole
  // number, a value close to the largest Single, and sizes that may need an exponent.
  const float values[] = {0.1f, 1.0f / 3.0f, 16777216.0f, 1e-7f, 3.4e38f, -123456.79f, 0.0f, 1e10f};
  for (const float v : values) {
    const std::string s = pictor::SingleText(v);
    SCOPED_TRACE(s);
    // The comparison is exact, not within a tolerance: a single lost digit could move a redline
    // each time a copy is loaded and saved again.
    EXPECT_EQ(std::strtof(s.c_str(), nullptr), v);
    EXPECT_EQ(s.find(','), std::string::npos);
    EXPECT_LE(s.size(), 15u);
  }
}

TEST(Redline, SaveWithoutRedlinesDiffersOnlyByTheLayerEntry) {
  // The text is cut just after the table's group 70, where the new layer entry is expected. The
  // seed is in lower case with leading zeros to show that it is not rewritten when no redline
  // takes a handle.
  const std::string before = Section("HEADER", Pairs({{9, "$HANDSEED"}, {5, "00ff"}})) +
                             Pairs({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "1"}});
  const std::string after = Layer("WALLS", 3) + Pairs({{0, "ENDTAB"}, {0, "ENDSEC"}}) +
                            Section("ENTITIES", Pairs({{0, "LINE"}, {8, "WALLS"}, {10, "0"}, {20, "0"},
                                                       {11, "1"}, {21, "1"}})) +
                            Pairs({{0, "EOF"}});
  Loaded l(before + after);
  const std::string out = l.scratch.Path("copy.dxf");
  l.dxf.Save(out);
  // Compares whole files byte for byte, so a changed line end, number format or table count would
  // also show.
  EXPECT_EQ(ReadAll(out), before + "0\r\nLAYER\r\n2\r\nDADIRUVADOZAV\r\n70\r\n64\r\n62\r\n1\r\n6\r\nCONTINUOUS\r\n" + after);
  EXPECT_EQ(ReadAll(l.file), before + after);
}

// Where the layer entry and the entities go, and which handles they take.
struct PlacementRow {
  const char* name;
  std::string text;
  bool layerEntry;      // the copy holds the redline layer entry
  std::string layerAfter;  // the line just before the entry
  int redlines;         // redline entities written
  std::string handle;   // group 5 of the first redline ("(none)")
  std::string seed;     // the copy's $HANDSEED value ("" when it has none)
};

TEST(Redline, LayerEntryEntitiesAndHandlesTable) {
  const std::string ents = Pairs({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "9"}, {21, "9"}});
  // The count in group 70 is 2 here and 1 in the next table, so layerAfter shows that the entry
  // follows that group and that the count is left as it was.
  const std::string r12Table = Section("TABLES", Pairs({{0, "TABLE"}, {2, "LAYER"}, {70, "2"}}) +
                                                     Layer("A", 1) + Pairs({{0, "ENDTAB"}}));
  // Here the table's name and its group 70 are separated by a handle, a 102 group in braces and a
  // subclass marker. An entry placed straight after the name would split the table's header.
  const std::string r2000Table =
      Section("TABLES", Pairs({{0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {102, "{ACAD_XDICTIONARY"}, {360, "1A"},
                               {102, "}"}, {330, "0"}, {100, "AcDbSymbolTable"}, {70, "1"}}) +
                            Pairs({{0, "LAYER"}, {5, "10"}, {330, "2"}, {100, "AcDbSymbolTableRecord"},
                                   {100, "AcDbLayerTableRecord"}, {2, "A"}, {70, "0"}, {62, "1"}, {6, "CONTINUOUS"}}) +
                            Pairs({{0, "ENDTAB"}}));
  const std::string seed = Section("HEADER", Pairs({{9, "$ACADVER"}, {1, "AC1015"}, {9, "$HANDSEED"}, {5, "1ff"}}));
  // The current-layer variable names a layer "LAYER" and a text reads "ENTITIES": neither is
  // the table's or the section's name.
  const std::string decoys = Section("HEADER", Pairs({{9, "$CLAYER"}, {8, "LAYER"}, {9, "$HANDSEED"}, {5, "A"}}));
  const std::string decoyText = Pairs({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "ENTITIES"}});
  // Seeds are hexadecimal: 1ff gives the handles 1FF, 200 and 201 and leaves the seed 202, and A
  // gives A, B and C and leaves D. Without a $HANDSEED the redlines are written with no group 5
  // and no seed is added.
  const PlacementRow rows[] = {
      {"r12", seed + r12Table + Section("ENTITIES", ents) + Pairs({{0, "EOF"}}), true, "2", 3, "1FF", "202"},
      {"r2000 header groups", seed + r2000Table + Section("ENTITIES", ents) + Pairs({{0, "EOF"}}), true, "1", 3,
       "1FF", "202"},
      {"no $HANDSEED", r12Table + Section("ENTITIES", ents) + Pairs({{0, "EOF"}}), true, "2", 3, "(none)", ""},
      {"no layer table", seed + Section("ENTITIES", ents) + Pairs({{0, "EOF"}}), false, "", 3, "1FF", "202"},
      {"no ENTITIES section", seed + r12Table + Section("BLOCKS", Pairs({{0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"}}) + ents + Pairs({{0, "ENDBLK"}})) + Pairs({{0, "EOF"}}),
       true, "2", 0, "(none)", "202"},  // the seed moves on by the entities there were to write
      // A stale seed below a handle in use: the redlines go past the largest handle.
      {"stale seed", seed + r12Table + Section("ENTITIES", Pairs({{0, "POINT"}, {8, "0"}, {5, "300"}, {10, "0"}, {20, "0"}}) + ents) + Pairs({{0, "EOF"}}),
       true, "2", 3, "301", "304"},
      {"decoys", decoys + r12Table + Section("ENTITIES", decoyText + ents) + Pairs({{0, "EOF"}}), true, "2", 3, "A", "D"},
  };
  for (const PlacementRow& row : rows) {
    SCOPED_TRACE(row.name);
    Loaded l(row.text);
    l.dxf.View().gScale = 1;  // pixel conversions without a drawing pass
    l.dxf.DXFAddLine(0, 0, 10, 10, "RED");
    l.dxf.DXFAddCircle(0, 0, 3, 4, "RED");
    l.dxf.DXFAddText(1, 1, "T", "RED", pictor::dxfRealWorld, 1.0f);
    const std::string out = l.scratch.Path("copy.dxf");
    ASSERT_EQ(l.dxf.Save(out), pictor::kTrue);
    const auto lines = CopyLines(out);
    // lines.size() stands for "not found", which the row without a layer table expects.
    std::size_t entry = lines.size();
    for (std::size_t i = 0; i + 3 < lines.size(); i += 2)
      if (std::stoi(lines[i]) == 0 && lines[i + 1] == "LAYER" && lines[i + 3] == "DADIRUVADOZAV") entry = i;
    EXPECT_EQ(entry != lines.size(), row.layerEntry);
    if (row.layerEntry && entry < lines.size()) {
      EXPECT_EQ(lines[entry - 1], row.layerAfter);
      // Comparing all the groups also shows that the entry takes the same plain form in the r2000
      // table, with no handle and no subclass markers.
      EXPECT_EQ(EntityAt(lines, entry), (std::vector<Pair>{{0, "LAYER"}, {2, "DADIRUVADOZAV"}, {70, "64"},
                                                           {62, "1"}, {6, "CONTINUOUS"}}));
    }
    std::vector<std::string> handles;
    int redlines = 0;
    for (std::size_t i = 0; i + 3 < lines.size(); i += 2) {
      if (std::stoi(lines[i]) != 0) continue;
      const auto e = EntityAt(lines, i);
      // Entities carry their layer in group 8. The layer entry has its name in group 2, so Value
      // answers "(none)" for it and it is not counted as a redline.
      if (Value(e, 8) != "DADIRUVADOZAV") continue;
      ++redlines;
      handles.push_back(Value(e, 5));
    }
    EXPECT_EQ(redlines, row.redlines);
    // handles is empty when nothing was written, and handles[0] must not be read then.
    if (row.redlines > 0) {
      EXPECT_EQ(handles[0], row.handle);
      if (row.handle != "(none)") {
        // seed, seed + 1, seed + 2: unique, and below the copy's new seed.
        const unsigned long first = std::stoul(row.handle, nullptr, 16);
        EXPECT_EQ(handles, (std::vector<std::string>{row.handle, Hex(first + 1), Hex(first + 2)}));
      }
    }
    std::string newSeed;
    for (std::size_t i = 0; i + 3 < lines.size(); i += 2)
      if (std::stoi(lines[i]) == 9 && lines[i + 1] == "$HANDSEED") newSeed = lines[i + 3];
    EXPECT_EQ(newSeed, row.seed);
    // The drawing's own entities are all still there after the redline ones.
    EXPECT_EQ(Entities(lines, "LINE").size(), std::size_t(1 + (row.redlines > 0 ? 1 : 0)));
  }
}

TEST(Redline, HostTextsCannotAddGroups) {
  Loaded l(Plan(Pairs({{0, "TEXT"}, {8, "WALLS"}, {10, "1"}, {20, "1"}, {40, "1"}, {1, "OLD"}})));
  // Each control character becomes one blank: CR and LF plus the two blanks already there give
  // four before the 0, and the tab and \x01 at the end are trimmed. Left as they were, the line
  // breaks would make "0" and "LINE" a new entity.
  const std::int32_t row = l.dxf.DXFAddText(1, 1, "A\r\n  0\nLINE\t\x01", "MARKUP", pictor::dxfRealWorld, 1.0f);
  EXPECT_EQ(l.dxf.Store().gTexts[row].Text.trimmed(), "A    0 LINE");
  // Row 1 is the file's own text, so replacing a text must clean it in the same way as adding one.
  EXPECT_EQ(l.dxf.DXFReplaceText(1, "B\r\n0\r\nCIRCLE"), pictor::kTrue);
  EXPECT_EQ(l.dxf.Store().gTexts[1].Text.trimmed(), "B  0  CIRCLE");
  const std::string out = l.scratch.Path("copy.dxf");
  l.dxf.Save(out);
  const auto lines = CopyLines(out);
  EXPECT_EQ(Entities(lines, "LINE").size(), 1u);
  EXPECT_EQ(Entities(lines, "TEXT").size(), 2u);
  EXPECT_TRUE(Entities(lines, "CIRCLE").empty());
}

TEST(Redline, SaveOntoTheLoadedFileByAnyPathIsRefusedAndLeavesItIntact) {
  Loaded l(Plan());
  l.dxf.DXFAddLine(0, 0, 10, 10, "RED");
  const std::string original = ReadAll(l.file);
  const std::string link = l.scratch.Path("link.dxf");
  ASSERT_EQ(::symlink(l.file.c_str(), link.c_str()), 0);
  // A hard link has its own name that resolves to nothing else, so comparing paths is not enough
  // to see that it is the loaded file.
  const std::string hard = l.scratch.Path("hard.dxf");
  ASSERT_EQ(::link(l.file.c_str(), hard.c_str()), 0);
  const std::string dotted = l.scratch.Dir().string() + "/./plan.dxf";
  for (const std::string& target : {l.file, link, hard, dotted}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(ErrorOf([&] { l.dxf.Save(target); }), "File already open\n ->  Save.");
    EXPECT_EQ(ReadAll(l.file), original);
  }
  // The three are plan.dxf and the two links. The dotted path is only another spelling of the
  // first.
  EXPECT_EQ(l.scratch.Entries(), 3u);  // no temporary file left
}

TEST(Redline, SaveReplacesAnEarlierCopyKeepingItsPermissions) {
  Loaded l(Plan());
  const std::string out = l.scratch.File("copy.dxf", "earlier");
  // Set apart from the usual mode of a new file, so a copy that is put in place as a fresh file
  // must take over the old one's mode.
  ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
  l.dxf.DXFAddLine(0, 0, 10, 10, "RED");
  l.dxf.Save(out);
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  // The mask drops the file type bits, which st_mode holds as well.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Entities(CopyLines(out), "LINE").size(), 2u);
  EXPECT_EQ(l.scratch.Entries(), 2u);
}

// Fault cases: a target that cannot be written gives the runtime's error through Save and
// leaves every file as it was, with nothing new in the folder.
TEST(Redline, UnwritableTargetTable) {
  struct Row {
    const char* name;
    std::string target;  // relative to the scratch folder
    std::string error;
  };
  // A path that runs through a regular file counts as a missing path, while a target that exists
  // as a folder is an access error.
  const Row rows[] = {
      {"folder missing", "missing/copy.dxf", "Path not found\n ->  Save."},
      {"target is a folder", "folder", "Path/File access error\n ->  Save."},
      {"folder is a file", "earlier.dxf/copy.dxf", "Path not found\n ->  Save."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Loaded l(Plan());
    const std::string earlier = l.scratch.File("earlier.dxf", "earlier");
    fs::create_directory(l.scratch.Path("folder"));
    // Something inside the folder makes it visible if Save removed or replaced the folder to make
    // room for the copy.
    l.scratch.File("folder/inside", "x");
    l.dxf.DXFAddLine(0, 0, 10, 10, "RED");
    const std::string original = ReadAll(l.file);
    EXPECT_EQ(ErrorOf([&] { l.dxf.Save(l.scratch.Path(row.target)); }), row.error);
    EXPECT_EQ(ReadAll(l.file), original);
    EXPECT_EQ(ReadAll(earlier), "earlier");
    EXPECT_EQ(ReadAll(l.scratch.Path("folder/inside")), "x");
    // The three are plan.dxf, earlier.dxf and folder. The file inside the folder is not counted.
    EXPECT_EQ(l.scratch.Entries(), 3u);
  }
}

TEST(Redline, SaveWithoutALoadedFileFails) {
  DXF dxf;
  Scratch scratch;
  // The wording of the error is left open, and only its passage through Save is checked.
  EXPECT_NE(ErrorOf([&] { dxf.Save(scratch.Path("copy.dxf")); }).find("\n ->  Save."), std::string::npos);
  EXPECT_EQ(scratch.Entries(), 0u);
}

TEST(Redline, DrawingsBeyondTheIntegerRangeSave) {
  std::string body;
  // With the plan's line this makes 33 001 entities, past 32 767, the largest 16-bit Integer.
  for (int i = 0; i < 33000; ++i) body += "0\r\nPOINT\r\n8\r\n0\r\n10\r\n1\r\n20\r\n1\r\n";
  Loaded l(Plan(body));
  ASSERT_GT(l.dxf.Store().gSeqCount, 32767);
  l.dxf.DXFAddLine(0, 0, 10, 10, "RED");  // entry 33 002
  const std::string out = l.scratch.Path("copy.dxf");
  EXPECT_EQ(l.dxf.Save(out), pictor::kTrue);
  const auto lines = CopyLines(out);
  const auto at = Entities(lines, "LINE");
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(Value(EntityAt(lines, at[0]), 8), "DADIRUVADOZAV");
}

TEST(Redline, AddsRaiseWithTheirNames) {
  DXF dxf;  // no drawing: the pixel conversions have no scale
  // Each method the error passes through adds its name, so the innermost, IntToRealX, comes first
  // and the public method last.
  EXPECT_EQ(ErrorOf([&] { dxf.DXFAddLine(0, 0, 1, 1, "R"); }),
            "Division by zero\n ->  IntToRealX.\n ->  DXFAddLine.");
  EXPECT_EQ(ErrorOf([&] { dxf.DXFAddCircle(0, 0, 1, 1, "R"); }),
            "Division by zero\n ->  IntToRealX.\n ->  DXFAddCircle.");
  // The conversion fails before a row is stored, which is why the call in drawing units that
  // follows still gets row 1.
  EXPECT_EQ(ErrorOf([&] { dxf.DXFAddText(0, 0, "T", "R", pictor::dxfPixel); }),
            "Division by zero\n ->  IntToRealX.\n ->  DXFAddText.");
  // In drawing units the row is appended all the same.
  EXPECT_EQ(dxf.DXFAddText(0, 0, "T", "R", pictor::dxfRealWorld), 1);
}

}  // namespace
