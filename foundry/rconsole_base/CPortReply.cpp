//===- CPortReply.cpp - The console port named by a port-query reply ------===//

#include "rconsole_base/CPortReply.h"

#include "standard/tern_text.h"

namespace tern {

CPortReply::CPortReply(const char* text) {
  std::string rest(text);
  std::string field;
  // The reply never holds a zero byte, so a zero quote character quotes
  // nothing.
  if (next_token(rest, ',', field, '\0'))
    port_ = portNumber(field);
  field.clear();
  if (next_token(rest, ',', field, '\0'))
    clear_ = field == "clear";
}

uint16_t CPortReply::portNumber(const std::string& text) {
  std::size_t i = 0;
  const std::size_t size = text.size();
  auto isSpace = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  while (i < size && isSpace(text[i]))
    ++i;
  bool negative = false;
  if (i < size && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  uint32_t value = 0;
  for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  if (negative)
    value = 0u - value;
  return static_cast<uint16_t>(value & 0xFFFFu);
}

} // namespace tern
