// The pictor host's steps command: one line per step (JSON or readable) with the method's
// result, the zoom window after the step and the message a step showed; its exit codes.
#include <fstream>
#include <sstream>

#include "tests/viewer/pictor_run.h"
#include "tests/viewer/viewer_util.h"

namespace {

using namespace viewer_test;

// Extents (0,0)-(400,300): two pixels a unit at the default 800 x 600.
std::string Plan() {
  // The extents have the 4:3 shape of the default picture, so the first zoom window is exactly
  // 0,300,400,0 with no margin; the numbers expected below depend on that.
  const std::string header = Section("HEADER", Pairs({{9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {30, "0"},
                                                     {9, "$EXTMAX"}, {10, "400"}, {20, "300"}, {30, "0"}}));
  // Door is the drawing's first text, so a text placed by a step gets number 2, and a find that
  // centres on Door gives a window around (350,250).
  return Drawing(Pairs({{0, "LINE"}, {8, "WALLS"}, {10, "0"}, {20, "0"}, {11, "400"}, {21, "300"},
                        {0, "TEXT"}, {8, "WALLS"}, {10, "350"}, {20, "250"}, {40, "2"}, {1, "Door"}}),
                 header + LayerTable(Layer("WALLS", 3)));
}

// getline adds no empty entry after a final newline, so comparing the vectors also notices a line
// too many or too few.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(PictorSteps, JsonLinesOfAScriptedSession) {
  Scratch s;
  const std::string file = s.File("plan.dxf", Plan());
  const std::string copy = s.Path("copy.dxf"), png = s.Path("view.png");
  // Each step starts from the zoom the one before it left, so moving or dropping one shifts the
  // numbers after it. The text step is quoted because its wording holds a blank; its height is
  // left empty, and whatever follows the third comma, further commas included, is the text.
  const PictorOutput out = RunPictor(
      "steps '" + file + "' --json window:10,10,200,150 window:10,10,11,12 previous click:400,300,2 "
      "'text:1,2,,A, B' find:0,1,door replace:1,Gate layer-off:walls line:10,20,110,20 "
      "circle:50,50,53,54 text-tool:1,1,5,5 pan:0,0,0,0 extents vscroll:10 hscroll:10 layer-on:WALLS "
      "save:'" + copy + "' png:'" + png + "'");
  ASSERT_EQ(out.status, 0) << out.text;
  // Zoom is left, top, right, bottom in drawing units, while window and click take pixels counted
  // from the top left. window:10,10,200,150 gives 10/2 = 5, 300 - 10/2 = 295, 200/2 = 100 and 300
  // - 150/2 = 225. The click at pixel (400,300) is the point (200,150), and the doubled 800 x 600
  // window around it starts at -200 and 450. find keeps that size and centres on (350,250): 350 -
  // 400 = -50 and 250 + 300 = 550. vscroll:10 moves a tenth of the height, 30; hscroll:10 a tenth
  // of the width, 40.
  const std::vector<std::string> expected = {
      R"({"step":"window:10,10,200,150","result":-1,"zoom":[5,295,100,225],"message":null})",
      R"({"step":"window:10,10,11,12","result":0,"zoom":[5,295,100,225],)"
      R"("message":"Rectangle selected is too small - please select a larger window"})",
      R"({"step":"previous","result":-1,"zoom":[0,300,400,0],"message":null})",
      R"({"step":"click:400,300,2","result":-1,"zoom":[-200,450,600,-150],"message":null})",
      R"({"step":"text:1,2,,A, B","result":2,"zoom":[-200,450,600,-150],"message":null})",
      R"({"step":"find:0,1,door","result":1,"zoom":[-50,550,750,-50],"message":null})",
      R"({"step":"replace:1,Gate","result":-1,"zoom":[-50,550,750,-50],"message":null})",
      R"({"step":"layer-off:walls","result":-1,"zoom":[-50,550,750,-50],"message":null})",
      R"({"step":"line:10,20,110,20","result":-1,"zoom":[-50,550,750,-50],"message":null})",
      R"({"step":"circle:50,50,53,54","result":-1,"zoom":[-50,550,750,-50],"message":null})",
      R"({"step":"text-tool:1,1,5,5","result":-1,"zoom":[-50,550,750,-50],"message":null})",
      R"({"step":"pan:0,0,0,0","result":-1,"zoom":[-50,550,750,-50],"message":null})",
      R"({"step":"extents","result":true,"zoom":[0,300,400,0],"message":null})",
      R"({"step":"vscroll:10","result":-1,"zoom":[0,270,400,-30],"message":null})",
      R"({"step":"hscroll:10","result":0,"zoom":[40,270,440,-30],"message":null})",
      R"({"step":"layer-on:WALLS","result":-1,"zoom":[40,270,440,-30],"message":null})",
      "{\"step\":\"save:" + copy + "\",\"result\":-1,\"zoom\":[40,270,440,-30],\"message\":null}",
      "{\"step\":\"png:" + png + "\",\"result\":true,\"zoom\":[40,270,440,-30],\"message\":null}",
  };
  EXPECT_EQ(Lines(out.text), expected);
  std::ifstream picture(png, std::ios::binary);
  char magic[8] = {};
  picture.read(magic, 8);
  // The PNG signature starts with a byte that is not a letter, so the name is read from the second
  // byte on; with no file the array stays zero and this fails.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  std::ifstream saved(copy, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(saved)), {});
  // The copy streams the loaded file: a replaced text keeps its wording there.
  EXPECT_EQ(text.find("Gate"), std::string::npos);
  EXPECT_NE(text.find("\r\nDoor\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nA, B "), std::string::npos);
}

TEST(PictorSteps, ReadableLinesAndTheTextHeight) {
  Scratch s;
  const std::string file = s.File("plan.dxf", Plan());
  // At 400x300 a pixel is one unit, so this window spans a single unit each way and is refused,
  // leaving the zoom as it was.
  const PictorOutput out = RunPictor("steps '" + file + "' --size 400x300 text:1,2,2.5,NOTE window:0,0,1,1");
  ASSERT_EQ(out.status, 0) << out.text;
  EXPECT_EQ(Lines(out.text), (std::vector<std::string>{
                                 "text:1,2,2.5,NOTE: result 2, zoom 0,300,400,0",
                                 "window:0,0,1,1: result 0, zoom 0,300,400,0, message \"Rectangle selected is "
                                 "too small - please select a larger window\""}));
}

TEST(PictorSteps, ExitCodes) {
  Scratch s;
  const std::string file = s.File("plan.dxf", Plan());
  const std::string bad = s.File("bad.dxf", "not a drawing\r\n");
  struct Row {
    const char* name;
    std::string args;
    int status;
    std::string output;  // a part of what it prints
  };
  // Status 2 is for a command line that cannot be run as written, 1 for a drawing that does not
  // load or a step that fails. An unknown layer name counts as a failed step, not as bad
  // arguments. Where a step raises, the extents line comes before the error, so results already
  // reached are still printed. With --window as the starting view, previous answers 0 and yet
  // shows the whole extents.
  const Row rows[] = {
      {"no step", "steps '" + file + "'", 2, "no step given"},
      {"no drawing", "steps", 2, "no drawing given"},
      {"unknown step", "steps '" + file + "' zoom:1", 2, "unknown step 'zoom'"},
      {"bad arguments", "steps '" + file + "' extents window:1,2,3", 2, "needs window:X1,Y1,X2,Y2"},
      {"arguments to a plain step", "steps '" + file + "' previous:1", 2, "needs previous"},
      {"bad size", "steps '" + file + "' --size 0x5 extents", 2, "--size"},
      {"bad window", "steps '" + file + "' --window 1,2 extents", 2, "--window"},
      {"unknown option", "steps '" + file + "' --frob extents", 2, "unknown option"},
      {"load fails", "steps '" + bad + "' extents", 1, "pictor: " + bad + ": " + bad + " does not appear to be a DXF file.\n ->  LoadDXF.\n ->  Regen."},
      {"a step raises", "steps '" + file + "' extents save:'" + s.Path("no/such/folder.dxf") + "' previous", 1,
       "extents: result true, zoom 0,300,400,0\npictor steps: save:"},
      {"no such layer", "steps '" + file + "' layer-off:NOPE", 1, "no layer named 'NOPE'"},
      {"help", "steps --help", 0, "layer-off:NAME"},
      {"inverted window", "steps '" + file + "' --window 5,0,1,1 extents", 2, "LEFT is greater than RIGHT"},
      {"options after an equals sign", "steps '" + file + "' --size=400x300 --json --window=0,0,400,300 extents", 0,
       R"({"step":"extents","result":true,"zoom":[0,300,400,0],"message":null})"},
      {"window first", "steps '" + file + "' --window 100,100,200,175 previous", 0, "previous: result -1, zoom 0,300,400,0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PictorOutput out = RunPictor(row.args);
    EXPECT_EQ(out.status, row.status) << out.text;
    EXPECT_NE(out.text.find(row.output), std::string::npos) << out.text;
  }
  // A failed step ends the run: the error gives the cause and then the method it came through, and
  // the step after it prints no line.
  const PictorOutput failed = RunPictor("steps '" + file + "' extents save:'" + s.Path("no/x.dxf") + "' previous");
  EXPECT_NE(failed.text.find("Path not found\n ->  Save."), std::string::npos) << failed.text;
  EXPECT_EQ(failed.text.find("previous:"), std::string::npos);
}

}  // namespace
