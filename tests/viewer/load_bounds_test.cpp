// Bounded loads: MaxEntities (store rows and spool records together) and SpoolBudget (bytes
// of spool files) stop a load with "Out of memory" before they are passed, nothing of the
// load stays on disk and the store keeps its invariants; a spool folder that is full or
// read-only.
#include <sys/mount.h>

#include "platform/vb/files.h"
#include "tests/viewer/pictor_run.h"
#include "tests/viewer/viewer_util.h"

namespace {

using namespace viewer_test;
using pictor::DXF;

// B0 holds two lines; every further level inserts the one below it ten times, so the INSERT of
// B<levels> places 2 x 10^levels lines (and writes the lower levels into spool files).
std::string Nested(int levels) {
  std::string blocks = Block("B0", "0", LineE("0", "0", "1", "0") + LineE("0", "0", "0", "1"));
  for (int k = 1; k <= levels; ++k) {
    std::string body;
    for (int j = 0; j < 10; ++j) body += Insert("B" + std::to_string(k - 1), std::to_string(j * 2), "0");
    blocks += Block("B" + std::to_string(k), "0", body);
  }
  return Drawing(Insert("B" + std::to_string(levels), "0", "0"), Section("BLOCKS", blocks));
}

// 200 INSERTs of one block of ten lines in the ENTITIES section.
std::string Flat() {
  std::string lines;
  for (int i = 0; i < 10; ++i) lines += LineE("0", std::to_string(i), "1", std::to_string(i));
  std::string inserts;
  for (int i = 0; i < 200; ++i) inserts += Insert("B", std::to_string(i * 2), "0");
  return Drawing(inserts, Section("BLOCKS", Block("B", "0", lines)));
}

TEST(LoadBounds, LoadsThatWouldPassABoundFailBeforeTheyDo) {
  struct Row {
    const char* name;
    std::string drawing;
    std::int32_t maxEntities;
    std::int64_t spoolBudget;
    std::string error;  // empty: the load completes
    std::int32_t lines;
  };
  const std::string outOfMemory = "Out of memory\n ->  DXFBlockInsert.\n ->  LoadDXF.\n ->  Regen.";
  const Row rows[] = {
      // Three levels: 2 spool records in B0, 20 in B1, 200 in B2, 2000 in B3; 2000 rows.
      {"nested, within both bounds", Nested(3), 4222, 1 << 20, "", 2000},
      {"nested, one entity too many", Nested(3), 4221, 1 << 20, outOfMemory, 0},
      {"nested, the spool budget", Nested(3), 20000000, 2000, outOfMemory, 0},
      {"nested, exponential", Nested(6), 100000, std::int64_t{4} << 30, outOfMemory, 0},
      {"flat inserts", Flat(), 1000, 1 << 20, outOfMemory, 0},
      {"flat inserts within the bound", Flat(), 2010, 1 << 20, "", 2000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Scratch files, spool;
    DXF d;
    d.TmpFileNamePath(spool.Dir().string());
    d.MaxEntities(r.maxEntities);
    d.SpoolBudget(r.spoolBudget);
    d.filename(files.File("bounded.dxf", r.drawing));
    const std::string error = ErrorOf([&] { d.Regen(pictor::dxfMergeNew); });
    if (r.error.empty()) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(d.Store().gLineCount, r.lines);
    } else {
      // A message is no prefix of another: the whole chain, and the store as valid as before.
      EXPECT_EQ(error.substr(0, r.error.size()), r.error) << error;
      EXPECT_EQ(error.size(), r.error.size()) << error;
      EXPECT_LE(std::int64_t{d.Store().gSeqCount} + d.Store().SpoolRecordsWritten(), r.maxEntities);
      EXPECT_LE(d.Store().SpoolBytesWritten(), r.spoolBudget);
    }
    EXPECT_EQ(d.Store().ValidateStore(), "");
    for (int h = 1; h <= 511; ++h) EXPECT_FALSE(vb::IsOpen(h)) << "handle " << h;
    EXPECT_EQ(spool.Entries(), 0u);
  }
}

TEST(LoadBounds, PictorHostsTakeTheBounds) {
  Scratch files;
  const std::string file = files.File("nested.dxf", Nested(3));
  const PictorOutput ok = RunPictor("info '" + file + "' --max-entities 4222 --spool-budget=1000000");
  EXPECT_EQ(ok.status, 0) << ok.text;
  const PictorOutput info = RunPictor("info '" + file + "' --max-entities=4221");
  EXPECT_EQ(info.status, 1);
  EXPECT_NE(info.text.find("Out of memory\n ->  DXFBlockInsert."), std::string::npos) << info.text;
  const PictorOutput render =
      RunPictor("render '" + file + "' -o '" + files.Path("n.png") + "' --spool-budget 100");
  EXPECT_EQ(render.status, 1);
  EXPECT_NE(render.text.find("Out of memory\n ->  DXFBlockInsert."), std::string::npos) << render.text;
  for (const char* bad : {"--max-entities", "--max-entities -1", "--max-entities 3000000000",
                          "--spool-budget x", "--spool-budget=1.5"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(RunPictor("info '" + file + "' " + bad).status, 2);
    EXPECT_EQ(RunPictor("render '" + file + "' -o x.png " + bad).status, 2);
  }
}

// A small file system of its own as the spool folder (needs the right to mount; skipped
// without it).
class SmallFolder {
 public:
  SmallFolder(const Scratch& scratch, const char* options) : path_(scratch.Path("mnt")) {
    fs::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options) == 0;
  }
  ~SmallFolder() {
    if (mounted_) ::umount(path_.c_str());
  }
  bool Mounted() const { return mounted_; }
  const std::string& Path() const { return path_; }
  std::size_t Entries() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(path_)) {
      (void)e;
      ++n;
    }
    return n;
  }
  void MakeReadOnly() { ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr); }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(LoadBounds, SpoolFolderFullOrReadOnly) {
  struct Row {
    const char* name;
    bool readOnly;
    std::string error;  // how the description starts; empty: the load completes
  };
  const Row rows[] = {
      // The spool files of three levels (about 90 KB) into 4 KB: the runtime's Disk full.
      {"full", false, "Disk full\n"},
      // Not writable: the spool files go to the fallback folder ("C:\", a private folder here).
      {"read-only", true, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Scratch files, scratch;
    SmallFolder folder(scratch, "size=4k,mode=0700");
    if (!folder.Mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    if (r.readOnly) folder.MakeReadOnly();
    DXF d;
    d.TmpFileNamePath(folder.Path());
    d.filename(files.File("nested.dxf", Nested(3)));
    const std::string error = ErrorOf([&] { d.Regen(pictor::dxfMergeNew); });
    if (r.error.empty()) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(d.Store().gLineCount, 2000);
      EXPECT_EQ(d.TmpFileNamePath(), "C:\\");
    } else {
      EXPECT_EQ(error.substr(0, r.error.size()), r.error) << error;
      EXPECT_NE(error.find(" ->  LoadDXF.\n ->  Regen."), std::string::npos) << error;
      EXPECT_EQ(d.Store().ValidateStore(), "");
    }
    for (int h = 1; h <= 511; ++h) EXPECT_FALSE(vb::IsOpen(h)) << "handle " << h;
    EXPECT_EQ(folder.Entries(), 0u);
  }
}

}  // namespace
