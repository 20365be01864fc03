// The process-wide clipboard (see win32.h).
#include <map>

#include "platform/win32/win32.h"

namespace win32 {
namespace {

// Keeps one handle per format in a single static record that all the functions share. Emptying and
// setting need a preceding OpenClipboard and call the observer once the content has changed;
// reading and registering work without opening. A handle that is dropped or replaced goes to the
// releaser of its format.
struct Clipboard {
  bool open = false;
  HWND openedBy = 0;
  HWND owner = 0;
  std::map<UINT, HANDLE> data;
  std::map<UINT, std::function<void(HANDLE)>> releasers;
  std::function<void()> observer;
};

Clipboard& Board() {
  static Clipboard board;
  return board;
}

void Release(Clipboard& b, UINT format, HANDLE handle) {
  // Without a releaser for the format the handle is just forgotten.
  auto it = b.releasers.find(format);
  if (it != b.releasers.end() && it->second) it->second(handle);
}

}  // namespace

bool OpenClipboard(HWND owner) {
  Clipboard& b = Board();
  if (b.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  b.open = true;
  b.openedBy = owner;
  return true;
}

bool CloseClipboard() {
  Clipboard& b = Board();
  if (!b.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
  }
  b.open = false;
  b.openedBy = 0;
  return true;
}

bool EmptyClipboard() {
  Clipboard& b = Board();
  if (!b.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
  }
  // The content is moved out first, so a releaser that looks at the clipboard finds it empty.
  auto held = std::move(b.data);
  b.data.clear();
  for (const auto& [format, handle] : held) Release(b, format, handle);
  // Opening alone does not change the owner; emptying does.
  b.owner = b.openedBy;
  if (b.observer) b.observer();
  return true;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Clipboard& b = Board();
  if (!b.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  auto it = b.data.find(format);
  // Setting the same handle again must not release it, since it stays on the clipboard.
  if (it != b.data.end() && it->second != data) Release(b, format, it->second);
  b.data[format] = data;
  if (b.observer) b.observer();
  return data;
}

HANDLE GetClipboardData(UINT format) {
  const Clipboard& b = Board();
  auto it = b.data.find(format);
  return it == b.data.end() ? 0 : it->second;
}

bool IsClipboardFormatAvailable(UINT format) { return GetClipboardData(format) != 0; }

HWND GetClipboardOwner() { return Board().owner; }

void SetClipboardReleaser(UINT format, std::function<void(HANDLE)> releaser) {
  Board().releasers[format] = std::move(releaser);
}

void SetClipboardObserver(std::function<void()> observer) { Board().observer = std::move(observer); }

}  // namespace win32
