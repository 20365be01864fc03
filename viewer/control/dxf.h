// The DXF viewer control: its public properties and methods.
//
// The control owns one drawing store (viewer/store/drawing_store.h: the tables, the load
// driver, the readers and the block placing) and one view (viewer/control/control_view.h: the
// view state, the drawing pass, the view transforms and the primitives). Store() and View()
// give the control's own parts, its hosts and its tests access to them.
//
// Where each part lives:
//   dxf.cpp              properties, persistence, life cycle, Regen, Refresh/DXFRefresh/Clear,
//                        the error convention of the control's own methods
//   layers.cpp           DXFLayers
//   errors.cpp           the error convention
//   view_transforms.cpp  CvtX, CvtY, IntToRealX, IntToRealY, scrolling, ZoomExtents
//   drawing_pass.cpp     the drawing pass Zoom
//   primitives.cpp       display rules and primitives
//   redline.cpp          DXFAddLine, DXFAddCircle, DXFAddText, Save (the writer is
//                        viewer/store/redline_writer.cpp), DXFReplaceText
//   zoom_tools.cpp       the zoom tools, the previous-zoom stack, the mouse events
//   find.cpp             Find
//   viewer/output/       SetPrinter, SetPrinterDetail, Plot, SaveWMF, SaveWMFOld, About; the
//                        About box and property page models (forms.h)
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/activex/host.h"
#include "platform/activex/property_bag.h"
#include "viewer/control/errors.h"
#include "viewer/control/events.h"
#include "viewer/control/layers.h"
#include "viewer/control/zoom_tools.h"
#include "viewer/output/app_printer.h"
#include "viewer/store/records.h"
#include "viewer/store/store_host.h"

namespace activex {
class PictureBox;
}

namespace pictor {

class DrawingStore;
class ControlView;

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
// The defaults of MaxEntities and SpoolBudget.
constexpr std::int32_t kDefaultMaxEntities = 20000000;
constexpr std::int64_t kDefaultSpoolBudget = std::int64_t{4} << 30;

// The control. As the store's host it hands the store its layers, font and spool-folder
// properties and status box, and does the picture clearing of the error convention.
class DXF final : private StoreHost {
 public:
  DXF();
  ~DXF() override;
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
  float RedlineTextHeight() const override { return mRedlineTextHeight; }
  void RedlineTextHeight(float value) override;
  bool Enabled() const { return mEnabled; }
  void Enabled(bool value);
  const std::string& PropFontName() const override { return mPropFontName; }
  void PropFontName(std::string_view value);
  float PropFontScalar() const override { return mPropFontScalar; }
  void PropFontScalar(float value);
  const std::string& MonoFontName() const override { return mMonoFontName; }
  void MonoFontName(std::string_view value);
  float MonoFontScalar() const override { return mMonoFontScalar; }
  void MonoFontScalar(float value);
  const std::string& TmpFileNamePath() const override { return mTmpFileNamePath; }
  void TmpFileNamePath(std::string_view value) override;
  bool PrintAllBlack() const { return mPrintAllBlack; }
  void PrintAllBlack(bool value);
  // The bounds of a load: the rows of the store and the records written to block spool files
  // together (default 20 000 000), and the bytes of block spool files (default 4 GiB). A load
  // that would pass either fails with "Out of memory" before it does.
  std::int32_t MaxEntities() const override { return mMaxEntities; }
  void MaxEntities(std::int32_t value);
  std::int64_t SpoolBudget() const override { return mSpoolBudget; }
  void SpoolBudget(std::int64_t value);
  // False (the default): drawings are read by the R12 rules alone. True: the entities of
  // newer drawings are read too (LWPOLYLINE, ELLIPSE, SPLINE, TRACE, HATCH, bulges as arcs,
  // object coordinate systems, true colours, Unicode texts, MTEXT formatting, MINSERT).
  bool NewerEntities() const { return mNewerEntities; }
  void NewerEntities(bool value);
  // The layer collection (made empty on first use, never replaced).
  DXFLayers& Layers() override;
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
  // Replaces the status box (the default is a PictureStatusBox).
  void SetStatusBox(std::unique_ptr<StatusBox> box);
  StatusBox& picStatusBar() override { return *mStatusBar; }

  // ===== Public methods =====================================================================
  // Loads `filename` (replacing or, with dxfMergeAdd, adding to the drawing) and draws the
  // extents; 0 when no file name is set, otherwise the drawing pass's result.
  std::int32_t Regen(MergeEnum Merge = dxfMergeNew);
  // Redraws at the current window; reports failures through STRERROR instead of raising.
  bool Refresh(std::string& strError);
  // Redraws at the current window; the drawing pass's result (True -1 / False 0).
  std::int16_t DXFRefresh();
  // Clears the picture; store, view and layers stay.
  void Clear();
  // Brings the picture box to the front, clears it and draws the extents.
  bool ZoomExtents();
  // Conversions between drawing units and pixels of the current pass / the screen.
  std::int32_t CvtX(float X);
  std::int32_t CvtY(float Y);
  float IntToRealX(double XPixel);
  float IntToRealY(double YPixel);
  bool GetCurrentZoom(float& Left, float& top, float& right, float& bottom) const;
  std::int16_t VerticalScroll(float DeltaY);
  std::int16_t HorizontalScroll(float DeltaX);

