// CFile and CArchive: binary files on POSIX descriptors and the buffered line archive the
// libraries read and write text through. An archive moves bytes through a 4096-byte buffer;
// ReadString ends a line at LF and drops one CR before it; WriteString writes the text as it
// is (the caller adds "\n"). Errors while reading or writing raise the file exception.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/framework/export.h"
#include "platform/framework/cstring.h"
#include "platform/framework/exceptions.h"
#include "platform/framework/object.h"

class FRAMEWORK_API CFile : public CObject {
  DECLARE_DYNAMIC(CFile)

 public:
  enum OpenFlags : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000
  };
  enum SeekPosition : int { begin = 0, current = 1, end = 2 };

  CFile() = default;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  ~CFile() override;

  // Opens the file; false (and the cause in error, when given) when it cannot be opened.
  // modeCreate without modeNoTruncate creates or truncates; modeCreate | modeNoTruncate
  // creates when missing; without modeCreate the file must exist. Sharing flags are
  // accepted and have no effect on POSIX.
  bool Open(const char* fileName, unsigned openFlags, CFileException* error = nullptr);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Reads up to count bytes; returns the number read (0 at the end of the file).
  unsigned Read(void* buffer, unsigned count);
  // Writes all count bytes or raises the file exception.
  void Write(const void* buffer, unsigned count);
  std::uint64_t Seek(std::int64_t offset, SeekPosition from);
  std::uint64_t SeekToEnd() { return Seek(0, end); }
  std::uint64_t GetLength() const;
  const CString& GetFilePath() const { return path_; }

 private:
  int fd_ = -1;
  CString path_;
};

class FRAMEWORK_API CArchive {
 public:
  enum Mode : unsigned { store = 0, load = 1 };
  static constexpr int kDefaultBufferSize = 4096;

  CArchive(CFile* file, Mode mode, int bufferSize = kDefaultBufferSize);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;
  // Flushes what a storing archive still holds (errors are swallowed here; call Close to
  // see them).
  ~CArchive();

  bool IsLoading() const { return mode_ == load; }
  bool IsStoring() const { return mode_ == store; }
  CFile* GetFile() const { return file_; }

  // Reads the next line into text without its LF (and without a CR just before the LF).
  // Returns false when the file is at its end and nothing was read.
  bool ReadString(CString& text);
  // Writes the text through the buffer.
  void WriteString(const char* text);
  void Write(const void* data, unsigned count);
  void Flush();
  // Flushes and detaches from the file (the file stays open).
  void Close();

 private:
  bool Fill();

  CFile* file_;
  Mode mode_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;   // next byte to read / next free byte to write
  std::size_t fill_ = 0;  // bytes valid in the buffer when loading
  bool eof_ = false;
};
