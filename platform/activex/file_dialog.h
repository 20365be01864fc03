// The common file-open dialog of a form: filter, default extension, initial folder and the
// chosen file name. What the user chooses comes from a process-wide sink: a desktop host shows
// a real dialog, tests answer with a path; the default answers as a cancelled dialog (an empty
// file name), since a command line has nobody to ask.
#pragma once

#include <functional>
#include <string>

namespace activex {

class CommonDialog {
 public:
  std::string Filter;      // "DXF (*.dxf)|*.dxf": description and pattern pairs
  std::string DefaultExt;  // ".DXF"
  std::string InitDir;     // the folder the dialog opens in
  std::string FileName;    // the chosen path after ShowOpen; empty when cancelled
  // Shows the file-open dialog; FileName holds the choice afterwards.
  void ShowOpen();
};

// Answers a dialog: the chosen path, or "" for Cancel.
using FileDialogSink = std::function<std::string(const CommonDialog&)>;
void SetFileDialogSink(FileDialogSink sink);  // empty: back to the default (cancel)

}  // namespace activex
