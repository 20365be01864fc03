// The output commands of the pictor host: export, plot, printers and about, their exit codes
// and what they print and write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/viewer/pictor_run.h"
#include "tests/viewer/viewer_util.h"
#include "tests/viewer_output/output_util.h"

namespace {

using viewer_test::RunPictor;
using viewer_test::Scratch;
using namespace viewer_output_test;

// Gives each test its own scratch folder with the sample drawing stored as site.dxf. The stem
// "site" matters: the plot tests expect it back as the name of the PDF. The tests check a command
// in two steps, first its exit status and printed text, then the files it left in the folder.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override { drawing = scratch.File("site.dxf", SampleDrawing()); }
  Scratch scratch;
  std::string drawing;
};

TEST_F(Cli, ExportWritesAnEnhancedMetafileOrAPlaceableOneByTheName) {
  const auto emf = RunPictor("export " + Quoted(drawing) + " " + Quoted(scratch.Path("a.emf")) + " --size 320x200");
  EXPECT_EQ(emf.status, 0) << emf.text;
  const EmfHeader h = ReadEmfHeader(ReadFile(scratch.Path("a.emf")));
  EXPECT_TRUE(h.valid);
  // The frame follows --size: 320 * 2540 / 96 = 8466.67, rounded to 8467.
  EXPECT_EQ(h.frame.right, 8467);  // 320 pixels in 0.01 mm
  const auto wmf = RunPictor("export " + Quoted(drawing) + " " + Quoted(scratch.Path("a.wmf")) +
                             " --window 0,0,50,50");
  EXPECT_EQ(wmf.status, 0) << wmf.text;
  // 0xD7 is the lowest byte of the placeable key 0x9AC6CDD7, stored low byte first; an enhanced
  // metafile would start with 1. An empty file makes at(0) throw, which also fails the test.
  EXPECT_EQ(ReadFile(scratch.Path("a.wmf")).at(0), 0xD7);
}

TEST_F(Cli, ExportThatWritesNothingExitsOneWithTheReason) {
  const auto out = RunPictor("export " + Quoted(drawing) + " " + Quoted(scratch.Path("none/a.emf")));
  EXPECT_EQ(out.status, 1);
  EXPECT_NE(out.text.find("nothing was written"), std::string::npos) << out.text;
  // The reason must name the missing folder, not just say that the export failed.
  EXPECT_NE(out.text.find("none"), std::string::npos) << out.text;
}

TEST_F(Cli, BadCommandLinesExitTwo) {
  // Status 2 is for arguments that are refused, status 1 for a command that was understood but
  // produced nothing. No a.dxf is made here, so these lines must be refused for their form.
  for (const std::string args : {"export", "export a.dxf", "export a.dxf out.png", "export a.dxf o.emf --size 0x3",
                                 "plot", "plot a.dxf --paper b5", "printers extra", "about extra"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(RunPictor(args).status, 2);
  }
}

TEST_F(Cli, PlotPrintsThePathOfEachPdfAndNeverOverwrites) {
  const std::string dir = scratch.Path("out");
  std::filesystem::create_directory(dir);
  const auto first = RunPictor("plot " + Quoted(drawing) + " --out-dir " + Quoted(dir) + " --landscape --paper letter");
  EXPECT_EQ(first.status, 0) << first.text;
  // Compares the whole output: scripts can take the line as the path, so any extra text would
  // break them.
  EXPECT_EQ(first.text, dir + "/site.pdf\n");
  const auto second = RunPictor("plot " + Quoted(drawing) + " --out-dir " + Quoted(dir) + " --current-view");
  EXPECT_EQ(second.text, dir + "/site (2).pdf\n");
  // One page shows that the second run started its own document.
  EXPECT_EQ(PdfPages(dir + "/site (2).pdf"), 1);
}

TEST_F(Cli, PlotThatPrintsNoPageExitsOne) {
  // A drawing without entities loads but gives the plot nothing to put on a page.
  const std::string empty = scratch.File("empty.dxf", viewer_test::Drawing(""));
  const auto out = RunPictor("plot " + Quoted(empty) + " --out-dir " + Quoted(scratch.Dir().string()));
  EXPECT_EQ(out.status, 1) << out.text;
  EXPECT_NE(out.text.find("nothing was printed"), std::string::npos) << out.text;
  const auto unknown = RunPictor("plot " + Quoted(drawing) + " --printer 'No Such Printer'");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.text.find("no printer named"), std::string::npos) << unknown.text;
}

TEST_F(Cli, PrintersListsThePdfPrinterFirstAndAboutItsTexts) {
  const auto printers = RunPictor("printers");
  EXPECT_EQ(printers.status, 0);
  // rfind with position 0 tests only the start of the text, so 0 means "begins with".
  EXPECT_EQ(printers.text.rfind("PDF\n", 0), 0u) << printers.text;
  const auto about = RunPictor("about");
  EXPECT_EQ(about.status, 0);
  EXPECT_EQ(about.text.rfind("Pictor OCX\n", 0), 0u) << about.text;
  EXPECT_NE(about.text.find("\nVersion "), std::string::npos) << about.text;
}

TEST_F(Cli, StepsExportToFilesAndTheClipboardAndPlot) {
  const std::string dir = scratch.Path("steps");
  std::filesystem::create_directory(dir);
  // Plot writes into the current folder: run in DIR.
  const auto out = viewer_test::RunShell("cd " + Quoted(dir) + " && " + Quoted(std::string(GEO_BIN_DIR) + "/pictor") + " steps " + Quoted(drawing) + " emf:" + Quoted(dir + "/a.emf") + " wmf:" +
                             Quoted(dir + "/a.wmf") + " clipboard plot:0 plot:1 --json");
  EXPECT_EQ(out.status, 0) << out.text;
  EXPECT_TRUE(ReadEmfHeader(ReadFile(dir + "/a.emf")).valid);
  EXPECT_EQ(ReadFile(dir + "/a.wmf").at(0), 0xD7);
  // 14 is CF_ENHMETAFILE, the same clipboard format the control tests read.
  EXPECT_NE(out.text.find("\"message\":\"clipboard format 14, "), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("\"step\":\"plot:1\",\"result\":true"), std::string::npos) << out.text;
  EXPECT_TRUE(std::filesystem::exists(dir + "/site.pdf"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/site (2).pdf"));
  // A step that fails must reach the exit status too, with the same reason the export command
  // gives.
  const auto bad = RunPictor("steps " + Quoted(drawing) + " emf:" + Quoted(dir + "/none/a.emf"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.text.find("nothing was written"), std::string::npos) << bad.text;
}

}  // namespace
