// Container services: mouse pointer and message boxes; see host.h.
#include "platform/activex/host.h"

#include <cstdio>

namespace activex {

namespace {

// Holds two pieces of process-wide state, the mouse pointer value and the message-box sink. MsgBox
// packs its arguments into a call record and returns whatever the installed sink answers.
int gMousePointer = vbDefault;

int DefaultMessageBox(const MessageBoxCall& call) {
  std::fprintf(stderr, "[%s] %s\n", call.title.c_str(), call.prompt.c_str());
  // The low four bits carry the button set, so vbYesNo + vbQuestion (36) masks to 4 and answers
  // vbYes.
  return (call.buttons & 0xF) == vbYesNo ? vbYes : vbOK;
}

MessageBoxSink& Sink() {
  static MessageBoxSink sink = DefaultMessageBox;
  return sink;
}

}  // namespace

int MousePointer() { return gMousePointer; }
void SetMousePointer(int pointer) { gMousePointer = pointer; }

void SetMessageBoxSink(MessageBoxSink sink) {
  Sink() = sink ? std::move(sink) : MessageBoxSink(DefaultMessageBox);
}

int MsgBox(std::string_view prompt, int buttons, std::string_view title) {
  MessageBoxCall call{std::string(prompt), buttons, std::string(title)};
  return Sink()(call);
}

MessageBoxRecorder::MessageBoxRecorder(int answer_) : answer(answer_) {
  SetMessageBoxSink([this](const MessageBoxCall& call) {
    calls.push_back(call);
    return answer;
  });
}

// Puts back the default sink, not one installed earlier.
MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxSink(nullptr); }

}  // namespace activex
