//===- CExceptionHandler.h - Receiver of reported exceptions --------------===//
//
// The library never prints; a program that wants exceptions logged or shown
// installs a handler and calls CException::report, which hands the handler
// its own heap copy once per exception.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CEXCEPTIONHANDLER_H
#define FOUNDRY_STANDARD_CEXCEPTIONHANDLER_H

#include "standard/CException.h"
#include "standard/CGeneralPtr.h"

namespace tern {

/// What CException::report hands a copy of itself to.
class CExceptionHandler {
public:
  using Pointer = CGeneralPtr<CException>;

  virtual ~CExceptionHandler() = default;
  /// Receives a heap copy of the exception, owned through `exception`.
  virtual void handle(Pointer exception) = 0;
};

} // namespace tern

#endif
