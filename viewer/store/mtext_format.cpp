// Text encodings and MTEXT inline codes; see mtext_format.h.
#include "viewer/store/mtext_format.h"

#include <cstdint>

#include "platform/gdi/gdi.h"

namespace pictor {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one UTF-8 sequence at S[I]; its length, or 0 when it is not valid UTF-8.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& c) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  std::size_t len = 0;
  // MIN is the smallest code point that needs this many bytes. Checking against it refuses
  // overlong forms: C0 AF would decode to 0x2F, below 0x80.
  char32_t v = 0, min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2; v = b0 & 0x1F; min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3; v = b0 & 0x0F; min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4; v = b0 & 0x07; min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b & 0x3F);
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  c = v;
  return len;
}

// Reads "\U+XXXX" at S[I] (S[I] is the backslash); its code point, or 0.
char32_t UnicodeEscapeAt(std::string_view s, std::size_t i) {
  // The length test comes first, so the reads up to I + 6 stay in range. 7 is the backslash, the
  // letter, the plus and four digits. "\U+0000" also yields 0, so callers treat it as no escape.
  if (i + 7 > s.size() || (s[i + 1] != 'U' && s[i + 1] != 'u') || s[i + 2] != '+') return 0;
  char32_t v = 0;
  for (std::size_t k = 3; k < 7; ++k) {
    const int d = HexDigit(s[i + k]);
    if (d < 0) return 0;
    v = v * 16 + static_cast<char32_t>(d);
  }
  return v;
}

}  // namespace

bool AcadVerIsUtf8(std::string_view v) {
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  if (v.size() < 6 || v.substr(0, 2) != "AC") return false;
  int n = 0;
  for (char c : v.substr(2)) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
    // Stops long before N could overflow. It is already far above 1021, so further digits cannot
    // change the answer.
    if (n > 1000000) break;
  }
  return n >= 1021;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  gdi::AppendUtf8(out, c);
}

std::string Cp1252ToUtf8Text(std::string_view text) { return gdi::Cp1252ToUtf8(text); }

std::string DrawingTextToUtf8(std::string_view raw, bool utf8) {
  bool ascii = true;
  for (char ch : raw) {
    if (static_cast<unsigned char>(ch) >= 0x80) {
      ascii = false;
      break;
    }
  }
  // Bytes below 0x80 mean the same in both encodings, so no decoding is needed.
  if (ascii) return std::string(raw);
  if (!utf8) return Cp1252ToUtf8Text(raw);
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    char32_t c = 0;
    const std::size_t len = DecodeUtf8(raw, i, c);
    // Only the offending byte is converted, and decoding resumes right after it. In E9 74 20 the
    // E9 announces three bytes but 74 is no continuation byte, so E9 becomes U+00E9 and "t" is
    // kept.
    if (len == 0) {
      out += Cp1252ToUtf8Text(raw.substr(i, 1));
      ++i;
    } else {
      out.append(raw.substr(i, len));
      i += len;
    }
  }
  return out;
}

bool Utf8ToCp1252(std::string_view utf8, std::string& out) {
  out.clear();
  out.reserve(utf8.size());
  bool all = true;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    std::size_t len = DecodeUtf8(utf8, i, c);
    if (len == 0) {
      len = 1;
      c = 0xFFFD;
    }
    i += len;
    const unsigned char byte = gdi::Cp1252ByteOf(c);
    // A byte of 0 stands for "no mapping", except for U+0000 itself, which is really written as 0.
    if (byte != 0 || c == 0) {
      out.push_back(static_cast<char>(byte));
    } else {
      out.push_back('?');
      all = false;
    }
  }
  return all;
}

std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (char ch : s) {
    // Counts every byte except continuation bytes (10xxxxxx), so C3 A9 counts once.
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string_view Utf8Prefix(std::string_view s, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      // The cut falls on the first byte of character N + 1, so no sequence is split: "a", C3 A9,
      // "b" with N = 2 gives the first three bytes. The result is a view into S and lives no
      // longer than its text.
      if (count == n) return s.substr(0, i);
      ++count;
    }
  }
  return s;
}

