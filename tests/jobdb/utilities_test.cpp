// StringC, widening and the Modified Julian Date.
#include <gtest/gtest.h>

#include "converter/jobdb/UtilitiesZeno_007.h"

namespace {

// Checks the string class, the widening of bytes and UTF-8 to wide text, and the
// calendar-to-day-number conversion against fixed expected values. The tests share no state and
// need no database.
TEST(StringC, FormatMidCompare) {
  StringC s;
  EXPECT_TRUE(s.IsEmpty());
  s.Format(L"L_%d", 12);
  EXPECT_TRUE(s == L"L_12");
  s.Format(L"P_%d", 0);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(s)), L"P_0");
  StringC d(L"DXF Block OAK");
  EXPECT_TRUE(d.Mid(0, 9) == L"DXF Block");
  EXPECT_TRUE(d.Mid(10) == L"OAK");
  // A start beyond the 13 characters gives an empty string, while a negative start counts as 0
  // without shortening the requested length.
  EXPECT_TRUE(d.Mid(40).IsEmpty());
  EXPECT_TRUE(d.Mid(-3, 3) == L"DXF");
  std::wstring longText(300, L'x');
  s.Format(L"%ls", longText.c_str());
  EXPECT_EQ(s.GetLength(), 300);
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
}

TEST(Widening, ByteAndUtf8) {
  wchar_t buf[8];
  UTL::AsciiToUnicode(buf, "a\xE9z");
  EXPECT_EQ(std::wstring(buf), std::wstring(L"a\u00E9z"));
  struct Row {
    const char* in;
    std::size_t max;
    const wchar_t* out;
  };
  // The limit counts characters, not bytes: nine bytes holding three characters, cut at 2, keep
  // the first six bytes. A byte that is not valid UTF-8 is widened by its own value.
  const Row rows[] = {
      {"Kerb", 16, L"Kerb"},
      {"\xE6\x9D\xB1\xE4\xBA\xAC", 16, L"\u6771\u4EAC"},                         // UTF-8
      {"\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD", 2, L"\u6771\u4EAC"},              // cut in characters
      {"Stra\xDF" "e", 16, L"Stra\u00DFe"},                                     // ISO-8859-1 byte
      {"abcdefghijklmnopqrstuvwxyz", 16, L"abcdefghijklmnop"},
      {"\xF0\x9F\x8C\xB3 tree", 3, L"\U0001F333 t"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(UTL::WidenUtf8(r.in, r.max).str(), std::wstring(r.out));
  }
  EXPECT_EQ(StringC(L"\u6771x").ToUtf8(), "\xE6\x9D\xB1x");
  EXPECT_TRUE(StringC::FromUtf8(StringC(L"\U0001F333").ToUtf8()) == L"\U0001F333");
}

// Day 0 starts at midnight on 17 November 1858, and the time is a fraction of a day: 12:00 adds
// 0.5 and 6:00 adds 0.25.
TEST(Unit, ModifiedJulianDate) {
  EXPECT_DOUBLE_EQ(Unit::GetMjd(1858, 11, 17, 0, 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(Unit::GetMjd(2000, 1, 1, 12, 0, 0), 51544.5);
  EXPECT_DOUBLE_EQ(Unit::GetMjd(1970, 1, 1, 0, 0, 0), 40587.0);
  EXPECT_DOUBLE_EQ(Unit::GetMjd(2024, 2, 29, 6, 0, 0), 60369.25);
}

}  // namespace
