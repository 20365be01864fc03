// Printing, metafile export and the clipboard of the viewer control: what SaveWMF, SaveWMFOld,
// SetPrinter, SetPrinterDetail and Plot write, where, and what they leave alone; the files are
// read back byte by byte and with programs of others (libwmf's wmf2svg, poppler's pdftoppm).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/activex/host.h"
#include "platform/activex/printers.h"
#include "platform/gdi/metafile.h"
#include "platform/win32/win32.h"
#include "tests/viewer/viewer_util.h"
#include "tests/viewer_output/output_util.h"
#include "viewer/control/control_view.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace {

using namespace pictor;
using namespace viewer_output_test;
using viewer_test::Scratch;

// Starts each export test with a 400 x 300 control that shows the sample drawing. The recorder
// catches message boxes, so a test can state that an export stayed silent. SaveWMF returns 0 in
// success and failure alike, which is why the tests look at LastExport, the files and the
// clipboard for the real outcome.
class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    control.Resize(400, 300);
    viewer_test::Load(control, scratch, SampleDrawing());
    // A fatal failure here skips the test body. Without it, a drawing that failed to load could
    // still pass the header checks, since an empty view exports a valid metafile too.
    ASSERT_GT(control.Store().gSeqCount, 0);
  }
  Scratch scratch;
  DXF control;
  activex::MessageBoxRecorder boxes;
};

