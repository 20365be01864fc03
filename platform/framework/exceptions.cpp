// Framework exceptions and their throw helpers.
#include "platform/framework/exceptions.h"

#include <cstring>

// Builds the texts that framework exceptions carry and throws them by value through the AfxThrow
// helpers. A file exception joins the wording from CauseText with the file name and keeps cause,
// system error and name as fields for handlers. GetErrorMessage copies the text into a caller's
// buffer, cutting it to size - 1 characters; size 0 is refused first, so that subtraction cannot
// wrap. With size 4, "out of memory" arrives as "out".
bool CException::GetErrorMessage(char* buffer, unsigned size) const {
  if (buffer == nullptr || size == 0) return false;
  const std::size_t n = std::min<std::size_t>(message_.size(), size - 1u);
  std::memcpy(buffer, message_.data(), n);
  buffer[n] = '\0';
  return true;
}

namespace {

const char* CauseText(CFileException::Cause cause) {
  switch (cause) {
    case CFileException::none: return "no error";
    case CFileException::fileNotFound: return "file not found";
    case CFileException::badPath: return "bad path";
    case CFileException::tooManyOpenFiles: return "too many open files";
    case CFileException::accessDenied: return "access denied";
    case CFileException::invalidFile: return "invalid file";
    case CFileException::directoryFull: return "directory full";
    case CFileException::badSeek: return "bad seek";
    case CFileException::hardIO: return "input/output error";
    case CFileException::sharingViolation: return "sharing violation";
    case CFileException::lockViolation: return "lock violation";
    case CFileException::diskFull: return "disk full";
    case CFileException::endOfFile: return "unexpected end of file";
    // genericException and removeCurrentDir have no wording of their own and end here, as does a
    // value outside the enum.
    default: return "file error";
  }
}

}  // namespace

// The base is initialised before the members, so the message reads fileName before it is moved
// into m_strFileName. diskFull with "a.txt" gives "disk full: a.txt"; an empty name leaves out the
// colon too.
CFileException::CFileException(Cause cause, int osError, std::string fileName)
    : CException(std::string(CauseText(cause)) + (fileName.empty() ? "" : ": " + fileName)),
      m_cause(cause),
      m_lOsError(osError),
      m_strFileName(std::move(fileName)) {}

CException::~CException() = default;
CInvalidArgException::~CInvalidArgException() = default;
CMemoryException::~CMemoryException() = default;
CNotSupportedException::~CNotSupportedException() = default;
CFileException::~CFileException() = default;

void AfxThrowInvalidArgException(const char* what) { throw CInvalidArgException(what); }
void AfxThrowMemoryException() { throw CMemoryException(); }
void AfxThrowFileException(CFileException::Cause cause, int osError, const std::string& fileName) {
  throw CFileException(cause, osError, fileName);
}
void AfxThrowNotSupportedException(const char* what) { throw CNotSupportedException(what); }
