// Exceptions of the application framework the triangulation library is written against: the
// invalid-argument exception (an index outside a list), the memory exception (allocation
// failed), the file exception (a file could not be read or written) and the not-supported
// exception (a feature this build does not offer). They are thrown by value and caught by
// reference; what() carries a readable message.
#pragma once

#include <exception>
#include <string>

#include "platform/framework/export.h"

class FRAMEWORK_API CException : public std::exception {
 public:
  explicit CException(std::string message) : message_(std::move(message)) {}
  // Out of line, so that the vtable and type information live in the framework library only.
  ~CException() override;
  const char* what() const noexcept override { return message_.c_str(); }
  // Copies the message into buffer (at most size - 1 characters, always terminated).
  bool GetErrorMessage(char* buffer, unsigned size) const;

 private:
  std::string message_;
};

class FRAMEWORK_API CInvalidArgException : public CException {
 public:
  explicit CInvalidArgException(std::string message = "invalid argument")
      : CException(std::move(message)) {}
  ~CInvalidArgException() override;
};

class FRAMEWORK_API CMemoryException : public CException {
 public:
  CMemoryException() : CException("out of memory") {}
  ~CMemoryException() override;
};

class FRAMEWORK_API CNotSupportedException : public CException {
 public:
  explicit CNotSupportedException(std::string message = "not supported")
      : CException(std::move(message)) {}
  ~CNotSupportedException() override;
};

class FRAMEWORK_API CFileException : public CException {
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
  ~CFileException() override;
  Cause m_cause;
  int m_lOsError;
  std::string m_strFileName;
};

[[noreturn]] FRAMEWORK_API void AfxThrowInvalidArgException(const char* what = "index outside the list");
[[noreturn]] FRAMEWORK_API void AfxThrowMemoryException();
[[noreturn]] FRAMEWORK_API void AfxThrowFileException(CFileException::Cause cause, int osError,
                                        const std::string& fileName);
[[noreturn]] FRAMEWORK_API void AfxThrowNotSupportedException(const char* what);