TEST_F(Export, SaveWmfWithAPathWritesAnEnhancedMetafileOfThePictureAndLeavesTheClipboard) {
  // The handle is kept for comparison: an export to a file must not replace what the clipboard
  // holds.
  const win32::HANDLE before = win32::GetClipboardData(win32::CF_ENHMETAFILE);
  const std::vector<std::uint32_t> screen = ScreenPixels(control);
  const std::string path = scratch.Path("view.emf");
  EXPECT_EQ(control.SaveWMF(path), 0);
  EXPECT_EQ(control.LastExport(), dxfExportFile);
  const Bytes b = ReadFile(path);
  const EmfHeader h = ReadEmfHeader(b);
  EXPECT_TRUE(h.valid);
  // The header states its own size and record count; both are checked against the real file, the
  // records by walking it.
  EXPECT_EQ(h.bytes, b.size());
  EXPECT_EQ(h.records, CountEmfRecords(b));
  // 400 x 300 pixels at 96 per inch in 0.01 mm.
  EXPECT_EQ(h.frame.left, 0);
  EXPECT_EQ(h.frame.top, 0);
  EXPECT_EQ(h.frame.right, 10583);
  // 300 * 2540 / 96 = 7937.5, so this side also pins that a half rounds up; the width, 10583.33,
  // rounds down.
  EXPECT_EQ(h.frame.bottom, 7938);
  // The length is given because the text contains zeros, at which a plain literal would end: 10
  // characters, a zero, 8 characters and two zeros make 21.
  EXPECT_EQ(h.description, std::u16string(u"Pictor OCX\0Metafile\0\0", 21));
  EXPECT_EQ(win32::GetClipboardData(win32::CF_ENHMETAFILE), before);
  EXPECT_EQ(ScreenPixels(control), screen) << "the screen shows the view it showed before";
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(Export, SaveWmfWithoutAPathPutsTheMetafileOnTheClipboardForGood) {
  // Taken as a base because an earlier test in the same process may have left a metafile on the
  // clipboard.
  const int live = gdi::LiveEnhMetaFileCount();
  const std::size_t files = scratch.Entries();
  EXPECT_EQ(control.SaveWMF(), 0);
  EXPECT_EQ(control.LastExport(), dxfExportClipboard);
  EXPECT_EQ(scratch.Entries(), files) << "no file is made";
  const win32::HANDLE h = win32::GetClipboardData(win32::CF_ENHMETAFILE);
  ASSERT_NE(h, 0u);
  const Bytes b = gdi::EnhMetaFileBytes(static_cast<gdi::HENHMETAFILE>(h));
  EXPECT_TRUE(ReadEmfHeader(b).valid) << "the clipboard's picture stays usable after the call";
  EXPECT_EQ(ReadEmfHeader(b).frame.right, 10583);
  // A second export replaces the first; the clipboard gives the first back.
  control.SaveWMF();
  EXPECT_NE(win32::GetClipboardData(win32::CF_ENHMETAFILE), 0u);
  // At most one more than before: the clipboard keeps the latest picture, and a replaced one that
  // was never freed would push the count up.
  EXPECT_LE(gdi::LiveEnhMetaFileCount(), live + 1);
}

TEST_F(Export, BusyClipboardIsNoErrorButLastExportSaysNothingArrived) {
  const int live = gdi::LiveEnhMetaFileCount();
  // Opening it for another window makes the control's own attempt fail.
  ASSERT_TRUE(win32::OpenClipboard(0x777));  // someone else holds it open
  EXPECT_EQ(control.SaveWMF(), 0);
  // Closed before the checks, as the clipboard is shared by the whole process and would stay
  // blocked for later tests.
  win32::CloseClipboard();
  EXPECT_EQ(control.LastExport(), dxfExportNone);
  EXPECT_NE(control.LastExportMessage().find("clipboard"), std::string::npos);
  EXPECT_EQ(gdi::LiveEnhMetaFileCount(), live) << "the picture nobody took is deleted";
  EXPECT_TRUE(boxes.calls.empty());
}

// The names differ only in letter case, so both must be taken as placeable metafiles.
struct PlaceableCase {
  const char* name;
};
class Placeable : public Export, public ::testing::WithParamInterface<PlaceableCase> {};

TEST_P(Placeable, WmfNameWritesThePlaceableMetafileWithKeyChecksumAndExactLength) {
  const std::string path = scratch.Path(GetParam().name);
  EXPECT_EQ(control.SaveWMF(path), 0);
  EXPECT_EQ(control.LastExport(), dxfExportFile);
  const Bytes b = ReadFile(path);
  // 22 bytes of placeable header and 18 of metafile header make 40. The check is fatal because the
  // reads below index without a bounds check.
  ASSERT_GE(b.size(), 40u);
  EXPECT_EQ(b[0], 0xD7);
  EXPECT_EQ(b[1], 0xCD);
  EXPECT_EQ(b[2], 0xC6);
  EXPECT_EQ(b[3], 0x9A);
  std::uint16_t x = 0;
  // The checksum is the exclusive or of the ten words before it, bytes 0 to 19, and is stored at
  // byte 20.
  for (int i = 0; i < 10; ++i) x = static_cast<std::uint16_t>(x ^ Word(b, 2 * static_cast<std::size_t>(i)));
  EXPECT_EQ(Word(b, 20), x) << "checksum";
  EXPECT_EQ(Word(b, 10), 400);  // bounding box right, bottom: the picture in pixels
  EXPECT_EQ(Word(b, 12), 300);
  EXPECT_EQ(Word(b, 14), 96);   // units per inch
  // 22 bytes, then the Windows metafile, whose header gives its own size in words.
  const std::uint32_t words = Word(b, 22 + 6) | (static_cast<std::uint32_t>(Word(b, 22 + 8)) << 16);
  // The size is counted in 16-bit words, hence the factor 2; its low half is at byte 28 and its
  // high half at byte 30.
  EXPECT_EQ(b.size(), 22 + 2ull * words);
  const std::string svg = WmfToSvg(path);
  EXPECT_NE(svg.find("<line"), std::string::npos) << "libwmf draws its lines";
  EXPECT_NE(svg.find("<text"), std::string::npos) << "and its texts";
  EXPECT_NE(svg.find("<ellipse"), std::string::npos) << "and its circles";
}
INSTANTIATE_TEST_SUITE_P(AnyCase, Placeable,
                         ::testing::Values(PlaceableCase{"p.wmf"}, PlaceableCase{"P.WMF"}));

TEST_F(Export, PlaceablePathReplacesALongerFileWithTheNewContentOnly) {
  const std::string path = scratch.Path("old.wmf");
  // Much longer than the new picture, so a write that did not cut the old file would leave a tail
  // of x and break the length check below.
  scratch.File("old.wmf", std::string(200000, 'x'));
  control.SaveWMF(path);
  const Bytes b = ReadFile(path);
  ASSERT_GE(b.size(), 22u);
  const std::uint32_t words = Word(b, 28) | (static_cast<std::uint32_t>(Word(b, 30)) << 16);
  EXPECT_EQ(b.size(), 22 + 2ull * words);
  EXPECT_LT(b.size(), 200000u);
}

TEST_F(Export, FailedPlaceableExportKeepsTheEarlierFileAndLeavesNoScratchFiles) {
  const std::string path = scratch.Path("keep.wmf");
  scratch.File("keep.wmf", "earlier content");
  Scratch tmp;
  {
    // The scratch metafile cannot be made: the temporary folder is gone.
    ScopedEnv env("TMPDIR", (tmp.Dir() / "missing").string());
    // The inner block ends right after the export, so TMPDIR is back to its old value before the
    // checks run.
    EXPECT_EQ(control.SaveWMF(path), 0);
  }
  EXPECT_EQ(control.LastExport(), dxfExportNone);
  EXPECT_EQ(ReadText(path), "earlier content");
  // A partial file left beside the target would make this three.
  EXPECT_EQ(scratch.Entries(), 2u) << "only the drawing and the earlier file";
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(Export, PlaceableScratchMetafileIsRemovedAfterASuccessfulExport) {
  Scratch tmp;
  // Points the temporary folder to an empty one of our own, so anything left behind can be
  // counted. Declared after tmp, so the variable is restored before the folder is removed.
  ScopedEnv env("TMPDIR", tmp.Dir().string());
  control.SaveWMF(scratch.Path("a.wmf"));
  EXPECT_EQ(control.LastExport(), dxfExportFile);
  EXPECT_EQ(tmp.Entries(), 0u);
}

TEST_F(Export, UnwritableTargetWritesNothingSilentlyAndSaysWhy) {
  const std::string path = scratch.Path("no-such-folder/view.emf");
  EXPECT_EQ(control.SaveWMF(path), 0);
  // Only LastExport and its message tell this failure from a success, as the return value is 0 and
  // no box appears.
  EXPECT_EQ(control.LastExport(), dxfExportNone);
  EXPECT_NE(control.LastExportMessage().find("no-such-folder"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(Export, SaveWmfOldShowsWmfNotCreatedAndHasNoFallback) {
  // Returns 0 on failure as SaveWMF does, but tells the user with a message box.
  EXPECT_EQ(control.SaveWMFOld(scratch.Path("no-such-folder/a.emf")), 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].prompt, "WMF not created");
  EXPECT_EQ(boxes.calls[0].buttons, activex::vbOKOnly);
  EXPECT_EQ(boxes.calls[0].title, "");
  // A ".wmf" name is an enhanced metafile all the same.
  EXPECT_EQ(control.SaveWMFOld(scratch.Path("old.wmf")), 0);
  // SaveWMFOld does not look at the extension, unlike SaveWMF, which writes a placeable metafile
  // for this name.
  EXPECT_TRUE(ReadEmfHeader(ReadFile(scratch.Path("old.wmf"))).valid);
}

TEST(ExportEmpty, NothingLoadedStillGivesAnEmptyPictureOfTheBoxSize) {
  Scratch scratch;
  DXF control;
  control.Resize(200, 100);
  EXPECT_EQ(control.SaveWMF(scratch.Path("e.emf")), 0);
  const EmfHeader h = ReadEmfHeader(ReadFile(scratch.Path("e.emf")));
  EXPECT_TRUE(h.valid);
  // The size comes from the box and not from a drawing: 200 * 2540 / 96 = 5291.67, rounded to
  // 5292.
  EXPECT_EQ(h.frame.right, 5292);
  EXPECT_EQ(control.SaveWMF(scratch.Path("e.wmf")), 0);
  EXPECT_EQ(control.LastExport(), dxfExportFile);
}

// ---- printing ---------------------------------------------------------------------------

// The printers: the PDF printer writing into a scratch folder, and two print-system printers
// whose print command is recorded.
class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lister has to be in place before ReloadPrinters, which builds the list from it. The PDF
    // printer comes in addition to these two and stands first.
    activex::SetPrinterLister([] { return std::vector<std::string>{"Office", "Plotter A0"}; });
    activex::SetPrintCommand([this](const std::string& printer, const std::string& pdf, std::string*) {
      sent.push_back(printer);
      // The file is looked at during the call, because it is removed once the command has
      // returned.
      sentWasPdf.push_back(ReadText(pdf).rfind("%PDF", 0) == 0);
      return true;
    });
    activex::ReloadPrinters();
    activex::SetPdfOutputFolder(out.Dir().string());
    control.Resize(400, 300);
  }
  // These settings belong to the process, not to the fixture, and the print command captures this.
  // The lister is cleared before the reload so the two made-up printers leave the list.
  void TearDown() override {
    activex::SetPrinterLister({});
    activex::SetPrintCommand({});
    activex::SetPdfOutputFolder("");
    activex::ReloadPrinters();
  }
  // Not part of SetUp, because some tests need a control that has loaded nothing. The drawing goes
  // to a folder of its own, so the output folder holds only what was printed, and the PDF takes
  // its name from "site.dxf".
  void LoadSample() { viewer_test::Load(control, drawings, SampleDrawing(), dxfMergeNew, "site.dxf"); }
  std::vector<std::string> Pdfs() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out.Dir())) names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  Scratch drawings;
  Scratch out;
  DXF control;
  std::vector<std::string> sent;
  std::vector<bool> sentWasPdf;
  activex::MessageBoxRecorder boxes;
};

