// The DXF viewer control: its public properties and methods, the drawing store the readers
// fill, the reader and block state of a load, and the view state the drawing pass keeps.
//
// Where each part lives:
//   viewer/control/dxf.cpp            properties, persistence, life cycle, Refresh/DXFRefresh/Clear
//   viewer/control/layers.cpp         DXFLayers
//   viewer/control/errors.cpp         the error convention
//   viewer/store/store.cpp            InitDB, ExpandSeqArray, CheckExtents, SetLayerID, appends
//   viewer/store/load_driver.cpp      Regen's loading steps, LoadDXF, MakeSureFileIsDXF, LoadEntity
//   viewer/store/readers.cpp          layer table, header extents, simple entities, conversions
//   viewer/store/polyline_reader.cpp  DXFPoly
//   viewer/store/text_readers.cpp     DXFText, DXFAttrib, FontForStyle, control codes
//   viewer/store/blocks.cpp           DXFBlock, DXFBlockInsert, DXFDimension, spool files
//   viewer/control/view_transforms.cpp, drawing_pass.cpp, primitives.cpp: view transforms,
//   the drawing pass Zoom, the primitives and the picPictor operations below.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/activex/host.h"
#include "platform/activex/picture_box.h"
#include "platform/activex/property_bag.h"
#include "viewer/control/drawing_pass.h"
#include "viewer/control/errors.h"
#include "viewer/control/layers.h"
#include "viewer/control/view_transforms.h"
#include "viewer/output/app_printer.h"
#include "viewer/store/records.h"

namespace pictor {

// --- Enumerations of the type library ------------------------------------------------------

enum ZoomFunctionEnum : std::int32_t {
  dxfWindow = 0,
  dxfDrillDown = 1,
  dxfPan = 2,
  dxfRedLineText = 3,
  dxfRedLineLine = 4,
  dxfRedLineCircle = 5,
};
enum HorzAlignEnum : std::int32_t { dxfLeft = 0, dxfCenter = 1, dxfRight = 2 };
enum CoordSystem : std::int32_t { dxfPixel = 0, dxfRealWorld = 1 };
enum DispAttribsEnum : std::int32_t { dxfAttribsOff = 0, dxfAttribsOn = 1 };
enum PlotSizeEnum : std::int32_t { dxfExtents = 0, dxfCurrentView = 1 };
enum MergeEnum : std::int32_t { dxfMergeNew = 0, dxfMergeAdd = 1 };
// What an export achieved (LastExport).
enum ExportOutcomeEnum : std::int32_t { dxfExportNone = 0, dxfExportFile = 1, dxfExportClipboard = 2 };

// The system colour for window backgrounds, BackColor's default.
constexpr std::int32_t kSystemWindowBackground = static_cast<std::int32_t>(0x80000005u);

// --- The status box the loader draws its progress bar on ------------------------------------

// The few operations of the status picture box that a load uses. The control owns one; the
// default keeps its drawing in memory (a host or test may install a picture box adapter).
class StatusBox {
 public:
  virtual ~StatusBox() = default;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
  virtual void Cls() = 0;
  virtual float ScaleWidth() const = 0;
  virtual float ScaleHeight() const = 0;
  // Line (x1, y1)-(x2, y2), colour, BF: a filled box.
  virtual void FillBox(float x1, float y1, float x2, float y2, std::int32_t colour) = 0;
  virtual void Refresh() = 0;
  virtual void Move(float left, float top, float width, float height) = 0;
};

// The status box as the control has it: a picture box as wide as the control at its bottom
// edge, hidden except while a drawing loads.
class PictureStatusBox : public StatusBox {
 public:
  PictureStatusBox();
  void SetVisible(bool visible) override { box_.SetVisible(visible); }
  bool Visible() const override { return box_.Visible(); }
  void Cls() override { box_.Cls(); }
  float ScaleWidth() const override { return static_cast<float>(box_.ScaleWidth()); }
  float ScaleHeight() const override { return static_cast<float>(box_.ScaleHeight()); }
  void FillBox(float x1, float y1, float x2, float y2, std::int32_t colour) override;
  void Refresh() override { box_.Refresh(); }
  void Move(float left, float top, float width, float height) override;
  activex::PictureBox& Box() { return box_; }

 private:
  activex::PictureBox box_;
};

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

class DXF {
 public:
  DXF();
  ~DXF();
  DXF(const DXF&) = delete;
  DXF& operator=(const DXF&) = delete;

