// The drawing primitives' fixed numbers: text alignment codes on the baseline and the font the
// primitives create. The primitives are members of the control's view (primitives.cpp).
#pragma once

#include <cstdint>

namespace pictor {

// GDI text alignment of a DXF horizontal justification: baseline (24) plus left 0, centre 6
// (codes 1 and 4) or right 2 (code 2); every other code is drawn left-aligned.
unsigned TextAlignOf(std::int32_t horzAlign);

// Escapement in tenths of a degree: the rotation taken to the nearest whole degree (halves to
// even) times 10.
std::int32_t EscapementOf(float rotationDegrees);

}  // namespace pictor
