// Device contexts and the object table behind the handles of gdi.h. One process-wide table
// holds pens, brushes, fonts and regions; a second one the device contexts. Handles are
// offsets into them (objects from 0x100, contexts from 0x10000), stock objects fixed below
// 0x100. Not thread-safe: the viewer draws on one thread.
#include <algorithm>
#include <cstdlib>
#include <variant>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/surface.h"

namespace gdi {
namespace {

// Turns handle-based drawing calls into calls on the Surface behind a device context. A call looks
// its handles up with Find or FindDC; setters store the new value in the Context and notify the
// surface through its On... hooks, while drawing calls first run Resolve, which copies the
// selected pen, brush and font into the DrawState the surface receives. Selecting an object raises
// its count, and DeleteObject refuses while that count is above zero, so a context must select
// something else or be deleted first. Freed slots of both tables are reused, so a handle kept
// after deletion may later name something newer.
constexpr HGDIOBJ kFirstObject = 0x100;
constexpr HDC kFirstDC = 0x10000;

// For a rectangle region rect is the region itself; for a polygon it is the bounding box of
// points, which the hit tests use for a quick rejection.
struct RegionData {
  bool isPolygon = false;
  RECT rect;
  std::vector<POINT> points;
  int fillMode = ALTERNATE;
};

enum class Kind { Free, Pen, Brush, Font, Region };

// One table slot. It has room for every sort of object, and kind says which one of the four
// payloads counts; a Free slot is waiting in FreeObjects for reuse.
struct Object {
  Kind kind = Kind::Free;
  LOGPEN pen;
  LOGBRUSH brush;
  LOGFONT font;
  RegionData region;
  int selections = 0;  // contexts that hold it selected
};

// One device context. The pen, brush and font handles are counted in the selections of their
// objects, so they may only be changed through Select.
struct Context {
  bool live = false;
  // Shared ownership: the surface lives at least as long as a context draws on it, even if its
  // window lets go of it earlier.
  std::shared_ptr<Surface> surface;
  HPEN pen = 0;
  HBRUSH brush = 0;
  HFONT font = 0;
  POINT position;
  POINT windowOrg;
  SIZE windowExt{1, 1};
  DrawState state;  // text align, colour, mix mode, fill mode (pen/brush/font filled per call)
};

// Stock objects live in their own small array, indexed by the GetStockObject number.
struct Stock {
  // These six never enter the object table, so LiveObjectCount leaves them out.
  Object white, black, null, blackPen, nullPen, font;
  Stock() {
    white.kind = Kind::Brush;
    white.brush = {BS_SOLID, RGB(255, 255, 255)};
    black.kind = Kind::Brush;
    black.brush = {BS_SOLID, 0};
    null.kind = Kind::Brush;
    null.brush = {BS_NULL, 0};
    blackPen.kind = Kind::Pen;
    blackPen.pen = {PS_SOLID, 1, 0};
    nullPen.kind = Kind::Pen;
    nullPen.pen = {PS_NULL, 1, 0};
    font.kind = Kind::Font;
    // A positive height is a cell height (ascent plus descent), not an em size.
    font.font.height = 16;
    font.font.weight = 400;
    font.font.faceName = "Arial";
  }
};

constexpr HGDIOBJ kStockFont = 13;  // SYSTEM_FONT

// Slots are never erased, only marked Free, because a handle is its slot's index plus kFirstObject
// and erasing would shift the later ones. For example, slot 2 has handle 0x102.
std::vector<Object>& Objects() {
  static std::vector<Object> objects;
  return objects;
}
std::vector<HGDIOBJ>& FreeObjects() {
  static std::vector<HGDIOBJ> free;
  return free;
}
std::vector<Context>& Contexts() {
  static std::vector<Context> contexts;
  return contexts;
}
Stock& Stocks() {
  static Stock stock;
  return stock;
}

// Stock handles are the GetStockObject number plus one, so that number 0 does not become handle 0,
// which means failure or no object.
Object* StockObject(HGDIOBJ h) {
  Stock& s = Stocks();
  switch (h) {
    case WHITE_BRUSH + 1: return &s.white;
    case BLACK_BRUSH + 1: return &s.black;
    case NULL_BRUSH + 1: return &s.null;
    case BLACK_PEN + 1: return &s.blackPen;
    case NULL_PEN + 1: return &s.nullPen;
    case kStockFont + 1: return &s.font;
    default: return nullptr;
  }
}

bool IsStock(HGDIOBJ h) { return h > 0 && h < kFirstObject; }

// Resolves stock and table handles alike, and gives null for 0, unassigned stock numbers, freed
// slots and indexes past the end. The pointer must not be kept across Add, which can grow the
// vector and move its elements.
Object* Find(HGDIOBJ h) {
  if (IsStock(h)) return StockObject(h);
  if (h < kFirstObject) return nullptr;
  auto& objects = Objects();
  auto index = static_cast<std::size_t>(h - kFirstObject);
  if (index >= objects.size() || objects[index].kind == Kind::Free) return nullptr;
  return &objects[index];
}

// Takes the most recently freed slot first and grows the table only when none is free. The caller
// gets the object unselected, with a count of 0.
HGDIOBJ Add(Object object) {
  auto& objects = Objects();
  auto& free = FreeObjects();
  HGDIOBJ h;
  if (!free.empty()) {
    h = free.back();
    free.pop_back();
    objects[static_cast<std::size_t>(h - kFirstObject)] = std::move(object);
  } else {
    h = kFirstObject + static_cast<HGDIOBJ>(objects.size());
    objects.push_back(std::move(object));
  }
  return h;
}

// The pointer holds until CreateSurfaceDC next grows the table. A deleted context keeps its slot
// but gives null here, as live is false.
Context* FindDC(HDC dc) {
  if (dc < kFirstDC) return nullptr;
  auto& contexts = Contexts();
  auto index = static_cast<std::size_t>(dc - kFirstDC);
  if (index >= contexts.size() || !contexts[index].live) return nullptr;
  return &contexts[index];
}

// The state a drawing call hands its surface.
const DrawState& Resolve(Context& c) {
  // A handle that finds nothing leaves the previous pen, brush or font in the state. The returned
  // reference points into the context, so the next Resolve on it overwrites what it shows.
  if (const Object* p = Find(c.pen)) c.state.pen = p->pen;
  if (const Object* b = Find(c.brush)) c.state.brush = b->brush;
  if (const Object* f = Find(c.font)) c.state.font = f->font;
  return c.state;
}

// Moves a slot from one object to another and keeps both counts right. Handle 0 finds no object,
// so it serves to empty a slot; selecting the object already held lowers and raises the same count
// and leaves it unchanged.
void Select(HGDIOBJ& slot, HGDIOBJ obj) {
  if (Object* old = Find(slot)) --old->selections;
  slot = obj;
  if (Object* now = Find(obj)) ++now->selections;
}

// Swaps reversed edges so that left <= right and top <= bottom; {10, 2, 4, 8} becomes {4, 2, 10,
// 8}.
RECT Normalised(RECT r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

// Holds the metafiles by index. The void pointer hides their type here, yet shared_ptr still runs
// the right destructor when an entry is reset.
std::vector<std::shared_ptr<void>>& MetaFiles() {
  static std::vector<std::shared_ptr<void>> metafiles;
  return metafiles;
}
constexpr HGDIOBJ kFirstMetaFile = 0x40000000;

}  // namespace

// Ends the context only when the surface returned a handle. On 0 the context stays live and the
// caller still has to delete it.
HGDIOBJ CloseMetaFile(HDC dc) {
  Context* c = FindDC(dc);
  if (!c) return 0;
  HGDIOBJ h = c->surface->CloseMetaFile();
  if (h != 0) DeleteDC(dc);
  return h;
}

// Empties the entry but keeps its place, so the other handles stay valid and a second delete of
// the same one returns 0.
BOOL DeleteMetaFile(HGDIOBJ metafile) {
  auto& all = MetaFiles();
  if (metafile < kFirstMetaFile) return 0;
  auto index = static_cast<std::size_t>(metafile - kFirstMetaFile);
  if (index >= all.size() || !all[index]) return 0;
  all[index].reset();
  return 1;
}

// Appends without reusing emptied entries, so a metafile handle is not given out twice. The third
// one registered gets 0x40000002.
HGDIOBJ RegisterMetaFile(std::shared_ptr<void> metafile) {
  auto& all = MetaFiles();
  all.push_back(std::move(metafile));
  return kFirstMetaFile + static_cast<HGDIOBJ>(all.size() - 1);
}

// Puts a new context into the first dead slot, or a new one at the end, and returns 0 for a null
// surface. hollowBrush chooses the null brush as the starting brush instead of the white one.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, bool hollowBrush) {
  if (!surface) return 0;
  Context c;
  c.live = true;
  c.surface = std::move(surface);
  auto& contexts = Contexts();
  std::size_t index = 0;
  while (index < contexts.size() && contexts[index].live) ++index;
  if (index == contexts.size()) contexts.emplace_back();
  contexts[index] = std::move(c);
  Context& ctx = contexts[index];
  // The three slots start at 0, so these calls only raise the counts of the stock objects. They do
  // not go through SelectObject, so the surface gets no OnSelectObject for the defaults.
  Select(ctx.pen, BLACK_PEN + 1);
  Select(ctx.brush, hollowBrush ? NULL_BRUSH + 1 : WHITE_BRUSH + 1);
  Select(ctx.font, kStockFont + 1);
  return kFirstDC + static_cast<HDC>(index);
}

BOOL DeleteDC(HDC dc) {
  Context* c = FindDC(dc);
  if (!c) return 0;
  // Emptying the slots lowers the counts; without this, a pen, brush or font left selected could
  // never be deleted.
  Select(c->pen, 0);
  Select(c->brush, 0);
  Select(c->font, 0);
  // Drops this context's share now rather than when the slot is reused, since a dead slot can stay
  // unused for long.
  c->surface.reset();
  c->live = false;
  return 1;
}

namespace {

// Windows whose contexts GetDC hands out, and the contexts it handed out.
std::vector<std::pair<std::int32_t, std::weak_ptr<Surface>>>& WindowSurfaces() {
  static std::vector<std::pair<std::int32_t, std::weak_ptr<Surface>>> windows;
  return windows;
}
// Lets ReleaseDC tell the contexts it must end from those that belong to someone else.
std::vector<HDC>& WindowDCs() {
  static std::vector<HDC> dcs;
  return dcs;
}

// The display: a surface that draws nothing and answers the display's capabilities.
class DisplaySurface final : public Surface {
 public:
  int Width() const override { return kScreenWidth; }
  int Height() const override { return kScreenHeight; }
  void Line(const DrawState&, POINT, POINT) override {}
  void Ellipse(const DrawState&, RECT) override {}
  void Arc(const DrawState&, RECT, POINT, POINT) override {}
  void Polygon(const DrawState&, std::span<const POINT>) override {}
  void FillRegion(const DrawState&, const Region&, COLORREF) override {}
  void SetPixel(const DrawState&, int, int, COLORREF) override {}
  COLORREF GetPixel(int, int) const override { return CLR_INVALID; }
  void Text(const DrawState&, int, int, std::string_view) override {}
  SIZE TextExtent(const LOGFONT& font, std::string_view text) override {
    (void)font;
    // A fixed cell of 8 by 16 pixels per byte, whatever the font: "abc" measures 24 by 16.
    return {static_cast<std::int32_t>(text.size() * 8), 16};
  }
};

}  // namespace

int Surface::DeviceCaps(int index) const {
  switch (index) {
    case HORZRES: return kScreenWidth;
    case VERTRES: return kScreenHeight;
    // Pixels to millimetres in whole numbers: 254 / 10 stands for 25.4 mm to the inch. At 96 dpi,
    // 960 pixels would give 960 * 254 / 960 = 254 mm. Multiplying before dividing keeps the
    // precision; the result is rounded down.
    case HORZSIZE: return kScreenWidth * 254 / (kScreenDpi * 10);
    case VERTSIZE: return kScreenHeight * 254 / (kScreenDpi * 10);
    case LOGPIXELSX:
    case LOGPIXELSY: return kScreenDpi;
    default: return 0;
  }
}

int GetDeviceCaps(HDC dc, int index) {
  Context* c = FindDC(dc);
  return c ? c->surface->DeviceCaps(index) : 0;
}

// Keeps one entry per window: registering the same window again replaces its surface.
void RegisterWindowSurface(std::int32_t window, std::weak_ptr<Surface> surface) {
  auto& all = WindowSurfaces();
  for (auto& entry : all) {
    if (entry.first == window) {
      entry.second = std::move(surface);
      return;
    }
  }
  all.emplace_back(window, std::move(surface));
}

void UnregisterWindowSurface(std::int32_t window) {
  auto& all = WindowSurfaces();
  std::erase_if(all, [window](const auto& entry) { return entry.first == window; });
}

// Makes a new context on each call, with the default pen, brush and font, and notes it in
// WindowDCs so that ReleaseDC ends it. The context holds the locked surface, which therefore stays
// alive until the release.
HDC GetDC(std::int32_t window) {
  std::shared_ptr<Surface> surface;
  for (const auto& entry : WindowSurfaces())
    if (entry.first == window) surface = entry.second.lock();
  // Reached both for a window that was never registered and for one whose surface has already been
  // destroyed.
  if (!surface) surface = std::make_shared<DisplaySurface>();
  const HDC dc = CreateSurfaceDC(std::move(surface));
  if (dc != 0) WindowDCs().push_back(dc);
  return dc;
}

// Returns 1 for any live context, whether or not it was ended here, and 0 for a dead or unknown
// one.
int ReleaseDC(std::int32_t window, HDC dc) {
  (void)window;
  if (!FindDC(dc)) return 0;
  // A context GetDC made ends here; a window's own context (a picture box's) stays its own.
  auto& made = WindowDCs();
  auto it = std::find(made.begin(), made.end(), dc);
  if (it != made.end()) {
    made.erase(it);
    DeleteDC(dc);
  }
  return 1;
}

// Copies an object's properties out, so the description stays usable after the object is deleted.
// On an unknown handle it returns false and leaves out untouched.
bool DescribeObject(HGDIOBJ handle, ObjectDescription* out) {
  const Object* o = Find(handle);
  if (!o || !out) return false;
  *out = ObjectDescription{};
  // Undoes the plus one of GetStockObject; -1 marks an object from the table.
  out->stockIndex = IsStock(handle) ? handle - 1 : -1;
  switch (o->kind) {
    case Kind::Pen: out->kind = ObjectDescription::Kind::Pen; out->pen = o->pen; break;
    case Kind::Brush: out->kind = ObjectDescription::Kind::Brush; out->brush = o->brush; break;
    case Kind::Font: out->kind = ObjectDescription::Kind::Font; out->font = o->font; break;
    case Kind::Region:
      out->kind = ObjectDescription::Kind::Region;
      out->region.isPolygon = o->region.isPolygon;
      out->region.rect = o->region.rect;
      out->region.points = o->region.points;
      out->region.fillMode = o->region.fillMode;
      break;
    case Kind::Free: return false;
  }
  return true;
}

// The pointer is borrowed: the context keeps its ownership, so do not hold on to it past DeleteDC.
Surface* SurfaceOf(HDC dc) {
  Context* c = FindDC(dc);
  return c ? c->surface.get() : nullptr;
}

// An unknown style gives 0 and takes no slot. A negative width becomes 0, and the mask keeps the
// three colour bytes, dropping the top one.
HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_NULL) return 0;
  Object o;
  o.kind = Kind::Pen;
  o.pen = {style, std::max(width, 0), color & 0xFFFFFFu};
  return Add(std::move(o));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  Object o;
  o.kind = Kind::Brush;
  o.brush = {BS_SOLID, color & 0xFFFFFFu};
  return Add(std::move(o));
}

