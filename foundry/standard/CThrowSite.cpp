//===- CThrowSite.cpp - Builds and throws exceptions in one statement -----===//
#include "standard/CThrowSite.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace tern {

// When demangling fails the mangled text is kept as the name; the buffer that __cxa_demangle
// allocates is released with free by the unique_ptr.
std::string CThrowSite::demangle(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

void CThrowSite::fill(CException& exception) const {
  exception.setClassName(className_);
  exception.setFile(file_);
  exception.setLine(line_);
  exception.setMessage(message_);
  // With a reason, the error code is set before the module; without one, the module comes first.
  if (hasReason_) {
    exception.setErrorCode(errorCode_);
    exception.setReason(reason_);
    exception.setModule(module_);
  } else {
    exception.setModule(module_);
    exception.setErrorCode(errorCode_);
  }
  exception.setFunction(function_);
  exception.setSeverity(CException::SEVERITY_ERROR);
  // Static sites pass a null object, so no object is set for them.
  if (object_ != nullptr)
    exception.setObject(const_cast<void*>(object_));
}

} // namespace tern
