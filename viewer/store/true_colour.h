// The true colour of an entity (group 420: 0x00RRGGBB) as the viewer's RGB value (red in the
// low byte).
#pragma once

#include <cstdint>

namespace pictor {

constexpr std::int32_t TrueColourToRgb(std::int32_t value) {
  const std::uint32_t v = static_cast<std::uint32_t>(value);
  return static_cast<std::int32_t>(((v >> 16) & 0xFFu) | (v & 0xFF00u) | ((v & 0xFFu) << 16));
}

// Whether a true colour beside colour NUMBER wins over it: always, except that colour 7 (black
// or white by the background) stored with true colour white or black keeps the number's rule,
// so that a drawing written for a black background does not vanish on a white one.
constexpr bool TrueColourWins(std::int32_t value, std::int16_t number) {
  const std::uint32_t v = static_cast<std::uint32_t>(value) & 0xFFFFFFu;
  return !(number == 7 && (v == 0xFFFFFFu || v == 0));
}

}  // namespace pictor
