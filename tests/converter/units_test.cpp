// Number tuples, linear units and the stamp clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "converter/Units.h"
#include "converter/jobdb/UtilitiesZeno_007.h"

namespace sorvan {
namespace {

// Results are compared with ==, so each digit matters. Computing 1200.0 / 3937.0 instead gives a
// value that differs from the thirteenth decimal on.
constexpr double kUsft = 0.3048006096015289;

TEST(ParseRealTuple, ReadsNorthingEastingHeight) {
  struct Row {
    const char* text;
    bool twoOnly;
    double factor;
    bool ok;
    double northing, easting, height;  // NaN: not read
    std::uint32_t position;
  };
  const double nan = std::nan("");
  // The position is the index just after the last number wanted: 19 is the length of the first
  // text, and 3 is the end of "1 2" when only two are asked for. It is kNoPosition once a wanted
  // number is missing, even where two numbers suffice for success. A token yields the number it
  // starts with, so "1.2.3" gives 1.2, "1-2" gives 1 and a lone "-" gives 0, while a lone "+" is
  // passed over.
  const Row rows[] = {
      {"5000.5 3000.25 12.0", false, 1.0, true, 5000.5, 3000.25, 12.0, 19},
      {"5000.5 3000.25", false, 1.0, true, 5000.5, 3000.25, nan, kNoPosition},
      {"5000.5", false, 1.0, false, 5000.5, nan, nan, kNoPosition},
      {"no digits", false, 1.0, false, nan, nan, nan, kNoPosition},
      {"1 2 3", true, 1.0, true, 1, 2, nan, 3},
      {"100 200 10", false, kUsft, true, 100 * kUsft, 200 * kUsft, 10 * kUsft, 10},
      {"1.2.3 1-2 -", false, 1.0, true, 1.2, 1, 0, 11},
      {"\t1,2\n3", false, 1.0, true, 1, 2, 3, 6},
      // Exponents and a leading "+" belong to the number.
      {"1.5e3 -2E-2 +7", false, 1.0, true, 1500, -0.02, 7, 14},
      {"1e 2", false, 1.0, true, 1, 2, nan, kNoPosition},
      {"+ 4 5", false, 1.0, true, 4, 5, nan, kNoPosition},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::uint32_t position = 0;
    // The start value -1 shows that the call itself writes NaN to each output it can't read.
    double e = -1, n = -1, h = -1;
    // The outputs are passed easting first, although the text has the northing first.
    EXPECT_EQ(ParseRealTuple(row.text, position, e, n, h, row.twoOnly, row.factor), row.ok);
    // NaN is unequal to itself, so two NaNs are matched explicitly. Other values must agree to the
    // last bit.
    auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    EXPECT_PRED2(same, n, row.northing);
    EXPECT_PRED2(same, e, row.easting);
    EXPECT_PRED2(same, h, row.height);
    EXPECT_EQ(position, row.position);
  }
}

// Numbers that are not finite are no numbers: the tuple is unreadable when the northing or
// easting is one, and the height is unknown when it is.
TEST(ParseRealTuple, NonFiniteNumbersAreUnreadable) {
  struct Row {
    const char* text;
    bool read;
    bool heightKnown;
  };
  // 1e400 is beyond the range of a double and counts as not finite. 1e-400 is too small instead,
  // which leaves a finite height.
  const Row rows[] = {{"1e400 2 3", false, false}, {"1 -1e400 3", false, false}, {"inf 2 3", false, false},
                      {"1 NaN 3", false, false},   {"-Infinity 2", false, false}, {"1 2 1e400", true, false},
                      {"1 2 nan", true, false},    {"1 2 -inf", true, false},     {"1 2 1e-400", true, true},
                      {"1 2 3", true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::uint32_t position = 0;
    // Left without values, so they may only be looked at after a successful read.
    double e, n, h;
    EXPECT_EQ(ParseRealTuple(row.text, position, e, n, h, false, 1.0), row.read);
    if (!row.read) continue;
    EXPECT_EQ(n, 1);
    EXPECT_EQ(e, 2);
    EXPECT_EQ(std::isfinite(h), row.heightKnown);
  }
  EXPECT_TRUE(std::isnan(ReadReal("1e400")));
  EXPECT_TRUE(std::isnan(ReadReal(" -inf")));
  EXPECT_EQ(ReadReal(" +2.5x"), 2.5);
  // Text without a number gives 0 and not NaN, so a caller can't tell it from a real zero.
  EXPECT_EQ(ReadReal("abc"), 0.0);
  EXPECT_EQ(ReadInt(" +12"), 12);
  // A value below the 32-bit range stops at the smallest integer and does not wrap round.
  EXPECT_EQ(ReadInt("-99999999999"), INT32_MIN);
}

TEST(ParseRealTuple, UsSurveyFootProductsAreExact) {
  std::uint32_t position = 0;
  double e, n, h;
  ASSERT_TRUE(ParseRealTuple("100 200 10", position, e, n, h, false, kUsft));
  // Exact equality holds for one multiplication by the factor. A detour through another unit could
  // round the last digit differently.
  EXPECT_EQ(n, 30.480060960152887);
  EXPECT_EQ(e, 60.960121920305774);
  EXPECT_EQ(h, 3.048006096015289);
}

TEST(ParseIntTuple, ReadsThreeWholeNumbers) {
  std::uint32_t position = 0;
  std::int32_t a = 0, b = 0, c = 0;
  EXPECT_TRUE(ParseIntTuple("12 13 14", position, a, b, c, false));
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 13);
  EXPECT_EQ(c, 14);
  EXPECT_EQ(position, 8u);
  // The call before left the end position 8 here, and the parser starts reading at the position it
  // is given.
  position = 0;
  // A marker that shows whether the failed call touches the third output. This differs from
  // ParseRealTuple, which sets unread outputs to NaN.
  c = 99;
  EXPECT_FALSE(ParseIntTuple("12 13", position, a, b, c, false));
  EXPECT_EQ(c, 99);  // outputs are not preset
  EXPECT_EQ(position, kNoPosition);
  position = 0;
  EXPECT_TRUE(ParseIntTuple("7 -8", position, a, b, c, true));
  EXPECT_EQ(b, -8);
  position = 0;
  // The text splits into 1, 9, 2 and 3, so the three results are 1, 9 and 2 and the last number is
  // left unread.
  EXPECT_TRUE(ParseIntTuple("1.9 2 3", position, a, b, c, false));  // "." separates
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 9);
  EXPECT_EQ(c, 2);
}

TEST(LinearUnit, FactorsOfTheLandXmlUnits) {
  struct Row {
    const char* attributes;
    std::uint32_t flags;
    double factor;
  };
  // The flags tell foot (1), US survey foot (2) and anything else (4) apart. Names are matched by
  // case, so "Foot" is as unknown as "furlong", and an unknown unit counts as metres. The foot
  // factor is not the plain 0.3048 and is compared exactly.
  const Row rows[] = {
      {" linearUnit=\"meter\"", 4, 1.0},       {" linearUnit=\"millimeter\"", 4, 0.001},
      {" linearUnit=\"centimeter\"", 4, 0.01}, {" linearUnit=\"kilometer\"", 4, 1000.0},
      {" linearUnit=\"inch\"", 4, 0.0254},     {" linearUnit=\"mile\"", 4, 1609.344},
      {" linearUnit=\"furlong\"", 4, 1.0},     {" linearUnit=\"Foot\"", 4, 1.0},
      {" linearUnit=\"foot\"", 1, 0.3048000000012192},
      {" linearUnit=\"USSurveyFoot\"", 2, kUsft},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.attributes);
    std::uint32_t flags = 0;
    double factor = 1.0;
    ReadLinearUnit(row.attributes, flags, factor);
    EXPECT_EQ(flags, row.flags);
    EXPECT_EQ(factor, row.factor);
  }
  // An element without linearUnit keeps an earlier other unit's factor; "meter" after "foot"
  // makes the flags exactly 4.
  std::uint32_t flags = 0;
  double factor = 1.0;
  ReadLinearUnit(" linearUnit=\"millimeter\"", flags, factor);
  ReadLinearUnit(" angularUnit=\"radians\"", flags, factor);
  EXPECT_EQ(factor, 0.001);
  ReadLinearUnit(" linearUnit=\"foot\"", flags, factor);
  // Foot adds its bit 1 to the 4 left by millimeter.
  EXPECT_EQ(flags, 5u);
  EXPECT_EQ(factor, 0.3048000000012192);
  ReadLinearUnit(" linearUnit=\"meter\"", flags, factor);
  EXPECT_EQ(flags, 4u);
  EXPECT_EQ(factor, 1.0);
}

TEST(StampClock, StepsByAHundredthOfASecondFromNow) {
  // Has to come before the stamps are taken, since they count on from the reset clock.
  ReaderBaseC base;  // resets the clock
  EXPECT_EQ(base.idCounter, 0);
  double now = CurrentTimeStamp();
  EXPECT_GT(now, 58000.0);  // after 2017
  double a = NextTimeStamp();
  double b = NextTimeStamp();
  // Stamps are in days: 86400 * 1.17e-07 is about 0.0101 seconds.
  EXPECT_EQ(a, now + 1.17e-07);
  EXPECT_EQ(b, a + 1.17e-07);
  // Doubles near 60000 are about 7e-12 apart, so the step is not lost in rounding.
  EXPECT_GT(b, a);
}

}  // namespace
}  // namespace sorvan