std::string ExpandUnicodeEscapes(std::string_view s) {
  if (s.find('\\') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '\\') {
      const char32_t c = UnicodeEscapeAt(s, i);
      if (c != 0) {
        AppendUtf8(out, c);
        i += 7;
        continue;
      }
    }
    out.push_back(s[i]);
    ++i;
  }
  return out;
}

std::vector<std::string> MTextLines(std::string_view s) {
  // Starting with one empty line keeps lines.back() valid throughout.
  std::vector<std::string> lines(1);
  auto skipTo = [&](std::size_t i) {  // index after the ';' that ends a group at I
    while (i < s.size() && s[i] != ';') ++i;
    // Without a closing ';' the rest of the text belongs to the group and is dropped.
    return i < s.size() ? i + 1 : i;
  };
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '{' || c == '}') {
      ++i;
      continue;
    }
    if (c == '^' && i + 1 < s.size()) {
      const char n = s[i + 1];
      if (n == 'J') {
        lines.emplace_back();
        i += 2;
        continue;
      }
      if (n == 'I') {
        lines.back().push_back(' ');
        i += 2;
        continue;
      }
      // Only "^J" breaks the line, so a "^M^J" pair gives one break, not two.
      if (n == 'M') {
        i += 2;
        continue;
      }
      if (n == ' ') {
        lines.back().push_back('^');
        i += 2;
        continue;
      }
    }
    // Also takes a lone backslash at the very end; past this point s[i + 1] exists.
    if (c != '\\' || i + 1 >= s.size()) {
      lines.back().push_back(c);
      ++i;
      continue;
    }
    const char code = s[i + 1];
    switch (code) {
      case 'P':
      case 'X':
      case 'N':
        lines.emplace_back();
        i += 2;
        break;
      case '~':
        AppendUtf8(lines.back(), 0xA0);
        i += 2;
        break;
      case '\\':
      case '{':
      case '}':
        lines.back().push_back(code);
        i += 2;
        break;
      // These switches have no argument and no ';', so skipping to one would swallow visible text.
      case 'L': case 'l': case 'O': case 'o': case 'K': case 'k':
        i += 2;
        break;
      case 'f': case 'F': case 'H': case 'h': case 'W': case 'w': case 'Q': case 'q':
      case 'T': case 't': case 'A': case 'a': case 'C': case 'c': case 'p':
        // The argument goes with its code: "\H2.5x;Text" leaves "Text".
        i = skipTo(i + 2);
        break;
      case 'S': {
        // Stacked text: upper and lower part around '/', '#' or '^', up to ';'.
        std::size_t j = i + 2;
        std::string part;
        while (j < s.size() && s[j] != ';') {
          // An escaped character is taken literally, so "\;" does not end the stack and "\#" stays
          // "#".
          if (s[j] == '\\' && j + 1 < s.size()) {
            part.push_back(s[j + 1]);
            j += 2;
            continue;
          }
          // "\S1#2;" becomes "1/2", while "\S+0.1^-0.1;" becomes "+0.1 -0.1".
          if (s[j] == '^') {
            part.push_back(' ');
          } else if (s[j] == '#') {
            part.push_back('/');
          } else {
            part.push_back(s[j]);
          }
          ++j;
        }
        // A lower part only ("^x") leaves a leading blank.
        while (!part.empty() && part.back() == ' ') part.pop_back();
        lines.back() += part;
        i = j < s.size() ? j + 1 : j;
        break;
      }
      case 'U':
      case 'u': {
        const char32_t u = UnicodeEscapeAt(s, i);
        if (u != 0) {
          AppendUtf8(lines.back(), u);
          i += 7;
        } else {
          // Not a valid escape: only the backslash is lost, and the characters after the letter
          // are read as ordinary text.
          lines.back().push_back(code);
          i += 2;
        }
        break;
      }
      case 'M':
      case 'm':
        // A double-byte character of a code page ("\M+nXXXX"): shown as unknown.
        if (i + 8 <= s.size() && s[i + 2] == '+') {
          AppendUtf8(lines.back(), 0xFFFD);
          i += 8;
        } else {
          lines.back().push_back(code);
          i += 2;
        }
        break;
      default:
        // An unknown code keeps its character. If that is the first byte of a UTF-8 sequence, the
        // following bytes are copied as plain text and the sequence stays whole.
        lines.back().push_back(code);
        i += 2;
        break;
    }
  }
  return lines;
}

}  // namespace pictor
