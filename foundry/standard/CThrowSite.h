//===- CThrowSite.h - Builds and throws exceptions in one statement -------===//
//
// Every throw site fills its exception in the same order: class name, file,
// line, message, then error code, reason and module (or module and error code
// when there is no reason), function, severity, object. CThrowSite collects
// the parts in any order and fills them in that order when raised, so a site
// reads as a single statement:
//
//   TERN_THROW_SITE("standard", "CIPAddress::set")
//       .message("Cannot parse IP address '%1'.", text)
//       .reason("Invalid value.")
//       .raise();
//
// Static code uses TERN_STATIC_THROW_SITE, which records the class "static"
// and no object. raise<E>() throws a class derived from CException.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CTHROWSITE_H
#define FOUNDRY_STANDARD_CTHROWSITE_H

#include "standard/CException.h"

#include <initializer_list>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace tern {

class CThrowSite {
public:
  CThrowSite(std::string className, const char* file, int line, const void* object,
             const char* module, const char* function)
      : className_(std::move(className)), file_(file), line_(line), object_(object),
        module_(module), function_(function) {}

  /// The platform's name of the thrower's `this` type, e.g. "tern::CArgParser*"
  /// or "tern::CIPAddress const*" in a constant method.
  template <class T>
  static std::string typeNameOf(T* self) {
    return demangle(typeid(self).name());
  }
  static std::string demangle(const char* mangled);

  /// The message format and its arguments, "%1" first.
  template <class... Args>
  CThrowSite& message(const char* format, Args&&... args) {
    message_ = build(format, std::forward<Args>(args)...);
    return *this;
  }
  template <class... Args>
  CThrowSite& reason(const char* format, Args&&... args) {
    reason_ = build(format, std::forward<Args>(args)...);
    hasReason_ = true;
    return *this;
  }
  /// The operating system's error code of the failure (errno).
  CThrowSite& code(int errorCode) {
    errorCode_ = errorCode;
    return *this;
  }

  template <class E = CException>
  [[noreturn]] void raise() const {
    static_assert(std::is_base_of<CException, E>::value, "only CException and its kind are thrown");
    E exception;
    fill(exception);
    throw E(exception);
  }

private:
  template <class... Args>
  CMessage build(const char* format, Args&&... args) const {
    CMessage result(format, module_);
    (void)std::initializer_list<int>{((void)(result << std::forward<Args>(args)), 0)...};
    return result;
  }
  void fill(CException& exception) const;

  std::string className_;
  const char* file_;
  int line_;
  const void* object_;
  std::string module_;
  const char* function_;
  CMessage message_;
  CMessage reason_;
  bool hasReason_ = false;
  int errorCode_ = 0;
};

} // namespace tern

#define TERN_THROW_SITE(module, function)                                                          \
  ::tern::CThrowSite(::tern::CThrowSite::typeNameOf(this), __FILE__, __LINE__, this, module,       \
                     function)
#define TERN_STATIC_THROW_SITE(module, function)                                                   \
  ::tern::CThrowSite("static", __FILE__, __LINE__, nullptr, module, function)

#endif
