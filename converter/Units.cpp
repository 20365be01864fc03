// Units, number tuples and the stamp clock (see Units.h).
#include "converter/Units.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "converter/ElementReader.h"
#include "converter/jobdb/UtilitiesZeno_007.h"

namespace sorvan {
namespace {

// Converts the text of a LandXML file into metres and integers, and keeps the clock that stamps
// features. ReadLinearUnit() sets the factor that ParseRealTuple() applies to each number;
// RealTupleListC calls that parser repeatedly over a list that arrives in pieces. The parsers pass
// a position along, so each call goes on where the last one stopped, and kNoPosition means the
// text is used up. The clock is one value shared by the whole process, restarted whenever a
// ReaderBaseC is constructed.
constexpr double kFootFactor = 0.3048000000012192;
constexpr double kUsSurveyFootFactor = 0.3048006096015289;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsRealChar(char c) { return IsDigit(c) || c == '.' || c == '-'; }
bool IsIntChar(char c) { return IsDigit(c) || c == '-'; }

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Length of a non-finite spelling ("inf", "infinity", "nan", any case) at i; 0 when none.
std::size_t NonFiniteWord(std::string_view t, std::size_t i) {
  auto word = [&](std::string_view w) {
    // The first test must come first, since the unsigned subtraction would wrap for an i past the
    // end.
    if (i > t.size() || t.size() - i < w.size()) return false;
    for (std::size_t k = 0; k < w.size(); ++k) {
      // Setting bit 0x20 turns an ASCII capital into its small letter, so w must be given in small
      // letters.
      if ((t[i + k] | 0x20) != w[k]) return false;
    }
    return true;
  };
  // Tested before "inf", which is its beginning and would leave "inity" behind.
  if (word("infinity")) return 8;
  if (word("inf") || word("nan")) return 3;
  return 0;
}

// A real token starts at a number character, at a "+" right before a digit, or at a
// non-finite spelling (a number that is not one: it makes its tuple unreadable).
bool StartsRealToken(std::string_view t, std::size_t i) {
  return IsRealChar(t[i]) || (t[i] == '+' && i + 1 < t.size() && IsDigit(t[i + 1])) || NonFiniteWord(t, i) > 0;
}

// End of the real token starting at i: a run of number characters, then an exponent ("e" or
// "E", optional sign, digits) when it follows a digit directly; or a non-finite spelling,
// signed or not.
std::size_t RealTokenEnd(std::string_view t, std::size_t i) {
  if (t[i] == '+') ++i;
  if (const std::size_t w = NonFiniteWord(t, i)) return i + w;
  // A minus is itself a number character, so without this step "-inf" would be split into "-" and
  // "inf".
  if (i < t.size() && t[i] == '-') {
    if (const std::size_t w = NonFiniteWord(t, i + 1)) return i + 1 + w;
  }
  while (i < t.size() && IsRealChar(t[i])) ++i;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E') && i > 0 && IsDigit(t[i - 1])) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    // The exponent is taken only when digits follow: "1.5E-3" is one token, while "12east" ends
    // after 12.
    if (j < t.size() && IsDigit(t[j])) {
      while (j < t.size() && IsDigit(t[j])) ++j;
      i = j;
    }
  }
  return i;
}

double& Clock() {
  // A local static is ready on first use, even for a reader constructed during static
  // initialisation.
  static double clock = 0.0;
  return clock;
}

}  // namespace

// Text that holds no number gives 0, while a non-finite spelling or an overflow gives NaN, so a
// caller can tell the latter with isfinite.
double ReadReal(std::string_view token) {
  std::size_t i = 0;
  while (i < token.size() && IsXmlSpace(token[i])) ++i;
  // Skipped by hand because from_chars accepts neither leading blanks nor a plus sign.
  if (i < token.size() && token[i] == '+') ++i;
  token.remove_prefix(i);
  const std::size_t sign = !token.empty() && token[0] == '-' ? 1 : 0;
  if (NonFiniteWord(token, sign) > 0) return std::numeric_limits<double>::quiet_NaN();
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves value untouched when out of range, so strtod decides, and it needs a
    // terminated copy. "1e999" becomes infinite and then NaN; "1e-999" becomes 0.
    std::string copy(token);
    value = std::strtod(copy.c_str(), nullptr);  // an underflow reads as 0 or a denormal
  } else if (ec != std::errc()) {
    return 0.0;
  }
  return std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN();
}

