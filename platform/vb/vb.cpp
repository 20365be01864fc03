// Number and text rules of the control language's runtime; see vb.h.
#include "platform/vb/vb.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vb {

// Turns the runtime's error numbers into exceptions and converts between numbers and text by the
// runtime's rules. A failure leaves through Raise, which joins the number to its text from this
// switch. CInt and CLng share one rounding template, and Val tries an exact division before
// falling back to from_chars. UCase goes through UCaseInto, which looks each byte up in a table
// built at compile time. No state changes between calls, so the functions can be used in any
// order.
std::string ErrorText(int number) {
  switch (number) {
    case errInvalidProcedureCall: return "Invalid procedure call or argument";
    case errOverflow: return "Overflow";
    case errOutOfMemory: return "Out of memory";
    case errSubscriptOutOfRange: return "Subscript out of range";
    case errDivisionByZero: return "Division by zero";
    case errTypeMismatch: return "Type mismatch";
    case errBadFileNumber: return "Bad file name or number";
    case errFileNotFound: return "File not found";
    case errBadFileMode: return "Bad file mode";
    case errFileAlreadyOpen: return "File already open";
    case errFileAlreadyExists: return "File already exists";
    case errInputPastEndOfFile: return "Input past end of file";
    case errPathFileAccess: return "Path/File access error";
    case errDiskFull: return "Disk full";
    case errPathNotFound: return "Path not found";
    case errDuplicateKey: return "This key is already associated with an element of this collection";
    default: return "Application-defined or object-defined error";
  }
}

void Raise(int number) { throw Error(number, ErrorText(number)); }

namespace {

// Rounds half to even (the default floating-point rounding mode) and range-checks.
template <typename Int>
Int RoundChecked(double value) {
  // NaN has to be caught here: its comparisons are false, so it would pass the range test below
  // and reach the cast.
  if (!std::isfinite(value)) {
    Raise(errOverflow);
  }
  const double r = std::nearbyint(value);
  // The limits apply to the rounded value: for a 16-bit result 32767.4 passes as 32767, while
  // 32767.5 becomes 32768 and raises.
  if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
      r > static_cast<double>(std::numeric_limits<Int>::max())) {
    Raise(errOverflow);
  }
  return static_cast<Int>(r);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int16_t CInt(double value) { return RoundChecked<std::int16_t>(value); }

std::int32_t CLng(double value) { return RoundChecked<std::int32_t>(value); }

// Scans once for the fast path and, if that does not apply, again from the same index for
// from_chars. The sign is kept apart and applied to the result.
double Val(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) {
    ++i;
  }
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Fast path, exact: up to 15 digits with no exponent give a mantissa below 2^53 and a power
  // of ten that a double holds exactly, so one division is correctly rounded (the drawing
  // readers spend most of their time here).
  {
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    bool point = false;
    std::size_t j = i;
    for (; j < n; ++j) {
      const char c = text[j];
      if (IsDigit(c)) {
        // A long run of digits may wrap this unsigned value, but by then the count is above 15 and
        // the result is not used.
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        // Leading zeros before the point do not count, but zeros after it do, so fraction never
        // exceeds digits and the index into kPow10 stays at 15 or less. "007.50" gives mantissa
        // 750, digits 3, fraction 2 and so 7.5.
        if (mantissa != 0 || point) {
          ++digits;
        }
        if (point) {
          ++fraction;
        }
      } else if (c == '.' && !point) {
        point = true;
      } else {
        break;
      }
    }
    const bool exponent = j < n && (text[j] == 'e' || text[j] == 'E' || text[j] == 'd' || text[j] == 'D');
    // An empty number or a lone point is left to the slow path, which returns 0 for it.
    if (!exponent && digits <= 15 && j > i && !(j == i + 1 && point)) {
      static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                          1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
      const double v = static_cast<double>(mantissa) / kPow10[fraction];
      return negative ? -v : v;
    }
  }
  // Collect the mantissa and exponent into a small buffer that from_chars can read.
  char buf[512];
  std::size_t len = 0;
  bool any_digit = false;
  bool seen_point = false;
  auto put = [&](char c) {
    if (len < sizeof buf - 1) {
      buf[len++] = c;
    }
  };
  for (; i < n; ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      any_digit = true;
      put(c);
    } else if (c == '.' && !seen_point) {
      seen_point = true;
      put(c);
    } else {
      break;
    }
  }
  if (!any_digit) {
    return 0.0;
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    std::size_t j = i + 1;
    char sign = '+';
    if (j < n && (text[j] == '+' || text[j] == '-')) {
      sign = text[j];
      ++j;
    }
    // The exponent letter counts only when a digit follows, so "2E+" reads as 2. D is rewritten as
    // e, the only letter from_chars knows: "1D3" becomes "1e+3".
    if (j < n && IsDigit(text[j])) {
      put('e');
      put(sign);
      while (j < n && IsDigit(text[j])) {
        put(text[j]);
        ++j;
      }
    }
  }
  if (buf[0] == '.' && len == 1) {
    return 0.0;
  }
  double value = 0.0;
  const auto result = std::from_chars(buf, buf + len, value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves VALUE alone on a range error: an underflow (negative exponent)
    // reads as 0, an overflow is the runtime's error.
    const std::string_view s(buf, len);
    const auto epos = s.find('e');
    // A sign was written after every e, so this index is valid. "1E-400" gives 0 and "1E400"
    // raises.
    if (epos != std::string_view::npos && s[epos + 1] == '-') {
      return 0.0;
    }
    Raise(errOverflow);
  }
  return negative ? -value : value;
}

