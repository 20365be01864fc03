// Notes of a run (skipped records, hole outlines left uncarved, the polygon triangulator's
// diagnostics) to the observer the host installed in the model (CTriangulation::notes,
// declared with NoteObserver in trivola.h); without one, to standard error.
#pragma once

#include "triangulation/trivola.h"

namespace trivola {

// Formats one note (printf-style, no trailing newline) and passes it to model.notes, or
// writes it and a newline to standard error when no observer is installed.
void ReportNote(const CTriangulation& model, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same for the global object: for code that has no model at hand.
void ReportNote(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace trivola
