// The drawing store: the tables of one loaded drawing (or of several merged), the block and
// pending-insert tables, the extents, and the reader state of a load. The load driver, the
// entity readers and the block placing are its members; it knows nothing of views or
// drawing. The control (DXF) owns one and is its StoreHost.
//
// Where each part lives:
//   store.cpp            InitDB, ExpandSeqArray, CheckExtents, SetLayerID, appends, invariants
//   load_driver.cpp      LoadDXF, MakeSureFileIsDXF, LoadEntity, the keyword dispatch
//   readers.cpp          layer table, header extents, simple entities
//   polyline_reader.cpp  DXFPoly
//   text_readers.cpp     DXFText, DXFAttrib, FontForStyle, control codes
//   blocks.cpp           DXFBlock, DXFBlockInsert, DXFDimension, spool folders
//   pending_inserts.cpp  the placing order of the pending inserts
#pragma once

#include <array>
#include <map>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/vb/files.h"
#include "viewer/store/group_pairs.h"
#include "viewer/store/hatch.h"
#include "viewer/store/ocs.h"
#include "viewer/store/records.h"
#include "viewer/store/store_host.h"

namespace pictor {

// The values of one entity by group code, as LoadEntity collects them. Only the codes set by
// the last entity are cleared for the next one.
class GroupValues {
 public:
  static constexpr int kCodes = 251;
  const std::string& operator[](int code) const { return values_[static_cast<std::size_t>(code)]; }
  void Set(int code, std::string_view value);
  void Clear();
  // The group-3 chunks of the entity in file order (MTEXT continuation text).
  const std::string& Chunks3() const { return chunks3_; }

 private:
  std::array<std::string, kCodes> values_{};
  std::vector<int> used_;
  std::string chunks3_;
};

// The block spool-file folder used for one load when TmpFileNamePath names no usable folder.
class PrivateSpoolFolder {
 public:
  PrivateSpoolFolder() = default;
  ~PrivateSpoolFolder();
  PrivateSpoolFolder(const PrivateSpoolFolder&) = delete;
  PrivateSpoolFolder& operator=(const PrivateSpoolFolder&) = delete;
  // The folder with a trailing "/", made on first use (mode 0700 under the system's
  // temporary folder).
  const std::string& Path();
  // Removes the folder (it must be empty by then) and forgets it.
  void Remove() noexcept;

 private:
  std::string path_;
};

class DrawingStore {
 public:
  explicit DrawingStore(StoreHost& host);
  ~DrawingStore();
  DrawingStore(const DrawingStore&) = delete;
  DrawingStore& operator=(const DrawingStore&) = delete;

  // ===== Tables =============================================================================
  Table<SeqEntry> gSeqArray;
  std::int32_t gSeqCount = 0;
  Table<LineRec> gLines;
  std::int32_t gLineCount = 0;
  Table<PolySegRec> gPolys;
  std::int32_t gPolyCount = 0;
  Table<TextRec> gTexts;
  std::int32_t gTextCount = 0;
  Table<CircleRec> gCircles;
  std::int32_t gCircleCount = 0;
  Table<SolidRec> gSolids;
  std::int32_t gSolidCount = 0;
  Table<PointRec> gPoints;
  std::int32_t gPointCount = 0;
  Table<AttribRec> gAttribs;
  std::int32_t gAttribCount = 0;
  Table<BlockRec> gBlocks;
  std::int32_t gBlockCount = 0;
  Table<PendingInsertRec> gPendingInserts;
  std::int32_t gPendingInsertCount = 0;
  ZoomRect gExtents;
  std::int32_t gExtentsFromHeader = kFalse;
  std::int16_t gGotExtMin = kFalse;
  std::int16_t gGotExtMax = kFalse;
  std::int32_t gColourByLayer = kFalse;

  bool InitDB(bool Reset);
  bool ExpandSeqArray();
  void CheckExtents(double X1, double Y1, double X2, double Y2);
  // What the readers call for an entity's points: the extents of the entities read grow, and
  // gExtents through CheckExtents while the header has not given them.
  void GrowExtents(double X1, double Y1, double X2, double Y2);
  std::int16_t SetLayerID(std::string_view LayerName);
  // The growth step of the entity tables: 0 while reading the file, 1 while placing an INSERT
  // or DIMENSION (steps 100/50/10 or 5).
  enum class Growth { Reading, Placing };
  // Appends a record and its drawing-order entry (returns false when the drawing-order table
  // could not grow).
  bool AppendLine(const LineRec& rec, Growth growth);
  bool AppendPoly(const PolySegRec& rec, Growth growth);
  bool AppendText(const TextRec& rec, Growth growth);
  bool AppendCircle(const CircleRec& rec, Growth growth);
  bool AppendSolid(const SolidRec& rec, Growth growth);
  bool AppendPoint(const PointRec& rec, Growth growth);
  bool AppendAttrib(const AttribRec& rec);
  // Checks the store's invariants: every drawing-order entry names a valid row of its table,
  // every row 1..count of every entity table is named exactly once, counts lie within the
  // upper bounds, layer ids lie within 0..Layers().Count(). Returns the first violation, or
  // an empty string.
  std::string ValidateStore();

