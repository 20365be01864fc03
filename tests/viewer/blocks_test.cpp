// Blocks, inserts and dimensions: the placing transform, nesting, pending inserts, spool files.
#include <sys/stat.h>

#include "platform/vb/files.h"
#include "tests/viewer/viewer_util.h"

namespace {

using namespace viewer_test;
using pictor::DXF;

class Blocks : public ::testing::Test {
 protected:
  void SetUp() override { dxf.TmpFileNamePath(spool.Dir().string()); }
  void LoadWith(const std::string& blocks, const std::string& entities,
                const std::string& tables = "") {
    Load(dxf, files, Drawing(entities, tables + Section("BLOCKS", blocks)));
  }
  Scratch files;
  Scratch spool;
  DXF dxf;
};

TEST_F(Blocks, PlacingTransformScalesRotatesAndMirrors) {
  const std::string blocks = Block("B", "5", LineE("5", "5", "6", "5"));
  LoadWith(blocks, Insert("B", "100", "0", {{41, "2"}, {42, "2"}, {50, "90"}}) +
                       Insert("B", "100", "0", {{41, "-1"}}));
  ASSERT_EQ(dxf.Store().gLineCount, 2);
  const auto& a = dxf.Store().gLines[1];
  EXPECT_NEAR(a.X1, 100, 1e-4);
  EXPECT_NEAR(a.Y1, 0, 1e-4);
  EXPECT_NEAR(a.X2, 100, 1e-4);
  EXPECT_NEAR(a.Y2, 2, 1e-4);
  const auto& b = dxf.Store().gLines[2];
  EXPECT_EQ(b.X1, 100);
  EXPECT_EQ(b.X2, 99);
  EXPECT_EQ(spool.Entries(), 0u);  // spool files live for one load
  EXPECT_EQ(dxf.Store().ValidateStore(), "");
}

TEST_F(Blocks, ArcsTextsAndLayersOfPlacedEntities) {
  const std::string blocks = Block(
      "B", "0",
      Pairs({{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "0"}, {51, "90"}}) +
          Pairs({{0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "0"}, {40, "2"}, {50, "10"}, {1, "t,\"x\""}}) +
          LineE("0", "0", "1", "1", "KEEP"));
  LoadWith(blocks, Insert("B", "0", "0", {{41, "-1"}}, "WALLS") +
                       Insert("B", "0", "0", {{41, "3"}, {50, "30"}}, "WALLS"),
           LayerTable(Layer("0", 7) + Layer("WALLS", 1) + Layer("KEEP", 2)));
  ASSERT_EQ(dxf.Store().gCircleCount, 2);
  EXPECT_EQ(dxf.Store().gCircles[1].StartAngle, 90);
  EXPECT_EQ(dxf.Store().gCircles[1].EndAngle, 180);
  ASSERT_EQ(dxf.Store().gTextCount, 2);
  EXPECT_EQ(dxf.Store().gTexts[2].Height, 6);
  EXPECT_EQ(dxf.Store().gTexts[2].Rotation, 40);
  EXPECT_EQ(dxf.Store().gTexts[1].Text.trimmed(), "t,''x''");  // commas and quotes survive the spool file
  EXPECT_EQ(dxf.Layers().Item(dxf.Store().gCircles[1].LayerID).LayerName, "WALLS");
  EXPECT_EQ(dxf.Layers().Item(dxf.Store().gLines[1].LayerID).LayerName, "KEEP");
}

TEST_F(Blocks, PendingInsertsPlaceLateBlocksAndNestedContentIsKept) {
  // A inserts B before B exists; B inserts C before C exists; C is defined last. At the
  // ENTITIES marker C goes into B before B goes into A.
  const std::string blocks = Block("A", "0", Insert("B", "10", "0")) +
                             Block("B", "0", Insert("C", "0", "10") + LineE("0", "0", "1", "0")) +
                             Block("C", "0", LineE("0", "0", "0", "1"));
  LoadWith(blocks, Insert("A", "0", "0") + Insert("A", "100", "0") + Insert("NOWHERE", "0", "0"));
  ASSERT_EQ(dxf.Store().gLineCount, 4);
  // First A: B's own line at (10,0)-(11,0) and C at (10,10)-(10,11).
  std::vector<std::pair<float, float>> starts;
  for (int i = 1; i <= 4; ++i) starts.emplace_back(dxf.Store().gLines[i].X1, dxf.Store().gLines[i].Y1);
  EXPECT_NE(std::find(starts.begin(), starts.end(), std::make_pair(10.f, 10.f)), starts.end());
  EXPECT_NE(std::find(starts.begin(), starts.end(), std::make_pair(110.f, 10.f)), starts.end());
  EXPECT_EQ(dxf.Store().gPendingInsertCount, 3);
}

TEST_F(Blocks, BlockCopiedBeforeItsPendingInsertsArePlacedKeepsTheirContent) {
  // A waits for B; C copies A while A still waits; B comes last. C's copy of A must hold B.
  struct Row {
    const char* name;
    std::string blocks;
    int lines;
  };
  const Row rows[] = {
      {"one level", Block("A", "0", Insert("B", "10", "0")) + Block("C", "0", Insert("A", "0", "5")) +
                        Block("B", "0", LineE("0", "0", "1", "0")), 1},
      {"two levels", Block("A", "0", Insert("B", "10", "0")) + Block("C", "0", Insert("A", "0", "5")) +
                         Block("D", "0", Insert("C", "0", "0")) + Block("B", "0", LineE("0", "0", "1", "0")), 1},
      {"own content first", Block("A", "0", LineE("0", "0", "0", "1") + Insert("B", "10", "0")) +
                                Block("C", "0", Insert("A", "0", "5")) + Block("B", "0", LineE("0", "0", "1", "0")), 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    DXF d;
    d.TmpFileNamePath(spool.Dir().string());
    const std::string top = std::string(r.name) == "two levels" ? "D" : "C";
    Load(d, files, Drawing(Insert(top, "100", "0"), Section("BLOCKS", r.blocks)));
    ASSERT_EQ(d.Store().gLineCount, r.lines);
    bool found = false;
    for (int i = 1; i <= d.Store().gLineCount; ++i) {
      const auto& l = d.Store().gLines[i];
      found = found || (l.X1 == 110 && l.Y1 == 5 && l.X2 == 111 && l.Y2 == 5);
    }
    EXPECT_TRUE(found) << "B's line placed through A and C";
    EXPECT_EQ(d.Store().ValidateStore(), "");
  }
  EXPECT_EQ(spool.Entries(), 0u);
}

TEST_F(Blocks, BlockThatInsertsItselfIsRefused) {
  const std::string blocks = Block("SELF", "0", LineE("0", "0", "1", "1") + Insert("SELF", "5", "5"));
  dxf.filename(files.File("self.dxf", Drawing("", Section("BLOCKS", blocks))));
  EXPECT_EQ(ErrorOf([&] { dxf.Regen(pictor::dxfMergeNew); }),
            "File already open\n ->  DXFBlockInsert.\n ->  LoadDXF.\n ->  Regen.");
  EXPECT_EQ(spool.Entries(), 0u);
  // Also when the copy waits for the block's own pending insert until the ENTITIES marker.
  DXF waits;
  waits.TmpFileNamePath(spool.Dir().string());
  const std::string waiting = Block("SELF", "0", Insert("LATER", "0", "0") + Insert("SELF", "5", "5")) +
                              Block("LATER", "0", LineE("0", "0", "1", "1"));
  waits.filename(files.File("waits.dxf", Drawing(Insert("SELF", "0", "0"), Section("BLOCKS", waiting))));
  EXPECT_EQ(ErrorOf([&] { waits.Regen(pictor::dxfMergeNew); }),
            "File already open\n ->  DXFBlockInsert.\n ->  LoadDXF.\n ->  Regen.");
  EXPECT_EQ(spool.Entries(), 0u);
  // A dimension inside its own block is refused the same way (then its own empty name).
  DXF dim;
  dim.TmpFileNamePath(spool.Dir().string());
  const std::string dimBlock = Block("*D9", "0", Pairs({{0, "DIMENSION"}, {8, "0"}, {2, "*D9"}}));
  dim.filename(files.File("dim.dxf", Drawing("", Section("BLOCKS", dimBlock))));
  EXPECT_EQ(ErrorOf([&] { dim.Regen(pictor::dxfMergeNew); }),
            "File already open\n ->  DXFBlockInsert.\n ->  .\n ->  LoadDXF.\n ->  Regen.");
  EXPECT_EQ(spool.Entries(), 0u);
}

TEST_F(Blocks, BlocksThatInsertEachOtherThroughPendingInsertsAreRefused) {
  // A inserts B before B exists; B inserts A, which waits for A's own pending insert. Placing
  // B into A needs B complete, and B needs A complete: a cycle through a spool file that is
  // open for writing. Every file of the load is closed and removed.
  const std::string blocks = Block("A", "0", Insert("B", "0", "0")) +
                             Block("B", "0", Insert("A", "0", "0") + Pairs({{0, "POINT"}, {8, "0"}}));
  dxf.filename(files.File("cycle.dxf", Drawing(Insert("A", "0", "0"), Section("BLOCKS", blocks))));
  EXPECT_EQ(ErrorOf([&] { dxf.Regen(pictor::dxfMergeNew); }),
            "File already open\n ->  DXFBlockInsert.\n ->  LoadDXF.\n ->  Regen.");
  for (int h = 1; h <= 511; ++h) {
    EXPECT_FALSE(vb::IsOpen(h)) << "handle " << h;
  }
  EXPECT_EQ(dxf.Store().gBlockFile, 0);
  EXPECT_EQ(spool.Entries(), 0u);
}

TEST_F(Blocks, InsertOfABlockNeverDefined) {
  // Inside a definition the insert waits for the block and, at the ENTITIES marker, places
  // nothing; in the ENTITIES section it draws nothing either. The drawing loads.
  struct Row {
    const char* name;
    std::string blocks, entities, error;
  };
  const Row rows[] = {
      {"inside a definition", Block("A", "0", Insert("NOWHERE", "0", "0") + LineE("0", "0", "1", "1")),
       Insert("A", "0", "0"), ""},
      {"nested, waiting behind it", Block("A", "0", Insert("NOWHERE", "0", "0")) +
                                        Block("C", "0", Insert("A", "0", "0") + LineE("0", "0", "1", "1")),
       Insert("C", "0", "0"), ""},
      {"in the entities section", Block("A", "0", LineE("0", "0", "1", "1")),
       Insert("NOWHERE", "0", "0") + Insert("A", "0", "0"), ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    DXF d;
    d.TmpFileNamePath(spool.Dir().string());
    d.filename(files.File("never.dxf", Drawing(r.entities, Section("BLOCKS", r.blocks))));
    EXPECT_EQ(ErrorOf([&] { d.Regen(pictor::dxfMergeNew); }), r.error);
    EXPECT_EQ(d.Store().gLineCount, 1);
    EXPECT_EQ(d.giDXFComplete, pictor::kTrue);
    for (int h = 1; h <= 511; ++h) {
      EXPECT_FALSE(vb::IsOpen(h)) << "handle " << h;
    }
    EXPECT_EQ(spool.Entries(), 0u);
  }
}

TEST_F(Blocks, PendingInsertOfADefinitionLeftOpenIsRefusedWithoutLeakingItsFile) {
  // B has no ENDBLK, so its spool file is still open for writing when A's pending insert of
  // B is placed at the ENTITIES marker: refused like a block that inserts itself, and every
  // file of the load is closed and removed.
  const std::string blocks = Block("A", "0", Insert("B", "0", "0")) +
                             Pairs({{0, "BLOCK"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}}) +
                             LineE("0", "0", "1", "1");
  dxf.filename(files.File("open.dxf", Drawing(Insert("A", "0", "0"), Section("BLOCKS", blocks))));
  EXPECT_EQ(ErrorOf([&] { dxf.Regen(pictor::dxfMergeNew); }),
            "File already open\n ->  DXFBlockInsert.\n ->  LoadDXF.\n ->  Regen.");
  for (int h = 1; h <= 511; ++h) {
    EXPECT_FALSE(vb::IsOpen(h)) << "handle " << h;
  }
  EXPECT_EQ(dxf.Store().gBlockFile, 0);
  EXPECT_EQ(spool.Entries(), 0u);

  // The open definition is not involved: the pending insert is placed, the drawing loads,
  // and the open definition's file is closed with the load.
  const std::string others = Block("A", "0", Insert("B", "0", "0")) + Block("B", "0", LineE("0", "0", "1", "1")) +
                             Pairs({{0, "BLOCK"}, {8, "0"}, {2, "C"}, {10, "0"}, {20, "0"}}) +
                             LineE("0", "0", "2", "2");
  DXF ok;
  ok.TmpFileNamePath(spool.Dir().string());
  Load(ok, files, Drawing(Insert("A", "0", "0"), Section("BLOCKS", others)), pictor::dxfMergeNew, "ok.dxf");
  EXPECT_EQ(ok.Store().gLineCount, 1);
  for (int h = 1; h <= 511; ++h) {
    EXPECT_FALSE(vb::IsOpen(h)) << "handle " << h;
  }
  EXPECT_EQ(spool.Entries(), 0u);
}

TEST_F(Blocks, DimensionsPlaceTheirBlockOnTheirLayer) {
  const std::string blocks = Block(
      "*D1", "0",
      LineE("0", "0", "10", "0", "X") +
          Pairs({{0, "SOLID"}, {8, "X"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"},
                 {13, "1"}, {23, "1"}, {62, "1"}}) +
          Pairs({{0, "POINT"}, {8, "X"}, {10, "0"}, {20, "0"}}) +
          Pairs({{0, "TEXT"}, {8, "X"}, {10, "5"}, {20, "1"}, {40, "1"}, {1, std::string(80, 'd')}}));
  LoadWith(blocks, Pairs({{0, "DIMENSION"}, {8, "DIMS"}, {2, "*D1"}, {12, "3"}, {22, "4"}}) +
                       Pairs({{0, "DIMENSION"}, {8, "DIMS"}, {2, "*MISSING"}}));
  EXPECT_EQ(dxf.Store().gLineCount, 1);
  EXPECT_EQ(dxf.Store().gSolidCount, 1);
  EXPECT_EQ(dxf.Store().gPointCount, 0);
  ASSERT_EQ(dxf.Store().gTextCount, 1);
  EXPECT_EQ(dxf.Store().gTexts[1].Text.trimmed().size(), 60u);
  EXPECT_EQ(dxf.Store().gLines[1].X1, 3);
  EXPECT_EQ(dxf.Store().gLines[1].Y1, 4);
  EXPECT_EQ(dxf.Store().gLines[1].Color, 0);
  EXPECT_EQ(dxf.Store().gSolids[1].Color, 0);
  EXPECT_EQ(dxf.Layers().Item(dxf.Store().gLines[1].LayerID).LayerName, "DIMS");
}

TEST_F(Blocks, DimensionInsideABlockWaitsForItsLaterBlock) {
  // The dimension is read inside OUTER before *D7 exists: it is placed into the drawing at
  // *D7's ENDBLK, moved by its group 12/22 and on its own layer; one whose block never comes
  // draws nothing.
  const std::string blocks =
      Block("OUTER", "0",
            Pairs({{0, "DIMENSION"}, {8, "DIMS"}, {2, "*D7"}, {12, "3"}, {22, "4"}}) +
                Pairs({{0, "DIMENSION"}, {8, "DIMS"}, {2, "*NEVER"}})) +
      Block("*D7", "1", LineE("1", "1", "11", "1", "X") +
                            Pairs({{0, "TEXT"}, {8, "X"}, {10, "5"}, {20, "2"}, {40, "1"}, {1, "10"}}));
  LoadWith(blocks, LineE("0", "0", "1", "1"));
  ASSERT_EQ(dxf.Store().gLineCount, 2);
  EXPECT_EQ(dxf.Store().gTextCount, 1);
  const auto& l = dxf.Store().gLines[1];  // placed before the ENTITIES section's line
  EXPECT_EQ(l.X1, 2);  // (1,1) less the base point (1,1), moved by (3,4) less the base point
  EXPECT_EQ(l.Y1, 3);
  EXPECT_EQ(l.X2, 12);
  EXPECT_EQ(l.Color, 0);
  EXPECT_EQ(dxf.Layers().Item(l.LayerID).LayerName, "DIMS");
  EXPECT_EQ(dxf.Store().ValidateStore(), "");
  EXPECT_EQ(spool.Entries(), 0u);
}

TEST_F(Blocks, MirroredInsertKeepsItsTextsUpright) {
  // |height x X scale|, directly and through a nested copy; the rotation as the placing gives.
  const std::string blocks =
      Block("T", "0", Pairs({{0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "0"}, {40, "2"}, {50, "10"}, {1, "t"}})) +
      Block("N", "0", Insert("T", "0", "0", {{41, "-2"}}));
  LoadWith(blocks, Insert("T", "0", "0", {{41, "-1"}}) + Insert("N", "0", "0", {{41, "-1"}, {50, "30"}}));
  ASSERT_EQ(dxf.Store().gTextCount, 2);
  EXPECT_EQ(dxf.Store().gTexts[1].Height, 2);
  EXPECT_EQ(dxf.Store().gTexts[1].X, -1);
  EXPECT_EQ(dxf.Store().gTexts[1].Rotation, 10);
  EXPECT_EQ(dxf.Store().gTexts[2].Height, 4);
  EXPECT_EQ(dxf.Store().gTexts[2].Rotation, 40);
}

TEST_F(Blocks, SingleOverflowWhilePlacingFailsTheLoad) {
  // 1e38 scaled by 10 is beyond the Single range: Overflow (6), nothing stored as infinity,
  // every spool file gone; into the store and into another block's spool file alike.
  struct Row {
    const char* name;
    std::string blocks, entities;
  };
  const Row rows[] = {
      {"into the store", Block("B", "0", LineE("0", "0", "1e38", "0")), Insert("B", "0", "0", {{41, "10"}})},
      {"into a spool file", Block("B", "0", LineE("0", "0", "1e38", "0")) + Block("C", "0", Insert("B", "0", "0", {{41, "10"}})),
       Insert("C", "0", "0")},
      {"a text's height", Block("B", "0", Pairs({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1e38"}, {1, "t"}})),
       Insert("B", "0", "0", {{41, "-10"}})},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    DXF d;
    d.TmpFileNamePath(spool.Dir().string());
    d.filename(files.File("overflow.dxf", Drawing(r.entities, Section("BLOCKS", r.blocks))));
    EXPECT_EQ(ErrorOf([&] { d.Regen(pictor::dxfMergeNew); }),
              "Overflow\n ->  DXFBlockInsert.\n ->  LoadDXF.\n ->  Regen.");
    EXPECT_EQ(d.Store().gLineCount, 0);
    EXPECT_EQ(d.Store().ValidateStore(), "");
    for (int h = 1; h <= 511; ++h) EXPECT_FALSE(vb::IsOpen(h)) << "handle " << h;
    EXPECT_EQ(spool.Entries(), 0u);
  }
}

TEST_F(Blocks, SpoolFilesNeverOverwriteAndMissingFolderFallsBack) {
  // An existing 1.TMP (or a link by that name) is left alone: the next free number is taken.
  const std::string precious = spool.File("1.TMP", "keep me");
  ASSERT_EQ(::symlink(precious.c_str(), spool.Path("2.TMP").c_str()), 0);
  LoadWith(Block("B", "0", LineE("0", "0", "1", "1")), Insert("B", "0", "0"));
  EXPECT_EQ(dxf.Store().gLineCount, 1);
  EXPECT_EQ(dxf.Store().gSpoolCounter, 3);
  std::ifstream in(precious);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "keep me");
  EXPECT_EQ(spool.Entries(), 2u);

  DXF other;
  other.TmpFileNamePath(spool.Path("no/such/folder"));
  activex::PropertyChangeRecorder changes;
  other.SetPropertyChangeSink(&changes);
  Load(other, files, Drawing(Insert("B", "0", "0"), Section("BLOCKS", Block("B", "0", LineE("0", "0", "1", "1")))));
  EXPECT_EQ(other.Store().gLineCount, 1);
  EXPECT_EQ(other.TmpFileNamePath(), "C:\\");
  EXPECT_NE(std::find(changes.names.begin(), changes.names.end(), "TmpFileNamePath"), changes.names.end());
}

TEST_F(Blocks, SpoolFilesArePrivateAndClosedAtTheEnd) {
  // A polyline without vertices inside a definition shows a message box while the block's
  // spool file exists: look at the file then.
  std::vector<unsigned> modes;
  activex::SetMessageBoxSink([&](const activex::MessageBoxCall&) {
    for (const auto& e : std::filesystem::directory_iterator(spool.Dir())) {
      struct stat st {};
      ::lstat(e.path().c_str(), &st);
      modes.push_back(st.st_mode & 0777u);
    }
    return activex::vbOK;
  });
  // The definition is never closed by an ENDBLK.
  const std::string text = Pairs({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "Q"}, {10, "0"}, {20, "0"}}) +
                           Pairs({{0, "POLYLINE"}, {8, "0"}, {0, "SEQEND"}, {0, "EOF"}});
  Load(dxf, files, text);
  activex::SetMessageBoxSink(nullptr);
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0], 0600u);
  ASSERT_EQ(dxf.Store().gBlockCount, 1);
  EXPECT_EQ(spool.Entries(), 0u);
  EXPECT_EQ(dxf.Store().gBlockFile, 0);
  EXPECT_EQ(dxf.Store().gInBlock, pictor::kFalse);
}

}  // namespace

namespace {

TEST(SpoolFolder, EmptyPathUsesAPrivateFolderThatIsRemovedAfterTheLoad) {
  using namespace viewer_test;
  Scratch files;
  Scratch tmp;
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TMPDIR", tmp.Dir().c_str(), 1);
  std::vector<std::string> seen;
  activex::SetMessageBoxSink([&](const activex::MessageBoxCall&) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.Dir())) {
      seen.push_back(e.path().string());
    }
    return activex::vbOK;
  });
  pictor::DXF dxf;
  const std::string text =
      Section("BLOCKS", Pairs({{0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"}, {0, "POLYLINE"}, {8, "0"},
                               {0, "SEQEND"}, {0, "ENDBLK"}})) +
      Pairs({{0, "EOF"}});
  Load(dxf, files, text);
  activex::SetMessageBoxSink(nullptr);
  if (old != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  ASSERT_EQ(seen.size(), 2u);  // the private folder and the block's spool file in it
  EXPECT_NE(seen[0].find("pictor-spool-"), std::string::npos);
  struct stat st {};
  EXPECT_EQ(tmp.Entries(), 0u);  // both gone after the load
  EXPECT_EQ(::stat(seen[0].c_str(), &st), -1);
}

}  // namespace