// Stores the request without looking for a font, so an unknown face does not fail here. The sign
// of height is kept because EmSize reads a positive value as cell height and a negative one as em
// size; a null name becomes empty, for which FaceFor takes Arial.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  unsigned italic, unsigned underline, unsigned strikeOut, unsigned charSet,
                  unsigned outPrecision, unsigned clipPrecision, unsigned quality,
                  unsigned pitchAndFamily, const char* faceName) {
  Object o;
  o.kind = Kind::Font;
  LOGFONT& f = o.font;
  f.height = height;
  f.width = width;
  f.escapement = escapement;
  f.orientation = orientation;
  f.weight = weight;
  f.italic = italic != 0;
  f.underline = underline != 0;
  f.strikeOut = strikeOut != 0;
  // The byte-sized fields keep only the low 8 bits of what is passed.
  f.charSet = static_cast<std::uint8_t>(charSet);
  f.outPrecision = static_cast<std::uint8_t>(outPrecision);
  f.clipPrecision = static_cast<std::uint8_t>(clipPrecision);
  f.quality = static_cast<std::uint8_t>(quality);
  f.pitchAndFamily = static_cast<std::uint8_t>(pitchAndFamily);
  // Face names are at most 31 characters (LF_FACESIZE 32 with its terminator).
  f.faceName = faceName ? std::string(faceName).substr(0, 31) : std::string();
  return Add(std::move(o));
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  Object o;
  o.kind = Kind::Region;
  o.region.rect = Normalised({left, top, right, bottom});
  return Add(std::move(o));
}

