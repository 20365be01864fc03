// The pictor host as a command line: usage on standard error, "--option=value", file errors
// that name the file, refused output names and windows, failed passes, --margin; and the
// colours of the sample drawings the demo renders.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/viewer/pictor_run.h"
#include "tests/viewer/viewer_util.h"
#include "viewer/control/control_view.h"
#include "viewer/store/drawing_store.h"

namespace {

using namespace viewer_test;
using Output = PictorOutput;

// A drawing of one line from (0,0) to (100,50).
std::string LineDrawing(const Scratch& s) {
  return s.File("line.dxf",
                Drawing(Pairs({{0, "LINE"}, {8, "0"}, {62, "1"}, {10, "0"}, {20, "0"}, {11, "100"}, {21, "50"}})));
}

// Standard output and standard error of "pictor ARGS" apart.
struct Split {
  int status = -1;
  std::string out, err;
};

Split RunSplit(const std::string& args, const Scratch& s) {
  const std::string errFile = s.Path("stderr.txt");
  Split r;
  const std::string command = "'" + std::string(GEO_BIN_DIR) + "/pictor' " + args + " 2>'" + errFile + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errFile);
  r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

TEST(PictorHost, UsageWithoutArgumentsGoesToStandardError) {
  Scratch s;
  const Split none = RunSplit("", s);
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("Usage: pictor info FILE"), std::string::npos) << none.err;
  const Split help = RunSplit("--help", s);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: pictor info FILE"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
}

TEST(PictorHost, OptionValuesAfterAnEqualsSign) {
  Scratch s;
  const std::string file = LineDrawing(s);
  const std::string png = s.Path("eq.png");
  const Output eq = RunPictor("render '" + file + "' --output='" + png + "' --size=200x100 --window=0,0,50,25");
  ASSERT_EQ(eq.status, 0) << eq.text;
  EXPECT_TRUE(std::filesystem::exists(png));
  EXPECT_NE(eq.text.find("200x100 pixels"), std::string::npos) << eq.text;
  EXPECT_NE(eq.text.find("window 0,0,50,25"), std::string::npos) << eq.text;
  // An empty value after "=" is no value.
  EXPECT_EQ(RunPictor("render '" + file + "' -o '" + png + "' --size=").status, 2);
}

TEST(PictorHost, FileErrorsNameTheFile) {
  Scratch s;
  const std::string missing = s.Path("plan.dxf");
  for (const std::string& command : {std::string("info '") + missing + "'",
                                     "render '" + missing + "' -o '" + s.Path("x.png") + "'"}) {
    SCOPED_TRACE(command);
    const Output out = RunPictor(command);
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.text.find("pictor: " + missing + ": File not found\n ->  LoadDXF.\n ->  Regen."), std::string::npos)
        << out.text;
  }
  const Output unwritable = RunPictor("render '" + LineDrawing(s) + "' -o /nonexistent-folder/x.png");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.text.find("pictor: /nonexistent-folder/x.png: "), std::string::npos) << unwritable.text;
}

