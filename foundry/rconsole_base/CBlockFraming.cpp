//===- CBlockFraming.cpp - Block framing of the enciphered connection -----===//

#include "rconsole_base/CBlockFraming.h"

namespace tern {

std::size_t CBlockFraming::paddedLength(std::size_t length) {
  if (length < BLOCK)
    return BLOCK;
  return (length + BLOCK - 1) / BLOCK * BLOCK;
}

void CBlockFraming::encipher(const CBlowfish& cipher, unsigned char* data, std::size_t length) {
  for (std::size_t at = 0; at + BLOCK <= length; at += BLOCK)
    cipher.encrypt(data + at, BLOCK, CBlowfish::MODE_CBC);
}

void CBlockFraming::decipher(const CBlowfish& cipher, unsigned char* data, std::size_t length) {
  for (std::size_t at = 0; at + BLOCK <= length; at += BLOCK)
    cipher.decrypt(data + at, BLOCK, CBlowfish::MODE_CBC);
}

} // namespace tern