TEST_F(Printing, SetPrinterMatchesTheDeviceNameExactly) {
  AppPrinterValues wanted;
  wanted.deviceName = "office";  // differs in case only
  wanted.orientation = 2;
  wanted.paperSize = 1;
  wanted.paperBin = 4;
  // True does not mean that a printer was chosen: a name that matches none is passed over, and the
  // other three values with it.
  EXPECT_TRUE(control.SetPrinter(wanted));
  EXPECT_EQ(activex::CurrentPrinter().DeviceName(), "PDF");
  EXPECT_EQ(activex::CurrentPrinter().Orientation(), 1) << "nothing changed";
  EXPECT_EQ(activex::CurrentPrinter().PaperSize(), 9);
  wanted.deviceName = "Office";
  EXPECT_TRUE(control.SetPrinter(wanted));
  const activex::Printer& p = activex::CurrentPrinter();
  EXPECT_EQ(p.DeviceName(), "Office");
  EXPECT_EQ(p.Orientation(), 2);
  EXPECT_EQ(p.PaperSize(), 1);
  EXPECT_EQ(p.PaperBin(), 4);
  // The host's own printer object works too.
  EXPECT_TRUE(control.SetPrinter(HostPrinter(activex::Printers().front())));
  EXPECT_EQ(activex::CurrentPrinter().DeviceName(), "PDF");
}

