//===- CMessageRecord.cpp - One message of a message catalogue ------------===//
#include "standard/CMessageRecord.h"

namespace tern {

std::string CMessageRecord::getText(const std::string& locale) const {
  auto text = texts_.find(locale);
  if (text != texts_.end())
    return text->second;
  text = texts_.find("en_US");
  return text != texts_.end() ? text->second : std::string();
}

} // namespace tern