  // ===== Redlines (redline.cpp), zoom tools (zoom_tools.cpp), text search (find.cpp) =======
  // Redline line from pixel (X1, Y1) to (X2, Y2) on LAYERNAME; the new row of gLines.
  std::int32_t DXFAddLine(std::int16_t X1, std::int16_t Y1, std::int16_t X2, std::int16_t Y2,
                          std::string_view LayerName);
  // Redline circle about pixel (CenterX, CenterY) through (RadiusX, RadiusY); the new row.
  std::int32_t DXFAddCircle(std::int16_t CenterX, std::int16_t CenterY, std::int16_t RadiusX,
                            std::int16_t RadiusY, std::string_view LayerName);
  // Redline text at (X1, Y1) in pixels (dxfPixel) or drawing units; the new row of gTexts.
  std::int32_t DXFAddText(float X1, float Y1, std::string_view Text, std::string_view LayerName,
                          CoordSystem CoordinateSystem, std::optional<float> TextHeight = {},
                          std::optional<std::int32_t> HorzAlignment = {},
                          std::optional<std::int32_t> TextColor = {});
  // Writes the loaded file with the redline entities as NEWFILENAME; True.
  std::int16_t Save(const std::string& NewFileName);

  std::int16_t ZoomInitiate(float X, float Y);
  void ZoomFeedback(float X, float Y);
  std::int16_t ZoomEnd();
  std::int16_t OnTheSpotZoom(float X, float Y, std::int16_t Button = 0);
  std::int16_t ZoomPrevious();
  // The host's event sink (may be null).
  void SetEventSink(DXFEvents* sink) { mEvents = sink; }
  // The picture box's mouse events (the host window calls these); raised to the host.
  void picPictor_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
  void picPictor_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y);
  void picPictor_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);

  // The next text equal to TEXTTOFIND (upper-cased in place) on LAYERID (0: any layer),
  // optionally panned to; its row of gTexts, 0 when none.
  std::int32_t Find(std::string& TextToFind, std::int16_t LayerID, bool Pan = false);
  std::int16_t DXFReplaceText(std::int32_t StringID, std::string_view NewText);

  // The zoom tools' state: the rubber band, the drag flag and the window a tool computed.
  ZoomToolState& ZoomTools() { return mZoomTools; }
  const ZoomToolState& ZoomTools() const { return mZoomTools; }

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
  // What the last SaveWMF or SaveWMFOld achieved, and why nothing was written (read-only).
  ExportOutcomeEnum LastExport() const { return mLastExport; }
  const std::string& LastExportMessage() const { return mLastExportMessage; }
  // Shows the About box (frmAbout) modally.
  void About();

  // ===== The control's parts ================================================================
  DrawingStore& Store() { return *mStore; }
  const DrawingStore& Store() const { return *mStore; }
  ControlView& View() { return *mView; }
  const ControlView& View() const { return *mView; }

 private:
  friend class ControlView;

  // The standard handler: mouse pointer to the default, picPictor cleared, " ->  ROUTINE."
  // appended, raised again with the control's number. Call inside a catch block.
  [[noreturn]] void Fail(std::string_view routine);
  // Output (viewer/output/metafile_export.cpp).
  void SavePlaceableWMF(const std::string& path);
  void ExportDone(ExportOutcomeEnum outcome, std::string message);
  ExportOutcomeEnum mLastExport = dxfExportNone;
  std::string mLastExportMessage;
  void NotifyChanged(std::string_view bagName);
  // StoreHost: the store's calls back into the control.
  void SetDXFComplete(std::int16_t value) override { giDXFComplete = value; }
  void ErrorCleanUp(bool clearPicture) noexcept override;

  bool StationaryZoom(float X, float Y, std::int16_t percent, activex::PictureBox& target);
  void AddToPrevZoomStack(const ZoomRect& window);
  void DrawRubberLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
  void DrawRubberCircle(std::int16_t cx, std::int16_t cy, std::int16_t rx, std::int16_t ry);
  ZoomToolState mZoomTools;
  // Per-instance search state of Find.
  std::int32_t mFindLastFound = 0;
  std::int16_t mFindLastLayer = 0;
  DXFEvents* mEvents = nullptr;

  // Property values.
  float mOnTheSpotZoomPctLeft = 200;
  float mOnTheSpotZoomPctRight = 50;
  std::int32_t mBackColor = kSystemWindowBackground;
  ZoomFunctionEnum gZoomFunction = dxfDrillDown;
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
  std::int32_t mMaxEntities = kDefaultMaxEntities;
  std::int64_t mSpoolBudget = kDefaultSpoolBudget;
  bool mNewerEntities = false;
  std::int16_t mAbout = 0;

  activex::PropertyChangeSink* mNotify = nullptr;
  std::unique_ptr<StatusBox> mStatusBar;
  std::unique_ptr<DXFLayers> mLayers;
  std::unique_ptr<DrawingStore> mStore;
  std::unique_ptr<ControlView> mView;
};

}  // namespace pictor
