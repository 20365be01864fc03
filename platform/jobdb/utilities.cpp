// StringC, the UTF-8 and single-byte widening of UTL, and Unit::GetMjd.
#include <cstdarg>
#include <cwchar>

#include "converter/jobdb/UtilitiesZeno_007.h"
#include "platform/jobdb/sqlite_util.h"

// Holds wide text, converts it to and from UTF-8, and turns a calendar date into a Modified Julian
// Date. Null wide text is stored as empty text. Decoding takes one sequence at a time and falls
// back to single bytes, so malformed input still widens to some text, while encoding writes U+FFFD
// for values that are not valid code points.
StringC::StringC(const wchar_t* text) : text_(text ? text : L"") {}

StringC& StringC::operator=(const wchar_t* text) {
  text_ = text ? text : L"";
  return *this;
}

// Formats into a local buffer and stores it last, so an argument may point into this string's own
// text. The sizes tried are 64, 256, 1024 and so on up to 2^26 characters; if that fails too, the
// result is empty.
void StringC::Format(const wchar_t* format, ...) {
  std::wstring out(64, L'\0');
  for (;;) {
    va_list args;
    // A formatting call uses up the va_list, so each retry has to start it again.
    va_start(args, format);
    const int n = std::vswprintf(out.data(), out.size(), format ? format : L"", args);
    va_end(args);
    if (n >= 0 && static_cast<std::size_t>(n) < out.size()) {
      out.resize(static_cast<std::size_t>(n));
      break;
    }
    // vswprintf gives no length on overflow: grow and retry (bounded by memory only).
    if (out.size() > (std::size_t{1} << 24)) {
      out.clear();
      break;
    }
    out.resize(out.size() * 4);
  }
  text_ = std::move(out);
}

StringC StringC::Mid(int start) const {
  return Mid(start, GetLength());
}

// Start is zero-based and out-of-range arguments are clamped: Mid(-2, 3) gives the first three
// characters, and a start at or past the end gives empty text.
StringC StringC::Mid(int start, int count) const {
  if (start < 0) start = 0;
  if (count < 0) count = 0;
  const auto s = static_cast<std::size_t>(start);
  if (s >= text_.size()) return StringC();
  return StringC(text_.substr(s, static_cast<std::size_t>(count)));
}

namespace {

void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when it is not valid UTF-8.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, std::uint32_t& c) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  std::size_t len;
  std::uint32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2; c = b0 & 0x1Fu; min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3; c = b0 & 0x0Fu; min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4; c = b0 & 0x07u; min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3Fu);
  }
  // Refuses overlong forms (C0 80 decodes to 0, below the two-byte minimum 0x80), surrogates and
  // values past U+10FFFF.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::string StringC::ToUtf8() const {
  std::string out;
  jobdb::AppendUtf8(out, text_);
  return out;
}

void jobdb::AppendUtf8(std::string& out, std::wstring_view text) {
  out.reserve(out.size() + text.size());
  // The leading :: is needed: inside this function the plain name finds the jobdb overload, which
  // hides the code-point one above.
  for (wchar_t w : text) ::AppendUtf8(out, static_cast<std::uint32_t>(w));
}

StringC StringC::FromUtf8(std::string_view utf8) {
  return UTL::WidenUtf8(utf8, std::wstring::npos);
}

namespace UTL {

// The target must have room for the source length plus one. Going through unsigned char keeps byte
// 0xE9 at U+00E9 instead of sign-extending it.
void AsciiToUnicode(wchar_t* target, const char* source) {
  if (!target) return;
  if (source) {
    for (; *source; ++source, ++target) *target = static_cast<wchar_t>(static_cast<unsigned char>(*source));
  }
  *target = L'\0';
}

StringC WidenUtf8(std::string_view source, std::size_t maxChars) {
  std::wstring out;
  out.reserve(source.size() < maxChars ? source.size() : maxChars);
  std::size_t i = 0;
  while (i < source.size() && out.size() < maxChars) {
    std::uint32_t c = 0;
    std::size_t len = DecodeUtf8(source, i, c);
    if (len == 0) {  // not UTF-8: the byte is an ISO-8859-1 character
      c = static_cast<unsigned char>(source[i]);
      len = 1;
    }
    out += static_cast<wchar_t>(c);
    i += len;
  }
  return StringC(std::move(out));
}

}  // namespace UTL

namespace Unit {

double GetMjd(int year, int month, int day, int hour, int minute, double second) {
  // Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil-day algorithm).
  const long long y = static_cast<long long>(year) - (month <= 2 ? 1 : 0);
  // The shifted year starts in March, which puts the leap day last; subtracting 399 makes the
  // division round down for negative years.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long m = month;
  const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 2000-01-01, era is 4, yoe 399, doy 306 and doe 146037, so days is 10957; adding 40587, the
  // MJD of 1970-01-01, gives 51544.
  const long long days = era * 146097 + doe - 719468;
  return static_cast<double>(days + 40587) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

}  // namespace Unit
