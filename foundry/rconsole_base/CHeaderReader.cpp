//===- CHeaderReader.cpp - Finds the end of the console's login header ----===//

#include "rconsole_base/CHeaderReader.h"

#include <cstring>

namespace tern {

namespace {

// The offset of the second line feed of the first "\n\n" in the bytes, when
// the byte before them is `before`; `length` when there is none.
std::size_t findEmptyLine(const char* data, std::size_t length, char before) {
  if (length > 0 && data[0] == '\n' && before == '\n')
    return 0;
  for (std::size_t at = 0; at + 1 < length;) {
    const void* hit = std::memchr(data + at, '\n', length - 1 - at);
    if (hit == nullptr)
      break;
    const std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    if (data[lf + 1] == '\n')
      return lf + 1;
    at = lf + 1;
  }
  return length;
}

} // namespace

CHeaderReader::Status CHeaderReader::feed(const char* data, std::size_t length) {
  if (status_ != MORE)
    return status_;
  // The empty line may straddle two reads: the last byte held counts.
  const char before = header_.empty() ? '\0' : header_.back();
  const std::size_t end = findEmptyLine(data, length, before);
  const std::size_t taken = end < length ? end + 1 : length;
  if (header_.size() + taken > kLimit) {
    status_ = TOO_LONG;
    return status_;
  }
  header_.append(data, taken);
  if (end < length) {
    rest_.assign(data + taken, length - taken);
    status_ = DONE;
  }
  return status_;
}

void CHeaderReader::clear() {
  header_.clear();
  rest_.clear();
  status_ = MORE;
}

} // namespace tern