// Copies the points, so the caller's array may go afterwards. Fewer than two points give 0, and a
// fill mode other than WINDING is taken as ALTERNATE.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  if (!points || count < 2) return 0;
  Object o;
  o.kind = Kind::Region;
  o.region.isPolygon = true;
  o.region.points.assign(points, points + count);
  o.region.fillMode = fillMode == WINDING ? WINDING : ALTERNATE;
  // Starts from the first point and widens with each further one: (2,5), (8,1), (4,9) give the box
  // 2, 1, 8, 9.
  RECT box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (int i = 1; i < count; ++i) {
    box.left = std::min(box.left, points[i].x);
    box.top = std::min(box.top, points[i].y);
    box.right = std::max(box.right, points[i].x);
    box.bottom = std::max(box.bottom, points[i].y);
  }
  o.region.rect = box;
  return Add(std::move(o));
}

HGDIOBJ GetStockObject(int which) {
  return StockObject(which + 1) ? which + 1 : 0;
}

// Returns the handle selected before, which the caller normally selects back before deleting its
// own object. An unknown handle or a region gives 0 and changes nothing.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
  Context* c = FindDC(dc);
  Object* o = Find(obj);
  if (!c || !o) return 0;
  HGDIOBJ* slot = nullptr;
  switch (o->kind) {
    case Kind::Pen: slot = &c->pen; break;
    case Kind::Brush: slot = &c->brush; break;
    case Kind::Font: slot = &c->font; break;
    default: return 0;  // selecting a region clips in GDI; the viewer never does it
  }
  HGDIOBJ previous = *slot;
  Select(*slot, obj);
  // The surface is told after the slot has changed and gets the handle, not the properties, which
  // DescribeObject can supply.
  c->surface->OnSelectObject(obj);
  return previous;
}

