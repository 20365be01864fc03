// CFile on POSIX descriptors and the buffered line archive.
#include "platform/framework/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Wraps a POSIX descriptor in CFile and puts a one-directional buffer, CArchive, on top of it.
// Open reports failure through its result and optional error object, whereas Read, Write and Seek
// throw, also when no file is open. When loading, ReadString takes bytes from the buffer and Fill
// refills it; when storing, Write collects bytes and Flush passes them to the file. The archive
// only borrows the file, so a storing archive must be flushed or closed before the file is closed.
IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

// Several errno values share one cause; the exact code stays available in the exception's
// m_lOsError.
CFileException::Cause CauseOf(int err) {
  switch (err) {
    case ENOENT: return CFileException::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR: return CFileException::badPath;
    case EMFILE:
    case ENFILE: return CFileException::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return CFileException::accessDenied;
    case ENOSPC: return CFileException::diskFull;
    default: return CFileException::genericException;
  }
}

}  // namespace

CFile::~CFile() { Close(); }

bool CFile::Open(const char* fileName, unsigned openFlags, CFileException* error) {
  // Any earlier file is closed first, so a failed Open leaves the object closed.
  Close();
  if (fileName == nullptr || *fileName == '\0') {
    if (error) *error = CFileException(CFileException::badPath, ENOENT, "");
    return false;
  }
  int flags = O_CLOEXEC;
  // The two low bits select the access mode; the values 0 and 3 both open for reading.
  switch (openFlags & 3u) {
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
  }
  if (openFlags & modeCreate) {
    flags |= O_CREAT;
    if (!(openFlags & modeNoTruncate)) flags |= O_TRUNC;
  }
  int fd;
  do {
    fd = ::open(fileName, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (error) *error = CFileException(CauseOf(errno), errno, fileName);
    return false;
  }
  struct stat st {};
  // POSIX lets a directory be opened for reading, so it is turned away here, before fd_ takes over
  // the descriptor.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (error) *error = CFileException(CFileException::badPath, EISDIR, fileName);
    return false;
  }
  fd_ = fd;
  path_ = fileName;
  return true;
}

void CFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

unsigned CFile::Read(void* buffer, unsigned count) {
  if (fd_ < 0) AfxThrowFileException(CFileException::invalidFile, EBADF, path_.Str());
  for (;;) {
    // One successful read may return fewer bytes than asked for; only 0 means the end when count
    // is not zero. A read interrupted by a signal is repeated.
    const ssize_t n = ::read(fd_, buffer, count);
    if (n >= 0) return static_cast<unsigned>(n);
    if (errno != EINTR) AfxThrowFileException(CFileException::hardIO, errno, path_.Str());
  }
}

void CFile::Write(const void* buffer, unsigned count) {
  if (fd_ < 0) AfxThrowFileException(CFileException::invalidFile, EBADF, path_.Str());
  const char* p = static_cast<const char*>(buffer);
  // write may accept only part of the data: if 1000 of 4096 bytes are taken, p moves on by 1000
  // and the loop sends the other 3096.
  while (count > 0) {
    const ssize_t n = ::write(fd_, p, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      AfxThrowFileException(CauseOf(errno) == CFileException::diskFull ? CFileException::diskFull
                                                                      : CFileException::hardIO,
                            errno, path_.Str());
    }
    p += n;
    count -= static_cast<unsigned>(n);
  }
}

std::uint64_t CFile::Seek(std::int64_t offset, SeekPosition from) {
  if (fd_ < 0) AfxThrowFileException(CFileException::invalidFile, EBADF, path_.Str());
  const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
  const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (pos < 0) AfxThrowFileException(CFileException::badSeek, errno, path_.Str());
  return static_cast<std::uint64_t>(pos);
}

std::uint64_t CFile::GetLength() const {
  struct stat st {};
  // 0 is also the answer for a closed file or a failed fstat, so it does not prove that the file
  // is empty.
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

CArchive::CArchive(CFile* file, Mode mode, int bufferSize)
    : file_(file), mode_(mode), buffer_(static_cast<std::size_t>(bufferSize > 0 ? bufferSize : kDefaultBufferSize)) {}

CArchive::~CArchive() {
  if (file_ != nullptr && IsStoring()) {
    // A destructor is noexcept by default, so an exception escaping from Flush would end the
    // program.
    try {
      Flush();
    } catch (const CException&) {
    }
  }
}

bool CArchive::Fill() {
  // Called only once the buffer is used up, since it overwrites the contents. The end of the file
  // is remembered and not read for again.
  if (eof_) return false;
  fill_ = file_->Read(buffer_.data(), static_cast<unsigned>(buffer_.size()));
  pos_ = 0;
  if (fill_ == 0) eof_ = true;
  return fill_ > 0;
}

bool CArchive::ReadString(CString& text) {
  std::string& out = text.Str();
  out.clear();
  bool any = false;
  for (;;) {
    // A line may span several buffers, so pieces are appended until an LF turns up. At the end of
    // the file, any tells a last line without LF from nothing read.
    if (pos_ >= fill_ && !Fill()) break;
    any = true;
    const char* start = buffer_.data() + pos_;
    const char* stop = static_cast<const char*>(std::memchr(start, '\n', fill_ - pos_));
    if (stop == nullptr) {
      out.append(start, fill_ - pos_);
      pos_ = fill_;
      continue;
    }
    out.append(start, static_cast<std::size_t>(stop - start));
    pos_ += static_cast<std::size_t>(stop - start) + 1;
    // The CR is checked in the assembled line because it may have ended the previous buffer while
    // the LF began this one.
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return true;
  }
  return any;
}

void CArchive::Write(const void* data, unsigned count) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    // A full buffer is flushed only when more bytes arrive, so data can remain held after Write
    // returns.
    if (pos_ == buffer_.size()) Flush();
    const std::size_t n = std::min<std::size_t>(count, buffer_.size() - pos_);
    std::memcpy(buffer_.data() + pos_, p, n);
    pos_ += n;
    p += n;
    count -= static_cast<unsigned>(n);
  }
}

void CArchive::WriteString(const char* text) {
  if (text != nullptr) Write(text, static_cast<unsigned>(std::strlen(text)));
}

void CArchive::Flush() {
  if (IsStoring() && pos_ > 0 && file_ != nullptr) {
    const std::size_t n = pos_;
    // Reset before writing, so that if the file throws, a later Flush or the destructor does not
    // send the same bytes again.
    pos_ = 0;
    file_->Write(buffer_.data(), static_cast<unsigned>(n));
  }
}

void CArchive::Close() {
  Flush();
  // Once detached, the destructor has nothing to flush. If Flush throws, this step is not reached.
  file_ = nullptr;
}
