// Units, number tuples and time stamps: the linear unit of a LandXML file and its factor to
// metres, the number readers and the two scanners that cut content texts into numbers
// (northing first; a non-finite northing or easting makes a tuple unreadable), the base of
// the element builders, and the process-wide clock that stamps every written object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvan {

// "none" for a position in a text.
inline constexpr std::uint32_t kNoPosition = 0xFFFFFFFFu;

// Bits of unitFlags.
inline constexpr std::uint32_t kUnitFoot = 1u;
inline constexpr std::uint32_t kUnitUsSurveyFoot = 2u;
inline constexpr std::uint32_t kUnitOther = 4u;

// The linear-unit step of a "Metric" or "Imperial" element inside "Units": updates unitFlags
// from its linearUnit attribute and recomputes linearFactor.
void ReadLinearUnit(std::string_view attributes, std::uint32_t& unitFlags, double& linearFactor);

// Factor to metres for unitFlags and the last linear unit read ("" when none was read).
double LinearFactorFor(std::uint32_t unitFlags, std::string_view lastUnit);

// The converter's number readers. ReadReal: a decimal number as atof reads it (leading white
// space and "+" skipped, the longest number that leads, else 0), NaN when it is not finite
// ("1e400", "inf", "nan"). ReadInt: a whole number as atol reads it, saturated to 32 bits.
double ReadReal(std::string_view text);
std::int32_t ReadInt(std::string_view text);

// Northing, easting and (unless twoOnly) height from text at position, each times factor;
// missing values are quiet NaNs. True when at least two numbers were read; position ends just
// after the last number read, or at kNoPosition when the text ran out first.
bool ParseRealTuple(std::string_view text, std::uint32_t& position, double& easting,
                    double& northing, double& height, bool twoOnly, double factor);

// The tuples of a point list whose text comes in pieces (a long element read in chunks): the
// same points as ParseRealTuple reads one after another from the whole text, up to the first
// tuple that cannot be read. Every piece but the last must end at white space.
class RealTupleListC {
 public:
  struct Point {  // heights are read but not kept: list points are plan points
    double easting, northing;
  };
  void Start(bool twoOnly, double factor);
  void Take(std::string_view piece, bool last);
  // The tuples read (cleared by Start; its room is kept up to a few thousand points).
  const std::vector<Point>& Points() const { return points_; }
  // Forgets the tuples read so far (a list whose points are used piece by piece).
  void ClearPoints() { points_.clear(); }
  // Gives back the room of a long list once its points are used.
  void Release();

 private:
  bool twoOnly_ = true;
  bool ended_ = false;
  double factor_ = 1.0;
  std::string carry_;  // the start of a tuple that the last piece cut
  std::vector<Point> points_;
};

// Three whole numbers (two when twoOnly) from text at position; outputs not preset.
bool ParseIntTuple(std::string_view text, std::uint32_t& position, std::int32_t& first,
                   std::int32_t& second, std::int32_t& third, bool twoOnly);

// Stamp clock: a Modified Julian Date in days.
void ResetTimeStampClock();
double NextTimeStamp();
double CurrentTimeStamp();
inline constexpr double kTimeStampStep = 1.17e-07;

// Base of every element builder: its running id number; constructing one resets the clock.
class ReaderBaseC {
 public:
  ReaderBaseC();
  std::int32_t idCounter = 0;
};

}  // namespace sorvan
