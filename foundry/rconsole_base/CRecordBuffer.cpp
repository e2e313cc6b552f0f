//===- CRecordBuffer.cpp - Cuts a console response into records -----------===//

#include "rconsole_base/CRecordBuffer.h"

#include <cstring>

namespace tern {

void CRecordBuffer::clear() {
  data_.clear();
  head_ = 0;
  scan_ = 0;
}

void CRecordBuffer::append(const char* data, std::size_t length) {
  // Records cut since the last chunk leave at most one unfinished record
  // behind them; moving it to the front here moves each byte at most once.
  if (head_ > 0) {
    data_.erase(0, head_);
    scan_ -= head_;
    head_ = 0;
  }
  data_.append(data, length);
}

bool CRecordBuffer::extract(std::string& record, bool& end) {
  const std::size_t size = data_.size();
  const char* base = data_.data();
  std::size_t from = scan_;
  while (from < size) {
    const void* hit = std::memchr(base + from, '\n', size - from);
    if (hit == nullptr) {
      scan_ = size;
      return false;
    }
    const std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    if (lf + 1 == size) {
      // What follows this line feed decides; look at it again next time.
      scan_ = lf;
      return false;
    }
    const char marker = base[lf + 1];
    if (marker == '\n' || marker == '-') {
      record.assign(base + head_, lf + 1 - head_);
      if (marker == '\n')
        end = true;
      head_ = lf + 2;
      scan_ = head_;
      if (head_ == size)
        clear();
      return true;
    }
    from = lf + 1;
  }
  scan_ = from;
  return false;
}

} // namespace tern
