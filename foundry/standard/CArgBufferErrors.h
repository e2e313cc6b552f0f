//===- CArgBufferErrors.h - Failures of the message argument store -------===//
//
// The argument store reports its failures through these handlers, so that the
// store itself stays a template without knowledge of the exception type. Each
// handler throws tern::CException and never returns.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CARGBUFFERERRORS_H
#define FOUNDRY_STANDARD_CARGBUFFERERRORS_H

#include <cstdint>

namespace tern {
namespace CArgBufferErrors {

[[noreturn]] void tooManyArguments(const char* operation);
[[noreturn]] void notEnoughBufferSpace(const char* operation);
[[noreturn]] void notEnoughMemory(const char* operation);
[[noreturn]] void invalidPointer(const char* operation);
[[noreturn]] void outOfBounds(const char* operation, uint32_t index);

} // namespace CArgBufferErrors
} // namespace tern

#endif
