//===- CRecordBuffer.cpp - Cuts a console response into records -----------===//

#include "rconsole_base/CRecordBuffer.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Records at least this long are handed over rather than copied; shorter
// ones are cheaper to copy than to give away the buffer's storage.
constexpr std::size_t kHandOverLength = std::size_t{64} * 1024;

// The first line feed at or after `from` whose next byte is a record marker
// ('\n' or '-'), or `size` when there is none among the bytes received.
std::size_t findMarker(const char* data, std::size_t from, std::size_t size) {
  std::size_t at = from;
#if defined(__SSE2__)
  // Sixteen candidate positions at a time: a line feed here, a marker in the
  // next byte. Listings have short lines, so a search per line feed would
  // stop every few dozen bytes.
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i dash = _mm_set1_epi8('-');
  for (; at + 17 <= size; at += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1));
    const __m128i marker = _mm_or_si128(_mm_cmpeq_epi8(next, lineFeed), _mm_cmpeq_epi8(next, dash));
    const int hits = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, lineFeed), marker));
    if (hits != 0)
      return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
  }
#endif
  while (at + 1 < size) {
    const void* hit = std::memchr(data + at, '\n', size - 1 - at);
    if (hit == nullptr)
      break;
    const std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    if (data[lf + 1] == '\n' || data[lf + 1] == '-')
      return lf;
    at = lf + 1;
  }
  return size;
}

} // namespace

bool CRecordBuffer::extract(std::string& record, bool& end) {
  const std::size_t size = data_.size();
  const char* base = data_.data();
  const std::size_t lf = findMarker(base, scan_, size);
  if (lf == size) {
    // A line feed as the last byte received may still be followed by a
    // marker: look at it again when more has arrived.
    scan_ = size > scan_ && base[size - 1] == '\n' ? size - 1 : size;
    return false;
  }
  const char marker = base[lf + 1];
  const std::size_t length = lf + 1 - head_;
  if (marker == '\n')
    end = true;
  if (head_ == 0 && length >= kHandOverLength) {
    // A large record that starts the buffer is handed over with the buffer's
    // storage instead of being copied: the copy would double both the memory
    // and the time that a single huge record costs.
    record.swap(data_);
    data_.assign(record, lf + 2, std::string::npos);
    record.resize(length);
    head_ = 0;
    scan_ = 0;
    return true;
  }
  record.assign(base + head_, length);
  head_ = lf + 2;
  scan_ = head_;
  if (head_ == size)
    clear();
  return true;
}

} // namespace tern
