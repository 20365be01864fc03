// Exceptions of the application framework the triangulation library is written against: the
// invalid-argument exception (an index outside a list), the memory exception (allocation
// failed), the file exception (a file could not be read or written) and the not-supported
// exception (a feature this build does not offer). They are thrown by value and caught by
// reference; what() carries a readable message.
#pragma once

#include <exception>
#include <string>

class CException : public std::exception {
 public:
  explicit CException(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  // Copies the message into buffer (at most size - 1 characters, always terminated).
  bool GetErrorMessage(char* buffer, unsigned size) const;

 private:
  std::string message_;
};

class CInvalidArgException : public CException {
 public:
  explicit CInvalidArgException(std::string message = "invalid argument")
      : CException(std::move(message)) {}
};

class CMemoryException : public CException {
 public:
  CMemoryException() : CException("out of memory") {}
};

class CNotSupportedException : public CException {
 public:
  explicit CNotSupportedException(std::string message = "not supported")
      : CException(std::move(message)) {}
};

class CFileException : public CException {
 public:
  enum Cause : int {
    none = 0,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };
  CFileException(Cause cause, int osError, std::string fileName);
  Cause m_cause;
  int m_lOsError;
  std::string m_strFileName;
};

[[noreturn]] void AfxThrowInvalidArgException(const char* what = "index outside the list");
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowFileException(CFileException::Cause cause, int osError,
                                        const std::string& fileName);
[[noreturn]] void AfxThrowNotSupportedException(const char* what);
