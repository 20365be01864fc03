// The DXF copy writer behind Save: streams the loaded drawing into a copy that carries the
// redline layer entry and the redline entities.
//
// The copy is read and written one group (code line, value line) at a time, so keywords are
// recognised only where they stand for what they name:
//   - the layer table's name is a value "LAYER" of group 2 in a TABLE: the redline layer entry
//     goes just before the next group-code "0" line (for R12 tables after the 70 count, for
//     newer tables after the handle, owner and subclass groups of the table header);
//   - the first ENTITIES section's name (group 2 of a SECTION): the redline entities follow it;
//   - $HANDSEED (group 9): the k-th redline entity gets the handle seed + k - 1 and the copy's
//     seed becomes seed + the number of redline entities, so every handle stays unique.
// Every line is written with CR LF. The copy is written under a temporary name in the target's
// folder and renamed over the target only when complete; a target that exists keeps its
// permission bits. Saving onto the loaded file itself (by any path) is refused with the
// runtime's "File already open" (55) and leaves it untouched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/store/records.h"

namespace pictor {

// One redline entity as the copy holds it.
struct RedlineEntity {
  EntityTypeCode type = kLine;  // kLine, kCircle or kText
  float x = 0, y = 0;           // LINE: groups 10/20; CIRCLE: centre; TEXT: insertion point
  float x2 = 0, y2 = 0;         // LINE: groups 11/21
  float size = 0;               // CIRCLE: radius; TEXT: height
  std::string_view text;        // TEXT: the stored text, all of its characters
};

// What the writer asks of the drawing store: its drawing-order entries, each either a redline
// entity to write or something else.
class RedlineSource {
 public:
  virtual ~RedlineSource() = default;
  virtual std::int32_t EntryCount() const = 0;
  // Entry I (1..EntryCount()): true with OUT filled when it is a redline line, circle or text.
  virtual bool RedlineAt(std::int32_t i, RedlineEntity& out) const = 0;
};

// The redline layer's name in every saved copy.
inline constexpr std::string_view kRedlineLayer = "DADIRUVADOZAV";

// Writes the copy of LOADEDFILE with SOURCE's redline entities as NEWFILE. Raises vb::Error
// with the runtime's number on failure (the input missing, the target unwritable, the target
// being the loaded file); nothing is left at NEWFILE then but what was there before.
void WriteRedlineCopy(const std::string& loadedFile, const std::string& newFile,
                      const RedlineSource& source);

// The shortest decimal text that reads back as the same Single ("." as the decimal point).
std::string SingleText(float value);

}  // namespace pictor
