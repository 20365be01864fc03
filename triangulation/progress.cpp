// The process-wide progress observer (the library is single-threaded).
#include "triangulation/progress.h"

namespace trivola {
namespace {
ProgressObserver* g_observer = nullptr;
}  // namespace

ProgressObserver* SetProgressObserver(ProgressObserver* observer) {
  ProgressObserver* previous = g_observer;
  g_observer = observer;
  return previous;
}

void ReportProgress(const char* stage, long done, long total) {
  if (g_observer != nullptr) g_observer->OnProgress(stage, done, total);
}

}  // namespace trivola
