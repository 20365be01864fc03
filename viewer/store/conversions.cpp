// Shared conversions of the entity readers; see conversions.h.
#include "viewer/store/conversions.h"

#include <cmath>

#include "platform/vb/vb.h"

namespace pictor {

// Turns raw DXF values into what the renderer works with: colours, pen styles, flag bits, angles,
// label text and numbers parsed from group text. The functions keep no shared state and can be
// called in any order. Both point rotations go through Turn, and the three numeric readers parse
// with vb::Val before narrowing to their own type.
std::int32_t AciToRgb(std::int16_t c) {
  if (c == 1 || (c >= 10 && c <= 39)) return 0x0000FF;
  if (c == 2 || (c >= 40 && c <= 59)) return 0x00FFFF;
  if (c == 3 || (c >= 60 && c <= 129)) return 0x00FF00;
  if (c == 4 || (c >= 130 && c <= 149)) return 0xFFFF00;
  if (c == 5 || (c >= 150 && c <= 189)) return 0x800000;
  if (c == 6 || (c >= 190 && c <= 229)) return 0xFF00FF;
  if (c == 8 || c == 9) return 0x404040;
  if (c == 250) return 0x808080;
  if (c == 252) return 0xC0C0C0;
  if (c == 253) return 0xE0E0E0;
  if (c == 255) return 0xFFFFFF;
  return 0;
}

std::int16_t LineTypeToPenStyle(std::string_view n) {
  if (n == "CONTINUOUS") return 0;
  if (n == "DASHED" || n == "DASHED2" || n == "DASHEDX2") return 1;
  if (n == "DOT" || n == "DOT2" || n == "DOTX2") return 2;
  if (n == "DASHDOT" || n == "DASHDOT2" || n == "DASHDOTX2") return 3;
  if (n == "PHANTOM" || n == "PHANTOM2" || n == "PHANTOMX2") return 4;
  return 0;
}

bool BitIsSet(std::int32_t Flags, std::int32_t Bit) {
  // Peels off powers of two from 256 down, so a bit counts as set when its power still fits in
  // what is left. With Flags = 5, bit 2 is found by taking 4; the remaining 1 is too small for bit
  // 1. Negative Flags give false for every bit.
  for (std::int32_t i = 8; i >= 0; --i) {
    const std::int32_t p = 1 << i;
    if (!(p > Flags)) {
      Flags -= p;
      if (i == Bit) {
        return true;
      }
    }
  }
  return false;
}

float NormalizeAngle(float& a) {
  // Above 2^24 subtracting 360 from a Single changes nothing; the floating remainder gives
  // the same reduction in one step.
  if (a >= 16777216.0f) {
    a = static_cast<float>(std::fmod(static_cast<double>(a), 360.0));
  }
  while (a >= 360.0f) {
    a -= 360.0f;
  }
  return a;
}

std::string ControlCodeChar(char c) {
  switch (c) {
    case 'c': case 'C': return std::string(1, static_cast<char>(216));
    case 'd': case 'D': return std::string(1, static_cast<char>(176));
    case 'p': case 'P': return std::string(1, static_cast<char>(177));
    case 'u': case 'U': return "U";
    default: return std::string();
  }
}

void ReplaceQuotes(std::string& text) {
  std::size_t p = text.find('"');
  while (p != std::string::npos) {
    text.replace(p, 1, "''");
    // Resumes after the two apostrophes just inserted: a quote at index 1 continues the search at
    // index 3.
    p = text.find('"', p + 2);
  }
}

Turn::Turn(float R) {
  if (R != 0) {
    // The shortened pi is part of the result: R = 90 gives r = 1.570795 and a cosine near 1.3e-6,
    // not 0.
    const double r = R * 2 * 3.14159 / 360;
    turns_ = true;
    cos_ = std::cos(r);
    sin_ = std::sin(r);
  }
}

std::int16_t RotatePoint(float& x, float& y, float R) {
  Turn(R).Apply(x, y);
  return 1;
}

std::int16_t RotatePointPair(float R, float& x1, float& y1, float& x2, float& y2) {
  const Turn turn(R);
  turn.Apply(x1, y1);
  turn.Apply(x2, y2);
  return 1;
}

float SngVal(std::string_view v) {
  const double d = vb::Val(v);
  const auto f = static_cast<float>(d);
  // Only a finite double that became infinite by narrowing, such as 1e39, raises Overflow.
  if (std::isinf(f) && !std::isinf(d)) {
    vb::Raise(vb::errOverflow);
  }
  return f;
}

std::int32_t LngVal(std::string_view v) { return vb::CLng(vb::Val(v)); }

std::int16_t IntVal(std::string_view v) { return vb::CInt(vb::Val(v)); }

// The result is a view into the caller's characters, so it must not outlive them.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace pictor
