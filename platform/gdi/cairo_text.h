// Text on Cairo for the back ends: font faces found by name through fontconfig and kept for the
// process, the Windows cell height turned into Cairo's em size from the face's own metrics, and
// text placed by the Windows alignment flags and escapement.
#pragma once

#include <string>
#include <string_view>

#include "platform/gdi/gdi.h"

typedef struct _cairo cairo_t;

namespace gdi::detail {

// Em size in pixels of a logical font: a positive height is the cell height (ascent + descent),
// a negative one the em size, 0 the default of 16 pixels cell height.
double EmSize(const LOGFONT& font);

// Selects the font into CR at its em size (no rotation); ANTIALIAS false draws bilevel glyphs.
void SetCairoFont(cairo_t* cr, const LOGFONT& font, bool antialias);

// Advance width of TEXT (Windows-1252) and cell height, in pixels, unrounded.
void MeasureText(cairo_t* cr, const LOGFONT& font, std::string_view text, double* width,
                 double* height);

// Draws TEXT (Windows-1252) with its reference point at (x, y) as ALIGN says, rotated by the
// font's escapement, in the current source colour.
void ShowText(cairo_t* cr, const LOGFONT& font, unsigned align, double x, double y,
              std::string_view text, bool antialias);
// The same for a UTF-8 text.
void ShowTextUtf8(cairo_t* cr, const LOGFONT& font, unsigned align, double x, double y,
                  const std::string& utf8, bool antialias);

}  // namespace gdi::detail
