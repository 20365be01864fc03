// Pending inserts: an INSERT of a block that is not defined yet (or, inside a definition, of
// a block that still waits for pending inserts of its own) is recorded and placed at the
// ENTITIES marker.
//
// The placing order. Every pending insert recorded inside a block definition is placed once;
// one recorded outside a definition has nothing to be placed into and is never placed. A
// pending insert K copies block B (its block name) into the spool file of the block that
// holds K. Before K, every pending insert whose target is B itself is placed (and, in turn,
// those that target the blocks they copy), so the copy K makes has their content; apart from
// that, file order holds. A pending insert already on the current path closes a cycle (A
// waits for B and B for A): it is not entered again, so K's block still waits when K is
// placed and the placing refuses K with "File already open", as for a block that inserts
// itself. A pending insert of a block that is never defined places nothing.
//
// The steps, one function each: record (RecordPendingInsert), group by target
// (PendingByTarget), order (PendingPlacingOrder), place each (PlacePendingInsert).
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/vb/files.h"
#include "viewer/store/drawing_store.h"

namespace pictor {

void DrawingStore::RecordPendingInsert(const std::string& name, double IX, double IY, float R,
                                       float SX, float SY) {
  PendingInsertRec rec;
  rec.TargetSpool = gBlockCount > 0 ? gBlocks[gBlockCount].SpoolFile : std::string();
  rec.TargetBlock = gBlockCount;
  rec.BlockName = name;
  rec.LayerID = gInsertLayer;
  rec.X = static_cast<float>(IX);
  rec.Y = static_cast<float>(IY);
  if (gInBlock && gBlockCount > 0) {
    rec.X = static_cast<float>(IX - gBlocks[gBlockCount].BaseX);
    rec.Y = static_cast<float>(IY - gBlocks[gBlockCount].BaseY);
  }
  rec.Rotation = R;
  rec.XScale = SX;
  rec.YScale = SY;
  // An INSERT outside a definition has nothing to be placed into.
  rec.Done = !gInBlock;
  if (!rec.Done && gBlockCount > 0) {
    ++gBlocks[gBlockCount].PendingInto;
  }
  ++gPendingInsertCount;
  gPendingInserts.ReDimPreserve(gPendingInsertCount);
  gPendingInserts[gPendingInsertCount] = rec;
}

std::unordered_map<std::string, std::vector<std::int32_t>> DrawingStore::PendingByTarget() {
  std::unordered_map<std::string, std::vector<std::int32_t>> byTarget;
  for (std::int32_t k = 1; k <= gPendingInsertCount; ++k) {
    const PendingInsertRec& rec = gPendingInserts[k];
    if (!rec.Done) {
      byTarget[rec.TargetSpool].push_back(k);
    }
  }
  return byTarget;
}

std::vector<std::int32_t> DrawingStore::PendingPlacingOrder() {
  const auto byTarget = PendingByTarget();
  const std::int32_t count = gPendingInsertCount;
  enum : std::uint8_t { kNew, kOnPath, kOrdered };
  std::vector<std::uint8_t> state(static_cast<std::size_t>(count) + 1, kNew);
  std::vector<std::int32_t> order;
  // Iterative depth-first walk: the pending inserts into the block that K copies come before
  // K itself; an entry (K, true) stands for "all of K's children are ordered".
  std::vector<std::pair<std::int32_t, bool>> stack;
  for (std::int32_t k0 = 1; k0 <= count; ++k0) {
    stack.push_back({k0, false});
    while (!stack.empty()) {
      auto [k, expanded] = stack.back();
      stack.pop_back();
      auto& st = state[static_cast<std::size_t>(k)];
      if (expanded) {
        if (st != kOrdered) {
          st = kOrdered;
          order.push_back(k);
        }
        continue;
      }
      if (st != kNew || gPendingInserts[k].Done) {
        continue;
      }
      st = kOnPath;
      stack.push_back({k, true});
      const std::int32_t b = FindBlock(gPendingInserts[k].BlockName);
      if (b == 0) {
        continue;
      }
      const auto it = byTarget.find(gBlocks[b].SpoolFile);
      if (it == byTarget.end()) {
        continue;
      }
      for (auto j = it->second.rbegin(); j != it->second.rend(); ++j) {
        if (state[static_cast<std::size_t>(*j)] == kNew) {
          stack.push_back({*j, false});
        }
      }
    }
  }
  return order;
}

bool DrawingStore::PlacePendingInserts() {
  if (gPendingInsertCount == 0) {
    return true;
  }
  for (const std::int32_t k : PendingPlacingOrder()) {
    if (!DXFBlockInsert(k)) {
      return false;
    }
  }
  return true;
}

bool DrawingStore::PlacePendingInsert(std::int32_t PendingNo) {
  PendingInsertRec& rec = gPendingInserts[PendingNo];
  if (rec.Done) {
    return true;
  }
  rec.Done = true;
  if (rec.TargetBlock >= 1 && rec.TargetBlock <= gBlockCount) {
    --gBlocks[rec.TargetBlock].PendingInto;
  }
  // A block that was never defined places nothing, as an INSERT of the ENTITIES section.
  const std::int32_t b = FindBlock(rec.BlockName);
  if (b == 0) {
    return true;
  }
  // A definition the file left without ENDBLK still holds gBlockFile: keep that handle, so it
  // is closed with the load instead of being lost (inserting that block is refused below with
  // "File already open", as for a block that inserts itself).
  const int outer = gBlockFile;
  const int target = vb::FreeFile();
  vb::Open(rec.TargetSpool, vb::FileMode::Append, target);
  gBlockFile = target;
  gInsertLayer = vb::CInt(rec.LayerID);
  gInBlock = kTrue;
  bool status = false;
  try {
    // A block still waiting for a pending insert here is held by a placing further up the
    // order (a cycle, see the rule at the top).
    if (gBlocks[b].PendingInto > 0) {
      vb::Raise(vb::errFileAlreadyOpen);
    }
    status = PlaceBlock(b, rec.X, rec.Y, rec.Rotation, rec.XScale, rec.YScale);
  } catch (...) {
    gBlockFile = outer;
    gInBlock = kFalse;
    try {
      vb::Close(target);
    } catch (...) {
    }
    throw;
  }
  gInBlock = kFalse;
  gBlockFile = outer;
  vb::Close(target);
  return status;
}

}  // namespace pictor
