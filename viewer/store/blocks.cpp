// Blocks, inserts and dimensions. A block definition's entities go to a spool file of their
// own (shifted to the block's base point); an INSERT reads that file back and places every
// record, scaled, rotated and moved, into the store or, inside another definition, into that
// block's spool file. INSERTs of blocks not yet defined wait in gPendingInserts until the
// ENTITIES marker.
#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <unistd.h>

#include "platform/vb/files.h"
#include "viewer/control/errors.h"
#include "viewer/store/drawing_store.h"
#include "viewer/store/conversions.h"
#include "viewer/store/mtext_format.h"

namespace pictor {

namespace {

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
bool StorePlaced(DrawingStore& d, const LineRec& r) {
  const bool ok = d.AppendLine(r, DrawingStore::Growth::Placing);
  if (ok) d.GrowExtents(r.X1, r.Y1, r.X2, r.Y2);
  return ok;
}

bool StorePlaced(DrawingStore& d, const PolySegRec& r) {
  const bool ok = d.AppendPoly(r, DrawingStore::Growth::Placing);
  if (ok) d.GrowExtents(r.X1, r.Y1, r.X2, r.Y2);
  return ok;
}

bool StorePlaced(DrawingStore& d, const SolidRec& r) {
  const bool ok = d.AppendSolid(r, DrawingStore::Growth::Placing);
  if (ok) d.GrowExtents(r.X3, r.Y3, r.X4, r.Y4);
  return ok;
}

bool StorePlaced(DrawingStore& d, const CircleRec& r) { return d.AppendCircle(r, DrawingStore::Growth::Placing); }

bool StorePlaced(DrawingStore& d, const PointRec& r) { return d.AppendPoint(r, DrawingStore::Growth::Placing); }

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
std::string DrawingStore::SpoolFolder() {
  std::string p = host_.TmpFileNamePath();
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

bool DrawingStore::DXFBlock() {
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
          host_.TmpFileNamePath("C:\\");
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

void DrawingStore::DXFEndBlock() {
  gInBlock = kFalse;
  if (gBlockFile != 0) {
    const int h = gBlockFile;
    gBlockFile = 0;
    vb::Close(h);
  }
}

std::int32_t DrawingStore::FindBlock(std::string_view name) {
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

int DrawingStore::OpenSpoolForReading(std::int32_t block) {
  const int h = vb::FreeFile();
  // A block whose spool file is still being written (one that inserts itself, directly or
  // through another) is refused here with "File already open"; block 0 (never defined) has
  // the empty name, which the open refuses too.
  vb::Open(block >= 1 ? gBlocks[block].SpoolFile : std::string(), vb::FileMode::Input, h);
  return h;
}

// --- INSERT -------------------------------------------------------------------------------

bool DrawingStore::DXFBlockInsert(std::int32_t PendingNo) {
  try {
    if (PendingNo != 0) {
      return PlacePendingInsert(PendingNo);
    }
    LoadEntity();
    const std::string name = gGroupValue[2];
    gInsertLayer = SetLayerID(gGroupValue[8]);
    double IX = vb::Val(gGroupValue[10]);
    double IY = vb::Val(gGroupValue[20]);
    float R = SngVal(gGroupValue[50]);
    float SX = SngVal(gGroupValue[41]);
    float SY = SngVal(gGroupValue[42]);
    if (SX == 0) SX = 1;
    if (SY == 0) SY = 1;
    // Newer drawings: the insert's plane (seen from below it mirrors the block) and the
    // columns and rows of a multiple insert.
    std::int32_t columns = 1, rows = 1;
    double columnStep = 0, rowStep = 0;
    bool mirrored = false;
    if (gNewerEntities) {
      const Ocs ocs = EntityOcs();
      if (!ocs.IsWorld()) {
        ocs.ToWorldXY(IX, IY, vb::Val(gGroupValue[30]), IX, IY);
        if (ocs.IsFlat() && ocs.Mirrors()) {
          mirrored = true;
          SX = -SX;
          R = -R;
        }
      }
      columns = std::max<std::int32_t>(1, IntVal(gGroupValue[70]));
      rows = std::max<std::int32_t>(1, IntVal(gGroupValue[71]));
      columnStep = (mirrored ? -1.0 : 1.0) * vb::Val(gGroupValue[44]);
      rowStep = vb::Val(gGroupValue[45]);
    }
    const std::int32_t b = FindBlock(name);
    // A block that still waits for pending inserts of its own is copied into this one only
    // after them (at the ENTITIES marker), or their content would be missing from the copy.
    const bool wait = b != 0 && gInBlock && gBlocks[b].PendingInto > 0;
    if (gInBlock && gBlockCount > 0 && !(b == 0 || wait)) {
      IX -= gBlocks[gBlockCount].BaseX;
      IY -= gBlocks[gBlockCount].BaseY;
    }
    // A multiple insert of a block never defined records one copy (it is never placed); a
    // copy that placed nothing means the others place nothing either; at most a million
    // copies wait for a block defined later.
    constexpr std::int64_t kMaxWaitingCopies = 1000000;
    std::int64_t waiting = 0;
    for (std::int32_t row = 0; row < rows; ++row) {
      for (std::int32_t column = 0; column < columns; ++column) {
        // The copy's offset turns with the insert.
        float ox = static_cast<float>(column * columnStep), oy = static_cast<float>(row * rowStep);
        RotatePoint(ox, oy, R);
        if (b == 0 || wait) {
          RecordPendingInsert(name, IX + ox, IY + oy, R, SX, SY);
          if (!gInBlock || ++waiting >= kMaxWaitingCopies) return true;
          continue;
        }
        const std::int32_t seqBefore = gSeqCount;
        const std::int64_t spoolBefore = gInBlock && gBlockFile != 0 ? vb::Position(gBlockFile) : 0;
        if (!PlaceBlock(b, IX + ox, IY + oy, R, SX, SY)) {
          return false;
        }
        const std::int64_t spoolAfter = gInBlock && gBlockFile != 0 ? vb::Position(gBlockFile) : 0;
        if (gSeqCount == seqBefore && spoolAfter == spoolBefore) return true;
      }
    }
    return true;
  } catch (...) {
    Fail("DXFBlockInsert");
  }
}

bool DrawingStore::PlaceBlock(std::int32_t block, double IX, double IY, float R, float SX, float SY) {
  const Placing t(IX, IY, R, SX, SY);
  auto layerOf = [&](std::string_view v) {
    const std::int32_t id = LngVal(v);
    return id == 1 ? std::int32_t{gInsertLayer} : id;
  };
  // A placed record goes into the spool file of the block being defined, or into the store
  // (placed records are never redline: the records' default).
  auto keep = [&](const auto& r, auto writeSpool) {
    if (gInBlock) {
      (this->*writeSpool)(gBlockFile, r);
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
        return keep(r, &DrawingStore::WriteSpoolLine);
      }
      case kPolySeg: {
        PolySegRec r;
        t.Apply(SngVal(f[0]), SngVal(f[1]), r.X1, r.Y1);
        t.Apply(SngVal(f[2]), SngVal(f[3]), r.X2, r.Y2);
        r.Color = LngVal(f[4]);
        r.LayerID = layerOf(f[5]);
        r.Width = SngVal(f[6]);
        r.Bulge = 0;
        return keep(r, &DrawingStore::WriteSpoolSegment);
      }
      case kText: {
        TextRec r;
        t.Apply(SngVal(f[0]), SngVal(f[1]), r.X, r.Y);
        const std::string_view text = f[2];
        // A mirrored copy (negative X scale) keeps its texts upright and readable.
        r.Height = t.Checked(SngVal(f[3]) * std::fabs(SX));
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
        if (gNewerEntities && !text.empty() && text[0] == '\x01') {
          KeepText(text.substr(1), r);  // a text with characters outside Windows-1252
        } else {
          r.Text = text;
        }
        return AppendText(r, Growth::Placing);
      }
      case kCircle: {
        CircleRec r;
        t.Apply(SngVal(f[0]), SngVal(f[1]), r.X, r.Y);
        r.Radius = t.Checked(SngVal(f[2]) * std::fabs(SX));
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
        return keep(r, &DrawingStore::WriteSpoolCircle);
      }
      case kSolid: {
        SolidRec r;
        t.Apply(SngVal(f[0]), SngVal(f[1]), r.X1, r.Y1);
        t.Apply(SngVal(f[2]), SngVal(f[3]), r.X2, r.Y2);
        t.Apply(SngVal(f[4]), SngVal(f[5]), r.X3, r.Y3);
        t.Apply(SngVal(f[6]), SngVal(f[7]), r.X4, r.Y4);
        r.LayerID = layerOf(f[8]);
        r.Color = LngVal(f[9]);
        return keep(r, &DrawingStore::WriteSpoolSolid);
      }
      case kPoint: {
        PointRec r;
        t.Apply(SngVal(f[0]), SngVal(f[1]), r.X, r.Y);
        r.Color = LngVal(f[2]);
        r.LayerID = layerOf(f[3]);
        return keep(r, &DrawingStore::WriteSpoolPoint);
      }
      case kHatch: {
        HatchRec r;
        if (!ReadSpoolHatch(f, r)) return true;
        r.LayerID = layerOf(std::to_string(r.LayerID));
        for (std::size_t i = 0; i + 1 < r.XY.size(); i += 2) {
          t.Apply(r.XY[i], r.XY[i + 1], r.XY[i], r.XY[i + 1]);
        }
        if (gInBlock) {
          WriteSpoolHatch(*this, gBlockFile, r, 0, 0);
          return true;
        }
        return AppendHatch(r, Growth::Placing);
      }
      default:
        return true;
    }
  });
}

// --- DIMENSION ----------------------------------------------------------------------------

bool DrawingStore::DXFDimension() {
  try {
    LoadEntity();
    const std::string name = gGroupValue[2];
    const std::int32_t layer = SetLayerID(gGroupValue[8]);
    const float DX = SngVal(gGroupValue[12]);
    const float DY = SngVal(gGroupValue[22]);
    const std::int32_t b = FindBlock(name);
    if (b == 0) {
      // Inside a definition the dimension's block may still follow: it waits for it.
      if (gInBlock) {
        mPendingDimensions[name].push_back(PendingDimension{layer, DX, DY});
      }
      return true;
    }
    return PlaceDimension(b, layer, DX, DY);
  } catch (...) {
    Fail("");
  }
}

bool DrawingStore::PlaceWaitingDimensions() {
  if (mPendingDimensions.empty() || gBlockCount == 0) {
    return true;
  }
  try {
    const std::int32_t b = gBlockCount;
    const auto it = mPendingDimensions.find(gBlocks[b].Name);
    if (it == mPendingDimensions.end() || FindBlock(gBlocks[b].Name) != b) {
      return true;
    }
    const std::vector<PendingDimension> waiting = std::move(it->second);
    mPendingDimensions.erase(it);
    for (const PendingDimension& p : waiting) {
      if (!PlaceDimension(b, p.LayerID, p.X, p.Y)) {
        return false;
      }
    }
    return true;
  } catch (...) {
    Fail("");
  }
}

bool DrawingStore::PlaceDimension(std::int32_t b, std::int32_t layer, float DX, float DY) {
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
        if (gNewerEntities && !f[2].empty() && f[2][0] == '\x01') {
          KeepText(Utf8Prefix(f[2].substr(1), 60), r);
        } else {
          r.Text = f[2].substr(0, 60);
        }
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
}

}  // namespace pictor