TEST_F(Printing, SetPrinterLetsARefusedSettingReachTheHostAsRaised) {
  AppPrinterValues wanted;
  wanted.deviceName = "Office";
  wanted.orientation = 2;
  // Sits between two valid values to show the order of the assignments: the printer and its
  // orientation are set before the paper is refused, and they are not rolled back.
  wanted.paperSize = 77;  // no such paper
  wanted.paperBin = 4;
  try {
    control.SetPrinter(wanted);
    ADD_FAILURE() << "no error";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number(), 380) << "the platform's own error, not the control's chain";
    EXPECT_EQ(e.description(), "Invalid property value");
  }
  EXPECT_EQ(activex::CurrentPrinter().DeviceName(), "Office") << "made current before the refusal";
  EXPECT_EQ(activex::CurrentPrinter().Orientation(), 2);
}

TEST_F(Printing, SetPrinterDetailSetsTheNonZeroCodesAndReportsARefusal) {
  // Starts with a text so the check below proves that a successful call clears it.
  std::string error = "x";
  // Zero means "leave as it is", so portrait (1) and A4 (9) stay.
  EXPECT_TRUE(control.SetPrinterDetail(error, 0, 0, 0));
  EXPECT_EQ(error, "");
  EXPECT_EQ(activex::CurrentPrinter().Orientation(), 1);
  EXPECT_EQ(activex::CurrentPrinter().PaperSize(), 9);
  // Here the refusal comes back as false and a text instead of an error. Orientation 2 was already
  // set, paper 77 is refused, and bin 3 is never reached, so the bin stays 7.
  EXPECT_FALSE(control.SetPrinterDetail(error, 2, 77, 3));
  EXPECT_EQ(error.rfind("Error in Pictor.SetPrinterDetail. The message is: ", 0), 0u) << error;
  EXPECT_EQ(activex::CurrentPrinter().Orientation(), 2) << "made before the error: stays";
  EXPECT_EQ(activex::CurrentPrinter().PaperSize(), 9);
  EXPECT_EQ(activex::CurrentPrinter().PaperBin(), 7);
}

