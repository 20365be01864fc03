// The control shell: properties with their bag names, persistence, life cycle and the simple
// redraw methods.
#include "viewer/control/dxf.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "platform/activex/host.h"
#include "viewer/control/control_view.h"
#include "viewer/store/drawing_store.h"

namespace pictor {

namespace {

// A byte count kept in the bag as its decimal digits (it does not fit a Long); a value that is
// not a whole number gives the default.
std::int64_t ReadByteCount(const activex::PropertyBag& bag, std::string_view name, std::int64_t def) {
  // The default goes in as digits too, so a missing property parses back to def.
  const std::string text = bag.ReadProperty(name, std::string_view(std::to_string(def)));
  std::int64_t value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: "12x" parses as 12 but stops before the end, and an empty or too large
  // number sets ec. Each of these gives def.
  return r.ec == std::errc() && r.ptr == text.data() + text.size() ? value : def;
}

}  // namespace

// The ControlView constructor calls Store() on this control, so mStore must exist before mView.
// Members are built in the order the class declares them, not in the order of this list, so keep
// mStore declared ahead of mView.
DXF::DXF()
    : mStatusBar(std::make_unique<PictureStatusBox>()),
      mStore(std::make_unique<DrawingStore>(static_cast<StoreHost&>(*this))),
      mView(std::make_unique<ControlView>(*this)) {}

// Defined here, where DrawingStore and ControlView are complete types, because unique_ptr needs
// that to delete them.
DXF::~DXF() = default;

// Without a listener the setters still store their value and nobody is told.
void DXF::NotifyChanged(std::string_view bagName) {
  if (mNotify != nullptr) {
    mNotify->PropertyChanged(bagName);
  }
}

// Takes ownership and destroys the previous box. A null argument keeps the current one, so Resize
// can use mStatusBar without a test.
void DXF::SetStatusBox(std::unique_ptr<StatusBox> box) {
  if (box) {
    mStatusBar = std::move(box);
  }
}

// The collection is created on the first call and the same object is returned afterwards.
DXFLayers& DXF::Layers() {
  if (!mLayers) {
    mLayers = std::make_unique<DXFLayers>();
  }
  return *mLayers;
}

// --- Property setters: store, then tell the container under the bag name -------------------

void DXF::OnTheSpotZoomPctLeft(float value) {
  // The field is set before the notification, so a container that reads the property back while
  // handling it sees the new value. The other setters keep this order.
  mOnTheSpotZoomPctLeft = value;
  NotifyChanged("OnTheSpotZoomPctLeft");
}

void DXF::OnTheSpotZoomPctRight(float value) {
  mOnTheSpotZoomPctRight = value;
  NotifyChanged("OnTheSpotZoomPctRight");
}

void DXF::BackColor(std::int32_t value) {
  mBackColor = value;
  // Comes after the assignment because the view expects the control's BackColor to hold the new
  // colour already.
  mView->PictureBackColorChanged();
  NotifyChanged("BackColor");
}

void DXF::ZoomFunction(ZoomFunctionEnum value) {
  gZoomFunction = value;
  NotifyChanged("ZoomFunction");
}

// Only records the name, in the property and in the store; Regen does the loading.
void DXF::filename(std::string_view value) {
  mFileName = std::string(value);
  mStore->gCurrentFile = mFileName;
  NotifyChanged("FileName");
}

// The new value must be stored before the redraw, since DrawEntity asks the control for it to
// decide whether attributes are drawn. If the redraw fails, Fail raises and the container is not
// notified, though the value stays changed.
void DXF::DisplayAttributes(DispAttribsEnum value) {
  mDisplayAttributes = value;
  if (mView->gDrawingShown) {
    try {
      mView->PictureCls();
      // Zoom receives a reference to gCurrentZoom and also overwrites it on a screen pass; it
      // works from its own copy of the window. A false result turns off redraws from this setter
      // until Regen sets the flag again.
      mView->gDrawingShown = mView->Zoom(mView->gCurrentZoom);
      mView->PictureRefresh();
    } catch (...) {
      Fail("DisplayAttributes");
    }
  }
  NotifyChanged("DisplayAttributes");
}

void DXF::RedlineTextHeight(float value) {
  mRedlineTextHeight = value;
  NotifyChanged("RedlineTextHeight");
}

void DXF::Enabled(bool value) {
  mEnabled = value;
  NotifyChanged("Enabled");
}

void DXF::PropFontName(std::string_view value) {
  mPropFontName = std::string(value);
  NotifyChanged("PropFontName");
}

void DXF::PropFontScalar(float value) {
  mPropFontScalar = value;
  NotifyChanged("PropFontScalar");
}

void DXF::MonoFontName(std::string_view value) {
  mMonoFontName = std::string(value);
  NotifyChanged("MonoFontName");
}

void DXF::MonoFontScalar(float value) {
  mMonoFontScalar = value;
  NotifyChanged("MonoFontScalar");
}

void DXF::TmpFileNamePath(std::string_view value) {
  // The folder always ends in a separator; a stored "\" (a value written on the original
  // platform) counts as one.
  std::string v(value);
  // For example "/tmp" becomes "/tmp/", "C:\tmp\" stays as it is, and an empty value becomes "/".
  if (v.empty() || (v.back() != '/' && v.back() != '\\')) {
    v.push_back('/');
  }
  mTmpFileNamePath = v;
  NotifyChanged("TmpFileNamePath");
}

void DXF::PrintAllBlack(bool value) {
  mPrintAllBlack = value;
  NotifyChanged("PrintAllBlack");
}

void DXF::MaxEntities(std::int32_t value) {
  mMaxEntities = value;
  NotifyChanged("MaxEntities");
}

void DXF::SpoolBudget(std::int64_t value) {
  mSpoolBudget = value;
  NotifyChanged("SpoolBudget");
}

void DXF::NewerEntities(bool value) {
  mNewerEntities = value;
  NotifyChanged("NewerEntities");
}

// --- Life cycle ---------------------------------------------------------------------------

void DXF::InitProperties() {
  // Fields are set directly, so no notification is sent. These defaults agree with those in
  // ReadProperties and WriteProperties; change them together, or a property missing from the bag
  // would load differently from a new control.
  mOnTheSpotZoomPctLeft = 200;
  mOnTheSpotZoomPctRight = 50;
  gZoomFunction = dxfDrillDown;
  mFileName.clear();
  mStore->gCurrentFile.clear();
  mDisplayAttributes = dxfAttribsOff;
  mRedlineTextHeight = 1;
  mEnabled = false;
  mPropFontName = "Arial";
  mPropFontScalar = 1;
  mMonoFontName = "Courier New";
  mMonoFontScalar = 1;
  // Stays empty here, whereas the setter would turn an empty value into "/".
  mTmpFileNamePath.clear();
  mPrintAllBlack = false;
  mMaxEntities = kDefaultMaxEntities;
  mSpoolBudget = kDefaultSpoolBudget;
  mNewerEntities = false;
  mAbout = 0;
}

void DXF::ReadProperties(const activex::PropertyBag& bag) {
  mOnTheSpotZoomPctLeft = bag.ReadProperty("OnTheSpotZoomPctLeft", 200.0f);
  mOnTheSpotZoomPctRight = bag.ReadProperty("OnTheSpotZoomPctRight", 50.0f);
  mBackColor = bag.ReadProperty("BackColor", kSystemWindowBackground);
  mView->PictureBackColorChanged();
  // The enums travel through the bag as 32-bit numbers, here and in WriteProperties.
  gZoomFunction = static_cast<ZoomFunctionEnum>(bag.ReadProperty("ZoomFunction", std::int32_t{dxfDrillDown}));
  mFileName = bag.ReadProperty("FileName", std::string_view());
  mStore->gCurrentFile = mFileName;
  mDisplayAttributes =
      static_cast<DispAttribsEnum>(bag.ReadProperty("DisplayAttributes", std::int32_t{dxfAttribsOff}));
  mRedlineTextHeight = bag.ReadProperty("RedlineTextHeight", 1.0f);
  mEnabled = bag.ReadProperty("Enabled", false);
  mPropFontName = bag.ReadProperty("PropFontName", std::string_view("Arial"));
  mPropFontScalar = bag.ReadProperty("PropFontScalar", 1.0f);
  mMonoFontName = bag.ReadProperty("MonoFontName", std::string_view("Courier New"));
  mMonoFontScalar = bag.ReadProperty("MonoFontScalar", 1.0f);
  mTmpFileNamePath = bag.ReadProperty("TmpFileNamePath", std::string_view());  // as stored
  mPrintAllBlack = bag.ReadProperty("PrintAllBlack", false);
  mMaxEntities = bag.ReadProperty("MaxEntities", kDefaultMaxEntities);
  mSpoolBudget = ReadByteCount(bag, "SpoolBudget", kDefaultSpoolBudget);
  mNewerEntities = bag.ReadProperty("NewerEntities", false);
  mAbout = bag.ReadProperty("About", std::int16_t{0});
}

void DXF::WriteProperties(activex::PropertyBag& bag) const {
  bag.WriteProperty("OnTheSpotZoomPctLeft", mOnTheSpotZoomPctLeft, 200.0f);
  bag.WriteProperty("OnTheSpotZoomPctRight", mOnTheSpotZoomPctRight, 50.0f);
  bag.WriteProperty("BackColor", mBackColor, kSystemWindowBackground);
  bag.WriteProperty("ZoomFunction", std::int32_t{gZoomFunction}, std::int32_t{dxfDrillDown});
  bag.WriteProperty("FileName", mFileName, "");
  bag.WriteProperty("DisplayAttributes", std::int32_t{mDisplayAttributes}, std::int32_t{dxfAttribsOff});
  bag.WriteProperty("RedlineTextHeight", mRedlineTextHeight, 1.0f);
  bag.WriteProperty("Enabled", mEnabled, false);
  bag.WriteProperty("PropFontName", mPropFontName, "Arial");
  bag.WriteProperty("PropFontScalar", mPropFontScalar, 1.0f);
  bag.WriteProperty("MonoFontName", mMonoFontName, "Courier New");
  bag.WriteProperty("MonoFontScalar", mMonoFontScalar, 1.0f);
  bag.WriteProperty("TmpFileNamePath", mTmpFileNamePath, "");
  bag.WriteProperty("PrintAllBlack", mPrintAllBlack, false);
  bag.WriteProperty("MaxEntities", mMaxEntities, kDefaultMaxEntities);
  // Written as digits to match ReadByteCount; the default has to be text in the same form for the
  // two to compare.
  bag.WriteProperty("SpoolBudget", std::to_string(mSpoolBudget), std::to_string(kDefaultSpoolBudget));
  bag.WriteProperty("NewerEntities", mNewerEntities, false);
  bag.WriteProperty("About", mAbout, std::int16_t{0});
}

void DXF::Resize(float width, float height) {
  mView->PictureResize(width, height);
  // The bar keeps its own height and is placed at the bottom: with a height of 300 and a bar of
  // 16, its top is 284.
  const float barHeight = mStatusBar->ScaleHeight();
  mStatusBar->Move(0, height - barHeight, width, barHeight);
}

// --- Loading and redraw methods ------------------------------------------------------------

std::int32_t DXF::Regen(MergeEnum Merge) {
  DrawingStore& store = *mStore;
  // Copied again so that the load uses the property's name whatever the store held before.
  store.gCurrentFile = mFileName;
  if (store.gCurrentFile.empty()) {
    activex::SetMousePointer(activex::vbDefault);
    return 0;
  }
  try {
    activex::SetMousePointer(activex::vbHourglass);
    // Only dxfMergeNew initialises the store; any other mode goes straight on to loading with the
    // store as it is.
    if (Merge == dxfMergeNew) {
      if (!store.InitDB(true)) {
        activex::SetMousePointer(activex::vbDefault);
        // Raised inside the try block, so it passes through Fail below, which also clears the
        // picture and adds this routine's name.
        RaiseControlError("Internal data bases could not be initialized.");
      }
    }
    // These two counters restart for every load, merges included.
    store.gBlockCount = 0;
    store.gPendingInsertCount = 0;
    // Must be set before LoadDXF runs.
    store.gNewerEntities = mNewerEntities;
    store.LoadDXF(store.gCurrentFile);
    // Every previous-zoom slot in use starts at the full drawing. This has to follow the load,
    // which is when the extents of the new file are known.
    for (int i = 0; i <= 3; ++i) {
      mView->gPrevZoom[static_cast<std::size_t>(i)] = store.gExtents;
    }
    mView->PicturePrepare();
    const bool result = mView->Zoom(store.gExtents);
    mView->PictureRefresh();
    // Set whatever Zoom returned, so a later change of DisplayAttributes tries to draw again.
    mView->gDrawingShown = true;
    activex::SetMousePointer(activex::vbDefault);
    return result ? kTrue : kFalse;
  } catch (...) {
    Fail("Regen");
  }
}

// Reports errors through strError instead of raising them. The result of Zoom is not looked at, so
// true means that no error was raised, even if nothing could be drawn.
bool DXF::Refresh(std::string& strError) {
  try {
    mView->PictureBringToFront();
    mView->PicturePrepare();
    mView->Zoom(mView->gCurrentZoom);
    mView->PictureRefresh();
    strError.clear();
    return true;
  } catch (...) {
    strError = "Error in DXF.Refresh. The error is: " + CurrentErrorDescription(std::current_exception());
    return false;
  }
}

// Zoom calls this at the end of a completed printer or metafile pass to bring the screen back. The
// nested call is a screen pass, which skips that clean-up, so it does not recurse further.
std::int16_t DXF::DXFRefresh() {
  try {
    mView->PicturePrepare();
    const bool result = mView->Zoom(mView->gCurrentZoom);
    mView->PictureRefresh();
    return result ? kTrue : kFalse;
  } catch (...) {
    Fail("DXFRefresh");
  }
}

// Wipes the picture only: the store, gCurrentZoom and gDrawingShown keep their values, so Refresh
// can draw the same view again.
void DXF::Clear() {
  try {
    mView->PictureCls();
  } catch (...) {
    Fail("Clear");
  }
}

// --- Error convention ---------------------------------------------------------------------

void DXF::ErrorCleanUp(bool clearPicture) noexcept {
  // An exception leaving a noexcept function would end the program, so failures here are swallowed
  // and the original error remains the one reported. The mouse pointer is reset first, so it is
  // restored even when clearing the picture fails.
  try {
    activex::SetMousePointer(activex::vbDefault);
    if (clearPicture) {
      mView->PictureCls();
    }
  } catch (...) {
  }
}

// Call it only from a catch block, because it reads the exception being handled. Routines nest: if
// Zoom fails inside Regen, this runs first for "Zoom" and then for "Regen", each time clearing the
// picture and raising again with that routine's name.
void DXF::Fail(std::string_view routine) {
  const std::string description = CurrentErrorDescription(std::current_exception());
  ErrorCleanUp(true);
  RaiseWithTrace(description, routine);
}

// --- Status box -------------------------------------------------------------------------

PictureStatusBox::PictureStatusBox() : box_(400, 16) {
  box_.SetVisible(false);
  // With the scale in pixels, ScaleHeight gives the pixel height that Resize uses to place the
  // bar.
  box_.SetScaleMode(activex::vbPixels);
}

void PictureStatusBox::FillBox(float x1, float y1, float x2, float y2, std::int32_t colour) {
  box_.Line(x1, y1, x2, y2, colour, true, true);
}

void PictureStatusBox::Move(float left, float top, float width, float height) {
  (void)left;
  (void)top;
  // Only the size is applied, and the position is dropped. Sizes are rounded to the nearest whole
  // pixel, halves away from zero, so 15.5 becomes 16.
  box_.Resize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
}

}  // namespace pictor
