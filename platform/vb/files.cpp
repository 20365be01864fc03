// Numbered sequential files on POSIX descriptors; see files.h.
#include "platform/vb/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace vb {

namespace {

// Provides numbered file handles with buffered line and record input and output over POSIX
// descriptors. Open puts a file's state in a process-wide table, the other calls look it up by
// number, and Close writes what is still buffered and frees the number. Input is handed out as
// views into the handle's read buffer, so a line or its fields must be used or copied before the
// next read on that handle. Output gathers in memory and reaches the descriptor in blocks.
// Failures are raised as numbered runtime errors.
constexpr int kMaxHandle = 511;
constexpr std::size_t kReadBlock = 1 << 20;   // 1 MiB reads: few system calls on big drawings
// Output is written once at least this much is buffered; a longer record is not split to fit.
constexpr std::size_t kWriteBlock = 1 << 16;

// State of one open handle. The dev and ino pair identifies the file itself, so Open can recognise
// it under another name.
struct OpenFile {
  int fd = -1;
  FileMode mode = FileMode::Input;
  dev_t dev = 0;
  ino_t ino = 0;
  std::int64_t length = 0;     // input: size at open; output: bytes in the file
  std::int64_t consumed = 0;   // input: bytes handed out (including terminators)
  // Input buffer (not zero-filled: small spool files are opened by the thousand); bytes
  // [begin, end) are unread.
  struct Buffer {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    char* data() { return bytes.get(); }
    std::size_t size() const { return capacity; }
    // Keeps the old contents up to the smaller of the two sizes; bytes beyond them are
    // uninitialised and must not be read before Fill has written them.
    void resize(std::size_t n) {
      std::unique_ptr<char[]> grown(new char[n]);
      if (capacity > 0) {
        std::memcpy(grown.get(), bytes.get(), capacity < n ? capacity : n);
      }
      bytes = std::move(grown);
      capacity = n;
    }
  } buf;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool at_file_end = false;    // the descriptor has returned 0
  // Output buffer.
  std::string out;
};

// Indexed directly by handle number; entry 0 stays empty because numbers start at 1.
std::array<std::unique_ptr<OpenFile>, kMaxHandle + 1>& Table() {
  static std::array<std::unique_ptr<OpenFile>, kMaxHandle + 1> table;
  return table;
}

OpenFile& Handle(int number) {
  if (number < 1 || number > kMaxHandle || !Table()[static_cast<std::size_t>(number)]) {
    Raise(errBadFileNumber);
  }
  return *Table()[static_cast<std::size_t>(number)];
}

[[noreturn]] void RaiseErrno(int err) {
  switch (err) {
    case ENOENT:
      Raise(errFileNotFound);
    case ENOTDIR:
      Raise(errPathNotFound);
    case EEXIST:
      Raise(errFileAlreadyExists);
    case ENOMEM:
      Raise(errOutOfMemory);
    default:
      Raise(errPathFileAccess);
  }
}

// Loops because write may accept only part of the data. On failure the buffer is dropped before
// raising, so a later Close does not write the same bytes again. The caller adjusts length.
void FlushOut(OpenFile& f) {
  std::size_t done = 0;
  while (done < f.out.size()) {
    const ssize_t n = ::write(f.fd, f.out.data() + done, f.out.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      f.out.clear();
      Raise(errno == ENOSPC || errno == EDQUOT ? errDiskFull : errPathFileAccess);
    }
    done += static_cast<std::size_t>(n);
  }
  f.out.clear();
}

// Refills the input buffer, keeping the unread bytes; false when nothing more can come.
bool Fill(OpenFile& f) {
  if (f.at_file_end) {
    return false;
  }
  // Moving the unread bytes to the front changes their offsets and overwrites old data, so earlier
  // pointers and views into the buffer no longer hold.
  if (f.begin > 0) {
    std::memmove(f.buf.data(), f.buf.data() + f.begin, f.end - f.begin);
    f.end -= f.begin;
    f.begin = 0;
  }
  // Only a buffer completely filled with unread bytes grows, as when one line is longer than it:
  // 4096 becomes 8192. The capacity must not be zero, or doubling would leave no room to read
  // into.
  if (f.end == f.buf.size()) {
    f.buf.resize(f.buf.size() * 2);
  }
  for (;;) {
    const ssize_t n = ::read(f.fd, f.buf.data() + f.end, f.buf.size() - f.end);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      Raise(errPathFileAccess);
    }
    if (n == 0) {
      f.at_file_end = true;
      return false;
    }
    f.end += static_cast<std::size_t>(n);
    return true;
  }
}

}  // namespace