TEST_F(Printing, PlotWritesOnePdfPageUnderANewNameEachTime) {
  LoadSample();
  // A file that already has the first name forces the plots on to (2) and (3), and its content
  // must survive.
  const std::string keep = out.File("site.pdf", "keep me");
  std::int16_t extents = dxfExtents;
  const std::vector<std::uint32_t> screen = ScreenPixels(control);
  EXPECT_TRUE(control.Plot(extents));
  EXPECT_TRUE(control.Plot(extents));
  // The numbered names sort first because a blank comes before a dot.
  EXPECT_EQ(Pdfs(), (std::vector<std::string>{"site (2).pdf", "site (3).pdf", "site.pdf"}));
  EXPECT_EQ(ReadText(keep), "keep me");
  EXPECT_EQ(PdfPages(out.Path("site (2).pdf")), 1);
  EXPECT_TRUE(PdfRenders(out.Path("site (3).pdf")));
  EXPECT_EQ(ScreenPixels(control), screen) << "the screen shows the view it showed before";
}

TEST_F(Printing, CurrentViewIsPrintedForEveryNonZeroPlotSize) {
  LoadSample();
  // Zoom the screen into the left half.
  control.View().PicturePrepare();
  // The frame spans 0 to 100, so a view that ends at 50 differs from the extents. Without the zoom
  // the last comparison would have nothing to tell apart.
  control.View().Zoom(ZoomRect{0, 100, 50, 0});
  control.View().PictureRefresh();
  std::int16_t sizes[] = {dxfCurrentView, 7, dxfExtents};
  // The three plots run in this order and so become site.pdf, site (2).pdf and site (3).pdf.
  for (std::int16_t& size : sizes) EXPECT_TRUE(control.Plot(size));
  const std::string view = PdfToPng(out.Path("site.pdf"), out.Path("v"));
  const std::string seven = PdfToPng(out.Path("site (2).pdf"), out.Path("s"));
  const std::string extents = PdfToPng(out.Path("site (3).pdf"), out.Path("e"));
  // PdfToPng gives an empty text when it fails, so two failures would otherwise compare as equal
  // pages.
  ASSERT_FALSE(view.empty());
  EXPECT_EQ(view, seven);
  EXPECT_NE(view, extents);
}

