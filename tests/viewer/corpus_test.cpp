// The shared DXF corpus: every file loads (or, binary, fails with the file check's message),
// the store keeps its invariants, and on several files the counts and extents agree with
// what the files hold under the reader's rules.
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/vb/files.h"
#include "tests/viewer/viewer_util.h"

namespace {

using namespace viewer_test;
using pictor::DXF;

std::string CorpusDir() { return std::string(GEO_CORPUS).empty() ? "" : std::string(GEO_CORPUS) + "/dxf"; }

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  std::ifstream manifest(CorpusDir() + "/MANIFEST.tsv");
  std::string line;
  std::getline(manifest, line);
  while (std::getline(manifest, line)) {
    const auto tab = line.find('\t');
    if (tab != std::string::npos) files.push_back(line.substr(0, tab));
  }
  return files;
}

bool IsBinary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[18] = {};
  in.read(head, sizeof head);
  return std::string(head, sizeof head) == "AutoCAD Binary DXF";
}

// One row of tests/data/viewer/corpus_counts.tsv: the seven counts, or the description of
// the error that refuses the load (placing a block, so the chain starts at DXFBlockInsert).
struct OracleRow {
  std::string name;
  std::int32_t counts[7] = {};
  std::string error;  // empty: the file loads
};

std::vector<OracleRow> OracleRows() {
  std::vector<OracleRow> rows;
  std::ifstream table(std::string(GEO_TEST_DATA) + "/viewer/corpus_counts.tsv");
  std::string line;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    OracleRow row;
    std::getline(in, row.name, '\t');
    std::string field;
    std::getline(in, field, '\t');
    if (field == "error") {
      std::getline(in, row.error);
      row.error += "\n ->  DXFBlockInsert.\n ->  LoadDXF.\n ->  Regen.";
    } else {
      std::istringstream counts(field + " " + std::string(std::istreambuf_iterator<char>(in), {}));
      for (auto& c : row.counts) counts >> c;
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(Corpus, EveryFileLoadsOrIsRejectedAsBinary) {
  if (CorpusDir().empty()) GTEST_SKIP() << "no corpus";
  const auto files = CorpusFiles();
  ASSERT_FALSE(files.empty());
  std::map<std::string, std::string> refused;
  for (const auto& row : OracleRows()) {
    if (!row.error.empty()) refused[row.name] = row.error;
  }
  activex::MessageBoxRecorder boxes;
  Scratch spool;
  for (const auto& name : files) {
    SCOPED_TRACE(name);
    const std::string path = CorpusDir() + "/" + name;
    DXF dxf;
    dxf.TmpFileNamePath(spool.Dir().string());
    dxf.filename(path);
    const std::string error = ErrorOf([&] { dxf.Regen(pictor::dxfMergeNew); });
    if (IsBinary(path)) {
      EXPECT_EQ(error, path + " does not appear to be a DXF file.\n ->  LoadDXF.\n ->  Regen.");
      continue;
    }
    if (const auto it = refused.find(name); it != refused.end()) {
      // Refused while placing a block: every spool file and the drawing file closed and gone.
      EXPECT_EQ(error, it->second);
      for (int h = 1; h <= 511; ++h) EXPECT_FALSE(vb::IsOpen(h)) << "handle " << h;
      EXPECT_EQ(spool.Entries(), 0u);
      continue;
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(dxf.giDXFComplete, pictor::kTrue);
    EXPECT_EQ(dxf.Store().ValidateStore(), "");
    EXPECT_EQ(spool.Entries(), 0u);
  }
  // Files whose extents have no width get the drawing pass's viewport notice; nothing else.
  for (const auto& call : boxes.calls) {
    EXPECT_EQ(call.title, "Viewport error in routine Zoom") << call.prompt;
  }
}

// Every corpus file against tests/data/viewer/corpus_counts.tsv, the counts that
// tests/data/viewer/count_oracle.py (a reading of the same rules over group pairs, written
// apart from the reader) finds in it.
TEST(Corpus, EveryFileHasTheOraclesCounts) {
  if (CorpusDir().empty()) GTEST_SKIP() << "no corpus";
  Scratch spool;
  activex::MessageBoxRecorder boxes;
  const auto rows = OracleRows();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DXF dxf;
    dxf.TmpFileNamePath(spool.Dir().string());
    dxf.filename(CorpusDir() + "/" + row.name);
    const std::string error = ErrorOf([&] { dxf.Regen(pictor::dxfMergeNew); });
    EXPECT_EQ(error, row.error);
    if (!row.error.empty()) continue;
    const std::int32_t got[7] = {dxf.Store().gLineCount,  dxf.Store().gPolyCount,  dxf.Store().gTextCount, dxf.Store().gCircleCount,
                                 dxf.Store().gSolidCount, dxf.Store().gPointCount, dxf.Store().gAttribCount};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(got[k], row.counts[k]) << "column " << k + 1;
  }
  EXPECT_GE(rows.size(), 50u);
}

struct Expect {
  const char* file;
  std::int32_t lines, polys, texts, circles, solids, points, attribs, layers;
  bool fromHeader;
  float left, top, right, bottom;
};

// Counts checked against ezdxf's reading of the same files (LINE/POLYLINE/TEXT entities of
// the model space, polyline segments n-1 or n when closed, the layer table's entries) and
// the header variables; extents without a header from the entity points the readers use.
const Expect kExpected[] = {
    {"ezdxf_10k_lines.dxf", 10052, 0, 1, 0, 0, 0, 0, 4, true, -20.698937692276f, 16.952730596541f,
     -3.394990385203f, 4.444560187888f},
    {"ezdxf_r12_polylines_bulge.dxf", 4, 85, 0, 0, 0, 0, 0, 2, true, -6, 13, 18, -11},
    {"dxfparser_polylines.dxf", 0, 304, 0, 0, 0, 0, 0, 1, false, 0, 0, 0, 0},
    {"ezdxf_r12_leica_disto.dxf", 10, 0, 11, 0, 0, 11, 0, 3, false, -0.116359f, 0.066894f, 1.080163f,
     -0.827625f},
    // The header holds the empty-drawing marker (1e20 / -1e20): the entities' extents.
    {"ezdxf_r2004_text_alignments.dxf", 10, 0, 16, 32, 0, 0, 0, 3, false, -0.1f, 15.1f, 35.075f, -1.6f},
    {"gdal_entities_only.dxf", 0, 0, 0, 0, 0, 2, 0, 1, false, 1e30f, -1e30f, -1e30f, 1e30f},
};

TEST(Corpus, CountsAndExtentsAgreeWithTheFiles) {
  if (CorpusDir().empty()) GTEST_SKIP() << "no corpus";
  Scratch spool;
  for (const auto& e : kExpected) {
    SCOPED_TRACE(e.file);
    DXF dxf;
    dxf.TmpFileNamePath(spool.Dir().string());
    dxf.filename(CorpusDir() + "/" + e.file);
    dxf.Regen(pictor::dxfMergeNew);
    EXPECT_EQ(dxf.Store().gLineCount, e.lines);
    EXPECT_EQ(dxf.Store().gPolyCount, e.polys);
    EXPECT_EQ(dxf.Store().gTextCount, e.texts);
    EXPECT_EQ(dxf.Store().gCircleCount, e.circles);
    EXPECT_EQ(dxf.Store().gSolidCount, e.solids);
    EXPECT_EQ(dxf.Store().gPointCount, e.points);
    EXPECT_EQ(dxf.Store().gAttribCount, e.attribs);
    EXPECT_EQ(dxf.Layers().Count(), e.layers);
    EXPECT_EQ(dxf.Store().gExtentsFromHeader != 0, e.fromHeader);
    EXPECT_EQ(dxf.Store().gSeqCount, e.lines + e.polys + e.texts + e.circles + e.solids + e.points + e.attribs);
    if (e.left != 0 || e.right != 0) {
      EXPECT_FLOAT_EQ(dxf.Store().gExtents.Left, e.left);
      EXPECT_FLOAT_EQ(dxf.Store().gExtents.Top, e.top);
      EXPECT_FLOAT_EQ(dxf.Store().gExtents.Right, e.right);
      EXPECT_FLOAT_EQ(dxf.Store().gExtents.Bottom, e.bottom);
    }
  }
}

}  // namespace

namespace {

// The demo's sample plan: blocks placed by INSERT (one of them mirrored, one turned), a
// block inserted before its definition, attributes, a dimension and a frozen layer.
TEST(SampleDrawing, BlocksDemoLoadsAsDrawn) {
  pictor::DXF dxf;
  dxf.filename(std::string(GEO_TEST_DATA) + "/samples/pictor-blocks-demo.dxf");
  dxf.Regen(pictor::dxfMergeNew);
  EXPECT_EQ(dxf.Store().gLineCount, 10);
  EXPECT_EQ(dxf.Store().gPolyCount, 6);
  EXPECT_EQ(dxf.Store().gTextCount, 4);
  EXPECT_EQ(dxf.Store().gCircleCount, 4);
  EXPECT_EQ(dxf.Store().gSolidCount, 5);  // three sills from the pending insert, two arrowheads
  EXPECT_EQ(dxf.Store().gPointCount, 1);
  EXPECT_EQ(dxf.Store().gAttribCount, 3);
  EXPECT_EQ(dxf.Store().gBlockCount, 4);
  EXPECT_EQ(dxf.Layers().Count(), 7);
  EXPECT_EQ(dxf.Layers().Item(6).LayerOn, pictor::kFalse);
  EXPECT_EQ(dxf.Store().ValidateStore(), "");
}

}  // namespace

namespace {

// Corpus files cut at many points: each load ends, either loaded or with the control's error,
// and leaves a consistent store, no open files and no spool files behind.
TEST(Corpus, TruncatedFilesLoadOrFailCleanly) {
  if (CorpusDir().empty()) GTEST_SKIP() << "no corpus";
  Scratch spool;
  Scratch cut;
  activex::MessageBoxRecorder boxes;
  for (const char* name : {"redwg_r12_leader.dxf", "gdal_nested_inserts.dxf", "ezdxf_minsert_attribs.dxf",
                           "gdal_dimension.dxf", "gdal_attrib_nested.dxf"}) {
    std::ifstream in(CorpusDir() + "/" + name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string whole = ss.str();
    for (int k = 1; k < 24; ++k) {
      const std::size_t at = whole.size() * static_cast<std::size_t>(k) / 24;
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(at));
      DXF dxf;
      dxf.TmpFileNamePath(spool.Dir().string());
      dxf.filename(cut.File("cut.dxf", whole.substr(0, at)));
      try {
        dxf.Regen(pictor::dxfMergeNew);
        EXPECT_EQ(dxf.giDXFComplete, pictor::kTrue);
      } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), pictor::kControlErrorNumber);
        EXPECT_NE(e.description().find(" ->  LoadDXF.\n ->  Regen."), std::string::npos) << e.description();
        EXPECT_EQ(dxf.giDXFComplete, pictor::kFalse);
      }
      EXPECT_EQ(dxf.Store().ValidateStore(), "");
      EXPECT_EQ(dxf.Store().gDXFFile, 0);
      EXPECT_EQ(dxf.Store().gBlockFile, 0);
      EXPECT_EQ(spool.Entries(), 0u);
    }
  }
}

// Files whose header holds the empty-drawing marker or a single point: drawn over the extents
// of their entities (before, nothing was drawn).
TEST(Corpus, HeaderMarkerFilesDrawTheirEntities) {
  if (CorpusDir().empty()) GTEST_SKIP() << "no corpus";
  Scratch spool;
  for (const char* file : {"qcad_entities.dxf", "qcad_mech_dims.dxf", "qcad_mtext_symbols.dxf",
                           "ezdxf_r2004_text_alignments.dxf", "librecad_dim_sample.dxf"}) {
    SCOPED_TRACE(file);
    DXF dxf;
    dxf.TmpFileNamePath(spool.Dir().string());
    dxf.filename(CorpusDir() + "/" + file);
    EXPECT_EQ(dxf.Regen(pictor::dxfMergeNew), pictor::kTrue);
    EXPECT_EQ(dxf.Store().gExtentsFromHeader, pictor::kFalse);
    EXPECT_LT(dxf.Store().gExtents.Left, dxf.Store().gExtents.Right);
    EXPECT_LT(dxf.Store().gExtents.Bottom, dxf.Store().gExtents.Top);
  }
}

}  // namespace
