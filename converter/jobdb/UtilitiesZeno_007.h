// Utilities of the job-database family as the converter calls them: the wide string StringC,
// character widening (UTL) and the Modified Julian Date (Unit). Implemented in platform/jobdb.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Wide string (wchar_t is one Unicode code point on this platform).
class StringC {
 public:
  StringC() = default;
  StringC(const wchar_t* text);  // NOLINT: implicit, like the original library
  StringC(std::wstring text) : text_(std::move(text)) {}
  StringC(const StringC&) = default;
  StringC(StringC&&) noexcept = default;
  StringC& operator=(const StringC&) = default;
  StringC& operator=(StringC&&) noexcept = default;
  StringC& operator=(const wchar_t* text);

  // Conversion to wide text; valid while the string lives and is not changed.
  operator const wchar_t*() const { return text_.c_str(); }  // NOLINT
  const wchar_t* c_str() const { return text_.c_str(); }
  const std::wstring& str() const { return text_; }

  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }
  int GetLength() const { return static_cast<int>(text_.size()); }

  // printf-like formatting into this string (wide format text, e.g. L"L_%d").
  void Format(const wchar_t* format, ...);

  // The characters from start on / count characters from start (clamped to the string).
  StringC Mid(int start) const;
  StringC Mid(int start, int count) const;

  bool operator==(const wchar_t* other) const { return text_ == (other ? other : L""); }
  bool operator!=(const wchar_t* other) const { return !(*this == other); }
  bool operator==(const StringC& other) const { return text_ == other.text_; }
  bool operator!=(const StringC& other) const { return text_ != other.text_; }
  bool operator<(const StringC& other) const { return text_ < other.text_; }

  // UTF-8 form (for storage, messages and reports).
  std::string ToUtf8() const;
  // From UTF-8; invalid byte sequences are taken byte by byte as ISO-8859-1.
  static StringC FromUtf8(std::string_view utf8);

 private:
  std::wstring text_;
};

namespace UTL {

// Widens the zero-terminated single-byte string source character by character (each byte one
// character, ISO-8859-1) into target, which holds at least strlen(source) + 1 wide characters.
void AsciiToUnicode(wchar_t* target, const char* source);

// Decodes source as UTF-8 (an invalid byte counts as one ISO-8859-1 character) and keeps at
// most maxChars characters: the widening for names, codes and descriptions read from files.
StringC WidenUtf8(std::string_view source, std::size_t maxChars);

}  // namespace UTL

namespace Unit {

// Modified Julian Date in days (0 = 1858-11-17 00:00) of a proleptic Gregorian date and time.
double GetMjd(int year, int month, int day, int hour, int minute, double second);

}  // namespace Unit
