// The object base class with run-time class information: every model object derives from
// CObject, whose virtual slots are, in order, GetRuntimeClass, the deleting destructor,
// Serialize, AssertValid and Dump. DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC give a class its
// CRuntimeClass record so that IsKindOf can test the derivation chain.
#pragma once

#include <ostream>

#include "platform/framework/export.h"

class CArchive;
class CObject;

// Debug output sink of Dump; writes to a standard stream (standard error by default).
class FRAMEWORK_API CDumpContext {
 public:
  explicit CDumpContext(std::ostream* out = nullptr);
  CDumpContext& operator<<(const char* text);
  CDumpContext& operator<<(long long value);
  CDumpContext& operator<<(double value);

 private:
  std::ostream* out_;
};

struct FRAMEWORK_API CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  const CRuntimeClass* m_pBaseClass;
  bool IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                  \
 public:                                                             \
  static const CRuntimeClass class##class_name;                      \
  const CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                       \
  const CRuntimeClass class_name::class##class_name = {                                     \
      #class_name, static_cast<int>(sizeof(class_name)), RUNTIME_CLASS(base_class_name)};   \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

class FRAMEWORK_API CObject {
 public:
  static const CRuntimeClass classCObject;

  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;

  virtual const CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;
  // Reads or writes the object through the archive; the base does nothing.
  virtual void Serialize(CArchive& ar);
  // Checks the object's invariants in checking builds; the base does nothing.
  virtual void AssertValid() const;
  // Writes a description for debugging; the base does nothing.
  virtual void Dump(CDumpContext& dc) const;

  bool IsKindOf(const CRuntimeClass* cls) const;
};
