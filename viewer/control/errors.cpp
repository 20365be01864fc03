// The control's error convention; see errors.h.
#include "viewer/control/errors.h"

#include <new>
#include <stdexcept>

namespace pictor {

// ERROR must not be null, since std::rethrow_exception has no defined behaviour for a null
// pointer; the same holds for CurrentErrorNumber.
std::string CurrentErrorDescription(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const vb::Error& e) {
    return e.description();
  } catch (const std::bad_alloc&) {
    return vb::ErrorText(vb::errOutOfMemory);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return vb::ErrorText(0);
  }
}

int CurrentErrorNumber(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const vb::Error& e) {
    return e.number();
  } catch (const std::bad_alloc&) {
    return vb::errOutOfMemory;
  } catch (...) {
    // Other standard exceptions land here too, so their own what() text from
    // CurrentErrorDescription goes with this general number.
    return vb::errInvalidProcedureCall;
  }
}

// Each call adds one line to a copy: "Bad" with routine "Find" becomes "Bad", a break, then " ->
// Find."
void RaiseWithTrace(const std::string& description, std::string_view routine) {
  std::string d = description;
  d += kTraceBreak;
  d += " ->  ";
  d += routine;
  d += '.';
  throw ControlError(d);
}

void RaiseControlError(const std::string& description) { throw ControlError(description); }

}  // namespace pictor