// Fails while any context holds the object selected. A second delete fails in Find, which keeps a
// handle from entering the free list twice.
BOOL DeleteObject(HGDIOBJ obj) {
  if (IsStock(obj)) return 1;  // deleting a stock object is harmless and does nothing
  Object* o = Find(obj);
  if (!o || o->selections > 0) return 0;
  // Every live surface hears of it before the slot is cleared, while the handle still resolves.
  // OnDeleteObject must not create objects or contexts: growing either table would invalidate o or
  // this loop.
  for (Context& c : Contexts())
    if (c.live) c.surface->OnDeleteObject(obj);
  *o = Object{};
  FreeObjects().push_back(obj);
  return 1;
}

// Counts the table objects still in use by scanning all slots, so a count that keeps rising shows
// objects that are not being deleted.
int LiveObjectCount() {
  int n = 0;
  for (const Object& o : Objects())
    if (o.kind != Kind::Free) ++n;
  return n;
}

int LiveDCCount() {
  int n = 0;
  for (const Context& c : Contexts())
    if (c.live) ++n;
  return n;
}

// Modes run from 1 to 16, so the 0 returned on failure cannot be mistaken for a previous mode.
int SetROP2(HDC dc, int mode) {
  Context* c = FindDC(dc);
  if (!c || mode < 1 || mode > 16) return 0;
  int previous = c->state.rop2;
  c->state.rop2 = mode;
  // The pen, brush and font in this state are those of the last Resolve, not necessarily the ones
  // selected now.
  c->surface->OnStateChange(c->state);
  return previous;
}

