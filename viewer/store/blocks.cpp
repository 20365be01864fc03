// Blocks, inserts and dimensions. A block definition's entities go to a spool file of their
// own (shifted to the block's base point); an INSERT reads that file back and places every
// record, scaled, rotated and moved, into the store or, inside another definition, into that
// block's spool file. INSERTs of blocks not yet defined wait in gPendingInserts until the
// ENTITIES marker.
#include <cstdlib>
#include <cmath>
#include <unistd.h>

#include "platform/vb/files.h"
#include "viewer/control/dxf.h"
#include "viewer/store/conversions.h"
#include "viewer/store/spool.h"

namespace pictor {

namespace {

constexpr double kPi = 3.14159;  // the readers' own value of pi

// The placing transform of an INSERT: scale, RotatePoint's turn (cosine and sine computed
// once per INSERT instead of once per point), then the move to the insertion point.
struct Placing {
  double IX, IY;
  float R, SX, SY;
  double cosR = 1, sinR = 0;

  void Apply(float x, float y, float& ox, float& oy) const {
    float xs = SX * x;
    float ys = SY * y;
    if (R != 0) {
      const float xr = static_cast<float>(xs * cosR - ys * sinR);
      const float yr = static_cast<float>(ys * cosR + xs * sinR);
      xs = xr;
      ys = yr;
    }
    ox = static_cast<float>(xs + IX);
    oy = static_cast<float>(ys + IY);
  }
};

// Reads the records of an open spool file, handing each one's type code and fields to place
// until place returns false or the file ends; the file is closed either way.
template <class Place>
bool ForEachSpoolRecord(int h, Place&& place) {
  bool status = true;
  try {
    vb::FieldList f;
    while (status && !vb::Eof(h)) {
      const std::int32_t type = vb::CLng(vb::Val(vb::LineInput(h)));
      vb::InputFields(h, f);
      status = place(type, f);
    }
  } catch (...) {
    vb::Close(h);
    throw;
  }
  vb::Close(h);
  return status;
}

// Appends a placed record to the store. Unless the file's header gave the extents, a line or
// segment widens them by its two ends, a solid by its last two corners.
bool StorePlaced(DXF& d, const LineRec& r) {
  const bool ok = d.AppendLine(r, DXF::Growth::Placing);
  if (ok && !d.gExtentsFromHeader) d.CheckExtents(r.X1, r.Y1, r.X2, r.Y2);
  return ok;
}

bool StorePlaced(DXF& d, const PolySegRec& r) {
  const bool ok = d.AppendPoly(r, DXF::Growth::Placing);
  if (ok && !d.gExtentsFromHeader) d.CheckExtents(r.X1, r.Y1, r.X2, r.Y2);
  return ok;
}

bool StorePlaced(DXF& d, const SolidRec& r) {
  const bool ok = d.AppendSolid(r, DXF::Growth::Placing);
  if (ok && !d.gExtentsFromHeader) d.CheckExtents(r.X3, r.Y3, r.X4, r.Y4);
  return ok;
}

bool StorePlaced(DXF& d, const CircleRec& r) { return d.AppendCircle(r, DXF::Growth::Placing); }

bool StorePlaced(DXF& d, const PointRec& r) { return d.AppendPoint(r, DXF::Growth::Placing); }

bool IsDrivePath(std::string_view p) {
  return p.size() >= 2 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':';
}

}  // namespace

// --- Spool folders ------------------------------------------------------------------------

PrivateSpoolFolder::~PrivateSpoolFolder() { Remove(); }

const std::string& PrivateSpoolFolder::Path() {
  if (path_.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    if (pattern.back() != '/') {
      pattern.push_back('/');
    }
    pattern += "pictor-spool-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      vb::Raise(vb::errPathFileAccess);
    }
    path_ = pattern + "/";
  }
  return path_;
}

void PrivateSpoolFolder::Remove() noexcept {
  if (!path_.empty()) {
    ::rmdir(path_.c_str());
    path_.clear();
  }
}

