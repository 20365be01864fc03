// Whole DXF files through the viewer control's load driver: the group reader, every entity
// reader, block spooling and INSERT placing, then the extents pass on a small picture box.
// Inputs of odd length are read with NewerEntities on (the readers of newer drawings), even
// ones by the R12 rules alone, so that mutations reach both.
// Inputs above kMaxInput are refused, so the runs explore the readers rather than the growth
// of the tables.
#include <cstddef>
#include <cstdint>

#include "fuzz/scratch.h"
#include "platform/activex/host.h"
#include "viewer/control/dxf.h"

namespace {
constexpr std::size_t kMaxInput = 128 * 1024;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return -1;
  fuzz::Scratch& scratch = fuzz::ScratchFolder();
  const std::string path = scratch.Write("drawing.dxf", data, size);
  activex::MessageBoxRecorder quiet;
  pictor::DXF control;
  control.Resize(96, 64);
  control.TmpFileNamePath(scratch.Dir());
  control.NewerEntities(size % 2 == 1);
  control.filename(path);
  try {
    control.Regen(pictor::dxfMergeNew);
  } catch (const vb::Error&) {
    // A load error reaches the host as the control's error; anything else is a finding.
  }
  return 0;
}
