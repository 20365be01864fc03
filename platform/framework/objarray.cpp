// Bounds failure of the object arrays.
#include "platform/framework/objarray.h"

#include <string>

#include "platform/framework/exceptions.h"

// Throws for the array templates, keeping exception construction out of their header; the message
// names both index and size.
void AfxThrowArrayIndex(int index, int size) {
  throw CInvalidArgException("index " + std::to_string(index) + " outside a list of " +
                             std::to_string(size) + " elements");
}

void AfxThrowArrayMemory() { throw CMemoryException(); }
