// Saved copies of every loadable text drawing of the shared corpus, checked by readers nobody
// here wrote: ezdxf (tests/data/viewer/check_saved_copy.py: it opens the copy, audits it, looks
// for repeated handles, the redline layer and entities, and compares every other entity with
// the original's) and GDAL's ogrinfo, which must open each copy whose original it opens.
#include <fstream>

#include "tests/viewer/pictor_run.h"
#include "tests/viewer/viewer_util.h"

namespace {

using namespace viewer_test;

std::string CorpusDir() { return std::string(GEO_CORPUS).empty() ? "" : std::string(GEO_CORPUS) + "/dxf"; }

bool IsBinary(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char head[18] = {};
  in.read(head, sizeof head);
  return std::string(head, sizeof head) == "AutoCAD Binary DXF";
}

int Shell(const std::string& command, std::string* output = nullptr) {
  const PictorOutput out = RunShell(command);
  if (output != nullptr) *output = out.text;
  return out.status;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

TEST(SavedCopyCorpus, EveryCopyPassesEzdxfAndOgrinfo) {
  if (CorpusDir().empty() || !fs::exists(CorpusDir())) GTEST_SKIP() << "no corpus beside the project";
  ASSERT_EQ(Shell("/usr/bin/python3 -c 'import ezdxf'"), 0) << "python3-ezdxf is needed (scripts/setup)";
  ASSERT_EQ(Shell("ogrinfo --version"), 0) << "gdal-bin is needed (scripts/setup)";
  Scratch scratch;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(CorpusDir()))
    if (e.path().extension() == ".dxf") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::string triples;
  int saved = 0;
  for (const fs::path& file : files) {
    if (IsBinary(file)) continue;
    SCOPED_TRACE(file.filename().string());
    const std::string copy = scratch.Path(file.stem().string() + ".dxf");
    const std::string text = Quote("text:0,0,,REDLINE NOTE, 1") + " save:" + Quote(copy);
    const std::string shapes = " line:10,20,110,20 circle:50,50,53,54 " + text;
    PictorOutput run = RunPictor("steps " + Quote(file.string()) + shapes);
    std::string types = "LINE,CIRCLE,TEXT";
    if (run.status == 1 && run.text.find(" ->  DXFAddLine.") != std::string::npos) {
      // The extents gave no picture, so no scale for pixel positions: a window of its own.
      run = RunPictor("steps " + Quote(file.string()) + " --window 0,0,100,100" + shapes);
    }
    if (run.status == 1 && run.text.find(" ->  DXFAddLine.") != std::string::npos) {
      // Nothing to draw at all: the text in drawing units only.
      run = RunPictor("steps " + Quote(file.string()) + " " + text);
      types = "TEXT";
    }
    if (run.status == 1 && run.text.find(" ->  Regen.") != std::string::npos) continue;  // does not load
    ASSERT_EQ(run.status, 0) << run.text;
    triples += " " + Quote(file.string()) + " " + Quote(copy) + " " + types;
    ++saved;

    std::string original, copied;
    if (Shell("ogrinfo -ro -q " + Quote(file.string()), &original) == 0) {
      EXPECT_EQ(Shell("ogrinfo -ro -q " + Quote(copy), &copied), 0) << copied;
    }
  }
  EXPECT_GE(saved, 50);
  std::string report;
  const int status = Shell("/usr/bin/python3 " + Quote(std::string(GEO_TEST_DATA) + "/viewer/check_saved_copy.py") + triples,
                           &report);
  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(report.find("FAIL"), std::string::npos) << report;
}

}  // namespace
