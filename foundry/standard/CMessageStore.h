//===- CMessageStore.h - Translation of messages into a locale -------------===//
//
// What an exception needs of a message catalogue when it renders its text: the
// message's format is looked up and, where the catalogue has a non-empty text
// for the locale, replaced by it.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CMESSAGESTORE_H
#define FOUNDRY_STANDARD_CMESSAGESTORE_H

#include <string>

namespace tern {

class CMessage;

class CMessageStore {
public:
  virtual ~CMessageStore() = default;
  virtual void translate(CMessage& message, const std::string& locale) const = 0;
};

} // namespace tern

#endif
