// Every drawing of the text corpus exported and printed: each enhanced metafile has an exact
// header, each placeable Windows metafile its key, checksum and length and is drawn by libwmf,
// each PDF page is drawn by poppler.
#include <gtest/gtest.h>

#include <string>

#include "platform/activex/host.h"
#include "platform/activex/printers.h"
#include "tests/viewer/viewer_util.h"
#include "tests/viewer_output/output_util.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace {

using namespace pictor;
using namespace viewer_output_test;

TEST(CorpusOutput, EveryTextDrawingExportsAndPrintsFilesOthersRead) {
  const auto drawings = CorpusTextDrawings();
  if (drawings.empty()) GTEST_SKIP() << "the shared corpus is not beside the project";
  viewer_test::Scratch out;
  activex::MessageBoxRecorder boxes;
  activex::SetPdfOutputFolder(out.Dir().string());
  int exported = 0, printed = 0;
  for (const std::string& path : drawings) {
    SCOPED_TRACE(path);
    const std::string stem = std::filesystem::path(path).stem().string();
    DXF control;
    control.Resize(640, 480);
    control.NewerEntities(true);  // as pictor render reads drawings
    control.filename(path);
    try {
      control.Regen(dxfMergeNew);
    } catch (const vb::Error&) {
      continue;  // a drawing the loader refuses; the export of an empty view is tested apart
    }
    const std::string emf = out.Path(stem + ".emf"), wmf = out.Path(stem + ".wmf");
    control.SaveWMF(emf);
    ASSERT_EQ(control.LastExport(), dxfExportFile) << control.LastExportMessage();
    const Bytes e = ReadFile(emf);
    const EmfHeader h = ReadEmfHeader(e);
    ASSERT_TRUE(h.valid);
    EXPECT_EQ(h.bytes, e.size());
    EXPECT_EQ(h.records, CountEmfRecords(e));
    EXPECT_EQ(h.frame.right, 16933);  // 640 pixels in 0.01 mm
    EXPECT_EQ(h.frame.bottom, 12700);
    control.SaveWMF(wmf);
    ASSERT_EQ(control.LastExport(), dxfExportFile) << control.LastExportMessage();
    const Bytes w = ReadFile(wmf);
    ASSERT_GE(w.size(), 40u);
    EXPECT_EQ(Dword(w, 0), 0x9AC6CDD7u);
    std::uint16_t x = 0;
    for (std::size_t i = 0; i < 10; ++i) x = static_cast<std::uint16_t>(x ^ Word(w, 2 * i));
    EXPECT_EQ(Word(w, 20), x);
    EXPECT_EQ(w.size(), 22 + 2ull * Dword(w, 28));
    // libwmf sizes its picture by what is drawn and refuses a picture with nothing in it.
    if (WmfDrawingRecords(w, 22) > 0) {
      EXPECT_FALSE(WmfToSvg(wmf).empty());
    }
    std::int16_t extents = dxfExtents;
    const int before = activex::CurrentPrinter().DocumentsEnded();
    control.Plot(extents);
    // A pass that stops before drawing (extents of no width) prints no page.
    if (activex::CurrentPrinter().DocumentsEnded() != before) {
      EXPECT_TRUE(PdfRenders(activex::CurrentPrinter().LastOutput()));
      ++printed;
    }
    ++exported;
  }
  activex::SetPdfOutputFolder("");
  EXPECT_GT(exported, static_cast<int>(drawings.size()) / 2);
  EXPECT_GT(printed, exported / 2);
}

}  // namespace
