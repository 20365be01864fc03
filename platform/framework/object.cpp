// The object base class, its run-time class records and the dump context.
#include "platform/framework/object.h"

#include <iostream>

#include "platform/framework/objarray.h"

// Implements run-time class checks, empty default hooks and the dump stream. Each class record
// points to its base's record, and this root record ends the chain with null. IsKindOf starts from
// the record the virtual GetRuntimeClass returns, so it tests the object's actual class even
// through a CObject pointer.
const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), nullptr};

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
    // Records are compared by address, not by name; a class counts as derived from itself, and a
    // null base gives false.
    if (c == base) return true;
  }
  return false;
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
void CObject::Serialize(CArchive& /*ar*/) {}
void CObject::AssertValid() const {}
void CObject::Dump(CDumpContext& /*dc*/) const {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const {
  return GetRuntimeClass()->IsDerivedFrom(cls);
}

CDumpContext::CDumpContext(std::ostream* out) : out_(out ? out : &std::cerr) {}
CDumpContext& CDumpContext::operator<<(const char* text) {
  *out_ << (text ? text : "");
  return *this;
}
CDumpContext& CDumpContext::operator<<(long long value) {
  *out_ << value;
  return *this;
}
CDumpContext& CDumpContext::operator<<(double value) {
  *out_ << value;
  return *this;
}

IMPLEMENT_DYNAMIC(CObArray, CObject)