void Open(const std::string& path, FileMode mode, int number, OpenOptions options) {
  if (number < 1 || number > kMaxHandle) {
    Raise(errBadFileNumber);
  }
  auto& slot = Table()[static_cast<std::size_t>(number)];
  if (slot) {
    Raise(errFileAlreadyOpen);
  }
  if (path.empty()) {
    Raise(errBadFileNumber);
  }
  // The same file open in a conflicting mode through another handle: refused, whatever name
  // it was opened by (the runtime compares files, not names).
  struct stat st {};
  // A failed stat, as for a file yet to be created, skips the check. Several Input handles on one
  // file are allowed; any other pairing is refused.
  if (::stat(path.c_str(), &st) == 0) {
    for (const auto& other : Table()) {
      if (other && other->dev == st.st_dev && other->ino == st.st_ino &&
          (mode != FileMode::Input || other->mode != FileMode::Input)) {
        Raise(errFileAlreadyOpen);
      }
    }
  }
  int flags = O_CLOEXEC;
  switch (mode) {
    case FileMode::Input:
      flags |= O_RDONLY;
      break;
    case FileMode::Output:
      // Exclusive creation fails if the name already exists, even as a symbolic link; otherwise
      // existing contents are cut to nothing.
      flags |= O_WRONLY | O_CREAT | (options.exclusive ? (O_EXCL | O_NOFOLLOW) : O_TRUNC);
      break;
    case FileMode::Append:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
  }
  const mode_t perm = options.exclusive ? 0600 : 0666;
  const int fd = ::open(path.c_str(), flags, perm);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT && mode != FileMode::Input) {
      Raise(errPathNotFound);  // creating a file in a folder that does not exist
    }
    RaiseErrno(err);
  }
  auto f = std::make_unique<OpenFile>();
  f->fd = fd;
  f->mode = mode;
  struct stat fst {};
  if (::fstat(fd, &fst) == 0) {
    f->dev = fst.st_dev;
    f->ino = fst.st_ino;
    f->length = static_cast<std::int64_t>(fst.st_size);
    // A directory can be opened read-only, so it is refused here, after closing the descriptor
    // that no table entry owns yet.
    if (S_ISDIR(fst.st_mode)) {
      ::close(fd);
      Raise(errPathFileAccess);
    }
  }
  if (mode == FileMode::Input) {
    // A buffer the size of the file (at least a page, at most the read block).
    const auto want = static_cast<std::size_t>(f->length) + 1;
    f->buf.resize(want < 4096 ? 4096 : (want > kReadBlock ? kReadBlock : want));
  } else {
    f->out.reserve(kWriteBlock);
  }
  // The slot is filled last, so a failed Open leaves the number free.
  slot = std::move(f);
}

void Close(int number) {
  if (number < 1 || number > kMaxHandle) {
    return;
  }
  auto& slot = Table()[static_cast<std::size_t>(number)];
  if (!slot) {
    return;
  }
  // The entry leaves the table first and a flush error is held back until the descriptor is
  // closed, so the number is free again even when Close raises. A number that is not open is
  // ignored.
  std::unique_ptr<OpenFile> f = std::move(slot);
  int failed = 0;
  if (f->mode != FileMode::Input && !f->out.empty()) {
    try {
      FlushOut(*f);
    } catch (const Error& e) {
      failed = e.number();
    }
  }
  ::close(f->fd);
  if (failed != 0) {
    Raise(failed);
  }
}

// Errors are swallowed per handle so that one failed flush does not keep the rest open.
void CloseAll() {
  for (int i = 1; i <= kMaxHandle; ++i) {
    try {
      Close(i);
    } catch (const Error&) {
    }
  }
}

// Gives the lowest free number without reserving it; a second call before Open returns the same
// one.
int FreeFile() {
  for (int i = 1; i <= kMaxHandle; ++i) {
    if (!Table()[static_cast<std::size_t>(i)]) {
      return i;
    }
  }
  Raise(errBadFileNumber);
}

bool IsOpen(int number) {
  return number >= 1 && number <= kMaxHandle && Table()[static_cast<std::size_t>(number)] != nullptr;
}

// Accepts CR, LF or CR LF as the end of a line and leaves it out of the result. The view lasts
// until the next LineInput, Eof or Close on this handle, since each may move, overwrite or free
// the buffer.
std::string_view LineInput(int number) {
  OpenFile& f = Handle(number);
  if (f.mode != FileMode::Input) {
    Raise(errBadFileMode);
  }
  std::size_t scan = f.begin;
  for (;;) {
    // Look for a terminator in the unread bytes.
    const char* base = f.buf.data();
    for (std::size_t i = scan; i < f.end; ++i) {
      const char c = base[i];
      if (c == '\r' || c == '\n') {
        std::size_t next = i + 1;
        if (c == '\r') {
          if (next == f.end && !f.at_file_end) {
            // A CR at the end of the buffer: the LF that may follow is not read yet.
            const std::size_t off = i - f.begin;
            Fill(f);
            base = f.buf.data();
            i = f.begin + off;
            next = i + 1;
          }
          if (next < f.end && base[next] == '\n') {
            ++next;
          }
        }
        const std::string_view lineView(base + f.begin, i - f.begin);
        f.consumed += static_cast<std::int64_t>(next - f.begin);
        f.begin = next;
        return lineView;
      }
    }
    // Bytes already searched are skipped after the refill, so a long line is not scanned from its
    // start each time.
    const std::size_t off = f.end - f.begin;
    if (!Fill(f)) {
      break;
    }
    scan = f.begin + off;
  }
  // End of file without a terminator: the rest is the last line.
  if (f.begin == f.end) {
    Raise(errInputPastEndOfFile);
  }
  const std::string_view rest(f.buf.data() + f.begin, f.end - f.begin);
  f.consumed += static_cast<std::int64_t>(rest.size());
  f.begin = f.end;
  return rest;
}

