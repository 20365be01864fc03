// Val on plain decimals (the readers' hot path) agrees with a correctly rounded conversion.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/vb/vb.h"

namespace {

TEST(ValDecimals, AgreesWithStrtodOnGeneratedDecimals) {
  // The fixed seed repeats the same texts on every run, so a failure can be reproduced. Unsigned
  // arithmetic wraps without harm.
  unsigned state = 7;
  auto next = [&] {
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFF;
  };
  for (int i = 0; i < 20000; ++i) {
    const int intDigits = static_cast<int>(next() % 10);
    const int fracDigits = static_cast<int>(next() % 12);
    std::string s = (next() % 2) ? "-" : "";
    for (int d = 0; d < intDigits; ++d) s.push_back(static_cast<char>('0' + next() % 10));
    // A text without integer digits gets a point even when no fraction follows; that leaves "." or
    // "-.", which the check below skips.
    if (fracDigits > 0 || intDigits == 0) {
      s.push_back('.');
      for (int d = 0; d < fracDigits; ++d) s.push_back(static_cast<char>('0' + next() % 10));
    }
    if (s == "." || s == "-.") continue;
    SCOPED_TRACE(s);
    // Equality is exact, with no tolerance, and texts reach 9 + 11 = 20 digits, more than a double
    // can hold.
    ASSERT_EQ(vb::Val(s), std::strtod(s.c_str(), nullptr));
  }
  EXPECT_EQ(vb::Val("  12.5xyz"), 12.5);
  EXPECT_EQ(vb::Val("0.1"), 0.1);
  EXPECT_EQ(vb::Val("123456789012345678"), 123456789012345678.0);  // beyond the fast path
}

}  // namespace
