/*
 * Checks the number and text rules of the vb layer with tables of inputs and expected results. The
 * integer conversions round halves to the even neighbour and raise Overflow outside their range,
 * Val reads as much of a text as forms a number, and Singles are written with at most seven
 * digits. Each loop names its current row through SCOPED_TRACE, so a failure shows which input
 * caused it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/vb/vb.h"

namespace {

struct RoundCase {
  double value;
  long expected;  // LONG_MIN marks an overflow
};

// Lies outside the range of both conversions, so it cannot be mistaken for a real result.
constexpr long kOverflow = -999999999999L;

TEST(VbConversions, CIntRoundsHalfToEvenAndReportsOverflow) {
  // The range applies after rounding: 32767.5 becomes 32768 and overflows, while -32768.5 goes to
  // the even -32768 and still fits. NaN counts as an overflow too.
  const RoundCase cases[] = {
      {0.5, 0},          {-0.5, 0},        {1.5, 2},          {-1.5, -2},
      {2.5, 2},          {-2.5, -2},       {0.4999, 0},       {2.5001, 3},
      {32767.0, 32767},  {32767.4, 32767}, {32767.5, kOverflow}, {32768.0, kOverflow},
      {-32768.0, -32768}, {-32768.5, -32768}, {-32768.6, kOverflow}, {NAN, kOverflow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    if (c.expected == kOverflow) {
      try {
        vb::CInt(c.value);
        // Reached only if CInt returned; FAIL leaves the test at once, so later rows are not run.
        FAIL() << "no overflow";
      } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), vb::errOverflow);
        EXPECT_EQ(e.description(), "Overflow");
      }
    } else {
      EXPECT_EQ(vb::CInt(c.value), c.expected);
    }
  }
}

TEST(VbConversions, CLngRoundsHalfToEvenAndReportsOverflow) {
  const RoundCase cases[] = {
      {0.5, 0},
      {-0.5, 0},
      {1.5, 2},
      {-1.5, -2},
      {2.5, 2},
      {-2.5, -2},
      {2147483647.0, 2147483647L},
      {2147483647.4, 2147483647L},
      {2147483647.5, kOverflow},
      {-2147483648.0, -2147483648L},
      {-2147483648.5, -2147483648L},
      {-2147483649.0, kOverflow},
      {INFINITY, kOverflow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    if (c.expected == kOverflow) {
      EXPECT_THROW(vb::CLng(c.value), vb::Error);
    } else {
      EXPECT_EQ(vb::CLng(c.value), c.expected);
    }
  }
}

TEST(VbVal, ReadsTheLeadingNumber) {
  // An exponent counts only when digits follow it, so "1e+" reads as 1; D works like E. A blank
  // between sign and digit ends the number before it begins, giving 0.
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"  10", 10.0},   {"1.5e3x", 1500.0}, {"-.5", -0.5},   {"abc", 0.0},   {"1.2.3", 1.2},
      {"", 0.0},        {"+7", 7.0},        {"12abc", 12.0}, {"1e", 1.0},    {"1e+", 1.0},
      {"2E-2", 0.02},   {"3D2", 300.0},     {".", 0.0},      {"-", 0.0},     {"\t 42 ", 42.0},
      {" - 5", 0.0},    {"0.000001", 1e-6}, {"1e-400", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(vb::Val(c.text), c.expected);
  }
  // Too large is an error, whereas the too small "1e-400" above quietly becomes 0.
  EXPECT_THROW(vb::Val("1e400"), vb::Error);
}

TEST(VbFormat, SingleIsShortestTextOfSevenDigits) {
  // 12345678 needs eight digits, so it is rounded to seven and takes an exponent, while 1234567
  // stays plain. Negative zero loses its sign.
  const struct {
    float value;
    const char* expected;
  } cases[] = {
      {0.0f, "0"},          {1.0f, "1"},           {-2.5f, "-2.5"},
      {0.1f, "0.1"},        {100.0f, "100"},       {1234567.0f, "1234567"},
      {12345678.0f, "1.234568E+07"}, {0.001f, "0.001"}, {0.00001f, "1E-05"},
      {3.14159265f, "3.141593"},     {1.0f / 3.0f, "0.3333333"}, {123.456f, "123.456"},
      {-0.0f, "0"},          {1e20f, "1E+20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(vb::FormatSingle(c.value), c.expected);
  }
}

TEST(VbFixedText, PadsOrCuts) {
  EXPECT_EQ(vb::FixedText("ab", 4), "ab  ");
  EXPECT_EQ(vb::FixedText("abcdef", 4), "abcd");
  EXPECT_EQ(vb::FixedText("", 2), "  ");
  EXPECT_EQ(vb::RTrim("ab  "), "ab");
  EXPECT_EQ(vb::RTrim(" a "), " a");
}

}  // namespace