// May read from the file to find out, so a file that ends in a terminator reports its end right
// after the last line.
bool Eof(int number) {
  OpenFile& f = Handle(number);
  if (f.mode != FileMode::Input) {
    return true;
  }
  if (f.begin < f.end) {
    return false;
  }
  return !Fill(f);
}

// For input this counts bytes handed out, terminators included, not bytes read ahead; for output
// it includes bytes still in the buffer.
std::int64_t Position(int number) {
  OpenFile& f = Handle(number);
  if (f.mode == FileMode::Input) {
    return f.consumed;
  }
  return f.length + static_cast<std::int64_t>(f.out.size());
}

std::int64_t Length(int number) {
  OpenFile& f = Handle(number);
  if (f.mode == FileMode::Input) {
    return f.length;
  }
  return f.length + static_cast<std::int64_t>(f.out.size());
}

namespace {

void Append(OpenFile& f, std::string_view text) {
  if (f.mode == FileMode::Input) {
    Raise(errBadFileMode);
  }
  f.out.append(text);
  if (f.out.size() >= kWriteBlock) {
    // The size is taken before the flush empties the buffer and added only once the write
    // succeeded, so length plus buffered bytes stays the output size.
    const auto n = static_cast<std::int64_t>(f.out.size());
    FlushOut(f);
    f.length += n;
  }
}

}  // namespace

void PrintLine(int number, std::string_view text) {
  OpenFile& f = Handle(number);
  Append(f, text);
  Append(f, "\r\n");
}

void Field::AppendTo(std::string& out) const {
  switch (kind_) {
    case Kind::Text:
      out.push_back('"');
      out.append(text_);
      out.push_back('"');
      break;
    case Kind::Single: {
      // The shortest text that reads back as the same Single (up to 9 digits): a record
      // read back must equal the record written.
      char buf[32];
      const auto r = std::to_chars(buf, buf + sizeof buf, single_);
      out.append(buf, r.ptr);
      break;
    }
    case Kind::Double: {
      char buf[40];
      // Seventeen significant digits are enough for any finite double to read back unchanged; 0.1
      // is written as 0.10000000000000001.
      std::snprintf(buf, sizeof buf, "%.17g", double_);
      out += buf;
      break;
    }
    case Kind::Long:
      out += std::to_string(long_);
      break;
  }
}

void WriteFields(int number, std::initializer_list<Field> fields) {
  OpenFile& f = Handle(number);
  // Keeps its capacity between calls, and the whole record is appended at once, so a flush falls
  // after its line end.
  thread_local std::string record;
  record.clear();
  bool first = true;
  for (const Field& field : fields) {
    if (!first) {
      record.push_back(',');
    }
    first = false;
    field.AppendTo(record);
  }
  record += "\r\n";
  Append(f, record);
}

// The values are views into line, and fields beyond kMaxFields are dropped. An empty line gives
// one empty field, and a trailing comma adds one: "a," gives two.
void SplitFields(std::string_view line, FieldList& out) {
  out.count = 0;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i <= n && out.count < FieldList::kMaxFields) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) {
      ++i;
    }
    std::string_view value;
    if (i < n && line[i] == '"') {
      // Commas and blanks inside quotes are kept, an unclosed quote runs to the end of the line,
      // and text between the closing quote and the next comma is skipped: "a,b" x,5 gives a,b and
      // 5.
      const std::size_t close = line.find('"', i + 1);
      const std::size_t stop = close == std::string_view::npos ? n : close;
      value = line.substr(i + 1, stop - i - 1);
      i = stop == n ? n : stop + 1;
      while (i < n && line[i] != ',') {
        ++i;
      }
    } else {
      std::size_t comma = line.find(',', i);
      if (comma == std::string_view::npos) {
        comma = n;
      }
      value = line.substr(i, comma - i);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
      }
      i = comma;
    }
    out.values[out.count++] = value;
    if (i >= n) {
      break;
    }
    ++i;  // the comma
  }
}

// The fields point into the handle's read buffer and last only as long as the line from LineInput.
void InputFields(int number, FieldList& out) { SplitFields(LineInput(number), out); }

void Kill(const std::string& path) {
  if (::unlink(path.c_str()) != 0) {
    RaiseErrno(errno);
  }
}

// Ignores failures, including a file that is not there, where Kill raises.
void KillQuietly(const std::string& path) noexcept {
  if (!path.empty()) {
    ::unlink(path.c_str());
  }
}

}  // namespace vb
