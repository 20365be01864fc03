// Progress dialog and its template 101 (see ProgressDialog.h).
#include "converter/ProgressDialog.h"

#include <cstdio>

namespace sorvan {
namespace {

// Counts the points, lines and triangles of a running conversion and shows the totals in one
// modeless dialog built from an in-memory template. Instance() creates the object on first use,
// Open() zeroes the counts, switches counting on and makes the window, and the Add methods hand
// their counter and control id to Step(). Nothing is counted before Open(). Close() deletes the
// object with its counts, so totals must be read before it and references from Instance() must not
// be kept across it.
ProgressDialogC* instance = nullptr;

constexpr win32::DWORD kStatic = win32::WS_CHILD | win32::WS_VISIBLE | win32::WS_GROUP;

}  // namespace

const win32::DialogTemplate& ProgressDialogTemplate() {
  using namespace win32;
  // Built on the first call and kept until the process ends, because ModuleInstance() registers
  // the address of this object.
  static const DialogTemplate tpl = [] {
    DialogTemplate t;
    t.caption = "Converting...";
    t.fontName = "MS Shell Dlg";
    t.pointSize = 8;
    t.cx = 163;
    t.cy = 63;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS |
              DS_3DLOOK | DS_CENTER | DS_SETFOREGROUND;
    t.exStyle = WS_EX_STATICEDGE;
    t.language = MAKELANGID(0x09, 0x01);  // English, United States
    t.controls = {
        {kIdPointsLabel, "Points Read:", 7, 7, 93, 11, kStatic | SS_LEFT},
        {kIdLinesLabel, "Lines Read:", 7, 20, 93, 11, kStatic | SS_LEFT},
        {kIdTrianglesLabel, "Triangles Read:", 7, 33, 93, 11, kStatic | SS_LEFT},
        {kIdSkippedLabel, "Triangles Skipped:", 7, 47, 93, 11, kStatic | SS_LEFT},
        {kIdPointsValue, "0", 98, 7, 58, 11, kStatic | SS_RIGHT},
        {kIdLinesValue, "0", 98, 20, 58, 11, kStatic | SS_RIGHT},
        {kIdTrianglesValue, "0", 98, 33, 58, 11, kStatic | SS_RIGHT},
        {kIdSkippedValue, "0", 98, 47, 58, 11, kStatic | SS_RIGHT},
    };
    return t;
  }();
  return tpl;
}

// Registered when the library is loaded, as the platform stores a module's instance handle
// when the process attaches it.
win32::HINSTANCE ModuleInstance() {
  // The local static registers the module once, on whichever call comes first, even if that is the
  // initialiser of a static in another source file.
  static const win32::HINSTANCE module =
      win32::RegisterModule("SorvanConverter", {{kProgressDialogId, &ProgressDialogTemplate()}});
  return module;
}

namespace {
// Its value is not used; initialising it is what runs the registration at load time.
[[maybe_unused]] const win32::HINSTANCE attached = ModuleInstance();
}  // namespace

ProgressDialogC& ProgressDialogC::Instance() {
  if (instance == nullptr) instance = new ProgressDialogC();
  return *instance;
}

void ProgressDialogC::Close() {
  delete instance;
  instance = nullptr;
}

ProgressDialogC::~ProgressDialogC() {
  if (window_ != 0) win32::DestroyWindow(window_);
}

// Counting is enabled before a window is tried, so the totals are kept also when parent is 0 or
// the dialog cannot be created.
void ProgressDialogC::Open(win32::HWND parent) {
  pointsRead_ = linesRead_ = trianglesRead_ = trianglesSkipped_ = 0;
  enabled_ = true;
  if (window_ != 0) {
    win32::DestroyWindow(window_);
    // Zeroed at once, since the return for a parent of 0 would otherwise leave a dead handle for
    // the destructor to destroy again.
    window_ = 0;
  }
  if (parent == 0) return;
  window_ = win32::CreateDialogParamA(ModuleInstance(), kProgressDialogId, parent, nullptr, 0);
  if (window_ != 0) {
    win32::ShowWindow(window_, win32::SW_SHOWNORMAL);
    return;
  }
  // With ALLOCATE_BUFFER the system allocates the text and stores its address here, hence the
  // LocalFree below. If no message is found the pointer stays null and an empty text is shown.
  char* text = nullptr;
  win32::FormatMessageA(win32::FORMAT_MESSAGE_ALLOCATE_BUFFER | win32::FORMAT_MESSAGE_FROM_SYSTEM |
                            win32::FORMAT_MESSAGE_IGNORE_INSERTS,
                        nullptr, win32::GetLastError(),
                        win32::MAKELANGID(win32::LANG_NEUTRAL, win32::SUBLANG_DEFAULT), &text, 0,
                        nullptr);
  win32::MessageBoxA(0, text != nullptr ? text : "", "Error", win32::MB_ICONINFORMATION);
  win32::LocalFree(text);
}

void ProgressDialogC::ShowRows(bool points, bool lines, bool triangles) {
  auto show = [this](int id, bool shown) {
    win32::ShowWindow(win32::GetDlgItem(window_, id), shown ? win32::SW_SHOWNORMAL : win32::SW_HIDE);
  };
  show(kIdPointsLabel, points);
  show(kIdPointsValue, points);
  show(kIdLinesLabel, lines);
  show(kIdLinesValue, lines);
  show(kIdTrianglesLabel, triangles);
  show(kIdTrianglesValue, triangles);
  show(kIdSkippedLabel, triangles);
  show(kIdSkippedValue, triangles);
}

// The counter comes by reference so that one routine serves all four totals. The buffer holds the
// longest result: a space, eleven characters for -2147483648 and the terminator make 13 of 16.
void ProgressDialogC::Step(std::uint32_t& counter, int control) {
  if (!enabled_) return;
  ++counter;
  char text[16];
  std::snprintf(text, sizeof text, " %d", static_cast<int>(counter));
  win32::SetDlgItemTextA(window_, control, text);
}

void ProgressDialogC::AddPoint() { Step(pointsRead_, kIdPointsValue); }
void ProgressDialogC::AddLine() { Step(linesRead_, kIdLinesValue); }
void ProgressDialogC::AddTriangleRead() { Step(trianglesRead_, kIdTrianglesValue); }
void ProgressDialogC::AddTriangleSkipped() { Step(trianglesSkipped_, kIdSkippedValue); }

}  // namespace sorvan
