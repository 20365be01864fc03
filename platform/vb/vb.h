// The control language's runtime rules that the viewer relies on: the runtime error type,
// Integer/Long conversions that round half to even and report overflow, Val-style number
// reading, the decimal text of a Single, and fixed-length text fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vb {

// Run-time error numbers of the language runtime that the stand-ins raise.
enum ErrorNumber : int {
  errInvalidProcedureCall = 5,
  errOverflow = 6,
  errOutOfMemory = 7,
  errSubscriptOutOfRange = 9,
  errDivisionByZero = 11,
  errTypeMismatch = 13,
  errBadFileNumber = 52,
  errFileNotFound = 53,
  errBadFileMode = 54,
  errFileAlreadyOpen = 55,
  errFileAlreadyExists = 58,
  errDiskFull = 61,
  errInputPastEndOfFile = 62,
  errPathFileAccess = 75,
  errPathNotFound = 76,
  errDuplicateKey = 457,
};

// A run-time error: number plus description, as Err.Number / Err.Description show them.
class Error : public std::runtime_error {
 public:
  Error(int number, const std::string& description)
      : std::runtime_error(description), number_(number) {}
  int number() const noexcept { return number_; }
  std::string description() const { return what(); }

 private:
  int number_;
};

// The runtime's standard description of an error number ("Overflow", "File already open" ...).
std::string ErrorText(int number);

// Throws Error(number, ErrorText(number)).
[[noreturn]] void Raise(int number);

// CInt: nearest 16-bit Integer, a half to the even neighbour; Overflow (6) outside the range
// or for a value that is not a number.
std::int16_t CInt(double value);

// CLng: nearest 32-bit Long, a half to the even neighbour; Overflow (6) outside the range.
std::int32_t CLng(double value);

// Val: reads a decimal number from the start of TEXT: leading blanks, an optional sign, digits
// with at most one ".", an optional exponent (E or D, optional sign, digits); stops at the first
// other character. An empty or non-numeric text gives 0. Overflow (6) when the value is too
// large for a Double.
double Val(std::string_view text);

// The decimal text of a Single as CStr gives it: the shortest text of up to 7 significant
// digits that reads back as the same Single, "." as decimal point, no leading blank;
// "1.234568E+07" style when the decimal exponent is 7 or more, or below -4.
std::string FormatSingle(float value);

// A fixed-length text field of N characters: padded on the right with blanks, or cut.
std::string FixedText(std::string_view value, std::size_t n);

// The value of a fixed-length field without its padding blanks on the right (RTrim).
std::string_view RTrim(std::string_view value);

// UCase of a Windows-1252 text (the code page drawing texts keep): a-z, the accented small
// letters 0xE0 to 0xFE (not 0xF7, the division sign), and the small s, oe, z with caron and
// y with diaeresis (0x9A, 0x9C, 0x9E, 0xFF) become their capitals; every other byte stays.
// OUT receives the result (its storage is reused).
void UCaseInto(std::string_view value, std::string& out);
std::string UCase(std::string_view value);

}  // namespace vb