int GetROP2(HDC dc) {
  Context* c = FindDC(dc);
  return c ? c->state.rop2 : 0;
}

// The flags are stored unchecked. Zero is a valid alignment (left and top), so failure needs a
// value of its own.
unsigned SetTextAlign(HDC dc, unsigned align) {
  Context* c = FindDC(dc);
  if (!c) return 0xFFFFFFFFu;  // GDI_ERROR
  unsigned previous = c->state.textAlign;
  c->state.textAlign = align;
  c->surface->OnStateChange(c->state);
  return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  Context* c = FindDC(dc);
  if (!c) return CLR_INVALID;
  COLORREF previous = c->state.textColor;
  c->state.textColor = color & 0xFFFFFFu;
  c->surface->OnStateChange(c->state);
  return previous;
}

int SetPolyFillMode(HDC dc, int mode) {
  Context* c = FindDC(dc);
  if (!c || (mode != ALTERNATE && mode != WINDING)) return 0;
  int previous = c->state.polyFillMode;
  c->state.polyFillMode = mode;
  c->surface->OnStateChange(c->state);
  return previous;
}

// The position is kept in the Context, not in the DrawState; the surface first sees the point as
// the start of the next LineTo.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  Context* c = FindDC(dc);
  if (!c) return 0;
  if (previous) *previous = c->position;
  c->position = {x, y};
  c->surface->OnStateChange(c->state);
  return 1;
}

