//===- CBlockFraming.cpp - Block framing of the enciphered connection -----===//

#include "rconsole_base/CBlockFraming.h"

#include <cstring>

namespace tern {

std::size_t CBlockFraming::paddedLength(std::size_t length) {
  if (length < kBlock)
    return kBlock;
  return (length + kBlock - 1) / kBlock * kBlock;
}

void CBlockFraming::encipher(const CBlowfish& cipher, unsigned char* data, std::size_t length) {
  for (std::size_t at = 0; at + kBlock <= length; at += kBlock)
    cipher.encrypt(data + at, kBlock, CBlowfish::MODE_CBC);
}

void CBlockFraming::decipher(const CBlowfish& cipher, unsigned char* data, std::size_t length) {
  for (std::size_t at = 0; at + kBlock <= length; at += kBlock)
    cipher.decrypt(data + at, kBlock, CBlowfish::MODE_CBC);
}

std::size_t CBlockFraming::dropPadding(unsigned char* data, std::size_t length) {
  std::size_t kept = 0;
  for (std::size_t at = 0; at < length; at += kBlock) {
    std::size_t end = at + kBlock < length ? at + kBlock : length;
    // Text fills most blocks to their last byte: one test settles them.
    while (end > at && data[end - 1] == 0)
      --end;
    const std::size_t size = end - at;
    // Until the first padding the bytes are already where they belong.
    if (kept != at && size > 0)
      std::memmove(data + kept, data + at, size);
    kept += size;
  }
  return kept;
}

} // namespace tern
