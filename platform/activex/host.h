// Services of the control's container: property-change notification, the screen object's
// mouse pointer and message boxes. Each is a process-wide or per-control seam with a default
// and a recorder for tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace activex {

// --- Property-change notification (PropertyChanged "Name") -------------------------------

class PropertyChangeSink {
 public:
  virtual ~PropertyChangeSink() = default;
  virtual void PropertyChanged(std::string_view name) = 0;
};

// Keeps the names in the order they were notified.
class PropertyChangeRecorder : public PropertyChangeSink {
 public:
  void PropertyChanged(std::string_view name) override { names.emplace_back(name); }
  std::vector<std::string> names;
};

// --- Screen.MousePointer ----------------------------------------------------------------

enum MousePointerConstants : int { vbDefault = 0, vbArrow = 1, vbHourglass = 11 };

// The screen object's mouse pointer (process-wide, like the screen).
int MousePointer();
void SetMousePointer(int pointer);

// --- MsgBox -----------------------------------------------------------------------------

enum MsgBoxStyle : int {
  vbOKOnly = 0,
  vbOKCancel = 1,
  vbYesNo = 4,
  vbCritical = 16,
  vbQuestion = 32,
  vbExclamation = 48,
  vbInformation = 64,
};
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

struct MessageBoxCall {
  std::string prompt;
  int buttons = 0;
  std::string title;
};

// The process-wide message-box sink. The default writes the title and prompt to standard
// error and answers OK (or Yes); a GUI host installs a dialog.
using MessageBoxSink = std::function<int(const MessageBoxCall&)>;
void SetMessageBoxSink(MessageBoxSink sink);  // an empty sink restores the default

// Shows a message box through the current sink; returns the button pressed.
int MsgBox(std::string_view prompt, int buttons = vbOKOnly, std::string_view title = {});

// Installs itself as the sink for its lifetime and records every call.
class MessageBoxRecorder {
 public:
  explicit MessageBoxRecorder(int answer = vbOK);
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  std::vector<MessageBoxCall> calls;
  int answer;
};

}  // namespace activex