// Only stores the origin and passes it on: the drawing calls here hand over their coordinates
// unshifted and unscaled, so any mapping is up to the surface. The flag false means origin, true
// means extent.
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
  Context* c = FindDC(dc);
  if (!c) return 0;
  if (previous) *previous = c->windowOrg;
  c->windowOrg = {x, y};
  c->surface->OnWindow(false, x, y);
  return 1;
}

BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous) {
  Context* c = FindDC(dc);
  if (!c) return 0;
  if (previous) *previous = c->windowExt;
  c->windowExt = {x, y};
  c->surface->OnWindow(true, x, y);
  return 1;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* position) {
  Context* c = FindDC(dc);
  if (!c || !position) return 0;
  *position = c->position;
  return 1;
}

// The end point becomes the new current position, so successive calls draw a connected line. A
// failed call leaves the position alone.
BOOL LineTo(HDC dc, int x, int y) {
  Context* c = FindDC(dc);
  if (!c) return 0;
  c->surface->Line(Resolve(*c), c->position, {x, y});
  c->position = {x, y};
  return 1;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  Context* c = FindDC(dc);
  if (!c) return 0;
  // The corners may come in any order; the surface gets them sorted.
  c->surface->Ellipse(Resolve(*c), Normalised({left, top, right, bottom}));
  return 1;
}

// Only the box is sorted. The start and end points go on as given, so a reversed box does not swap
// them.
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd) {
  Context* c = FindDC(dc);
  if (!c) return 0;
  c->surface->Arc(Resolve(*c), Normalised({left, top, right, bottom}), {xStart, yStart},
                  {xEnd, yEnd});
  return 1;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  Context* c = FindDC(dc);
  if (!c || !points || count < 2) return 0;
  // The span borrows the caller's array and is good only for the length of the call.
  c->surface->Polygon(Resolve(*c), std::span<const POINT>(points, static_cast<std::size_t>(count)));
  return 1;
}

// Paints with the brush passed in and leaves the context's selected brush alone; the state still
// carries the selected one, so the surface gets the handle and colour separately.
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  Context* c = FindDC(dc);
  Object* r = Find(region);
  Object* b = Find(brush);
  if (!c || !r || !b || r->kind != Kind::Region || b->kind != Kind::Brush) return 0;
  // A null brush paints nothing, which counts as success, so the surface is not called.
  if (b->brush.style == BS_NULL) return 1;
  Region view;
  view.isPolygon = r->region.isPolygon;
  view.rect = r->region.rect;
  view.points = r->region.points;
  view.fillMode = r->region.fillMode;
  c->surface->FillRegionWith(Resolve(*c), view, brush, b->brush.color);
  return 1;
}

// Returns the masked colour it passed on, without reading the pixel back. On a surface 100 wide, x
// may be 0 to 99; anything outside gives CLR_INVALID and draws nothing.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  Context* c = FindDC(dc);
  if (!c || x < 0 || y < 0 || x >= c->surface->Width() || y >= c->surface->Height())
    return CLR_INVALID;
  c->surface->SetPixel(Resolve(*c), x, y, color & 0xFFFFFFu);
  return color & 0xFFFFFFu;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  Context* c = FindDC(dc);
  if (!c || x < 0 || y < 0 || x >= c->surface->Width() || y >= c->surface->Height())
    return CLR_INVALID;
  return c->surface->GetPixel(x, y);
}

// The length alone bounds the text, so it needs no terminator and may contain zero bytes. A length
// of 0 still reaches the surface.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int length) {
  Context* c = FindDC(dc);
  if (!c || !text || length < 0) return 0;
  c->surface->Text(Resolve(*c), x, y, std::string_view(text, static_cast<std::size_t>(length)));
  return 1;
}

