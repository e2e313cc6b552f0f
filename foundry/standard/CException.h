//===- CException.h - The one exception type of the system ----------------===//
//
// Every failure is reported by filling a CException in a fixed order (see
// CThrowSite, which every throw site uses) and throwing it by value. Its text
// is the message, then the reason in parentheses; an empty reason falls back
// to the system's text for a non-zero error code:
//
//   "Cannot connect. (Connection refused)"
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CEXCEPTION_H
#define FOUNDRY_STANDARD_CEXCEPTION_H

#include "standard/CMessage.h"

#include <cstdint>
#include <string>

namespace tern {

class CMessageStore;
class CExceptionHandler;

class CException {
public:
  /// Severity bits; every throw site of the system uses SEVERITY_ERROR.
  enum : int32_t {
    SEVERITY_INFO = 1,
    SEVERITY_WARNING = 2,
    SEVERITY_ERROR = 4,
    SEVERITY_DEBUG = 8,
    SEVERITY_AUDIT = 16,
    SEVERITY_VERBOSE = 32,
  };

  /// Empty texts, line 0, no error code, severity 0, the current time.
  CException();
  /// Copies every field; the copy is not marked reported.
  CException(const CException& other);
  CException& operator=(const CException& other) = default;
  virtual ~CException() = default;

  void setClassName(const std::string& className) { className_ = className; }
  void setFile(const std::string& file) { file_ = file; }
  void setLine(int32_t line) { line_ = line; }
  void setMessage(const CMessage& message) { message_ = message; }
  void setErrorCode(int32_t code) { errorCode_ = code; }
  void setReason(const CMessage& reason) { reason_ = reason; }
  void setModule(const std::string& module) { module_ = module; }
  void setFunction(const std::string& function) { function_ = function; }
  void setSeverity(int32_t severity) { severity_ = severity; }
  void setObject(void* object) { object_ = object; }

  const std::string& className() const { return className_; }
  const std::string& file() const { return file_; }
  int32_t line() const { return line_; }
  CMessage& message() { return message_; }
  /// The reason; an empty one first takes the system text of a non-zero
  /// error code as its format, and keeps it.
  CMessage& reason();
  const std::string& module() const { return module_; }
  const std::string& function() const { return function_; }
  int32_t errorCode() const { return errorCode_; }
  int32_t severity() const { return severity_; }
  int64_t time() const { return time_; }
  void* object() const { return object_; }
  bool reported() const { return reported_; }

  /// The message's text, then " (" reason ")" when the reason renders to
  /// something. With a store, the message (and a reason not taken from the
  /// system) are translated into `locale` first.
  std::string text(const CMessageStore* store = nullptr, const std::string& locale = "en_US");

  /// "className, file, line".
  std::string location() const;

  /// The system's text for `code`: empty for 0, trailing line breaks
  /// removed, "Unknown error code N" where the system has none.
  static std::string errorText(int32_t code);

  /// The bits named in a comma-separated list ("error, warning", "*", "all").
  /// Throws for an unknown or empty name.
  static uint32_t severityMask(std::string names);
  /// The names of the set bits, most severe first: 0x3F gives
  /// "error,warning,info,audit,debug,verbose".
  static std::string severityNames(uint32_t mask);

  /// Hands a heap copy to `handler` once; later calls and a null handler do
  /// nothing.
  virtual void report(CExceptionHandler* handler);
  /// A heap copy owned by the caller (always a plain CException).
  virtual CException* clone() const;

private:
  std::string className_;
  int32_t line_ = 0;
  std::string file_;
  CMessage message_;
  CMessage reason_;
  std::string module_;
  std::string function_;
  int32_t errorCode_ = 0;
  int32_t severity_ = 0;
  int64_t time_;
  void* object_ = nullptr;
  bool reported_ = false;
};

} // namespace tern

#endif