// The folder of the spool files, with its separator: TmpFileNamePath, or the load's private
// folder when it is empty, a lone separator or a drive path ("C:\" is the fallback when the
// folder does not exist).
std::string DXF::SpoolFolder() {
  std::string p = mTmpFileNamePath;
  // A lone separator (what the setter makes of an empty value) names no folder either: the
  // root folder is not a place for spool files.
  if (p.empty() || p == "/" || p == "\\" || IsDrivePath(p)) {
    return mPrivateSpool.Path();
  }
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  if (p.back() != '/') {
    p.push_back('/');
  }
  return p;
}

// --- BLOCK / ENDBLK -----------------------------------------------------------------------

bool DXF::DXFBlock() {
  try {
    LoadEntity();
    gCurrentBlockName = gGroupValue[2];
    BlockRec rec;
    rec.BaseX = SngVal(gGroupValue[10]);
    rec.BaseY = SngVal(gGroupValue[20]);
    rec.Name = std::string(TrimBlanks(gGroupValue[2]));
    ++gSpoolCounter;
    const std::int32_t n = gBlockCount + 1;
    gBlocks.Store(n, rec, 5);
    gBlockCount = n;
    if (gBlockFile != 0) {
      vb::Close(gBlockFile);  // a definition left without ENDBLK
      gBlockFile = 0;
    }
    // Spool files are created new (never through a link, never over a file that exists:
    // the next free number is taken) and private to the user.
    bool fellBack = false;
    const int handle = vb::FreeFile();
    std::string name;
    for (;;) {
      name = SpoolFolder() + std::to_string(gSpoolCounter) + ".TMP";
      try {
        vb::Open(name, vb::FileMode::Output, handle, vb::OpenOptions{true});
        break;
      } catch (const vb::Error& e) {
        if (e.number() == vb::errFileAlreadyExists) {
          ++gSpoolCounter;
          continue;
        }
        if ((e.number() == vb::errPathNotFound || e.number() == vb::errPathFileAccess) && !fellBack) {
          fellBack = true;
          TmpFileNamePath("C:\\");
          continue;
        }
        throw;
      }
    }
    gBlockFile = handle;
    gBlocks[n].SpoolFile = name;
    gInBlock = kTrue;
    // Index the new block (the first definition of a name wins).
    if (mBlockIndexCount == n - 1) {
      mBlockIndex.try_emplace(gBlocks[n].Name, n);
      mBlockIndexCount = n;
    }
    return true;
  } catch (...) {
    Fail("DXFBlock");
  }
}

void DXF::DXFEndBlock() {
  gInBlock = kFalse;
  if (gBlockFile != 0) {
    const int h = gBlockFile;
    gBlockFile = 0;
    vb::Close(h);
  }
}

std::int32_t DXF::FindBlock(std::string_view name) {
  if (mBlockIndexCount > gBlockCount) {
    mBlockIndex.clear();
    mBlockIndexCount = 0;
  }
  while (mBlockIndexCount < gBlockCount) {
    ++mBlockIndexCount;
    mBlockIndex.try_emplace(gBlocks[mBlockIndexCount].Name, mBlockIndexCount);
  }
  const auto it = mBlockIndex.find(name);
  return it == mBlockIndex.end() ? 0 : it->second;
}

int DXF::OpenSpoolForReading(std::int32_t block) {
  const int h = vb::FreeFile();
  // A block whose spool file is still being written (one that inserts itself, directly or
  // through another) is refused here with "File already open"; block 0 (never defined) has
  // the empty name, which the open refuses too.
  vb::Open(block >= 1 ? gBlocks[block].SpoolFile : std::string(), vb::FileMode::Input, h);
  return h;
}

// --- INSERT -------------------------------------------------------------------------------

