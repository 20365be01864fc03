// Small triangulation jobs through TriangulateIt: the outline reader (holes, boundary, break
// lines), the vertex reader, the normal mode (TrivolaIt) or the polygon mode, and the
// writers. The first byte picks the mode (bit 0: polygon mode 1, else the normal mode 0);
// the rest is the outline file, a NUL byte, then the vertex file. The generator is pinned, so
// a finding replays. Inputs above kMaxInput are refused: small models reach every step.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/scratch.h"
#include "platform/crt/crt.h"
#include "triangulation/trivola.h"

namespace {
constexpr std::size_t kMaxInput = 4096;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return -1;
  fuzz::Scratch& scratch = fuzz::ScratchFolder();
  const int mode = (data[0] & 1) != 0 ? 1 : 0;
  const auto* text = data + 1;
  const std::size_t length = size - 1;
  const void* nul = std::memchr(text, 0, length);
  const std::size_t outlineLength =
      nul != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - text) : 0;
  const std::size_t vertexStart = nul != nullptr ? outlineLength + 1 : 0;
  const std::string outline = scratch.Write("outline.txt", text, outlineLength);
  const std::string vertices = scratch.Write("vertices.xyz", text + vertexStart, length - vertexStart);
  crt::pin_time(1);
  try {
    TriangulateIt(vertices.c_str(), outline.c_str(), scratch.Path("out-vertices.txt").c_str(), "",
                  scratch.Path("out-triangles.txt").c_str(), mode);
  } catch (const CException&) {
    // The framework's exceptions are the library's documented failures.
  }
  return 0;
}
