// The viewer control's one error type and the handler every routine ends with.
//
// Each routine catches what goes wrong inside it, appends a line " ->  Name." to the
// description and raises the control's error number again, so the description that reaches
// the host lists the chain of routines, innermost first, one per line.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/vb/vb.h"

namespace pictor {

// The control's error number (hexadecimal 80040001).
constexpr int kControlErrorNumber = -2147221503;

// The line break the handlers put before " ->  Name.".
inline constexpr std::string_view kTraceBreak = "\n";

// An error raised by the control: always kControlErrorNumber, with the chained description.
class ControlError : public vb::Error {
 public:
  explicit ControlError(const std::string& description)
      : vb::Error(kControlErrorNumber, description) {}
};

// The description of the exception in flight (Err.Description): a vb::Error's description,
// "Out of memory" for an allocation failure, what() of anything else.
std::string CurrentErrorDescription(std::exception_ptr error);

// The number of the exception in flight (Err.Number); kControlErrorNumber for a control error,
// 7 for an allocation failure, 5 for anything that is not a runtime error.
int CurrentErrorNumber(std::exception_ptr error);

// Raises the control's error with DESCRIPTION followed by the trace line of ROUTINE
// (" ->  ROUTINE."). An empty ROUTINE gives " ->  ."; a routine quoted with a trailing blank
// ("DXFSolid ") gives " ->  DXFSolid .".
[[noreturn]] void RaiseWithTrace(const std::string& description, std::string_view routine);

// Raises the control's error with DESCRIPTION as it stands (Err.Raise with a new description).
[[noreturn]] void RaiseControlError(const std::string& description);

}  // namespace pictor
