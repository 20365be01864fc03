// Progress of the long steps of a triangulation, for hosts that show it. The kernel reports;
// it never talks to a screen. No observer is installed by default.
#pragma once

namespace trivola {

class ProgressObserver {
 public:
  virtual ~ProgressObserver() = default;
  // stage names the step ("inserting vertices", "flip passes", "break lines", "holes", and
  // the readers' and writers' own); done counts up to total within it.
  virtual void OnProgress(const char* stage, long done, long total) = 0;
};

// Installs observer (null: none) and returns the one installed before.
ProgressObserver* SetProgressObserver(ProgressObserver* observer);
// Reports to the installed observer, if any.
void ReportProgress(const char* stage, long done, long total);

}  // namespace trivola
