// CString operations.
#include "platform/framework/cstring.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/framework/exceptions.h"

// Searches, slices, tokenises, formats and edits text held in one std::string. Positions are ints,
// and the searches turn npos into -1. Left, Right and both Span methods end in the two-argument
// Mid, which clamps its range, so an oversized request gives a shorter result where GetAt would
// throw. Format and AppendFormat share FormatV. Trimming and case changes work in place and return
// the string for chaining.
char CString::GetAt(int index) const {
  if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException("index outside the string");
  return s_[static_cast<std::size_t>(index)];
}

int CString::Find(char c, int start) const {
  if (start < 0 || start > GetLength()) return -1;
  const auto pos = s_.find(c, static_cast<std::size_t>(start));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const char* sub, int start) const {
  // A start equal to the length is accepted, so an empty sub is found there: Find("", 3) on "abc"
  // returns 3.
  if (sub == nullptr || start < 0 || start > GetLength()) return -1;
  const auto pos = s_.find(sub, static_cast<std::size_t>(start));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char c) const {
  const auto pos = s_.rfind(c);
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Compare(const char* other) const {
  return std::strcmp(s_.c_str(), other ? other : "");
}

int CString::CompareNoCase(const char* other) const {
  const char* a = s_.c_str();
  const char* b = other ? other : "";
  for (;; ++a, ++b) {
    // The unsigned char cast keeps bytes above 127 from reaching tolower as negative values, which
    // it does not accept. A shorter string sorts first because its terminator meets a character:
    // "ab" against "ABC" gives 0 - 'c'.
    const int ca = std::tolower(static_cast<unsigned char>(*a));
    const int cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// Without max, a negative first would enlarge the count.
CString CString::Mid(int first) const { return Mid(first, GetLength() - std::max(first, 0)); }

CString CString::Mid(int first, int count) const {
  // first is clamped before count because the room left depends on it: Mid(2, 10) on "hello"
  // becomes 2 and 3, giving "llo".
  first = std::clamp(first, 0, GetLength());
  count = std::clamp(count, 0, GetLength() - first);
  return CString(std::string_view(s_).substr(static_cast<std::size_t>(first),
                                             static_cast<std::size_t>(count)));
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  return Mid(GetLength() - count, count);
}

CString CString::SpanExcluding(const char* set) const {
  const auto pos = s_.find_first_of(set ? set : "");
  return Left(pos == std::string::npos ? GetLength() : static_cast<int>(pos));
}

CString CString::SpanIncluding(const char* set) const {
  // A null set counts as empty, so nothing matches it and the result is empty; SpanExcluding
  // returns the whole string in that case.
  const auto pos = s_.find_first_not_of(set ? set : "");
  return Left(pos == std::string::npos ? GetLength() : static_cast<int>(pos));
}

CString CString::Tokenize(const char* delimiters, int& start) const {
  if (start < 0 || start >= GetLength()) {
    start = -1;
    return CString();
  }
  const char* set = delimiters ? delimiters : "";
  const auto first = s_.find_first_not_of(set, static_cast<std::size_t>(start));
  if (first == std::string::npos) {
    start = -1;
    return CString();
  }
  auto last = s_.find_first_of(set, first);
  if (last == std::string::npos) last = s_.size();
  CString token(std::string_view(s_).substr(first, last - first));
  // Capping at the length lets the next call detect the end. With "a,b" and ",", start goes 0, 2,
  // 3, and the third call returns an empty string with start at -1.
  start = static_cast<int>(std::min(last + 1, s_.size()));
  return token;
}

void CString::FormatV(const char* format, va_list args) {
  s_.clear();
  va_list copy;
  // vsnprintf uses up the list it is given, so the measuring pass takes a copy and args stays
  // fresh for the second pass.
  va_copy(copy, args);
  char small[256];
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return;
  // n leaves out the terminator: 255 characters still fit in small, 256 take the second pass.
  if (static_cast<std::size_t>(n) < sizeof small) {
    s_.assign(small, static_cast<std::size_t>(n));
    return;
  }
  // The extra byte gives vsnprintf room for its terminator; the last resize drops it again.
  s_.resize(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(s_.data(), s_.size(), format, args);
  s_.resize(static_cast<std::size_t>(n));
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
  // FormatV clears its target first, so the tail is built separately to keep the existing text.
  CString tail;
  va_list args;
  va_start(args, format);
  tail.FormatV(format, args);
  va_end(args);
  s_ += tail.s_;
}

CString& CString::TrimLeft() {
  const auto pos = s_.find_first_not_of(" \t\r\n\v\f");
  s_.erase(0, pos == std::string::npos ? s_.size() : pos);
  return *this;
}

CString& CString::TrimRight() {
  const auto pos = s_.find_last_not_of(" \t\r\n\v\f");
  s_.erase(pos == std::string::npos ? 0 : pos + 1);
  return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::MakeUpper() {
  for (char& c : s_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : s_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return *this;
}
