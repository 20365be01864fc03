// CObArray: a growable array of object pointers. Every indexed access is checked against the
// bounds and raises the invalid-argument exception outside them; an element is appended by
// setting index = count (SetAtGrow) or by Add. The array never owns what it points to:
// destroying it releases only the pointer storage. Storage grows geometrically, so appending
// n elements costs O(n). CTypedPtrArray<CObArray, T*> is the same array holding T* directly
// (no casts on access, no aliasing through CObject*).
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "platform/framework/export.h"
#include "platform/framework/object.h"

// Raises the invalid-argument exception for an index outside [0, size).
[[noreturn]] FRAMEWORK_API void AfxThrowArrayIndex(int index, int size);
// Raises the memory exception (storage of an array could not grow).
[[noreturn]] FRAMEWORK_API void AfxThrowArrayMemory();

template <class PTR>
class CPtrArrayT : public CObject {
 public:
  CPtrArrayT() = default;
  CPtrArrayT(const CPtrArrayT&) = delete;
  CPtrArrayT& operator=(const CPtrArrayT&) = delete;

  int GetSize() const { return static_cast<int>(data_.size()); }
  int GetCount() const { return GetSize(); }
  int GetUpperBound() const { return GetSize() - 1; }
  bool IsEmpty() const { return data_.empty(); }

  // Sets the count; new slots are null. A negative size raises the invalid-argument exception.
  void SetSize(int newSize) {
    if (newSize < 0) AfxThrowArrayIndex(newSize, GetSize());
    Grow([&] { data_.resize(static_cast<std::size_t>(newSize), nullptr); });
  }
  // Reserves storage for at least n elements without changing the count.
  void Reserve(int n) {
    if (n > 0) Grow([&] { data_.reserve(static_cast<std::size_t>(n)); });
  }

  PTR GetAt(int index) const {
    Check(index);
    return data_[static_cast<std::size_t>(index)];
  }
  void SetAt(int index, PTR element) {
    Check(index);
    data_[static_cast<std::size_t>(index)] = element;
  }
  PTR& ElementAt(int index) {
    Check(index);
    return data_[static_cast<std::size_t>(index)];
  }
  PTR operator[](int index) const { return GetAt(index); }
  PTR& operator[](int index) { return ElementAt(index); }

  // Sets the element at index, growing the array when index >= count (gaps become null).
  void SetAtGrow(int index, PTR element) {
    if (index < 0) AfxThrowArrayIndex(index, GetSize());
    const auto i = static_cast<std::size_t>(index);
    if (i >= data_.size()) Grow([&] { data_.resize(i + 1, nullptr); });
    data_[i] = element;
  }
  // Appends element and returns its index.
  int Add(PTR element) {
    Grow([&] { data_.push_back(element); });
    return GetSize() - 1;
  }
  // Inserts count copies of element before index (index == count appends).
  void InsertAt(int index, PTR element, int count = 1) {
    if (index < 0 || index > GetSize() || count < 0) AfxThrowArrayIndex(index, GetSize());
    Grow([&] { data_.insert(data_.begin() + index, static_cast<std::size_t>(count), element); });
  }
  void RemoveAt(int index, int count = 1) {
    if (index < 0 || count < 0 || index + count > GetSize()) AfxThrowArrayIndex(index, GetSize());
    data_.erase(data_.begin() + index, data_.begin() + index + count);
  }
  // Empties the array; the elements are not released. Storage is kept for reuse.
  void RemoveAll() { data_.clear(); }
  void FreeExtra() { data_.shrink_to_fit(); }

  PTR* GetData() { return data_.data(); }
  const PTR* GetData() const { return data_.data(); }
  // Range access over the current elements.
  PTR* begin() { return data_.data(); }
  PTR* end() { return data_.data() + data_.size(); }
  const PTR* begin() const { return data_.data(); }
  const PTR* end() const { return data_.data() + data_.size(); }

 private:
  template <class F>
  static void Grow(F grow) {
    try {
      grow();
    } catch (const std::bad_alloc&) {
      AfxThrowArrayMemory();
    }
  }
  void Check(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= data_.size()) {
      AfxThrowArrayIndex(index, GetSize());
    }
  }

  std::vector<PTR> data_;
};

class FRAMEWORK_API CObArray : public CPtrArrayT<CObject*> {
  DECLARE_DYNAMIC(CObArray)
};

// Typed object array: CTypedPtrArray<CObArray, CVertex*> holds CVertex* elements.
template <class BASE, class TYPE>
class CTypedPtrArray : public CPtrArrayT<TYPE> {};
