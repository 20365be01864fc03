// Progress reports of the long steps of a run to the observer the host installed in the model
// (CTriangulation::progress, declared with ProgressObserver in trivola.h). The kernel reports;
// it never talks to a screen.
#pragma once

#include "triangulation/trivola.h"

namespace trivola {

// Reports to model.progress, if any.
inline void ReportProgress(const CTriangulation& model, const char* stage, long done, long total) {
  if (model.progress != nullptr) model.progress->OnProgress(stage, done, total);
}
// Reports to the global object's observer: for code that has no model at hand.
inline void ReportProgress(const char* stage, long done, long total) {
  ReportProgress(Triangulation, stage, done, total);
}

}  // namespace trivola
