//===- CException.cpp - The one exception type of the system --------------===//
#include "standard/CException.h"

#include "standard/CExceptionHandler.h"
#include "standard/CGeneralPtr.h"
#include "standard/CMessageStore.h"
#include "standard/CThrowSite.h"

#include <cstring>
#include <ctime>

namespace tern {

// time_ holds seconds since the epoch, taken from std::time when the object is built; the copy
// constructor keeps the original's time.
CException::CException() : time_(static_cast<int64_t>(std::time(nullptr))) {}

// reported_ starts false here, so the copy that clone hands to a handler can itself be reported
// again.
CException::CException(const CException& other)
    : className_(other.className_), line_(other.line_), file_(other.file_),
      message_(other.message_), reason_(other.reason_), module_(other.module_),
      function_(other.function_), errorCode_(other.errorCode_), severity_(other.severity_),
      time_(other.time_), object_(other.object_), reported_(false) {}

CMessage& CException::reason() {
  // The fallback text is stored in reason_, so from the first call on the format is no longer
  // empty, and a later setErrorCode does not replace it.
  if (reason_.format().empty() && errorCode_ != 0)
    reason_.setFormat(errorText(errorCode_));
  return reason_;
}

std::string CException::text(const CMessageStore* store, const std::string& locale) {
  CMessage message(message_);
  if (store != nullptr)
    store->translate(message, locale);
  CMessage why(reason());
  // The reason is translated only when there is no error code, whether it came from errorText or
  // was set by hand.
  if (store != nullptr && errorCode_ == 0)
    store->translate(why, locale);

  std::string result = message.text();
  const std::string& reasonText = why.text();
  // With message "Cannot connect." and reason "Connection refused" this gives "Cannot connect.
  // (Connection refused)"; an empty reason adds nothing.
  if (!reasonText.empty())
    result += " (" + reasonText + ")";
  return result;
}

std::string CException::location() const {
  return className_ + ", " + file_ + ", " + std::to_string(line_);
}

std::string CException::errorText(int32_t code) {
  if (code == 0)
    return std::string();
  char buffer[256];
  // The GNU strerror_r returns its text, which need not be in `buffer`.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  std::string result = text != nullptr ? text : "";
  // 14 is the length of "Unknown error ", the prefix strerror_r gives for a code it has no text
  // for; such a code N comes back as "Unknown error code N".
  if (result.empty() || result.compare(0, 14, "Unknown error ") == 0)
    return "Unknown error code " + std::to_string(code);
  // Line feeds are removed before carriage returns, so a text ending "\r\n" loses both, while one
  // ending "\n\r" loses only the '\r'.
  while (!result.empty() && result.back() == '\n')
    result.pop_back();
  while (!result.empty() && result.back() == '\r')
    result.pop_back();
  return result;
}

uint32_t CException::severityMask(std::string names) {
  // An empty list returns 0 without throwing. A trailing comma leaves nothing more to read, as in
  // "error,", but an empty item between commas, as in "error,,info", throws.
  uint32_t mask = 0;
  while (!names.empty()) {
    std::string token;
    const std::size_t comma = names.find(',');
    if (comma == std::string::npos) {
      token.swap(names);
    } else {
      token = names.substr(0, comma);
      names.erase(0, comma + 1);
    }
    // Only spaces are trimmed, not tabs, so " error , warning" reads as "error" and "warning". On
    // an empty token find_last_not_of gives npos, and npos + 1 wraps to 0, so the erase removes
    // nothing.
    const std::size_t first = token.find_first_not_of(' ');
    token = first == std::string::npos ? std::string() : token.substr(first);
    token.erase(token.find_last_not_of(' ') + 1);

    // "*" or "all" sets all 32 bits, including those that no name stands for; names after it are
    // ORed in with no effect.
    if (token == "*" || token == "all")
      mask = 0xFFFFFFFFu;
    else if (token == "error")
      mask |= SEVERITY_ERROR;
    else if (token == "warning")
      mask |= SEVERITY_WARNING;
    else if (token == "info")
      mask |= SEVERITY_INFO;
    else if (token == "audit")
      mask |= SEVERITY_AUDIT;
    else if (token == "debug")
      mask |= SEVERITY_DEBUG;
    else if (token == "verbose")
      mask |= SEVERITY_VERBOSE;
    else
      TERN_STATIC_THROW_SITE("standard", "CException::severityMask")
          .message("Cannot parse severity mask '%1'.", token)
          .reason("Invalid value.")
          .raise();
  }
  return mask;
}

std::string CException::severityNames(uint32_t mask) {
  // Table order is the output order, not bit order: error (4) is listed before info (1).
  static const struct {
    uint32_t bit;
    const char* name;
  } kNames[] = {{SEVERITY_ERROR, "error"}, {SEVERITY_WARNING, "warning"},
                {SEVERITY_INFO, "info"},   {SEVERITY_AUDIT, "audit"},
                {SEVERITY_DEBUG, "debug"}, {SEVERITY_VERBOSE, "verbose"}};
  std::string result;
  for (const auto& entry : kNames) {
    // Bits outside the six named ones are left out, so 0 or 0x40 gives "".
    if ((mask & entry.bit) == 0)
      continue;
    if (!result.empty())
      result += ',';
    result += entry.name;
  }
  return result;
}

void CException::report(CExceptionHandler* handler) {
  if (reported_ || handler == nullptr)
    return;
  // reported_ is set only after handle returns, so if handle throws, a later report hands over
  // another copy.
  handler->handle(CExceptionHandler::Pointer(clone()));
  reported_ = true;
}

CException* CException::clone() const { return new CException(*this); }

} // namespace tern
