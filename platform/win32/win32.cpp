// Window table, template dialogs, message-box sink and last-error text (see win32.h).
#include "platform/win32/win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

namespace win32 {
namespace {

// Keeps a process-wide table of window records that refer to each other by handle, parent to
// children and back. A module is registered first; its instance handle and a template id then
// create a dialog with its controls. Changes are reported through Notify, which climbs the parent
// links to the host and calls its observer. Message boxes take a separate route through one
// replaceable sink. The last error is kept per thread, while the table and the sink are shared
// without a lock.
struct Module {
  std::string name;
  std::map<int, const DialogTemplate*> dialogs;
};

enum class WindowKind { Host, Dialog, Control };

struct Window {
  WindowKind kind = WindowKind::Host;
  HWND parent = 0;  // owner of a host's dialog, dialog of a control
  int id = 0;
  DWORD style = 0;
  std::string text;
  const DialogTemplate* dialog = nullptr;
  std::vector<HWND> children;  // controls (template order), then owned dialogs
  WindowObserver observer;     // hosts only
};

struct Table {
  std::unordered_map<HWND, Window> windows;
  std::vector<Module> modules;
  HWND next = 0x10000;  // handles look like the platform's: small, even, never 0
};

Table& GetTable() {
  static Table table;
  return table;
}

thread_local DWORD lastError = ERROR_SUCCESS;

// The pointer stays valid while other windows are added, as unordered_map does not move its
// elements, but not once this window is erased.
Window* Find(HWND handle) {
  if (handle == 0) return nullptr;
  auto& windows = GetTable().windows;
  auto it = windows.find(handle);
  return it == windows.end() ? nullptr : &it->second;
}

HWND NewHandle() {
  Table& table = GetTable();
  // Numbers only go up and are not handed out again after a window is destroyed, so an old handle
  // is not taken for a newer window.
  table.next += 4;
  return table.next;
}

// The observer of the host window that (through its dialogs) owns `handle`.
void Notify(HWND handle, WindowEventKind kind) {
  HWND at = handle;
  // The limit of 64 steps ends the climb even if parent links formed a loop. A dialog without a
  // parent reaches 0 here, and its event goes nowhere.
  for (int guard = 0; guard < 64 && at != 0; ++guard) {
    Window* w = Find(at);
    if (w == nullptr) return;
    if (w->kind == WindowKind::Host) {
      if (w->observer) {
        WindowObserver observer = w->observer;  // may destroy windows while it runs
        observer(WindowEvent{kind, handle});
      }
      return;
    }
    at = w->parent;
  }
}

MessageBoxSink& Sink() {
  static MessageBoxSink sink;
  return sink;
}

struct ErrorText {
  DWORD code;
  const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_CONTROL_ID_NOT_FOUND, "Control ID not found."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, "The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, "The specified resource name cannot be found in the image file."},
};

}  // namespace

HINSTANCE RegisterModule(const std::string& name,
                         std::vector<std::pair<int, const DialogTemplate*>> dialogs) {
  Table& table = GetTable();
  Module module;
  module.name = name;
  // Only the pointer is stored, and a repeated id replaces the earlier template.
  for (auto& [id, dialog] : dialogs) module.dialogs[id] = dialog;
  table.modules.push_back(std::move(module));
  // Instance handles are module numbers spread apart, so that 0 never is one.
  return static_cast<HINSTANCE>(table.modules.size()) << 16;
}

HWND CreateHostWindow(const std::string& title, WindowObserver observer) {
  HWND handle = NewHandle();
  Window w;
  w.kind = WindowKind::Host;
  w.text = title;
  w.style = WS_VISIBLE;
  w.observer = std::move(observer);
  GetTable().windows.emplace(handle, std::move(w));
  return handle;
}

HWND CreateDialogParamA(HINSTANCE instance, int resourceId, HWND parent, DLGPROC, LPARAM) {
  Table& table = GetTable();
  // Undoes the shift made in RegisterModule: 0x20000 gives 2, the module at index 1. Low bits that
  // are not zero mark a value that was not issued there.
  std::size_t index = static_cast<std::size_t>(instance >> 16);
  if (instance == 0 || (instance & 0xFFFF) != 0 || index == 0 || index > table.modules.size()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  const Module& module = table.modules[index - 1];
  auto found = module.dialogs.find(resourceId);
  if (found == module.dialogs.end() || found->second == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // A parent of 0 is accepted and makes a dialog without an owner.
  if (parent != 0 && Find(parent) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const DialogTemplate& tpl = *found->second;
  HWND dialog = NewHandle();
  {
    Window w;
    w.kind = WindowKind::Dialog;
    w.parent = parent;
    w.text = tpl.caption;
    w.style = tpl.style;
    w.dialog = &tpl;
    table.windows.emplace(dialog, std::move(w));
  }
  for (const ControlTemplate& ct : tpl.controls) {
    HWND control = NewHandle();
    Window c;
    c.kind = WindowKind::Control;
    c.parent = dialog;
    c.id = ct.id;
    c.style = ct.style;
    c.text = ct.text;
    table.windows.emplace(control, std::move(c));
    Find(dialog)->children.push_back(control);
  }
  // This link lets DestroyWindow on the owner reach the dialog.
  if (Window* owner = Find(parent)) owner->children.push_back(dialog);
  // Sent once, after the controls exist, so the observer can already find them by id. The controls
  // get no Created event of their own.
  Notify(dialog, WindowEventKind::Created);
  return dialog;
}

bool ShowWindow(HWND window, int command) {
  Window* w = Find(window);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  // Every command other than SW_HIDE makes the window visible.
  if (command == SW_HIDE) {
    w->style &= ~WS_VISIBLE;
  } else {
    w->style |= WS_VISIBLE;
  }
  bool visible = (w->style & WS_VISIBLE) != 0;
  // Showing a visible window or hiding a hidden one sends no event. The record is not touched
  // after Notify, because the observer may have destroyed the window.
  if (visible != wasVisible) {
    Notify(window, visible ? WindowEventKind::Shown : WindowEventKind::Hidden);
  }
  return wasVisible;  // the platform answers whether the window was visible before
}

HWND GetDlgItem(HWND dialog, int id) {
  Window* w = Find(dialog);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  for (HWND child : w->children) {
    Window* c = Find(child);
    // The kind test skips owned dialogs, which share this list and have id 0. If an id occurs
    // twice, the first control in template order is returned.
    if (c != nullptr && c->kind == WindowKind::Control && c->id == id) return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return 0;
}

bool SetDlgItemTextA(HWND dialog, int id, const char* text) {
  HWND control = GetDlgItem(dialog, id);
  Window* c = Find(control);
  // GetDlgItem has already set the last error in this case.
  if (c == nullptr) return false;
  c->text = text != nullptr ? text : "";
  // Sent even when the new text equals the old one.
  Notify(control, WindowEventKind::TextChanged);
  return true;
}

bool DestroyWindow(HWND window) {
  Window* w = Find(window);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  // Reported while the window and its children are still in the table, so the observer can read
  // them. A parent's event therefore comes before those of its children.
  Notify(window, WindowEventKind::Destroyed);
  w = Find(window);  // the observer may have changed the table
  if (w == nullptr) return true;
  // A copy is needed because each child removes itself from the original list as it is destroyed.
  std::vector<HWND> children = w->children;
  HWND parent = w->parent;
  for (HWND child : children) DestroyWindow(child);
  if (Window* p = Find(parent)) {
    auto& siblings = p->children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
      if (*it == window) {
        siblings.erase(it);
        break;
      }
    }
  }
  // Erasing by handle does nothing if an observer has already removed the window meanwhile.
  GetTable().windows.erase(window);
  return true;
}

bool IsWindow(HWND window) { return Find(window) != nullptr; }

// This and the lookups below answer false, 0, null or an empty value for an unknown handle and
// leave the last error as it was.
bool IsWindowVisible(HWND window) {
  Window* w = Find(window);
  return w != nullptr && (w->style & WS_VISIBLE) != 0;
}

std::string GetWindowTextA(HWND window) {
  Window* w = Find(window);
  return w != nullptr ? w->text : std::string();
}

int GetDlgCtrlID(HWND window) {
  Window* w = Find(window);
  return w != nullptr ? w->id : 0;
}

HWND GetParent(HWND window) {
  Window* w = Find(window);
  return w != nullptr ? w->parent : 0;
}

std::vector<HWND> GetChildWindows(HWND window) {
  Window* w = Find(window);
  return w != nullptr ? w->children : std::vector<HWND>();
}

const DialogTemplate* GetDialogTemplate(HWND dialog) {
  Window* w = Find(dialog);
  return w != nullptr ? w->dialog : nullptr;
}

std::size_t WindowCount() { return GetTable().windows.size(); }

int DefaultMessageBoxSink(const MessageBoxCall& call) {
  std::fprintf(stderr, "%s: %s\n", call.caption.c_str(), call.text.c_str());
  std::fflush(stderr);
  return IDOK;
}

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink) {
  // The moved-from sink has no defined content, so it is assigned right away.
  MessageBoxSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  MessageBoxCall call{owner, text != nullptr ? text : "", caption != nullptr ? caption : "Error",
                      type};
  MessageBoxSink& sink = Sink();
  // An empty sink means the default one; otherwise the sink's answer becomes the result of the
  // call.
  return sink ? sink(call) : DefaultMessageBoxSink(call);
}

MessageBoxRecorder::MessageBoxRecorder() {
  // The sink holds a pointer to this recorder, which must therefore stay at its address until the
  // destructor takes the sink out again.
  previous_ = SetMessageBoxSink([this](const MessageBoxCall& call) {
    calls_.push_back(call);
    return IDOK;
  });
}

// Puts back the sink found at construction, so nested recorders have to end in reverse order.
MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxSink(std::move(previous_)); }

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

std::string SystemErrorText(DWORD code) {
  for (const ErrorText& e : kErrorTexts) {
    if (e.code == code) return std::string(e.text) + "\r\n";
  }
  // An empty text stands for an unknown code; FormatMessageA relies on this.
  return {};
}

// The source, the language and the arguments are ignored: only the built-in system texts are
// served, with no inserts replaced.
DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, void* buffer, DWORD size,
                     void*) {
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string text = SystemErrorText(messageId);
  if (text.empty()) {
    SetLastError(317);  // ERROR_MR_MID_NOT_FOUND: no text for this code
    return 0;
  }
  if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
    // Allocated with malloc because LocalFree releases with free; the extra byte holds the
    // terminator.
    char* memory = static_cast<char*>(std::malloc(text.size() + 1));
    if (memory == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(memory, text.c_str(), text.size() + 1);
    *static_cast<char**>(buffer) = memory;
  } else {
    // SIZE has to cover the terminator, which the result leaves out: the text for
    // ERROR_INVALID_PARAMETER has 29 characters with its CR LF, so it needs 30 bytes and returns
    // 29.
    if (size < text.size() + 1) {
      SetLastError(122);  // ERROR_INSUFFICIENT_BUFFER
      return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
  }
  return static_cast<DWORD>(text.size());
}

// Null is accepted, as free ignores it, and the result is null in every case.
void* LocalFree(void* memory) {
  std::free(memory);
  return nullptr;
}

}  // namespace win32
