// Text encodings and MTEXT inline formatting of newer drawings.
//
// Drawing texts are read as UTF-8 strings: files of $ACADVER AC1021 and later are UTF-8,
// older ones Windows-1252. "\U+XXXX" escapes become their characters. MTEXT formatting codes
// are read as formatting: paragraph breaks split the text into lines, the font, height,
// colour, width, tracking, oblique, alignment and indent groups are dropped, stacked
// fractions are written on one line and braces only group. What is left is plain text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pictor {

// True for a $ACADVER value of AC1021 or later (texts of such files are UTF-8).
bool AcadVerIsUtf8(std::string_view acadver);

// Appends code point C as UTF-8 (a surrogate or a value beyond U+10FFFF becomes U+FFFD).
void AppendUtf8(std::string& out, char32_t c);

// Windows-1252 bytes as UTF-8 (the five undefined bytes become U+FFFD).
std::string Cp1252ToUtf8Text(std::string_view text);

// The bytes of a file text as UTF-8: as they are when UTF8 is true and they are valid UTF-8;
// otherwise (and for every byte that is not part of a valid sequence) read as Windows-1252.
std::string DrawingTextToUtf8(std::string_view raw, bool utf8);

// UTF-8 to Windows-1252 into OUT; false when a character has no Windows-1252 byte (it is then
// written as "?").
bool Utf8ToCp1252(std::string_view utf8, std::string& out);

// Number of characters of a UTF-8 text, and the text cut to its first N characters.
std::size_t Utf8Length(std::string_view utf8);
std::string_view Utf8Prefix(std::string_view utf8, std::size_t n);

// "\U+XXXX" (four hexadecimal digits) replaced by the character it names.
std::string ExpandUnicodeEscapes(std::string_view utf8);

// The lines of an MTEXT value (UTF-8) with its inline codes read as formatting. Always at
// least one line.
std::vector<std::string> MTextLines(std::string_view utf8);

}  // namespace pictor
