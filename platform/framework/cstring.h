// CString: the framework's single-byte string with the operations the libraries use:
// tokenise, find, compare, format, and the usual slicing. It wraps std::string, so
// assigning into an existing CString reuses its buffer.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/framework/export.h"

class FRAMEWORK_API CString {
 public:
  CString() = default;
  CString(const char* text) : s_(text ? text : "") {}  // NOLINT: implicit like the original
  CString(std::string_view text) : s_(text) {}          // NOLINT
  CString(const std::string& text) : s_(text) {}        // NOLINT
  CString(char c, int repeat) : s_(repeat > 0 ? static_cast<std::size_t>(repeat) : 0u, c) {}

  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  // Character at index; the invalid-argument exception outside the string.
  char GetAt(int index) const;
  char operator[](int index) const { return GetAt(index); }
  const char* GetString() const { return s_.c_str(); }
  operator const char*() const { return s_.c_str(); }  // NOLINT: implicit like the original
  std::string_view View() const { return s_; }
  const std::string& Str() const { return s_; }
  std::string& Str() { return s_; }

  // Position of the first occurrence at or after start, or -1.
  int Find(char c, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char c) const;
  // <0, 0, >0 as strcmp (byte values, case-sensitive) / ignoring ASCII case.
  int Compare(const char* other) const;
  int CompareNoCase(const char* other) const;

  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  // Leading run of characters not in / only in the set.
  CString SpanExcluding(const char* set) const;
  CString SpanIncluding(const char* set) const;

  // Next token delimited by any character of delimiters, starting at start. Leading
  // delimiters are skipped, so no empty token is returned. On success start moves past the
  // token's delimiter; when no token is left the result is empty and start becomes -1.
  CString Tokenize(const char* delimiters, int& start) const;

  // printf-style formatting into this string.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);

  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim();
  CString& MakeUpper();
  CString& MakeLower();

  CString& operator=(const char* text) {
    s_.assign(text ? text : "");
    return *this;
  }
  CString& operator=(std::string_view text) {
    s_.assign(text);
    return *this;
  }
  CString& operator+=(const CString& other) {
    s_ += other.s_;
    return *this;
  }
  CString& operator+=(const char* text) {
    if (text) s_ += text;
    return *this;
  }
  CString& operator+=(char c) {
    s_ += c;
    return *this;
  }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }

 private:
  std::string s_;
};
