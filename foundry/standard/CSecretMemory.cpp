//===- CSecretMemory.cpp - Overwriting the memory that held a secret ------===//
#include "standard/CSecretMemory.h"

#include <string.h>

namespace tern {

void CSecretMemory::wipe(std::string& secret) {
  // A string that got shorter keeps the rest of its longer text past its
  // size; growing it to its capacity, which never moves it, makes those
  // bytes part of the text, so that they are overwritten with it.
  secret.resize(secret.capacity());
  wipe(&secret[0], secret.size());
  secret.clear();
}

void CSecretMemory::wipe(void* data, std::size_t size) { ::explicit_bzero(data, size); }

// Not inlined, so that the area lies below the caller's frame, where the
// returned calls' frames were. Left out of the address sanitizer's
// instrumentation, which may move a large local array off the stack into a
// heap area of its own and would then overwrite nothing that matters.
__attribute__((noinline, no_sanitize_address)) void CSecretMemory::wipeStack() {
  unsigned char area[kStackBytes];
  wipe(area, sizeof area);
  // The area is dead once this returns; the barrier keeps the compiler from
  // treating the writes as useless.
  __asm__ __volatile__("" : : "r"(area) : "memory");
}

CSecretMemory::Guard::~Guard() {
  for (std::size_t i = 0; i < count_; ++i)
    wipe(*secrets_[i]);
}

} // namespace tern
