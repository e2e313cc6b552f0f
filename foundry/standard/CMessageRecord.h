//===- CMessageRecord.h - One message of a message catalogue --------------===//
//
// A message's number (-1 when it has none) and its texts by locale name.
// getText falls back to the English ("en_US") text and then to "".
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CMESSAGERECORD_H
#define FOUNDRY_STANDARD_CMESSAGERECORD_H

#include <cstdint>
#include <map>
#include <string>

namespace tern {

class CMessageRecord {
public:
  int32_t getId() const { return id_; }
  void setId(int32_t id) { id_ = id; }
  /// Sets or replaces the text of `locale`.
  void setText(const std::string& locale, const std::string& text) { texts_[locale] = text; }
  /// The text of `locale` when the record has one, even an empty one;
  /// otherwise the "en_US" text; otherwise "".
  std::string getText(const std::string& locale) const;

private:
  int32_t id_ = -1;
  std::map<std::string, std::string> texts_;
};

} // namespace tern

#endif
