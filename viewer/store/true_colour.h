// The true colour of an entity (group 420: 0x00RRGGBB) as the viewer's RGB value (red in the
// low byte).
#pragma once

#include <cstdint>

namespace pictor {

constexpr std::int32_t TrueColourToRgb(std::int32_t value) {
  const std::uint32_t v = static_cast<std::uint32_t>(value);
  return static_cast<std::int32_t>(((v >> 16) & 0xFFu) | (v & 0xFF00u) | ((v & 0xFFu) << 16));
}

}  // namespace pictor
