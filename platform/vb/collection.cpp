// Key folding of the keyed collection; see collection.h.
#include "platform/vb/collection.h"

namespace vb {

std::string CollectionKey(std::string_view key) { return UCase(key); }

}  // namespace vb
