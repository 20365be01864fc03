// The small conversions every entity reader shares.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/vb/vb.h"

namespace pictor {

// DXF colour number to an RGB value (red in the low byte); 0 for 0, 7, 256 and unknown numbers.
std::int32_t AciToRgb(std::int16_t colour);

// Line-type name (exact, case-sensitive) to the renderer's pen style 0 to 4.
std::int16_t LineTypeToPenStyle(std::string_view name);

// The bit test on DXF flags: only bits 0 to 8 are examined, so FLAGS of 512 or more makes
// every bit test True.
bool BitIsSet(std::int32_t Flags, std::int32_t Bit);

// Reduces an angle of 360 or more below 360 (negative angles are left alone).
float NormalizeAngle(float& a);

// The replacement of a "%%" control code letter ("U" for the underline code).
std::string ControlCodeChar(char c);

// Every double quote becomes two apostrophes.
void ReplaceQuotes(std::string& text);

// Step 2 of the INSERT placing transform: a turn by R degrees about the origin
// (r = R x 2 x 3.14159 / 360); nothing changes when R is 0. The cosine and sine are computed
// once, so placing a block turns every point with one Turn.
class Turn {
 public:
  explicit Turn(float R);
  void Apply(float& x, float& y) const {
    if (turns_) {
      const auto xr = static_cast<float>(x * cos_ - y * sin_);
      const auto yr = static_cast<float>(y * cos_ + x * sin_);
      x = xr;
      y = yr;
    }
  }

 private:
  bool turns_ = false;
  double cos_ = 1, sin_ = 0;
};

// The turn of one point and of a pair by R degrees. Both return 1.
std::int16_t RotatePoint(float& x, float& y, float R);
std::int16_t RotatePointPair(float R, float& x1, float& y1, float& x2, float& y2);

// The whole placing transform of an INSERT: scale by (SX, SY), turn by R, move to (IX, IY).
struct Placing {
  Placing(double ix, double iy, float r, float sx, float sy)
      : IX(ix), IY(iy), SX(sx), SY(sy), turn(r) {}
  void Apply(float x, float y, float& ox, float& oy) const {
    float xs = SX * x;
    float ys = SY * y;
    turn.Apply(xs, ys);
    ox = Checked(static_cast<float>(xs + IX));
    oy = Checked(static_cast<float>(ys + IY));
  }
  // A placed value beyond the Single range raises Overflow (6) instead of being stored.
  static float Checked(float v) {
    if (std::isinf(v)) {
      vb::Raise(vb::errOverflow);
    }
    return v;
  }
  double IX, IY;
  float SX, SY;
  Turn turn;
};

// Val of a group value as a Single, a Long (rounded half to even) and an Integer.
float SngVal(std::string_view v);
std::int32_t LngVal(std::string_view v);
std::int16_t IntVal(std::string_view v);

// Blanks (only blanks) removed at both ends.
std::string_view TrimBlanks(std::string_view s);

}  // namespace pictor
