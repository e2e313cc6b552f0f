//===- CArgBufferErrors.cpp - Failures of the message argument store ------===//
#include "standard/CArgBufferErrors.h"

#include "standard/CThrowSite.h"

namespace tern {
namespace CArgBufferErrors {

// Reports a push made when the store already holds its maximum number of arguments; `operation`
// names the caller and becomes the throw site's operation.
void tooManyArguments(const char* operation) {
  TERN_STATIC_THROW_SITE("standard", operation)
      .message("Cannot process argument.")
      .reason("Too many arguments.")
      .raise();
}

void notEnoughBufferSpace(const char* operation) {
  TERN_STATIC_THROW_SITE("standard", operation)
      .message("Cannot process argument.")
      .reason("Not enough buffer space.")
      .raise();
}

// Used when a heap copy of a long string cannot be allocated, whether while pushing it or while
// copying a buffer.
void notEnoughMemory(const char* operation) {
  TERN_STATIC_THROW_SITE("standard", operation)
      .message("Cannot push string argument.")
      .reason("Not enough memory.")
      .raise();
}

void invalidPointer(const char* operation) {
  TERN_STATIC_THROW_SITE("standard", operation)
      .message("Cannot push string argument.")
      .reason("Invalid pointer.")
      .raise();
}

// The index is the zero-based one given to arg(), put into %1 unchanged: a bad index 0 reads
// "Cannot access argument 0."
void outOfBounds(const char* operation, uint32_t index) {
  TERN_STATIC_THROW_SITE("standard", operation)
      .message("Cannot access argument %1.", index)
      .reason("Out of bounds.")
      .raise();
}

} // namespace CArgBufferErrors
} // namespace tern