TEST_F(Printing, ExtentsPageCarriesTheFivePercentMargin) {
  LoadSample();  // a square frame from 0 to 100 in both directions, drawn first
  std::int16_t extents = dxfExtents;
  std::string error;
  control.SetPrinterDetail(error, 2, 9, 0);  // landscape A4
  EXPECT_TRUE(control.Plot(extents));
  const PageInk ink = InkOfPage(out.Path("site.pdf"));
  ASSERT_TRUE(ink.valid);
  // Landscape A4 is wider than high: the height fits, 110 units for 100 drawn.
  EXPECT_NEAR(static_cast<double>(ink.top) / ink.height, 5.0 / 110, 0.01);
  // 5 / 110 is about 0.045 of the height. At 30 pixels per inch the page is some 248 pixels high,
  // so the margin is about 11 pixels and the tolerance about 2. The bottom row is an index, hence
  // the extra 1.
  EXPECT_NEAR(static_cast<double>(ink.height - 1 - ink.bottom) / ink.height, 5.0 / 110, 0.01);
}

TEST_F(Printing, PlotBeforeAnyDrawingPrintsNothingAndIsTrue) {
  std::int16_t extents = dxfExtents;
  // The count runs on for as long as the printer lives, so only the difference matters.
  const int ended = activex::CurrentPrinter().DocumentsEnded();
  EXPECT_TRUE(control.Plot(extents));
  EXPECT_EQ(activex::CurrentPrinter().DocumentsEnded(), ended);
  EXPECT_TRUE(Pdfs().empty());
  EXPECT_FALSE(activex::CurrentPrinter().DocumentOpen());
}

TEST_F(Printing, PlotAfterAnIncompleteLoadEndsItsOwnDocument) {
  LoadSample();
  // Clears the flag after a good load, which leaves entities to draw but marks the load as
  // unfinished.
  control.giDXFComplete = kFalse;  // as a load that failed half-way leaves it
  std::int16_t extents = dxfExtents;
  EXPECT_TRUE(control.Plot(extents));
  EXPECT_FALSE(activex::CurrentPrinter().DocumentOpen()) << "no half-open document stays";
  EXPECT_TRUE(control.Plot(extents));
  // Had the first document stayed open, the second plot would have added a page to it and there
  // would be one file instead of two.
  ASSERT_EQ(Pdfs().size(), 2u);
  EXPECT_EQ(PdfPages(out.Path("site.pdf")), 1);
  EXPECT_EQ(PdfPages(out.Path("site (2).pdf")), 1) << "the next plot does not add to the first";
}

TEST_F(Printing, UnwritableOutputFolderRaisesTheChainAndLeavesNoDocument) {
  LoadSample();
  activex::SetPdfOutputFolder(out.Path("no-such-folder"));
  std::int16_t extents = dxfExtents;
  const std::string description = viewer_test::ErrorOf([&] { control.Plot(extents); });
  EXPECT_NE(description.find("Path/File access error"), std::string::npos) << description;
  // The chain grows from the inside out: Zoom failed first, then Plot added its own name.
  EXPECT_NE(description.find("\n ->  Zoom.\n ->  Plot."), std::string::npos) << description;
  EXPECT_FALSE(activex::CurrentPrinter().DocumentOpen());
  EXPECT_TRUE(Pdfs().empty());
  // The pointer must be back to normal on the error path as well.
  EXPECT_EQ(activex::MousePointer(), activex::vbDefault);
}

TEST_F(Printing, PrintSystemPrinterGetsThePdfAndNoFileStays) {
  LoadSample();
  AppPrinterValues wanted;
  wanted.deviceName = "Plotter A0";
  wanted.orientation = 1;
  wanted.paperSize = 8;
  wanted.paperBin = 7;
  control.SetPrinter(wanted);
  Scratch tmp;
  // Shows where the PDF is spooled for a printer of this kind: in the temporary folder, not in the
  // PDF output folder, which must stay empty.
  ScopedEnv env("TMPDIR", tmp.Dir().string());
  std::int16_t extents = dxfExtents;
  EXPECT_TRUE(control.Plot(extents));
  // Compares the whole list, so a second job or another printer's name would fail.
  EXPECT_EQ(sent, std::vector<std::string>{"Plotter A0"});
  EXPECT_EQ(sentWasPdf, std::vector<bool>{true});
  EXPECT_EQ(tmp.Entries(), 0u) << "the spooled PDF is removed";
  EXPECT_TRUE(Pdfs().empty());
}

}  // namespace
