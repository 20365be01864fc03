// Sequential text files with numbered handles, as the control language's runtime offers them
// (Open ... For Input/Output/Append As #n, Line Input #, Input #, Print #, Write #, EOF, Seek,
// LOF, Kill, FreeFile). The handle table is process-wide, like the runtime's.
//
// Reading is buffered in large blocks and a line is handed out as a view into the buffer, so
// reading a file costs no allocation per line. A line ends at CR, at CR LF or at a lone LF.
//
// Errors are vb::Error with the runtime's numbers: 52 bad file number, 53 file not found,
// 54 bad file mode, 55 file already open (a handle number in use, or the same file — same
// device and inode, whatever the path — open in a conflicting mode: any open handle when
// opening for output or append, an output or append handle when opening for input),
// 62 input past end of file, 75 path/file access error, 76 path not found.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/vb/vb.h"

namespace vb {

enum class FileMode { Input, Output, Append };

// Options of an Open beyond the runtime's: Exclusive creates a new file (fails with 58 "File
// already exists" when the name exists, never follows a symbolic link) with mode 0600.
struct OpenOptions {
  bool exclusive = false;
};

// Open PATH as handle NUMBER (1 to 511).
void Open(const std::string& path, FileMode mode, int number, OpenOptions options = {});

// Closes handle NUMBER (flushing what was written); closing a handle that is not open does
// nothing, as Close #n does.
void Close(int number);

// Closes every open handle (Close without arguments, "Reset").
void CloseAll();

// The lowest handle number not in use (52 "Bad file name or number" when all are used).
int FreeFile();

// True when handle NUMBER is open.
bool IsOpen(int number);

// Line Input #n: the next line without its terminator. The view stays valid until the next
// read on the same handle. Raises 62 at the end of the file.
std::string_view LineInput(int number);

// EOF(n): true when no character is left to read (input handles); always true for output.
bool Eof(int number);

// Seek(n) - 1: bytes consumed so far (input) or written so far (output/append).
std::int64_t Position(int number);

// LOF(n): the length of the file in bytes.
std::int64_t Length(int number);

// Print #n, text: writes TEXT followed by CR LF.
void PrintLine(int number, std::string_view text);

// One value of a Write # record: a quoted string, a Single (the shortest text that reads back
// exactly), a Long or a Double.
class Field {
 public:
  Field(std::string_view s) : kind_(Kind::Text), text_(s) {}  // NOLINT: implicit on purpose
  Field(const std::string& s) : kind_(Kind::Text), text_(s) {}  // NOLINT
  Field(const char* s) : kind_(Kind::Text), text_(s) {}  // NOLINT
  Field(float f) : kind_(Kind::Single), single_(f) {}  // NOLINT
  Field(double d) : kind_(Kind::Double), double_(d) {}  // NOLINT
  Field(std::int32_t l) : kind_(Kind::Long), long_(l) {}  // NOLINT
  Field(std::int16_t i) : kind_(Kind::Long), long_(i) {}  // NOLINT

  // Appends the field as Write # writes it ("text" with quotes, numbers bare).
  void AppendTo(std::string& out) const;

 private:
  enum class Kind { Text, Single, Double, Long } kind_;
  std::string_view text_;
  float single_ = 0;
  double double_ = 0;
  std::int32_t long_ = 0;
};

// Write #n, a, b, ...: the fields separated by commas, then CR LF.
void WriteFields(int number, std::initializer_list<Field> fields);

// The fields of one Input # record line: comma-separated values, a value enclosed in double
// quotes being taken up to the closing quote (commas inside it kept); blanks around unquoted
// values are removed. At most kMaxFields fields; views into the line.
struct FieldList {
  static constexpr std::size_t kMaxFields = 24;
  std::array<std::string_view, kMaxFields> values{};
  std::size_t count = 0;
  std::string_view operator[](std::size_t i) const { return i < count ? values[i] : std::string_view{}; }
};
void SplitFields(std::string_view line, FieldList& out);

// Input #n, ...: reads the next line of handle NUMBER and splits it into fields (62 at the end).
void InputFields(int number, FieldList& out);

// Kill path: deletes the file (53 when it does not exist, 75 when it cannot be removed).
void Kill(const std::string& path);

// Removes the file when it exists; never raises (for clean-up paths).
void KillQuietly(const std::string& path) noexcept;

}  // namespace vb