  // ===== Reader state of a load =============================================================
  std::string gCurrentFile;
  int gDXFFile = 0;                 // handle number; 0 when closed
  std::int64_t gDXFFileLength = 0;
  std::string gCurrentLine;
  GroupValues gGroupValue;
  std::string gCRLF;
  std::int16_t gInEntities = kFalse;
  std::int32_t gInBlock = kFalse;
  int gBlockFile = 0;               // handle number; 0 when closed
  std::string gCurrentBlockName;
  std::int32_t gSpoolCounter = 0;
  std::int16_t gInsertLayer = 0;

  // ===== Newer drawings (newer_readers.cpp) =================================================
  // Set by the control before each load: read the entities of newer drawings too.
  bool gNewerEntities = false;
  // $ACADVER of the file being read is AC1021 or later: its texts are UTF-8.
  bool gUtf8Texts = false;
  // The true colour (group 420) of the entity read last; empty when it has none.
  std::string gTrueColour;
  // Filled regions (solid HATCHes), entity type 8.
  Table<HatchRec> gHatches;
  std::int32_t gHatchCount = 0;
  bool AppendHatch(const HatchRec& rec, Growth growth);
  // Texts that need characters outside Windows-1252, as UTF-8: TextRec::Unicode is the
  // 1-based row here (0: the record's Text is the whole text).
  std::vector<std::string> gUnicodeTexts;
  // Entity kinds the last load skipped (not drawn), by name, with their counts.
  std::map<std::string, std::int32_t, std::less<>> gSkipped;
  void CountSkipped(std::string_view name);
  // The entity's pairs in file order (for entities whose groups repeat).
  GroupPairs gPairs;
  void LoadEntityPairs();
  // LWPOLYLINE, ELLIPSE, SPLINE, TRACE and HATCH.
  bool DXFNewerEntity(std::string_view name);
  // The polyline segment P-N with bulge BULGE as an arc or a chain (X multiplied by E), into
  // the store or the spool file of the block being read; false when the store is full.
  bool StoreBulgedSegment(double px, double py, double nx, double ny, double bulge, double E,
                          float width, std::int32_t layer, std::int32_t colour);
  // The object coordinate system of the entity just read (groups 210, 220, 230).
  Ocs EntityOcs() const;
  // A CIRCLE or ARC, a SOLID of a plane other than the world's, in world coordinates.
  bool StoreOcsCircle(const Ocs& ocs, const CircleRec& r);
  bool StoreOcsSolid(const Ocs& ocs, const SolidRec& r);
  // The point and rotation of the TEXT or ATTRIB just read, from its plane into world
  // coordinates (only when newer entities are read).
  void TextToWorld(float& X, float& Y, float& rotation) const;
  // The colour of the entity just read on LAYER: its true colour (when newer entities are
  // read), else group 62 through AciToRgb, else the layer's colour at this moment.
  std::int32_t ColourOf(std::int32_t layer);
  // The text of the entity just read, as the store keeps it: Windows-1252 in TEXT (cut to
  // 100 characters), with the whole text as UTF-8 in gUnicodeTexts when it needs more.
  void KeepText(std::string_view utf8, TextRec& r);
  // The text as a spool file keeps it: Windows-1252 when it has only such characters,
  // otherwise a 0x01 mark followed by the UTF-8 (only with newer entities).
  std::string SpoolTextOf(const std::string& text) const;

  // Reads FileName into the store (Regen's loading step); True when every reader succeeded.
  std::int32_t LoadDXF(const std::string& FileName);
  bool MakeSureFileIsDXF(const std::string& FileName);
  std::int16_t LoadEntity();
  bool SkipEntity();
  // Reads the next line of the drawing file into gCurrentLine (62 at the end).
  void ReadDrawingLine();

  // Readers (each returns the status that becomes the driver's status).
  bool DXFNewLayer();
  bool DXFMinExtents();
  bool DXFMaxExtents();
  bool DXFLine();
  bool DXFPoint();
  bool DXFCircle();
  bool DXFSolid();
  bool DXF3DFace();
  bool DXFPoly();
  bool DXFText(bool isMText);
  bool DXFAttrib();
  bool DXFBlock();
  void DXFEndBlock();
  bool DXFBlockInsert(std::int32_t PendingNo);
  bool DXFDimension();
  void FontForStyle(std::string& style, float& scalar) const;

