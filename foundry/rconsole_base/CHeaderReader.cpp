//===- CHeaderReader.cpp - Finds the end of the console's login header ----===//

#include "rconsole_base/CHeaderReader.h"

namespace tern {

CHeaderReader::Status CHeaderReader::feed(const char* data, std::size_t length) {
  if (status_ != MORE)
    return status_;
  if (length > kLimit - header_.size()) {
    status_ = TOO_LONG;
    return status_;
  }
  header_.append(data, length);
  // Only the end of what has arrived counts: an empty line inside it is
  // part of the header, and one that straddles two reads is found as well.
  const std::size_t size = header_.size();
  if (size >= 2 && header_[size - 2] == '\n' && header_[size - 1] == '\n')
    status_ = DONE;
  return status_;
}

void CHeaderReader::clear() {
  header_.clear();
  status_ = MORE;
}

} // namespace tern