BOOL TextOutW(HDC dc, int x, int y, const char16_t* text, int length) {
  Context* c = FindDC(dc);
  if (!c || !text || length < 0) return 0;
  c->surface->TextW(Resolve(*c), x, y, std::u16string_view(text, static_cast<std::size_t>(length)));
  return 1;
}

// Falls back to Windows-1252 text, one byte per UTF-16 unit. U+20AC becomes 0x80, a character
// outside the code page becomes a question mark, and a surrogate pair becomes two of them.
void Surface::TextW(const DrawState& state, int x, int y, std::u16string_view text) {
  std::string cp;
  cp.reserve(text.size());
  for (char16_t u : text) {
    const unsigned char b = Cp1252ByteOf(static_cast<char32_t>(u));
    // Cp1252ByteOf returns 0 for a character it lacks, but also for U+0000 itself, so the second
    // test keeps a real zero from turning into a question mark.
    cp.push_back(b != 0 || u == 0 ? static_cast<char>(b) : '?');
  }
  Text(state, x, y, cp);
}

// Measures with the font selected now, which Resolve fetches first. On failure size is left as it
// was.
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size) {
  Context* c = FindDC(dc);
  if (!c || !text || length < 0 || !size) return 0;
  *size = c->surface->TextExtent(Resolve(*c).font,
                                 std::string_view(text, static_cast<std::size_t>(length)));
  return 1;
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
  Object* r = Find(region);
  if (!r || r->kind != Kind::Region || !rect) return 0;
  RECT a = Normalised(*rect);
  const RECT& b = r->region.rect;
  if (a.left >= a.right || a.top >= a.bottom) return 0;
  // Right and bottom edges are exclusive, so rectangles that merely touch do not meet: one from 0
  // to 10 misses a region from 10 to 20.
  if (a.right <= b.left || a.left >= b.right || a.bottom <= b.top || a.top >= b.bottom) return 0;
  if (!r->region.isPolygon) return 1;
  // A polygon region: the rectangle meets it when one of its pixel centres is inside, which
  // the viewer never asks; the bounding-box answer errs on the side of drawing.
  return 1;
}

BOOL PtInRegion(HRGN region, int x, int y) {
  Object* r = Find(region);
  if (!r || r->kind != Kind::Region) return 0;
  const RECT& b = r->region.rect;
  if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return 0;
  if (!r->region.isPolygon) return 1;
  // Crossing test at the pixel centre, alternate or winding by the region's mode.
  const auto& p = r->region.points;
  // Vertices are whole numbers, so a centre at .5 never lies level with one and no crossing is
  // counted twice.
  double px = x + 0.5, py = y + 0.5;
  int winding = 0, crossings = 0;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    double yi = p[i].y, yj = p[j].y;
    // True only when the edge from j to i spans the centre's height. This leaves out horizontal
    // edges, so the division below never has a zero divisor.
    if ((yi <= py) != (yj <= py)) {
      double xCross = p[j].x + (py - yj) / (yi - yj) * (p[i].x - p[j].x);
      // Counts only crossings to the right of the centre. For the square (0,0), (10,0), (10,10),
      // (0,10) and pixel (4,4), the edge at x = 10 counts and the one at x = 0 does not: one
      // crossing, so inside.
      if (px < xCross) {
        ++crossings;
        winding += yi > yj ? 1 : -1;
      }
    }
  }
  // The modes differ where outlines overlap: in an area circled twice the same way there are two
  // crossings, so alternate says outside, while a winding of 2 or -2 says inside.
  return r->region.fillMode == WINDING ? (winding != 0) : (crossings & 1);
}

// An empty region still fills in box before NULLREGION is returned; only RGN_ERROR leaves it
// untouched. A polygon with a non-empty box is COMPLEXREGION even if its outline is a plain
// rectangle.
int GetRgnBox(HRGN region, RECT* box) {
  Object* r = Find(region);
  if (!r || r->kind != Kind::Region || !box) return RGN_ERROR;
  *box = r->region.rect;
  if (box->left >= box->right || box->top >= box->bottom) return NULLREGION;
  return r->region.isPolygon ? COMPLEXREGION : SIMPLEREGION;
}

}  // namespace gdi
