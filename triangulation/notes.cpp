/*
 * Both ReportNote overloads only gather their variable arguments; Pass does the formatting and
 * picks the destination.
 */
#include "triangulation/notes.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace trivola {
namespace {

void Pass(const CTriangulation& model, const char* format, std::va_list args) {
  std::va_list again;
  // The first vsnprintf uses up args, so a second pass needs this copy.
  va_copy(again, args);
  char small[512];
  const int length = std::vsnprintf(small, sizeof small, format, args);
  std::string text;
  // The length excludes the terminator: 511 characters fit, 512 need the second pass.
  if (length >= 0 && static_cast<std::size_t>(length) >= sizeof small) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  } else {
    // On a formatting error the raw format string becomes the note.
    text = length >= 0 ? small : format;
  }
  va_end(again);
  if (model.notes != nullptr) {
    // The pointer dies with text when Pass returns.
    model.notes->OnNote(text.c_str());
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

}  // namespace

void ReportNote(const CTriangulation& model, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  Pass(model, format, args);
  va_end(args);
}

void ReportNote(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  Pass(Triangulation, format, args);
  va_end(args);
}

}  // namespace trivola