bool DXF::DXFBlockInsert(std::int32_t PendingNo) {
  try {
    std::string name;
    double IX = 0, IY = 0;
    float R = 0, SX = 1, SY = 1;
    if (PendingNo == 0) {
      LoadEntity();
      name = gGroupValue[2];
      gInsertLayer = SetLayerID(gGroupValue[8]);
      IX = vb::Val(gGroupValue[10]);
      IY = vb::Val(gGroupValue[20]);
      R = SngVal(gGroupValue[50]);
      SX = SngVal(gGroupValue[41]);
      SY = SngVal(gGroupValue[42]);
      if (SX == 0) SX = 1;
      if (SY == 0) SY = 1;
      const std::int32_t b = FindBlock(name);
      // A block that still waits for pending inserts of its own is copied into this one only
      // after them (at the ENTITIES marker), or their content would be missing from the copy.
      const bool wait = b != 0 && gInBlock && gBlocks[b].PendingInto > 0;
      if (b == 0 || wait) {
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
        return true;
      }
      if (gInBlock && gBlockCount > 0) {
        IX -= gBlocks[gBlockCount].BaseX;
        IY -= gBlocks[gBlockCount].BaseY;
      }
      return PlaceBlock(b, IX, IY, R, SX, SY);
    }

    PendingInsertRec& rec = gPendingInserts[PendingNo];
    if (rec.Done) {
      return true;
    }
    rec.Done = true;
    if (rec.TargetBlock >= 1 && rec.TargetBlock <= gBlockCount) {
      --gBlocks[rec.TargetBlock].PendingInto;
    }
    name = rec.BlockName;
    // A block that was never defined has no spool file: opening its empty name below fails
    // the load (an INSERT of the ENTITIES section was recorded Done and never gets here).
    const std::int32_t b = FindBlock(name);
    // A definition the file left without ENDBLK still holds gBlockFile: keep that handle, so
    // it is closed with the load instead of being lost (inserting that block is refused
    // below with "File already open", as for a block that inserts itself).
    const int outer = gBlockFile;
    const int target = vb::FreeFile();
    vb::Open(rec.TargetSpool, vb::FileMode::Append, target);
    gBlockFile = target;
    gInsertLayer = vb::CInt(rec.LayerID);
    gInBlock = kTrue;
    bool status = false;
    try {
      // The placing order puts a block's own pending inserts before any copy of it, so a
      // block still waiting for one here is held by a placing further up the order: its
      // spool file is open for writing there (A waits for B and B for A). Refused as a
      // block that inserts itself is.
      if (b != 0 && gBlocks[b].PendingInto > 0) {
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
  } catch (...) {
    Fail("DXFBlockInsert");
  }
}

bool DXF::PlaceBlock(std::int32_t block, double IX, double IY, float R, float SX, float SY) {
  Placing t{IX, IY, R, SX, SY};
  if (R != 0) {
    const double r = R * 2 * kPi / 360;
    t.cosR = std::cos(r);
    t.sinR = std::sin(r);
  }
  auto layerOf = [&](std::string_view v) {
    const std::int32_t id = LngVal(v);
    return id == 1 ? std::int32_t{gInsertLayer} : id;
  };
  // A placed record goes into the spool file of the block being defined, or into the store
  // (placed records are never redline: the records' default).
  auto keep = [&](const auto& r, auto writeSpool) {
    if (gInBlock) {
      writeSpool(gBlockFile, r);
      return true;
    }
    return StorePlaced(*this, r);
  };
  return ForEachSpoolRecord(OpenSpoolForReading(block), [&](std::int32_t type, const vb::FieldList& f) {
    switch (type) {
      case kLine: {
        LineRec r;
        t.Apply(SngVal(f[0]), SngVal(f[1]), r.X1, r.Y1);
        t.Apply(SngVal(f[2]), SngVal(f[3]), r.X2, r.Y2);
        r.Color = LngVal(f[4]);
        r.LayerID = layerOf(f[5]);
        r.LineType = LngVal(f[7]);
        return keep(r, WriteSpoolLine);
      }
      case kPolySeg: {
        PolySegRec r;
        t.Apply(SngVal(f[0]), SngVal(f[1]), r.X1, r.Y1);
        t.Apply(SngVal(f[2]), SngVal(f[3]), r.X2, r.Y2);
        r.Color = LngVal(f[4]);
        r.LayerID = layerOf(f[5]);
        r.Width = SngVal(f[6]);
        r.Bulge = 0;
        return keep(r, WriteSpoolSegment);
      }
      case kText: {
        TextRec r;
        t.Apply(SngVal(f[0]), SngVal(f[1]), r.X, r.Y);
        const std::string_view text = f[2];
        r.Height = SngVal(f[3]) * SX;
        r.Rotation = SngVal(f[4]) + R;
        r.HorzAlign = LngVal(f[5]);
        r.Underline = LngVal(f[6]);
        r.LayerID = layerOf(f[7]);
        r.Color = LngVal(f[8]);
        r.FontName = f[9];
        r.FontScalar = SngVal(f[10]);
        // The spool file keeps the whole text; the store's record holds what fits.
        if (gInBlock) {
          WriteSpoolText(gBlockFile, r.X, r.Y, text, r);
          return true;
        }
        r.Text = text;
        return AppendText(r, Growth::Placing);
      }
      case kCircle: {
        CircleRec r;
        t.Apply(SngVal(f[0]), SngVal(f[1]), r.X, r.Y);
        r.Radius = SngVal(f[2]) * std::fabs(SX);
        float s = SngVal(f[3]);
        float e = SngVal(f[4]);
        if (SX < 0) {
          const float ns = 180 - e, ne = 180 - s;
          s = ns;
          e = ne;
        }
        if (SY < 0) {
          const float ns = -e, ne = -s;
          s = ns;
          e = ne;
        }
        r.StartAngle = s + R;
        r.EndAngle = e + R;
        r.LayerID = layerOf(f[5]);
        r.Color = LngVal(f[6]);
        r.LineType = LngVal(f[7]);
        return keep(r, WriteSpoolCircle);
      }
      case kSolid: {
        SolidRec r;
        t.Apply(SngVal(f[0]), SngVal(f[1]), r.X1, r.Y1);
        t.Apply(SngVal(f[2]), SngVal(f[3]), r.X2, r.Y2);
        t.Apply(SngVal(f[4]), SngVal(f[5]), r.X3, r.Y3);
        t.Apply(SngVal(f[6]), SngVal(f[7]), r.X4, r.Y4);
        r.LayerID = layerOf(f[8]);
        r.Color = LngVal(f[9]);
        return keep(r, WriteSpoolSolid);
      }
      case kPoint: {
        PointRec r;
        t.Apply(SngVal(f[0]), SngVal(f[1]), r.X, r.Y);
        r.Color = LngVal(f[2]);
        r.LayerID = layerOf(f[3]);
        return keep(r, WriteSpoolPoint);
      }
      default:
        return true;
    }
  });
}

// Works off the pending inserts at the ENTITIES marker. A block's own pending inserts are
// placed before the block is copied into another one (otherwise file order), so content
// nested through late definitions is never lost; each pending insert is placed once.
bool DXF::PlacePendingInserts() {
  const std::int32_t count = gPendingInsertCount;
  if (count == 0) {
    return true;
  }
  std::unordered_map<std::string, std::vector<std::int32_t>> byTarget;
  for (std::int32_t k = 1; k <= count; ++k) {
    const PendingInsertRec& rec = gPendingInserts[k];
    if (!rec.Done) {
      byTarget[rec.TargetSpool].push_back(k);
    }
  }
  std::vector<std::uint8_t> state(static_cast<std::size_t>(count) + 1, 0);
  bool status = true;
  // Iterative depth-first order: children (the pending inserts into the block that K places)
  // before K itself. A child already on the current path closes a cycle: it is not entered
  // again, so K's block still waits for it when K is placed, and DXFBlockInsert refuses K.
  std::vector<std::pair<std::int32_t, bool>> stack;
  for (std::int32_t k0 = 1; k0 <= count && status; ++k0) {
    stack.push_back({k0, false});
    while (!stack.empty() && status) {
      auto [k, expanded] = stack.back();
      stack.pop_back();
      if (expanded) {
        if (state[static_cast<std::size_t>(k)] != 2) {
          state[static_cast<std::size_t>(k)] = 2;
          status = DXFBlockInsert(k);
        }
        continue;
      }
      if (state[static_cast<std::size_t>(k)] != 0 || gPendingInserts[k].Done) {
        continue;
      }
      state[static_cast<std::size_t>(k)] = 1;
      stack.push_back({k, true});
      const std::int32_t b = FindBlock(gPendingInserts[k].BlockName);
      if (b != 0) {
        const auto it = byTarget.find(gBlocks[b].SpoolFile);
        if (it != byTarget.end()) {
          for (auto j = it->second.rbegin(); j != it->second.rend(); ++j) {
            if (state[static_cast<std::size_t>(*j)] == 0) {
              stack.push_back({*j, false});
            }
          }
        }
      }
    }
  }
  return status;
}

// --- DIMENSION ----------------------------------------------------------------------------

bool DXF::DXFDimension() {
  try {
    LoadEntity();
    const std::string name = gGroupValue[2];
    const std::int32_t layer = SetLayerID(gGroupValue[8]);
    float DX = SngVal(gGroupValue[12]);
    float DY = SngVal(gGroupValue[22]);
    const std::int32_t b = FindBlock(name);
    if (b == 0) {
      return true;
    }
    DX -= gBlocks[b].BaseX;
    DY -= gBlocks[b].BaseY;
    int h = 0;
    try {
      h = OpenSpoolForReading(b);
    } catch (...) {
      RaiseWithTrace(CurrentErrorDescription(std::current_exception()), "DXFBlockInsert");
    }
    return ForEachSpoolRecord(h, [&](std::int32_t type, const vb::FieldList& f) {
      switch (type) {
        case kLine: {
          LineRec r;
          r.X1 = SngVal(f[0]) + DX;
          r.Y1 = SngVal(f[1]) + DY;
          r.X2 = SngVal(f[2]) + DX;
          r.Y2 = SngVal(f[3]) + DY;
          r.LayerID = layer;
          r.Color = 0;
          r.LineType = LngVal(f[7]);
          return StorePlaced(*this, r);
        }
        case kText: {
          TextRec r;
          r.X = SngVal(f[0]) + DX;
          r.Y = SngVal(f[1]) + DY;
          r.Text = f[2].substr(0, 60);
          r.Height = SngVal(f[3]);
          r.Rotation = SngVal(f[4]);
          r.HorzAlign = LngVal(f[5]);
          r.Underline = kFalse;
          r.LayerID = layer;
          r.Color = 0;
          r.FontName = f[9];
          r.FontScalar = SngVal(f[10]);
          return AppendText(r, Growth::Placing);
        }
        case kCircle: {
          CircleRec r;
          r.X = SngVal(f[0]) + DX;
          r.Y = SngVal(f[1]) + DY;
          r.Radius = SngVal(f[2]);
          r.StartAngle = SngVal(f[3]);
          r.EndAngle = SngVal(f[4]);
          r.LayerID = layer;
          r.Color = 0;
          r.LineType = LngVal(f[7]);
          return StorePlaced(*this, r);
        }
        case kSolid: {
          SolidRec r;
          r.X1 = SngVal(f[0]) + DX; r.Y1 = SngVal(f[1]) + DY;
          r.X2 = SngVal(f[2]) + DX; r.Y2 = SngVal(f[3]) + DY;
          r.X3 = SngVal(f[4]) + DX; r.Y3 = SngVal(f[5]) + DY;
          r.X4 = SngVal(f[6]) + DX; r.Y4 = SngVal(f[7]) + DY;
          r.LayerID = layer;
          r.Color = 0;
          return StorePlaced(*this, r);
        }
        default:
          return true;  // points (definition points) and segments are read and dropped
      }
    });
  } catch (...) {
    Fail("");
  }
}

}  // namespace pictor