// Values beyond 32 bits are held at the nearest limit, and text without digits gives 0.
std::int32_t ReadInt(std::string_view token) {
  std::size_t i = 0;
  while (i < token.size() && IsXmlSpace(token[i])) ++i;
  bool negative = false;
  if (i < token.size() && (token[i] == '-' || token[i] == '+')) {
    negative = token[i] == '-';
    ++i;
  }
  std::int64_t v = 0;
  for (; i < token.size() && IsDigit(token[i]); ++i) {
    v = v * 10 + (token[i] - '0');
    // Stops long before 64 bits could overflow, yet beyond both 32-bit limits: "99999999999"
    // breaks off at 9999999999 and returns 2147483647.
    if (v > std::int64_t{1} << 32) break;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

double LinearFactorFor(std::uint32_t unitFlags, std::string_view lastUnit) {
  // The foot is tested first, so it wins when both foot bits are set.
  if ((unitFlags & kUnitFoot) != 0) return kFootFactor;
  if ((unitFlags & kUnitUsSurveyFoot) != 0) return kUsSurveyFootFactor;
  // The other linear units of LandXML; meter and unknown names stay 1.
  if (lastUnit == "millimeter") return 0.001;
  if (lastUnit == "centimeter") return 0.01;
  if (lastUnit == "kilometer") return 1000.0;
  if (lastUnit == "inch") return 0.0254;
  if (lastUnit == "mile") return 1609.344;
  return 1.0;
}

void ReadLinearUnit(std::string_view attributes, std::uint32_t& unitFlags, double& linearFactor) {
  std::string unit;
  bool found = GetAttribute(attributes, "linearUnit", unit);
  if (found) {
    if (unit == "foot") {
      // A foot unit adds its bit to the flags already there, while any other name replaces them
      // all.
      unitFlags |= kUnitFoot;
    } else if (unit == "USSurveyFoot") {
      unitFlags |= kUnitUsSurveyFoot;
    } else {
      unitFlags = kUnitOther;
    }
  }
  // The flags do not hold the unit's name, so computing again without it would turn a factor such
  // as 0.001 for millimetres into 1.
  if (!found && unitFlags == kUnitOther) return;  // the other unit read before still holds
  linearFactor = LinearFactorFor(unitFlags, unitFlags == kUnitOther ? std::string_view(unit) : "");
}

bool ParseRealTuple(std::string_view text, std::uint32_t& position, double& easting,
                    double& northing, double& height, bool twoOnly, double factor) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  easting = northing = height = nan;
  const std::size_t n = text.size();
  std::size_t i = position == kNoPosition ? n : position;
  // The text gives northing before easting, the reverse of the parameter order. With factor 1, "10
  // 20" and twoOnly false give northing 10, easting 20 and a NaN height, and the result is true.
  double* outs[3] = {&northing, &easting, &height};
  const int wanted = twoOnly ? 2 : 3;
  for (int k = 0; k < wanted; ++k) {
    while (i < n && !StartsRealToken(text, i)) ++i;
    if (i >= n) {
      position = kNoPosition;
      return k >= 2;  // a missing height is no failure
    }
    position = static_cast<std::uint32_t>(i);
    std::size_t e = RealTokenEnd(text, i);
    const double value = ReadReal(text.substr(i, e - i)) * factor;
    // A non-finite northing or easting makes the tuple unreadable; such a height is unknown.
    if (!std::isfinite(value) && k < 2) {
      // Set behind the bad token, so that another call would not meet it again.
      position = static_cast<std::uint32_t>(e);
      return false;
    }
    *outs[k] = std::isfinite(value) ? value : nan;
    i = e;
  }
  position = static_cast<std::uint32_t>(i);
  return true;
}

void RealTupleListC::Start(bool twoOnly, double factor) {
  twoOnly_ = twoOnly;
  factor_ = factor;
  ended_ = false;
  carry_.clear();
  points_.clear();
}

// Only large buffers are given back; smaller ones stay for the next list. Start() empties both in
// any case.
void RealTupleListC::Release() {
  if (points_.capacity() > 4096) std::vector<Point>().swap(points_);
  if (carry_.capacity() > 4096) std::string().swap(carry_);
}

// Start() must come before the first piece. With pairs, "1 2 3 " gives (1, 2) and carries " 3 "; a
// last piece "4 5 6" then makes " 3 4 5 6", which gives (3, 4) and (5, 6).
void RealTupleListC::Take(std::string_view piece, bool last) {
  if (ended_) return;
  std::string_view text = piece;
  if (!carry_.empty()) {
    carry_.append(piece);
    text = carry_;
  }
  std::uint32_t position = 0;
  double easting, northing, height;
  for (;;) {
    const std::uint32_t from = position;
    const bool read = ParseRealTuple(text, position, easting, northing, height, twoOnly_, factor_);
    if (!last && position == kNoPosition) {
      // The piece ended inside (or before) the tuple: it starts the next piece.
      std::string rest(text.substr(from));
      // text may be a view of carry_ itself, so the rest is copied out before carry_ is replaced.
      carry_.swap(rest);
      return;
    }
    if (!read) {
      // Ends the list for good: later pieces are ignored until Start(), while the points read so
      // far stay.
      ended_ = true;
      break;
    }
    points_.push_back({easting, northing});
    // Reached on the last piece when its final tuple lacks only the height; the point is kept and
    // nothing is left to read.
    if (position == kNoPosition) break;
  }
  carry_.clear();
}

// Unlike the real tuple, each number wanted must be there. On failure the outputs found before the
// gap are already overwritten, so they must not be used.
bool ParseIntTuple(std::string_view text, std::uint32_t& position, std::int32_t& first,
                   std::int32_t& second, std::int32_t& third, bool twoOnly) {
  const std::size_t n = text.size();
  std::size_t i = position == kNoPosition ? n : position;
  std::int32_t* outs[3] = {&first, &second, &third};
  const int wanted = twoOnly ? 2 : 3;
  for (int k = 0; k < wanted; ++k) {
    while (i < n && !IsIntChar(text[i])) ++i;
    if (i >= n) {
      position = kNoPosition;
      return false;
    }
    position = static_cast<std::uint32_t>(i);
    std::size_t e = i;
    while (e < n && IsIntChar(text[e])) ++e;
    *outs[k] = ReadInt(text.substr(i, e - i));
    i = e;
  }
  position = static_cast<std::uint32_t>(i);
  return true;
}

void ResetTimeStampClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  double milliseconds = static_cast<double>(now.tv_nsec / 1000000);
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections. The milliseconds add at
  // most 999 * 1e-08 = 0.00000999, less than the 1/86400 that one second takes in a count of days.
  Clock() = Unit::GetMjd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min, local.tm_sec) +
            milliseconds * 1e-08;
}

double NextTimeStamp() {
  // Stepped before it is returned, so the first stamp lies one step after the reset; between
  // resets the stamps follow the calls, not the time of day.
  Clock() += kTimeStampStep;
  return Clock();
}

double CurrentTimeStamp() { return Clock(); }

// Constructing any reader or builder sets the shared clock anew, so one made in mid-run can put
// later stamps out of order with earlier ones.
ReaderBaseC::ReaderBaseC() { ResetTimeStampClock(); }

}  // namespace sorvan
