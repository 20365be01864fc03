// The fill of a store's filled-region row: all rings in one region, alternate (even-odd)
// rule, no outline. Built from the one polygon primitive every drawing target has
// (CreatePolygonRgn + FillRgn): the rings are chained into one polygon that returns to the
// first ring's first point after each ring, so every joining edge is passed twice, once each
// way, and adds nothing to the even-odd fill.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace pictor {

// Fills the rings (RINGSIZES points each, in turn, in PTS) in COLOUR on DC.
void FillRings(gdi::HDC dc, const std::vector<gdi::POINT>& pts,
               const std::vector<std::int32_t>& ringSizes, std::int32_t colour,
               std::vector<gdi::POINT>& scratch);

}  // namespace pictor
