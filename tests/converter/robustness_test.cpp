// Damaged input: truncated and mutated files go through the reader and both mode handlers
// without a crash, a failure or an error line (malformed content is skipped silently).
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "conversion.h"
#include "converter/ElementReader.h"

namespace sorvan {
namespace {

using namespace sorvan::testing;

// Feeds damaged input in at two levels: sample files with random edits go through whole
// conversions, and random bytes go straight to the element reader. Both generators have fixed
// seeds and carry their state from round to round, so a failing round can be repeated only by
// running the rounds before it too.
std::string ReadSample(const char* name) {
  std::ifstream in(std::string(GEO_TEST_DATA) + "/samples/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Mutate(std::string doc, std::mt19937& random) {
  static const char kNoise[] = {'<', '>', '/', '"', '\'', '&', ';', '\0', '\n', '\t', '=', '!', '?', '-'};
  std::uniform_int_distribution<int> kind(0, 3);
  int edits = 1 + static_cast<int>(random() % 8);
  // An edit can empty the text, and random() % doc.size() would then divide by zero.
  for (int e = 0; e < edits && !doc.empty(); ++e) {
    std::size_t at = random() % doc.size();
    switch (kind(random)) {
      case 0: doc.resize(at); break;                                   // truncate
      case 1: doc[at] = kNoise[random() % sizeof kNoise]; break;       // replace
      case 2: doc.insert(at, 1, kNoise[random() % sizeof kNoise]); break;  // insert
      // erase stops at the end of the text: in 10 characters, a cut of 16 at position 8 removes
      // two.
      default: doc.erase(at, 1 + random() % 16); break;                // cut a stretch
    }
  }
  return doc;
}

TEST(Robustness, MutatedFilesConvertWithoutFailure) {
  const std::string samples[] = {ReadSample("sorvan-linework.xml"), ReadSample("sorvan-surface.xml")};
  std::mt19937 random(20261222);
  TempDir dir;
  std::string job = dir.File("job.gpkg");
  for (int round = 0; round < 120; ++round) {
    const bool lineWork = round % 2 == 0;  // the survey in mode 2, the surface in mode 1
    std::string doc = Mutate(samples[lineWork ? 0 : 1], random);
    SCOPED_TRACE(::testing::Message() << "round " << round);
    std::string file = dir.Write("m.xml", doc);
    CallOptions options;
    options.mode = lineWork ? 2 : 1;
    // Combined with the mode switch this covers both modes with a window: rounds 0 and 6 are line
    // work, 3 and 9 surfaces.
    options.window = round % 3 == 0;
    RunResult run = Convert(job, file.c_str(), options);
    ASSERT_EQ(run.result, 0) << run.errors;
    ASSERT_EQ(run.errorLines(), 0u) << run.errors;
  }
}

TEST(Robustness, RandomBytesAreCutWithoutOverrunningTheStream) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(static_cast<std::size_t>(random() % 400), '\0');
    // The literal has 16 characters plus its terminator, so index 16 yields a NUL byte.
    for (char& c : bytes) c = "<>/\"'= abc!-?[]\n"[random() % 17];
    // FF FE is the little-endian UTF-16 mark; an odd number of bytes after it leaves half a code
    // unit at the end.
    if (round % 5 == 0) bytes = "\xFF\xFE" + bytes;  // odd UTF-16 too
    LandXmlStreamC stream;
    stream.OpenBytes(bytes);
    ElementC e;
    std::size_t elements = 0;
    while (ReadElement(stream, e)) {
      ASSERT_LT(++elements, bytes.size() + 2) << "the reader must progress";
    }
  }
}

}  // namespace
}  // namespace sorvan
