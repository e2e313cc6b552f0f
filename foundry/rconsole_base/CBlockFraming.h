//===- CBlockFraming.h - Block framing of the enciphered connection -------===//
//
// On an enciphered console connection every message, in both directions, is
// zero-padded to whole 8-byte blocks (one block at least) and each block is
// enciphered on its own: a separate CBC call from the zero chaining value,
// so equal plain blocks give equal cipher blocks and a receiver can decipher
// whatever whole blocks have arrived, across message boundaries. There is no
// length field; the padding zeros reach the receiver with the text.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_RCONSOLE_BASE_CBLOCKFRAMING_H
#define FOUNDRY_RCONSOLE_BASE_CBLOCKFRAMING_H

#include "security/CBlowfish.h"

#include <cstddef>

namespace tern {

class CBlockFraming {
public:
  static constexpr std::size_t BLOCK = 8;

  /// The bytes that a message of `length` bytes occupies on the wire:
  /// 0..8 -> 8, 9 -> 16, 16 -> 16.
  static std::size_t paddedLength(std::size_t length);

  /// Enciphers / deciphers `length` bytes (a multiple of BLOCK) in place,
  /// one cipher call per block.
  static void encipher(const CBlowfish& cipher, unsigned char* data, std::size_t length);
  static void decipher(const CBlowfish& cipher, unsigned char* data, std::size_t length);
};

} // namespace tern

#endif
