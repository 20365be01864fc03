// The common file dialog (see file_dialog.h).
#include "platform/activex/file_dialog.h"

namespace activex {
namespace {

FileDialogSink& Sink() {
  static FileDialogSink sink;
  return sink;
}

}  // namespace

void CommonDialog::ShowOpen() {
  const FileDialogSink& sink = Sink();
  FileName = sink ? sink(*this) : std::string();
}

void SetFileDialogSink(FileDialogSink sink) { Sink() = std::move(sink); }

}  // namespace activex
