// Drawings the fuzz targets found (tests/data/viewer/fuzz/), each loaded by the R12 rules and
// with NewerEntities: every load ends, loaded or with the control's error, and leaves a
// consistent store. Run under the sanitizer build (make asan) they also show that no
// undefined arithmetic is left on their path.
#include <gtest/gtest.h>

#include <string>

#include "platform/activex/host.h"
#include "tests/viewer/viewer_util.h"
#include "viewer/control/dxf.h"
#include "viewer/store/drawing_store.h"

namespace {

struct Case {
  const char* file;
  int linesWithNewer;  // LINE rows once loaded with NewerEntities on
};

class FuzzRegression : public ::testing::TestWithParam<Case> {};

TEST_P(FuzzRegression, LoadsOrFailsCleanly) {
  const Case& c = GetParam();
  for (const bool newer : {false, true}) {
    SCOPED_TRACE(newer ? "NewerEntities" : "R12");
    activex::MessageBoxRecorder boxes;
    viewer_test::Scratch spool;
    pictor::DXF dxf;
    dxf.TmpFileNamePath(spool.Dir().string());
    dxf.NewerEntities(newer);
    dxf.filename(std::string(GEO_TEST_DATA) + "/viewer/fuzz/" + c.file);
    try {
      dxf.Regen(pictor::dxfMergeNew);
    } catch (const vb::Error&) {
      // The control's error is an acceptable end.
    }
    EXPECT_EQ(dxf.Store().ValidateStore(), "");
    if (newer) {
      EXPECT_EQ(dxf.Store().gLineCount, c.linesWithNewer);
    }
  }
}

// huge-group-code.dxf: an ELLIPSE whose pair has the group code 3180000003, beyond int (the
// newer entities' pair reader converted it to int); the pair is dropped and the LINE after
// the entity is still read.
// The file name without its extension, as the case's name.
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  std::string name = param.param.file;
  name = name.substr(0, name.find('.'));
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Drawings, FuzzRegression, ::testing::Values(Case{"huge-group-code.dxf", 1}),
                         CaseName);

}  // namespace