  // ===== Public properties (get / set) ======================================================
  float OnTheSpotZoomPctLeft() const { return mOnTheSpotZoomPctLeft; }
  void OnTheSpotZoomPctLeft(float value);
  float OnTheSpotZoomPctRight() const { return mOnTheSpotZoomPctRight; }
  void OnTheSpotZoomPctRight(float value);
  std::int32_t BackColor() const { return mBackColor; }
  void BackColor(std::int32_t value);
  ZoomFunctionEnum ZoomFunction() const { return gZoomFunction; }
  void ZoomFunction(ZoomFunctionEnum value);
  const std::string& filename() const { return mFileName; }
  void filename(std::string_view value);
  DispAttribsEnum DisplayAttributes() const { return mDisplayAttributes; }
  void DisplayAttributes(DispAttribsEnum value);
  float RedlineTextHeight() const { return mRedlineTextHeight; }
  void RedlineTextHeight(float value);
  bool Enabled() const { return mEnabled; }
  void Enabled(bool value);
  const std::string& PropFontName() const { return mPropFontName; }
  void PropFontName(std::string_view value);
  float PropFontScalar() const { return mPropFontScalar; }
  void PropFontScalar(float value);
  const std::string& MonoFontName() const { return mMonoFontName; }
  void MonoFontName(std::string_view value);
  float MonoFontScalar() const { return mMonoFontScalar; }
  void MonoFontScalar(float value);
  const std::string& TmpFileNamePath() const { return mTmpFileNamePath; }
  void TmpFileNamePath(std::string_view value);
  bool PrintAllBlack() const { return mPrintAllBlack; }
  void PrintAllBlack(bool value);
  // The layer collection (made empty on first use, never replaced).
  DXFLayers& Layers();
  // Public Integer: False while a load runs, True after a load ended normally.
  std::int16_t giDXFComplete = kFalse;

  // ===== Life cycle =========================================================================
  // A new instance on a host form: every property takes its default (done by the constructor).
  void InitProperties();
  // Restores every property from BAG (by bag name, with the defaults).
  void ReadProperties(const activex::PropertyBag& bag);
  // Saves every property into BAG.
  void WriteProperties(activex::PropertyBag& bag) const;
  // The control's new size in pixels: picPictor takes the full height, the status box the full
  // width at the bottom edge. Nothing is redrawn.
  void Resize(float width, float height);

  // The container's property-change notification (may be null: nobody listens).
  void SetPropertyChangeSink(activex::PropertyChangeSink* sink) { mNotify = sink; }
  // Replaces the status box (the default is a MemoryStatusBox).
  void SetStatusBox(std::unique_ptr<StatusBox> box);
  StatusBox& picStatusBar() { return *mStatusBar; }

  // ===== Public methods of this shell and the loader ========================================
  // Loads `filename` (replacing or, with dxfMergeAdd, adding to the drawing) and draws the
  // extents; 0 when no file name is set, otherwise the drawing pass's result.
  std::int32_t Regen(MergeEnum Merge = dxfMergeNew);
  // Redraws at the current window; reports failures through STRERROR instead of raising.
  bool Refresh(std::string& strError);
  // Redraws at the current window; the drawing pass's result (True -1 / False 0).
  std::int16_t DXFRefresh();
  // Clears the picture; store, view and layers stay.
  void Clear();

  // ===== Drawing store ======================================================================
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
  bool gDrawingShown = false;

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

  // ===== View state (kept by the view transforms and the drawing pass) =====================
  ZoomRect gCurrentZoom;
  float gScale = 0;
  float gOriginX = 0;
  float gOriginY = 0;
  std::int32_t gPixelWidth = 0;
  std::int32_t gPixelHeight = 0;
  std::intptr_t gViewRegion = 0;
  float gScrollLastV = 0;
  float gScrollLastH = 0;
  std::array<ZoomRect, 5> gPrevZoom{};   // slots 0..3 used
  ZoomFunctionEnum gZoomFunction = dxfDrillDown;

  // The drawing pass: draws WINDOW on the screen picture box (metafile context 0, printer
  // flag 0), on the printer or into a metafile; returns the pass's result.
  bool Zoom(const ZoomRect& window, std::intptr_t metafileDC = 0, std::int16_t printerFlag = 0);
  // ----- View transforms, drawing pass, primitives (view_transforms.cpp, drawing_pass.cpp,
  // primitives.cpp) -----
  // The picture box everything is drawn on.
  activex::PictureBox picPictor;
  // The printer a printer pass draws on (set by printing; none by default).
  PassPrinter* gPrinter = nullptr;
  // Public conversions between drawing units and pixels of the current pass / the screen.
  std::int32_t CvtX(float X);
  std::int32_t CvtY(float Y);
  float IntToRealX(double XPixel);
  float IntToRealY(double YPixel);
  bool GetCurrentZoom(float& Left, float& top, float& right, float& bottom) const;
  std::int16_t VerticalScroll(float DeltaY);
  std::int16_t HorizontalScroll(float DeltaX);
  // Brings the picture box to the front, clears it and draws the extents.
  bool ZoomExtents();
  void SetTransform(std::int32_t pixelHeight, float originX, float originY, float scale);
  // The visibility test of a pixel box against gViewRegion.
  bool BoxIsVisible(const PixelRect& box) const;
  // Display rules and primitives.
  bool LayerIsOn(std::int32_t LayerID);
  std::int32_t EntityColour(std::int32_t LayerID, std::int32_t Color);
  std::int32_t TextPixelHeight(float FontScalar, float Height);
  void TextExtent(gdi::HDC dc, std::string_view text, std::int16_t& width, std::int16_t& height);
  void DrawLine(gdi::HDC dc, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                std::int32_t penWidth, std::int32_t colour, std::int32_t penStyle);
  void DrawEllipse(gdi::HDC dc, const PixelRect& box, std::int32_t colour, std::int32_t penStyle);
  void DrawArc(gdi::HDC dc, const PixelRect& box, std::int32_t xs, std::int32_t ys,
               std::int32_t xe, std::int32_t ye, std::int32_t colour, std::int32_t penStyle);
  bool FillSolid(gdi::HDC dc, const gdi::POINT (&corners)[4], std::int32_t colour);
  void DrawPoint(gdi::HDC dc, std::int32_t x, std::int32_t y, std::int32_t colour);
  void DrawTextAt(gdi::HDC dc, std::string_view text, std::int32_t x, std::int32_t y,
                  std::int32_t pixelHeight, float rotation, std::int32_t alignment,
                  std::int32_t colour, std::string_view fontName);
  // One entity of the drawing-order table (the pass's per-entity rules).
  void DrawEntity(gdi::HDC dc, std::int32_t entityType, std::int32_t index, bool measure);

