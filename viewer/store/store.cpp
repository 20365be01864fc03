// The drawing store: its life cycle and error handler, InitDB, table growth, extents, the
// layer lookup, appending rows and the store's invariants.
#include <new>
#include <string>
#include <vector>

#include "viewer/store/drawing_store.h"

#include "viewer/control/errors.h"
#include "viewer/control/layers.h"
#include "viewer/store/conversions.h"

namespace pictor {

namespace {

// Growth steps while reading the file and while placing an INSERT or DIMENSION.
constexpr std::int32_t kSeqStep = 100;
constexpr std::int32_t kPlaceStep = 5;

// While a file is read, each table grows by the step its Append method passes in; while an INSERT
// or DIMENSION is placed, that figure is ignored and 5 is used for every table.
std::int32_t Step(DrawingStore::Growth growth, std::int32_t readingStep) {
  return growth == DrawingStore::Growth::Reading ? readingStep : kPlaceStep;
}

// Layer names compare by their upper-case form as the runtime's UCase gives it for
// Windows-1252 text: "W\xE4NDE" and "W\xC4NDE" name one layer.
void UpperName(std::string_view in, std::string& out) { vb::UCaseInto(in, out); }


}  // namespace

DrawingStore::DrawingStore(StoreHost& host) : host_(host) {
  // The tables are unallocated until the first InitDB or the first stored row.
  gPoints.Erase();
}

// Files are closed before the spool files are deleted, so no handle of the load is still open on a
// file being removed.
DrawingStore::~DrawingStore() {
  CloseLoadFiles();
  DeleteSpoolFiles();
}

// Must be called from inside a catch block, because the description is taken from
// std::current_exception. It is read before ErrorCleanUp runs, so the cleanup cannot disturb it.
// Callers place no return after this call and rely on it raising again with the routine's name
// added.
void DrawingStore::Fail(std::string_view routine) {
  const std::string description = CurrentErrorDescription(std::current_exception());
  host_.ErrorCleanUp(true);
  RaiseWithTrace(description, routine);
}

// Same as Fail, except that ErrorCleanUp is told to leave the picture as it is.
void DrawingStore::FailKeepPicture(std::string_view routine) {
  const std::string description = CurrentErrorDescription(std::current_exception());
  host_.ErrorCleanUp(false);
  RaiseWithTrace(description, routine);
}

// --- Group values -------------------------------------------------------------------------

void GroupValues::Set(int code, std::string_view value) {
  // The code is used directly as an index, so the caller must pass one that lies within values_.
  std::string& slot = values_[static_cast<std::size_t>(code)];
  if (slot.empty()) {
    used_.push_back(code);
  }
  slot.assign(value.data(), value.size());
  if (slot.empty()) {
    // An empty value needs no clearing; forget the entry we just pushed when it was new.
    if (!used_.empty() && used_.back() == code) {
      used_.pop_back();
    }
  }
  // Group 3 can repeat within one entity: the slot keeps the last value while chunks3_ collects
  // them all in order. After "AB" and "CD" the slot holds "CD" and chunks3_ "ABCD".
  if (code == 3) {
    chunks3_.append(value);
  }
}

// Visits just the codes recorded in used_, so the cost follows the number of groups the entity had
// and not the size of values_. A code listed twice is simply cleared twice.
void GroupValues::Clear() {
  for (int code : used_) {
    values_[static_cast<std::size_t>(code)].clear();
  }
  used_.clear();
  chunks3_.clear();
}

// --- The store's operations ---------------------------------------------------------------

bool DrawingStore::InitDB(bool Reset) {
  try {
    if (Reset) {
      gColourByLayer = kTrue;
      gLineCount = gPolyCount = gTextCount = gCircleCount = 0;
      // gPoints is not resized below. Its zero count is what retires the old rows, and later
      // points are stored from row 1 again.
      gPointCount = gSolidCount = gAttribCount = gSeqCount = 0;
      gSeqArray.ReDim(100);
      gLines.ReDim(50);
      gPolys.ReDim(50);
      gTexts.ReDim(50);
      gCircles.ReDim(10);
      gSolids.ReDim(10);
      gAttribs.ReDim(5);
      gPendingInserts.ReDim(0);
      gHatchCount = 0;
      gHatches.ReDim(0);
      gUnicodeTexts.clear();
    }
    gBlocks.ReDim(5);
    gInBlock = kFalse;
    return true;
  } catch (...) {
    Fail("InitDB");
  }
}

bool DrawingStore::ExpandSeqArray() {
  try {
    // Relies on AppendRow having raised gSeqCount already: with an upper bound of 100, the 101st
    // entry makes the new bound 201. Running out of memory is reported as false so that AppendRow
    // can undo its row; other exceptions pass through.
    gSeqArray.ReDimPreserve(gSeqCount + kSeqStep);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

namespace {

// The tests are deliberately independent, with no else between them: starting from the inverted
// rectangle of StartExtents, the first point has to move opposite edges at once. A first point (3,
// 4) gives Left = Right = 3 and Bottom = Top = 4. The two corners may come in any order.
void Widen(ZoomRect& e, double X1, double Y1, double X2, double Y2) {
  if (X1 < e.Left) e.Left = static_cast<float>(X1);
  if (X2 < e.Left) e.Left = static_cast<float>(X2);
  if (X1 > e.Right) e.Right = static_cast<float>(X1);
  if (X2 > e.Right) e.Right = static_cast<float>(X2);
  if (Y1 < e.Bottom) e.Bottom = static_cast<float>(Y1);
  if (Y2 < e.Bottom) e.Bottom = static_cast<float>(Y2);
  if (Y1 > e.Top) e.Top = static_cast<float>(Y1);
  if (Y2 > e.Top) e.Top = static_cast<float>(Y2);
}

}  // namespace

void DrawingStore::CheckExtents(double X1, double Y1, double X2, double Y2) {
  Widen(gExtents, X1, Y1, X2, Y2);
}

// mEntityExtents follows the entities even when the header supplied gExtents, so that
// SettleExtents has something to fall back on.
void DrawingStore::GrowExtents(double X1, double Y1, double X2, double Y2) {
  Widen(mEntityExtents, X1, Y1, X2, Y2);
  if (!gExtentsFromHeader) {
    CheckExtents(X1, Y1, X2, Y2);
  }
}

void DrawingStore::StartExtents() {
  // Left above Right and Bottom above Top marks the rectangle as empty, and any ordinary
  // coordinate replaces these edges.
  gExtents = ZoomRect{1e30f, -1e30f, -1e30f, 1e30f};
  mEntityExtents = gExtents;
  gExtentsFromHeader = kFalse;
  gGotExtMin = kFalse;
  gGotExtMax = kFalse;
}

void DrawingStore::SettleExtents() {
  const ZoomRect& e = gExtents;
  const bool empty = e.Left > e.Right || e.Bottom > e.Top;
  const bool point = e.Left == e.Right && e.Bottom == e.Top;
  // Header extents that are inverted or shrink to one point are dropped for those gathered from
  // the entities. Clearing the flag lets the single-point test below apply to the replacement too.
  if (gExtentsFromHeader && (empty || point)) {
    gExtents = mEntityExtents;
    gExtentsFromHeader = kFalse;
  }
  // Entities that all give one point (a lone text, points on one spot) leave no window to
  // fit: the window reaches the tallest text's height (or one unit) beyond the point.
  ZoomRect& w = gExtents;
  // A point at (10, 20) with a text height of 2.5 becomes the window 7.5 to 12.5 by 17.5 to 22.5.
  // Extents still inverted because nothing widened them fail the equality tests and stay as they
  // are.
  if (!gExtentsFromHeader && gSeqCount > 0 && w.Left == w.Right && w.Bottom == w.Top) {
    const float reach = host_.RedlineTextHeight() > 0 ? host_.RedlineTextHeight() : 1.0f;
    w = ZoomRect{w.Left - reach, w.Top + reach, w.Right + reach, w.Bottom - reach};
  }
}

// Returns the 1-based position of the layer in the collection, adding the layer when no name
// matches.
std::int16_t DrawingStore::SetLayerID(std::string_view LayerName) {
  try {
    DXFLayers& layers = Layers();
    UpperName(LayerName, mKeyBuffer);
    // The index holds positions, so it is used just while the collection's generation is the one
    // it was built for; otherwise the names are scanned one by one.
    if (mLayerIndexLive && layers.Generation() == mLayerIndexGeneration) {
      // Index the layers added since the last lookup (first entry of a name wins).
      std::string key;
      while (mLayerIndexCount < layers.Count()) {
        ++mLayerIndexCount;
        UpperName(TrimBlanks(layers.Item(mLayerIndexCount).LayerName), key);
        // try_emplace leaves an existing key alone, so a repeated name keeps its lowest position,
        // the same answer the scan below gives.
        mLayerIndex.try_emplace(key, vb::CInt(mLayerIndexCount));
      }
      const auto it = mLayerIndex.find(std::string_view(mKeyBuffer));
      if (it != mLayerIndex.end()) {
        return it->second;
      }
    } else {
      std::string key;
      const std::int32_t n = layers.Count();
      for (std::int32_t i = 1; i <= n; ++i) {
        UpperName(TrimBlanks(layers.Item(i).LayerName), key);
        if (key == mKeyBuffer) {
          return vb::CInt(i);
        }
      }
    }
    // The new layer is not entered in the index here. With three layers indexed and a fourth
    // added, the next indexed lookup sees Count at 4 and takes it in first.
    layers.Add(kTrue, 0, LayerName, kTrue);
    return vb::CInt(layers.Count());
  } catch (...) {
    Fail("SetLayerID");
  }
}

// --- Appending an entity: the row, then its drawing-order entry -----------------------------

namespace {

// Stores the row, then the drawing-order entry that refers to it, keeping the rule ValidateStore
// checks: each row is named by exactly one entry. ChargeEntity comes first, so a load at its limit
// raises before anything changes. False means the drawing order could not grow, and both counts
// are back at their former values.
template <typename Rec>
bool AppendRow(DrawingStore& dxf, Table<Rec>& table, std::int32_t& count, const Rec& rec, std::int32_t step,
               std::int32_t type) {
  dxf.ChargeEntity();
  const std::int32_t n = count + 1;
  table.Store(n, rec, step);
  // The count moves after Store, so an exception thrown there leaves it unchanged.
  count = n;
  const std::int32_t s = dxf.gSeqCount + 1;
  dxf.gSeqCount = s;  // ExpandSeqArray grows to the new count + 100
  if (s > dxf.gSeqArray.UBound() && !dxf.ExpandSeqArray()) {
    count = n - 1;  // the row would stay unreferenced: take it back
    dxf.gSeqCount = s - 1;
    return false;
  }
  dxf.gSeqArray[s] = SeqEntry{type, n};
  return true;
}

}  // namespace

bool DrawingStore::AppendLine(const LineRec& rec, Growth growth) {
  return AppendRow(*this, gLines, gLineCount, rec, Step(growth, 100), kLine);
}
bool DrawingStore::AppendPoly(const PolySegRec& rec, Growth growth) {
  return AppendRow(*this, gPolys, gPolyCount, rec, Step(growth, 100), kPolySeg);
}
bool DrawingStore::AppendText(const TextRec& rec, Growth growth) {
  return AppendRow(*this, gTexts, gTextCount, rec, Step(growth, 50), kText);
}
bool DrawingStore::AppendCircle(const CircleRec& rec, Growth growth) {
  return AppendRow(*this, gCircles, gCircleCount, rec, Step(growth, 10), kCircle);
}
bool DrawingStore::AppendSolid(const SolidRec& rec, Growth growth) {
  return AppendRow(*this, gSolids, gSolidCount, rec, Step(growth, 10), kSolid);
}
bool DrawingStore::AppendPoint(const PointRec& rec, Growth growth) {
  return AppendRow(*this, gPoints, gPointCount, rec, Step(growth, 100), kPoint);
}
// Attributes take no Growth argument and grow by 10 in either phase.
bool DrawingStore::AppendAttrib(const AttribRec& rec) {
  return AppendRow(*this, gAttribs, gAttribCount, rec, 10, kAttrib);
}

}  // namespace pictor

namespace pictor {

// Returns an empty string when the store is consistent, otherwise a description of the first
// violation found. Counts are checked against table bounds before any row is read, since the later
// steps index the tables by them.
std::string DrawingStore::ValidateStore() {
  // Slot t belongs to entity type code t and slot 0 is unused, so both lists must keep the order
  // of the type codes.
  const std::int32_t counts[9] = {0, gLineCount, gPolyCount, gTextCount, gCircleCount,
                                  gSolidCount, gPointCount, gAttribCount, gHatchCount};
  const std::int32_t bounds[9] = {0, gLines.UBound(), gPolys.UBound(), gTexts.UBound(),
                                  gCircles.UBound(), gSolids.UBound(), gPoints.UBound(),
                                  gAttribs.UBound(), gHatches.UBound()};
  if (gSeqCount < 0 || gSeqCount > gSeqArray.UBound()) {
    return "gSeqCount " + std::to_string(gSeqCount) + " outside the table's upper bound";
  }
  std::vector<std::vector<bool>> seen(9);
  for (int t = 1; t <= 8; ++t) {
    // A negative upper bound, as of a table not yet allocated, is taken as room for no rows.
    if (counts[t] < 0 || counts[t] > (bounds[t] < 0 ? 0 : bounds[t])) {
      return "count of type " + std::to_string(t) + " outside its table's upper bound";
    }
    seen[static_cast<std::size_t>(t)].assign(static_cast<std::size_t>(counts[t]) + 1, false);
  }
  const std::int32_t layers = Layers().Count();
  // Id 0 is accepted although SetLayerID hands out positions from 1.
  auto layerOk = [&](std::int32_t id) { return id >= 0 && id <= layers; };
  for (std::int32_t i = 1; i <= gSeqCount; ++i) {
    const SeqEntry& e = gSeqArray[i];
    if (e.EntityType < 1 || e.EntityType > 8) {
      return "entry " + std::to_string(i) + " has type " + std::to_string(e.EntityType);
    }
    const auto t = static_cast<std::size_t>(e.EntityType);
    if (e.Index < 1 || e.Index > counts[t]) {
      return "entry " + std::to_string(i) + " names row " + std::to_string(e.Index) +
             " beyond the count of type " + std::to_string(e.EntityType);
    }
    if (seen[t][static_cast<std::size_t>(e.Index)]) {
      return "row " + std::to_string(e.Index) + " of type " + std::to_string(e.EntityType) +
             " named twice";
    }
    seen[t][static_cast<std::size_t>(e.Index)] = true;
    std::int32_t layer = 0;
    switch (e.EntityType) {
      case kLine: layer = gLines[e.Index].LayerID; break;
      case kPolySeg: layer = gPolys[e.Index].LayerID; break;
      case kText: layer = gTexts[e.Index].LayerID; break;
      case kCircle: layer = gCircles[e.Index].LayerID; break;
      case kSolid: layer = gSolids[e.Index].LayerID; break;
      case kPoint: layer = gPoints[e.Index].LayerID; break;
      case kHatch: layer = gHatches[e.Index].LayerID; break;
      default: layer = gAttribs[e.Index].LayerID; break;
    }
    if (!layerOk(layer)) {
      return "entry " + std::to_string(i) + " has layer id " + std::to_string(layer);
    }
  }
  // The loop above rules out rows named twice; this one finds rows no entry names, which would
  // never be reached through the drawing order.
  for (int t = 1; t <= 8; ++t) {
    for (std::int32_t r = 1; r <= counts[t]; ++r) {
      if (!seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(r)]) {
        return "row " + std::to_string(r) + " of type " + std::to_string(t) + " not in the drawing order";
      }
    }
  }
  return std::string();
}

}  // namespace pictor
