//===- CMessage.cpp - A message text with numbered typed arguments --------===//
#include "standard/CMessage.h"

#include <utility>

namespace tern {

CMessage::CMessage(std::string format, std::string module)
    : format_(std::move(format)), module_(std::move(module)) {}

CMessage& CMessage::operator=(const CMessage& other) {
  if (this != &other) {
    format_ = other.format_;
    id_ = other.id_;
    text_ = other.text_;
    module_ = other.module_;
    args_ = other.args_;
  }
  return *this;
}

// clang-format off
CMessage& CMessage::operator<<(int32_t value) { args_.push(value); return *this; }
CMessage& CMessage::operator<<(uint32_t value) { args_.push(value); return *this; }
CMessage& CMessage::operator<<(long value) { args_.push(value); return *this; }
CMessage& CMessage::operator<<(unsigned long value) { args_.push(value); return *this; }
CMessage& CMessage::operator<<(const char* value) { args_.pushs(value); return *this; }
CMessage& CMessage::operator<<(const std::string& value) { args_.push(value); return *this; }
// clang-format on

const std::string& CMessage::text() {
  // Starts again from the format on each call, so arguments appended since the last call are
  // included and no placeholder is substituted twice; the result stays in text_ so the returned
  // reference remains valid.
  text_ = format_;
  args_.substitute(text_);
  return text_;
}

void CMessage::clear() {
  args_.clear();
  format_.clear();
  text_.clear();
  // Back to -1, the number CMessageStore::translate gives a message it finds no record for;
  // module_ is kept.
  id_ = -1;
}

} // namespace tern
