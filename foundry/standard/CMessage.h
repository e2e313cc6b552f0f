//===- CMessage.h - A message text with numbered typed arguments ----------===//
//
// A format such as "Cannot connect to server '%1'." and the values that fill
// its placeholders. Arguments are appended in placeholder order with <<; the
// text is rendered afresh from the format on every call to text().
//
//   CMessage m("Value '%1' overflows %2 bits.");
//   m << "70000" << 16;
//   m.text();  // "Value '70000' overflows 16 bits."
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CMESSAGE_H
#define FOUNDRY_STANDARD_CMESSAGE_H

#include "standard/CArgBuffer.h"

#include <cstdint>
#include <string>

namespace tern {

class CMessage {
public:
  using Arguments = CArgBuffer<100, 1024, 200>;

  CMessage() = default;
  /// A message of `module` ("standard", "security", "rconsole_base",
  /// "dhcprc") with the given format and no arguments.
  explicit CMessage(std::string format, std::string module = "standard");
  CMessage(const CMessage&) = default;
  CMessage& operator=(const CMessage& other);
  virtual ~CMessage() = default;

  CMessage& operator<<(int32_t value);
  CMessage& operator<<(uint32_t value);
  CMessage& operator<<(long value);
  CMessage& operator<<(unsigned long value);
  CMessage& operator<<(const char* value);
  CMessage& operator<<(const std::string& value);

  /// Renders the format with its arguments, keeps the result and returns it.
  const std::string& text();

  std::string& format() { return format_; }
  const std::string& format() const { return format_; }
  void setFormat(const std::string& format) { format_ = format; }
  int32_t id() const { return id_; }
  void setId(int32_t id) { id_ = id; }
  const std::string& module() const { return module_; }
  const Arguments& args() const { return args_; }

  /// Empties the format, the text and the arguments; the module stays.
  void clear();

private:
  Arguments args_;
  std::string text_;
  std::string format_;
  int32_t id_ = -1;
  std::string module_ = "standard";
};

} // namespace tern

#endif
