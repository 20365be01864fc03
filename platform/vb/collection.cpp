// Key folding of the keyed collection; see collection.h.
#include "platform/vb/collection.h"

namespace vb {

std::string CollectionKey(std::string_view key) {
  std::string k(key);
  for (char& c : k) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return k;
}

}  // namespace vb