  // ===== Block spool files (spool.cpp) ======================================================
  // Records: two lines each, the entity type code and then the values separated by commas
  // (strings in double quotes).
  // Line: X1, Y1, X2, Y2, Color, LayerID, 1, LineType.
  void WriteSpoolLine(int handle, const LineRec& r);
  // Segment: X1, Y1, X2, Y2, Color, LayerID, Width (no bulge).
  void WriteSpoolSegment(int handle, const PolySegRec& r);
  // Text: X, Y, Text, Height, Rotation, HorzAlign, Underline, LayerID, Color, FontName, FontScalar.
  void WriteSpoolText(int handle, float X, float Y, std::string_view text, const TextRec& r);
  // Circle: X, Y, Radius, StartAngle, EndAngle, LayerID, Color, LineType.
  void WriteSpoolCircle(int handle, const CircleRec& r);
  // Solid: X1, Y1, ... X4, Y4, LayerID, Color.
  void WriteSpoolSolid(int handle, const SolidRec& r);
  // Point: X, Y, Color, LayerID.
  void WriteSpoolPoint(int handle, const PointRec& r);
  // Any record: its type code and values, charged to the bounds of the load.
  void WriteSpoolRecord(int handle, char type, std::initializer_list<vb::Field> fields);

  // ===== Bounds of a load ===================================================================
  // The rows of the store and the spool records written in this load together stay within
  // MaxEntities, the bytes of this load's spool files within SpoolBudget: a row or record
  // that would pass either raises Out of memory (7) before it is stored or written.
  void ChargeEntity();
  std::int64_t SpoolRecordsWritten() const { return mSpoolRecords; }
  std::int64_t SpoolBytesWritten() const { return mSpoolBytes; }

  // The layer collection of the owning control.
  DXFLayers& Layers() { return host_.Layers(); }
  StoreHost& Host() { return host_; }

  // Closes the drawing and spool files a load holds open (nothing raises).
  void CloseLoadFiles() noexcept;
  // Deletes the spool files of the blocks 1..gBlockCount and the private spool folder.
  void DeleteSpoolFiles() noexcept;

  // The standard handler of a store routine: mouse pointer to the default, the picture
  // cleared, " ->  ROUTINE." appended, raised again with the control's number. Call inside a
  // catch block.
  [[noreturn]] void Fail(std::string_view routine);
  // The same without clearing the picture (LoadDXF's own handler).
  [[noreturn]] void FailKeepPicture(std::string_view routine);

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::string SpoolFolder();
  bool PlaceBlock(std::int32_t block, double IX, double IY, float R, float SX, float SY);
  std::int32_t FindBlock(std::string_view name);
  int OpenSpoolForReading(std::int32_t block);
  void DispatchLine(int before, bool& status, bool& firstLayer);
  // The pending inserts (pending_inserts.cpp, where their placing order is described).
  void RecordPendingInsert(const std::string& name, double IX, double IY, float R, float SX,
                           float SY);
  std::unordered_map<std::string, std::vector<std::int32_t>> PendingByTarget();
  std::vector<std::int32_t> PendingPlacingOrder();
  bool PlacePendingInsert(std::int32_t PendingNo);
  bool PlacePendingInserts();
  // Dimensions read inside a definition before their block: placed into the drawing at the
  // ENDBLK of that block.
  bool PlaceDimension(std::int32_t block, std::int32_t layer, float DX, float DY);
  bool PlaceWaitingDimensions();
  struct PendingDimension {
    std::int32_t LayerID;
    float X, Y;
  };
  std::unordered_map<std::string, std::vector<PendingDimension>, NameHash, std::equal_to<>>
      mPendingDimensions;

  // A load's extents start empty; at its end, header extents that are the empty-drawing
  // marker ($EXTMIN above $EXTMAX on an axis) or a single point give way to the extents of
  // the entities read.
  void StartExtents();
  void SettleExtents();

  StoreHost& host_;
  std::int64_t mSpoolRecords = 0;
  std::int64_t mSpoolBytes = 0;
  std::string mSpoolValues;
  // The extents of the entities read in this load, whatever the header says.
  ZoomRect mEntityExtents;
  // The folder spool files go to when TmpFileNamePath names none (one per load).
  PrivateSpoolFolder mPrivateSpool;

  // The section the driver is in ("ENTITIES", "BLOCKS", ...) and the name that followed the
  // last "0" line, for counting skipped entities.
  std::string mSection;
  std::string mLastZero;
  // What the last line read was, for the keyword rule: a keyword counts only on the line that
  // follows a group-code line "0" (section names after "2", header variables after "9").
  int mPrevCode = -1;
  // Name index of the layer collection during a load (upper-cased trimmed name -> first id).
  std::unordered_map<std::string, std::int16_t, NameHash, std::equal_to<>> mLayerIndex;
  bool mLayerIndexLive = false;
  std::int32_t mLayerIndexCount = 0;
  std::uint64_t mLayerIndexGeneration = 0;
  std::string mKeyBuffer;
  // Block names -> first block of that name, for the blocks 1..mBlockIndexCount.
  std::unordered_map<std::string, std::int32_t, NameHash, std::equal_to<>> mBlockIndex;
  std::int32_t mBlockIndexCount = 0;
};

}  // namespace pictor