TEST(PictorHost, RenderRefusesNonsenseOnTheCommandLine) {
  Scratch s;
  const std::string file = LineDrawing(s);
  struct Case {
    const char* args;  // after "render FILE"
    const char* says;
  };
  const Case cases[] = {
      {"-o picture.jpg", "must end in .png"},
      {"-o picture", "must end in .png"},
      {"-o x.png --window 10,0,0,10", "LEFT is greater than RIGHT"},
      {"-o x.png --window 0,10,10,0", "BOTTOM is greater than TOP"},
      {"-o x.png --margin 50", "--margin"},
      {"-o x.png --margin -1", "--margin"},
      {"-o x.png --margin ten", "--margin"},
      {"-o x.png --margin 5 --window 0,0,1,1", "exclude each other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Output out = RunPictor("render '" + file + "' " + c.args);
    EXPECT_EQ(out.status, 2);
    EXPECT_NE(out.text.find(c.says), std::string::npos) << out.text;
  }
  EXPECT_FALSE(std::filesystem::exists("picture.jpg"));
  EXPECT_FALSE(std::filesystem::exists("picture"));
}

TEST(PictorHost, AFailedPassExitsOneWithItsMessage) {
  Scratch s;
  const std::string file = LineDrawing(s);
  struct Case {
    const char* window;
    const char* says;
  };
  const Case cases[] = {
      {"5,5,5,5", "Viewport error"},         // no width and no height
      {"0,0,1e-9,1e-9", "Zoom out of range"},  // more than a million pixels a unit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    const Output out = RunPictor("render '" + file + "' -o '" + s.Path("x.png") + "' --window " + c.window);
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.text.find(c.says), std::string::npos) << out.text;
    EXPECT_NE(out.text.find(file), std::string::npos) << out.text;
  }
  // Extents that no picture can show fail the same way.
  const std::string far = s.File(
      "far.dxf", Drawing(Pairs({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1e30"}, {21, "1"}})));
  const Output out = RunPictor("render '" + far + "' -o '" + s.Path("far.png") + "'");
  EXPECT_EQ(out.status, 1);
  EXPECT_NE(out.text.find("Zoom out of range"), std::string::npos) << out.text;
}

TEST(PictorHost, MarginCentresTheExtents) {
  Scratch s;
  const std::string file = LineDrawing(s);
  // 200 x 100 pixels less 10% on every side leaves 160 x 80: 1.6 pixels a unit, the
  // extents 0..100 x 0..50 centred.
  const Output out = RunPictor("render '" + file + "' -o '" + s.Path("m.png") + "' --size 200x100 --margin 10");
  ASSERT_EQ(out.status, 0) << out.text;
  EXPECT_NE(out.text.find("window -12.5,-6.25,112.5,56.25"), std::string::npos) << out.text;
  // Without it the control's ZoomExtents keeps the extents' lower left corner.
  const Output plain = RunPictor("render '" + file + "' -o '" + s.Path("p.png") + "' --size 200x100");
  ASSERT_EQ(plain.status, 0) << plain.text;
  EXPECT_NE(plain.text.find("window 0,0,"), std::string::npos) << plain.text;
}

// The demo's pictures are drawn on white: no text of the bundled samples is yellow there.
TEST(SampleDrawings, NoYellowTextOnWhite) {
  constexpr std::int32_t kYellow = 0x00FFFF;  // red in the low byte
  for (const char* name : {"pictor-blocks-demo.dxf", "pictor-demo-render.dxf"}) {
    SCOPED_TRACE(name);
    pictor::DXF dxf;
    dxf.filename(std::string(GEO_TEST_DATA) + "/samples/" + name);
    dxf.Regen(pictor::dxfMergeNew);
    const pictor::DrawingStore& store = dxf.Store();
    ASSERT_GT(store.gTextCount + store.gAttribCount, 0);
    for (std::int32_t i = 1; i <= store.gTextCount; ++i) {
      const auto& t = store.gTexts[i];
      EXPECT_NE(dxf.View().EntityColour(t.LayerID, t.Color), kYellow) << "text " << i;
    }
    for (std::int32_t i = 1; i <= store.gAttribCount; ++i) {
      const auto& a = store.gAttribs[i];
      EXPECT_NE(dxf.View().EntityColour(a.LayerID, a.Color), kYellow) << "attribute " << i;
    }
  }
}

}  // namespace

namespace {

// A layer named with a Windows-1252 letter ("W\xE4NDE" written in small letters) is switched
// off by its capitals, as the drawing's own layer names compare; a name no layer has is said.
TEST(PictorHost, LayerOffComparesNamesAsTheDrawingDoes) {
  Scratch s;
  const std::string file =
      s.File("walls.dxf", Drawing(Pairs({{0, "LINE"}, {8, "w\xE4nde"}, {62, "1"}, {10, "0"}, {20, "0"},
                                        {11, "100"}, {21, "50"}})));
  const Output off = RunPictor("render '" + file + "' -o '" + s.Path("a.png") + "' --layer-off 'W\xC4NDE'");
  EXPECT_EQ(off.status, 0) << off.text;
  EXPECT_EQ(off.text.find("no layer named"), std::string::npos) << off.text;
  const Output steps = RunPictor("steps '" + file + "' 'layer-off:W\xC4NDE'");
  EXPECT_EQ(steps.status, 0) << steps.text;
  const Output missing = RunPictor("render '" + file + "' -o '" + s.Path("b.png") + "' --layer-off NONE");
  EXPECT_NE(missing.text.find("no layer named 'NONE'"), std::string::npos) << missing.text;
}

}  // namespace

namespace {

// A drawing without entities yields a blank picture or metafile: said, and exit status 1.
TEST(PictorHost, ADrawingWithNothingToDrawIsNoSuccess) {
  Scratch s;
  const std::string file = s.File("empty.dxf", Drawing(""));
  for (const std::string& args : {"render '" + file + "' -o '" + s.Path("e.png") + "'",
                                  "export '" + file + "' '" + s.Path("e.emf") + "'"}) {
    SCOPED_TRACE(args);
    const Output out = RunPictor(args);
    EXPECT_EQ(out.status, 1) << out.text;
    EXPECT_NE(out.text.find("empty.dxf: the drawing has nothing to draw"), std::string::npos) << out.text;
  }
}

}  // namespace
