// Stand-in for the few window-system calls the converter makes: a table of windows behind
// opaque integer handles, modeless dialogs built from template data (static controls only),
// ShowWindow/GetDlgItem/SetDlgItemTextA/DestroyWindow, a process-wide message-box sink and
// the last-error code with its system text (FormatMessageA).
//
// Nothing is drawn: a host that wants to show a dialog observes the window table (the sorvan
// host prints the counters of the progress dialog as a status line). One thread at a time,
// like the calls it replaces.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace win32 {

using HWND = std::uintptr_t;       // 0 is no window
using HINSTANCE = std::uintptr_t;  // a module that carries dialog templates; 0 is none
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LPARAM = std::intptr_t;
using DLGPROC = std::intptr_t (*)(HWND, UINT, std::uintptr_t, LPARAM);

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;

// Window and dialog styles carried by templates.
inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CHILD = 0x40000000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;
inline constexpr DWORD WS_CAPTION = 0x00C00000u;
inline constexpr DWORD WS_GROUP = 0x00020000u;
inline constexpr DWORD DS_3DLOOK = 0x0004u;
inline constexpr DWORD DS_FIXEDSYS = 0x0008u;
inline constexpr DWORD DS_SETFONT = 0x0040u;
inline constexpr DWORD DS_MODALFRAME = 0x0080u;
inline constexpr DWORD DS_SETFOREGROUND = 0x0200u;
inline constexpr DWORD DS_CENTER = 0x0800u;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000u;
inline constexpr DWORD SS_LEFT = 0x0000u;
inline constexpr DWORD SS_RIGHT = 0x0002u;

// Message box types and answers.
inline constexpr UINT MB_OK = 0x00u;
inline constexpr UINT MB_ICONERROR = 0x10u;
inline constexpr UINT MB_ICONWARNING = 0x30u;
inline constexpr UINT MB_ICONINFORMATION = 0x40u;
inline constexpr int IDOK = 1;

// FormatMessageA flags.
inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x0100u;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x0200u;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000u;
inline constexpr DWORD LANG_NEUTRAL = 0x00u;
inline constexpr DWORD SUBLANG_DEFAULT = 0x01u;
constexpr DWORD MAKELANGID(DWORD primary, DWORD sub) { return (sub << 10) | primary; }

// Last-error codes this layer sets.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// One static control of a dialog template; positions in dialog units.
struct ControlTemplate {
  int id = 0;
  std::string text;
  int x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = 0;  // WS_CHILD | WS_VISIBLE | ... | SS_LEFT or SS_RIGHT
};

// An (extended) dialog template as resource data.
struct DialogTemplate {
  std::string caption;
  std::string fontName;
  int pointSize = 0;
  int cx = 0, cy = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  DWORD language = 0;  // LANGID of the resource
  std::vector<ControlTemplate> controls;
};

// Registers a module and the dialog templates it carries (id -> template); the templates
// must outlive the module. Returns the module's instance handle (never 0).
HINSTANCE RegisterModule(const std::string& name,
                         std::vector<std::pair<int, const DialogTemplate*>> dialogs);

// What happened to a window; handed to the observer of the top-level window it belongs to.
enum class WindowEventKind { Created, Shown, Hidden, TextChanged, Destroyed };
struct WindowEvent {
  WindowEventKind kind;
  HWND window;  // the window concerned (a dialog or one of its controls)
};
using WindowObserver = std::function<void(const WindowEvent&)>;

// A top-level window of a host; observer (may be empty) sees every event of the windows it
// owns, their controls included.
HWND CreateHostWindow(const std::string& title, WindowObserver observer = {});

// Modeless dialog from template `resourceId` of `instance`, owned by `parent` (which must
// be a window). dialogProc may be null. 0 on failure, with the reason in GetLastError.
HWND CreateDialogParamA(HINSTANCE instance, int resourceId, HWND parent, DLGPROC dialogProc,
                        LPARAM initParam);

bool ShowWindow(HWND window, int command);
HWND GetDlgItem(HWND dialog, int id);
bool SetDlgItemTextA(HWND dialog, int id, const char* text);
bool DestroyWindow(HWND window);  // destroys its owned windows and controls too

// Observation (hosts, tests).
bool IsWindow(HWND window);
bool IsWindowVisible(HWND window);  // its own visible style; a control of a hidden dialog keeps its own
std::string GetWindowTextA(HWND window);
int GetDlgCtrlID(HWND window);
HWND GetParent(HWND window);
std::vector<HWND> GetChildWindows(HWND window);  // controls in template order, then owned dialogs
const DialogTemplate* GetDialogTemplate(HWND dialog);  // null for non-dialogs
std::size_t WindowCount();  // live windows of all kinds

// Message boxes go to one process-wide sink.
struct MessageBoxCall {
  HWND owner = 0;
  std::string text;
  std::string caption;
  UINT type = 0;
};
using MessageBoxSink = std::function<int(const MessageBoxCall&)>;

// The default sink writes "caption: text" and a newline to standard error and answers IDOK.
int DefaultMessageBoxSink(const MessageBoxCall& call);
// Installs a sink (empty = the default one) and returns the one it replaces.
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// Records every message box while it lives (tests); restores the previous sink after.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;
  const std::vector<MessageBoxCall>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }

 private:
  std::vector<MessageBoxCall> calls_;
  MessageBoxSink previous_;
};

// Last error of the calling thread.
DWORD GetLastError();
void SetLastError(DWORD code);

// FormatMessageA for system texts. With FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is a char**
// that receives a buffer to release with LocalFree; otherwise a char* of `size` bytes.
// Returns the number of characters stored (without the terminator), 0 on failure.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                     void* buffer, DWORD size, void* arguments);
void* LocalFree(void* memory);

// The system text of an error code, as FormatMessageA gives it ("... .\r\n").
std::string SystemErrorText(DWORD code);

// --- Clipboard ---------------------------------------------------------------------------
// One process-wide clipboard holding one handle per format. It is open for one owner at a
// time between OpenClipboard and CloseClipboard; SetClipboardData hands the handle over to the
// clipboard, which releases it (through the releaser registered for its format) when it is
// emptied or replaced. A desktop host may pass the content on to the system's clipboard.
using HANDLE = std::uintptr_t;
inline constexpr UINT CF_ENHMETAFILE = 14;
inline constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;

// Opens the clipboard for OWNER (0: the calling task); false while another owner holds it open.
bool OpenClipboard(HWND owner);
bool CloseClipboard();
// Empties the clipboard (open by the caller), releasing what it held; the opener becomes its owner.
bool EmptyClipboard();
// Hands DATA for FORMAT to the open clipboard; returns DATA, or 0 when the clipboard is not
// open (the caller keeps the handle then).
HANDLE SetClipboardData(UINT format, HANDLE data);
// The handle held for FORMAT (0 when none); it stays the clipboard's.
HANDLE GetClipboardData(UINT format);
bool IsClipboardFormatAvailable(UINT format);
// The owner of the clipboard's content (0 when empty or owned by the calling task).
HWND GetClipboardOwner();
// Registers how the handles of FORMAT are given back when the clipboard lets them go.
void SetClipboardReleaser(UINT format, std::function<void(HANDLE)> releaser);
// Observes every change of the clipboard's content (a desktop host); empty to stop.
void SetClipboardObserver(std::function<void()> observer);

}  // namespace win32