std::string FormatSingle(float value) {
  // Negative zero also compares equal here and so loses its sign.
  if (value == 0.0f) {
    return "0";
  }
  if (std::isnan(value)) {
    return "NaN";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-Infinity" : "Infinity";
  }
  // Shortest mantissa of 1 to 7 digits that reads back as the same Single.
  char sci[32];
  int precision = 1;
  for (; precision <= 7; ++precision) {
    std::snprintf(sci, sizeof sci, "%.*e", precision - 1, static_cast<double>(value));
    if (std::strtof(sci, nullptr) == value) {
      break;
    }
  }
  // Some Singles need 8 or 9 digits to be told apart. They keep their 7-digit rounding, so
  // 16777216 gives "1.677722E+07".
  if (precision > 7) {
    precision = 7;
    std::snprintf(sci, sizeof sci, "%.*e", precision - 1, static_cast<double>(value));
  }
  // sci is "[-]d.ddddde[+-]XX": split into sign, digits and exponent.
  std::string_view s(sci);
  const bool negative = s.front() == '-';
  if (negative) {
    s.remove_prefix(1);
  }
  const auto epos = s.find('e');
  std::string digits;
  for (char c : s.substr(0, epos)) {
    if (c != '.') {
      digits.push_back(c);
    }
  }
  // Only the 7-digit fallback can end in zeros, because otherwise a shorter precision would have
  // matched first.
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
  }
  int exponent = 0;
  // from_chars rejects a leading plus, so that is skipped while a minus is kept.
  std::from_chars(s.data() + epos + (s[epos + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);

  std::string out;
  if (negative) {
    out.push_back('-');
  }
  const int ndigits = static_cast<int>(digits.size());
  if (exponent >= 7 || exponent < -4) {
    out.push_back(digits[0]);
    if (ndigits > 1) {
      out.push_back('.');
      out.append(digits, 1, std::string::npos);
    }
    char ebuf[16];
    std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += ebuf;
  } else if (exponent < 0) {
    // For 0.00025 the digits are "25" and the exponent is -4, which puts three zeros after the
    // point.
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    // 1200 has digits "12" and exponent 3, so two zeros fill up four places; 12.5 has "125" and
    // exponent 1, so the point goes after two digits.
    const int int_digits = exponent + 1;
    if (ndigits <= int_digits) {
      out += digits;
      out.append(static_cast<std::size_t>(int_digits - ndigits), '0');
    } else {
      out.append(digits, 0, static_cast<std::size_t>(int_digits));
      out.push_back('.');
      out.append(digits, static_cast<std::size_t>(int_digits), std::string::npos);
    }
  }
  return out;
}

std::string FixedText(std::string_view value, std::size_t n) {
  std::string out(value.substr(0, n));
  out.resize(n, ' ');
  return out;
}

// Only blanks are cut, not tabs. The result is a view into the caller's text, which must outlive
// it.
std::string_view RTrim(std::string_view value) {
  while (!value.empty() && value.back() == ' ') {
    value.remove_suffix(1);
  }
  return value;
}

namespace {

// Capital of each Windows-1252 byte.
struct UpperTable {
  unsigned char map[256];
  constexpr UpperTable() : map() {
    for (int c = 0; c < 256; ++c) {
      int u = c;
      // Both ranges lie 0x20 above their capitals; the three letters in the next branch lie only
      // 0x10 above, as 0x9A over 0x8A.
      if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
        u = c - 0x20;
      } else if (c == 0x9A || c == 0x9C || c == 0x9E) {
        u = c - 0x10;
      } else if (c == 0xFF) {
        u = 0x9F;
      }
      map[c] = static_cast<unsigned char>(u);
    }
  }
};
constexpr UpperTable kUpper;

}  // namespace

void UCaseInto(std::string_view value, std::string& out) {
  out.assign(value.data(), value.size());
  for (char& c : out) {
    // Where char is signed, a byte such as 0xE9 would be a negative index without the inner cast.
    c = static_cast<char>(kUpper.map[static_cast<unsigned char>(c)]);
  }
}

std::string UCase(std::string_view value) {
  std::string out;
  UCaseInto(value, out);
  return out;
}

}  // namespace vb
