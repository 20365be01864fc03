// The runtime's keyed Collection: an ordered list of object references, each optionally
// under a text key (compared without regard to case). Items are addressed by their 1-based
// position or by key; positions shift when an item is removed.
//
// Errors: a position outside 1..Count raises 9 (subscript out of range); a key that is not
// in the collection raises 5 (invalid procedure call or argument); Add with a key already
// used raises 457 and leaves the collection unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/vb/vb.h"

namespace vb {

// Upper-case form of a key as the collection compares it (UCase of Windows-1252 text).
std::string CollectionKey(std::string_view key);

template <typename T>
class Collection {
 public:
  using Ref = std::shared_ptr<T>;

  // Appends ITEM; KEY empty means no key.
  void Add(Ref item, std::string_view key = {}) {
    if (!key.empty()) {
      std::string k = CollectionKey(key);
      if (keys_.count(k) != 0) {
        Raise(errDuplicateKey);
      }
      items_.push_back({item, k});
      keys_.emplace(std::move(k), item.get());
    } else {
      items_.push_back({std::move(item), std::string()});
    }
  }

  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }

  T& Item(std::int32_t index) const { return *items_[Position(index)].ref; }
  T& Item(std::string_view key) const { return *items_[Position(key)].ref; }
  Ref ItemRef(std::int32_t index) const { return items_[Position(index)].ref; }

  void Remove(std::int32_t index) { Erase(Position(index)); }
  void Remove(std::string_view key) { Erase(Position(key)); }

  // Unchecked access for hot loops that have checked the position themselves (1-based).
  T* Find(std::int32_t index) const {
    return index >= 1 && index <= Count() ? items_[static_cast<std::size_t>(index - 1)].ref.get()
                                          : nullptr;
  }

 private:
  struct Entry {
    Ref ref;
    std::string key;
  };

  std::size_t Position(std::int32_t index) const {
    if (index < 1 || index > Count()) {
      Raise(errSubscriptOutOfRange);
    }
    return static_cast<std::size_t>(index - 1);
  }

  std::size_t Position(std::string_view key) const {
    const auto it = keys_.find(CollectionKey(key));
    if (key.empty() || it == keys_.end()) {
      Raise(errInvalidProcedureCall);
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].ref.get() == it->second && items_[i].key == it->first) {
        return i;
      }
    }
    Raise(errInvalidProcedureCall);
  }

  void Erase(std::size_t pos) {
    if (!items_[pos].key.empty()) {
      keys_.erase(items_[pos].key);
    }
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
  }

  std::vector<Entry> items_;
  std::unordered_map<std::string, const T*> keys_;
};

}  // namespace vb