  // picPictor operations the shell and the loader use (view_transforms.cpp).
  void PictureCls();                         // picPictor.Cls
  void PicturePrepare();                     // Cls, ScaleMode pixels (3), AutoRedraw on
  void PictureBringToFront();                // picPictor.ZOrder
  void PictureRefresh();                     // picPictor.Refresh
  void PictureBackColorChanged();            // mBackColor now holds the background colour
  void PictureResize(float width, float height);  // picPictor: full height of the control

  // ===== Printing, metafile export, About box (viewer/output/) ==============================
  // Makes the installed printer whose device name equals APPPRINTER's (case counts) current and
  // gives it APPPRINTER's orientation, paper size and paper bin; True also when none matched.
  bool SetPrinter(const AppPrinter& AppPrinter);
  // Sets the non-zero codes on the current printer; False with the reason in STRERROR.
  bool SetPrinterDetail(std::string& strError, std::int16_t Orientation, std::int16_t PaperSize,
                        std::int16_t PaperBin);
  // Prints the extents (dxfExtents) or the window on screen (any other value); always True.
  bool Plot(std::int16_t& PlotSize);
  // Records the view on screen as an enhanced metafile into FILENAME, or onto the clipboard
  // when none is given; a name ending in ".wmf" (or a failed creation) writes a placeable
  // Windows metafile instead. Always 0; LastExport tells what was written.
  std::int16_t SaveWMF(const std::optional<std::string>& filename = std::nullopt);
  std::int16_t SaveWMFOld(const std::optional<std::string>& filename = std::nullopt);
  // What the last SaveWMF or SaveWMFOld achieved, and why nothing was written.
  ExportOutcomeEnum LastExport() const { return mLastExport; }
  const std::string& LastExportMessage() const { return mLastExportMessage; }
  // Shows the About box (frmAbout) modally.
  void About();

  // ===== Error convention ===================================================================
  // The standard handler: mouse pointer to the default, picPictor cleared, " ->  ROUTINE."
  // appended, raised again with the control's number. Call inside a catch block.
  [[noreturn]] void Fail(std::string_view routine);
  // The same without clearing the picture (LoadDXF's own handler).
  [[noreturn]] void FailKeepPicture(std::string_view routine);

  // The folder spool files go to when TmpFileNamePath names none (one per load).
  PrivateSpoolFolder mPrivateSpool;

 private:
  void SavePlaceableWMF(const std::string& path);
  void ExportDone(ExportOutcomeEnum outcome, std::string message);
  ExportOutcomeEnum mLastExport = dxfExportNone;
  std::string mLastExportMessage;
  void NotifyChanged(std::string_view bagName);
  void DeleteSpoolFiles() noexcept;
  void CloseLoadFiles() noexcept;
  std::string SpoolFolder();
  bool PlaceBlock(std::int32_t block, double IX, double IY, float R, float SX, float SY);
  std::int32_t FindBlock(std::string_view name);
  int OpenSpoolForReading(std::int32_t block);
  void DispatchLine(int before, bool& status, bool& firstLayer);
  bool PlacePendingInserts();

  // Property values.
  float mOnTheSpotZoomPctLeft = 200;
  float mOnTheSpotZoomPctRight = 50;
  std::int32_t mBackColor = kSystemWindowBackground;
  std::string mFileName;
  DispAttribsEnum mDisplayAttributes = dxfAttribsOff;
  float mRedlineTextHeight = 1;
  bool mEnabled = false;
  std::string mPropFontName = "Arial";
  float mPropFontScalar = 1;
  std::string mMonoFontName = "Courier New";
  float mMonoFontScalar = 1;
  std::string mTmpFileNamePath;
  bool mPrintAllBlack = false;
  std::int16_t mAbout = 0;

  activex::PropertyChangeSink* mNotify = nullptr;
  std::unique_ptr<StatusBox> mStatusBar;
  std::unique_ptr<DXFLayers> mLayers;

  // What the last line read was, for the keyword rule: a keyword counts only on the line that
  // follows a group-code line "0" (section names after "2", header variables after "9").
  int mPrevCode = -1;
  // Name index of the layer collection during a load (upper-cased trimmed name -> first id).
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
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
