// The DXF load driver: the loading step of Regen, the file check, the line loop that hands each
// keyword to its reader, the group reader LoadEntity and the end-of-load clean-up.
//
// Keyword rule: an entity keyword counts only on the line that follows a group-code line "0"
// (including the "0" at which LoadEntity stopped); "ENTITIES" and the layer table's name
// only after a "2", "$EXTMIN" and "$EXTMAX" only after a "9". Value lines of records the
// driver skips (a HATCH pattern named SOLID, a block record named CIRCLE) thus start nothing.
#include <cmath>
#include <vector>

#include "platform/vb/files.h"
#include "viewer/store/drawing_store.h"
#include "viewer/control/errors.h"
#include "viewer/control/layers.h"
#include "viewer/store/conversions.h"
#include "viewer/store/mtext_format.h"

namespace pictor {

namespace {

// The group code a line stands for when it may be a code line "0", "2" or "9"; -1 otherwise.
int CodeOfLine(std::string_view line) {
  line = TrimBlanks(line);
  if (line.size() == 1 && (line[0] == '0' || line[0] == '2' || line[0] == '9')) {
    return line[0] - '0';
  }
  return -1;
}

// The entity names the driver hands to a reader of its own (or that belong to one).
bool IsReadKind(std::string_view n) {
  return n == "LINE" || n == "ARC" || n == "CIRCLE" || n == "POINT" || n == "POLYLINE" ||
         n == "TEXT" || n == "MTEXT" || n == "SOLID" || n == "3DFACE" || n == "INSERT" ||
         n == "DIMENSION" || n == "ATTRIB" || n == "BLOCK" || n == "ENDBLK" || n == "SEQEND" ||
         n == "ENDSEC" || n == "SECTION";
}

// Entity names are capitals, digits and underscores with at least one capital; the value line
// after a "0" that is no code line (a layer named 0 in records the driver reads line by line)
// is a group code or some other value instead.
bool LooksLikeEntityName(std::string_view n) {
  bool letter = false;
  for (char c : n) {
    if (c >= 'A' && c <= 'Z') {
      letter = true;
    } else if (!((c >= '0' && c <= '9') || c == '_')) {
      return false;
    }
  }
  return letter;
}

// The entities of newer drawings read when the store is told to.
bool IsNewerKind(std::string_view n) {
  return n == "LWPOLYLINE" || n == "ELLIPSE" || n == "SPLINE" || n == "TRACE" || n == "HATCH";
}

}  // namespace

void DrawingStore::ReadDrawingLine() {
  const std::string_view line = vb::LineInput(gDXFFile);
  gCurrentLine.assign(line.data(), line.size());
  mPrevCode = CodeOfLine(line);
}

std::int32_t DrawingStore::LoadDXF(const std::string& FileName) {
  try {
    gCRLF = "\r\n";
    host_.SetDXFComplete(kFalse);
    gInEntities = kFalse;
    host_.RedlineTextHeight(0);
    gDXFFile = vb::FreeFile();
    vb::Open(FileName, vb::FileMode::Input, gDXFFile);
    gDXFFileLength = vb::Length(gDXFFile);
    const double progressStep = 0.05;
    double nextMark = 0.05;
    bool firstLayer = true;
    if (!MakeSureFileIsDXF(FileName)) {
      host_.ErrorCleanUp(false);
      RaiseControlError(FileName + " does not appear to be a DXF file.");
    }
    StartExtents();
    mPendingDimensions.clear();
    mSpoolRecords = 0;
    mSpoolBytes = 0;
    // Layer names are looked up through an index for the length of the load.
    mLayerIndex.clear();
    mLayerIndexCount = 0;
    mLayerIndexGeneration = Layers().Generation();
    mLayerIndexLive = true;
    mBlockIndex.clear();
    mBlockIndexCount = 0;
    mPrevCode = -1;
    mSection.clear();
    mLastZero.clear();
    gSkipped.clear();
    gUtf8Texts = false;
    StatusBox& statusBar = host_.picStatusBar();
    statusBar.SetVisible(true);

    bool status = true;
    while (status && !vb::Eof(gDXFFile)) {
      const int before = mPrevCode;
      ReadDrawingLine();
      double fraction = gDXFFileLength > 0
                            ? static_cast<double>(vb::Position(gDXFFile)) / static_cast<double>(gDXFFileLength)
                            : 1.0;
      if (fraction > 1) {
        fraction = 1;
      }
      if (fraction > nextMark) {
        statusBar.FillBox(0, 0, static_cast<float>(statusBar.ScaleWidth() * fraction),
                          statusBar.ScaleHeight(), 0xFF0000);
        statusBar.Refresh();
        nextMark += progressStep;
      }
      DispatchLine(before, status, firstLayer);
    }
    vb::Close(gDXFFile);
    gDXFFile = 0;
    if (gBlockFile != 0) {
      // A definition the file left without ENDBLK: its spool file is complete now.
      DXFEndBlock();
    }
    mLayerIndexLive = false;
    SettleExtents();
    statusBar.SetVisible(false);
    statusBar.Cls();
    host_.SetDXFComplete(kTrue);
    DeleteSpoolFiles();
    return status ? kTrue : kFalse;
  } catch (...) {
    // Nothing of a failed load stays open or on disk.
    CloseLoadFiles();
    DeleteSpoolFiles();
    mLayerIndexLive = false;
    host_.SetDXFComplete(kFalse);
    FailKeepPicture("LoadDXF");
  }
}

void DrawingStore::DispatchLine(int before, bool& status, bool& firstLayer) {
  const std::string& line = gCurrentLine;
  if (before == 9) {
    if (line == "$EXTMIN") {
      status = DXFMinExtents();
    } else if (line == "$EXTMAX") {
      status = DXFMaxExtents();
    } else if (line == "$ACADVER" && gNewerEntities) {
      LoadEntity();
      gUtf8Texts = AcadVerIsUtf8(gGroupValue[1]);
    }
    return;
  }
  if (before == 2) {
    if (mLastZero == "SECTION") {
      mSection = line;
    }
    if (line == "ENTITIES") {
      gInEntities = kTrue;
      status = PlacePendingInserts();
    } else if (line == "LAYER") {
      firstLayer = false;  // the name of the layer table
    }
    return;
  }
  if (before != 0 || line.empty()) {
    return;
  }
  mLastZero = line;
  if (line == "ENDSEC") {
    mSection.clear();
  }
  if (gNewerEntities && IsNewerKind(line)) {
    status = DXFNewerEntity(mLastZero);
    return;
  }
  if ((mSection == "ENTITIES" || mSection == "BLOCKS") && LooksLikeEntityName(line) && !IsReadKind(line)) {
    CountSkipped(line);  // read line by line and not drawn
  }
  switch (line[0]) {
    case '3':
      if (line == "3DFACE") status = DXF3DFace();
      break;
    case 'A':
      if (line == "ARC") status = DXFCircle();
      else if (line == "ATTRIB") status = DXFAttrib();
      else if (line == "ATTDEF") status = SkipEntity();
      break;
    case 'B':
      if (line == "BLOCK") status = DXFBlock();
      break;
    case 'C':
      if (line == "CIRCLE") status = DXFCircle();
      break;
    case 'D':
      if (line == "DIMENSION") status = DXFDimension();
      break;
    case 'E':
      if (line == "ENDBLK") {
        DXFEndBlock();
        status = PlaceWaitingDimensions();
      }
      break;
    case 'I':
      if (line == "INSERT") status = DXFBlockInsert(0);
      break;
    case 'L':
      if (line == "LINE") {
        status = DXFLine();
      } else if (line == "LAYER") {
        firstLayer = false;
        status = DXFNewLayer();
      }
      break;
    case 'M':
      if (line == "MTEXT") status = DXFText(true);
      break;
    case 'P':
      if (line == "POINT") status = DXFPoint();
      else if (line == "POLYLINE") status = DXFPoly();
      break;
    case 'S':
      if (line == "SOLID") status = DXFSolid();
      break;
    case 'T':
      if (line == "TEXT") status = DXFText(false);
      break;
    default:
      break;
  }
}

bool DrawingStore::MakeSureFileIsDXF(const std::string& FileName) {
  const int handle = vb::FreeFile();
  vb::Open(FileName, vb::FileMode::Input, handle);
  bool found = false;
  try {
    while (!vb::Eof(handle)) {
      const std::string_view line = vb::LineInput(handle);
      gCurrentLine.assign(line.data(), line.size());
      if (TrimBlanks(line) == "SECTION") {
        found = true;
        break;
      }
    }
  } catch (...) {
    vb::Close(handle);
    throw;
  }
  vb::Close(handle);
  return found;
}

std::int16_t DrawingStore::LoadEntity() {
  try {
    gGroupValue.Clear();
    gTrueColour.clear();
    // Group 101 opens an embedded object (the column data of newer MTEXT) that reuses the
    // entity's own codes 10, 11, 40 ... for other values: its pairs are read and dropped, so
    // that they cannot replace the entity's position, direction and height.
    bool inEmbeddedObject = false;
    for (;;) {
      const double number = vb::Val(vb::LineInput(gDXFFile));
      const double code = std::nearbyint(number);
      if (code == 0 || code == 9) {
        mPrevCode = static_cast<int>(code);
        break;
      }
      const std::string_view value = vb::LineInput(gDXFFile);
      if (code == 101) {
        inEmbeddedObject = true;
      } else if (!inEmbeddedObject && code >= 1 && code <= 250) {
        gGroupValue.Set(static_cast<int>(code), value);
      } else if (code == 420 && !inEmbeddedObject && gNewerEntities) {
        gTrueColour.assign(value.data(), value.size());
      }
    }
    return kTrue;
  } catch (...) {
    const std::string description = CurrentErrorDescription(std::current_exception());
    host_.ErrorCleanUp(false);
    RaiseControlError(description + ". Error in LoadEntity.");
  }
}

bool DrawingStore::SkipEntity() {
  LoadEntity();
  return true;
}

void DrawingStore::CloseLoadFiles() noexcept {
  if (gDXFFile != 0) {
    try {
      vb::Close(gDXFFile);
    } catch (...) {
    }
    gDXFFile = 0;
  }
  if (gBlockFile != 0) {
    try {
      vb::Close(gBlockFile);
    } catch (...) {
    }
    gBlockFile = 0;
  }
  gInBlock = kFalse;
}

void DrawingStore::DeleteSpoolFiles() noexcept {
  const std::int32_t n = gBlockCount < gBlocks.UBound() ? gBlockCount : gBlocks.UBound();
  for (std::int32_t i = 1; i <= n; ++i) {
    BlockRec& b = gBlocks[i];
    vb::KillQuietly(b.SpoolFile);
    b.SpoolFile.clear();
  }
  mPrivateSpool.Remove();
}

}  // namespace pictor
