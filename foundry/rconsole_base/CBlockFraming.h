//===- CBlockFraming.h - Block framing of the enciphered connection -------===//
//
// On an enciphered console connection every message, in both directions, is
// zero-padded to whole 8-byte blocks (one block at least) and each block is
// enciphered on its own: a separate CBC call from the zero chaining value,
// so equal plain blocks give equal cipher blocks and a receiver can decipher
// whatever whole blocks have arrived, across message boundaries. There is no
// length field: the receiver drops the padding itself, as the run of zero
// bytes at the end of each deciphered block. Because every message starts on
// a block boundary, this finds the padding wherever a read happens to cut
// the stream, also between two messages that arrive together.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_RCONSOLE_BASE_CBLOCKFRAMING_H
#define FOUNDRY_RCONSOLE_BASE_CBLOCKFRAMING_H

#include "security/CBlowfish.h"

#include <cstddef>

namespace tern {

class CBlockFraming {
public:
  static constexpr std::size_t kBlock = 8;

  /// The bytes that a message of `length` bytes occupies on the wire:
  /// 0..8 -> 8, 9 -> 16, 16 -> 16.
  static std::size_t paddedLength(std::size_t length);

  /// Enciphers / deciphers `length` bytes (a multiple of kBlock) in place,
  /// one cipher call per block.
  static void encipher(const CBlowfish& cipher, unsigned char* data, std::size_t length);
  static void decipher(const CBlowfish& cipher, unsigned char* data, std::size_t length);

  /// Drops the padding from `length` deciphered bytes in place and gives the
  /// number of bytes kept: in every kBlock-byte block (a shorter last one
  /// counts as a block), the run of zero bytes at its end. A zero byte that
  /// is followed by other bytes in its block is data and stays. Linear; the
  /// bytes after the kept ones are left as they were.
  ///
  ///   "ab\0\0\0\0\0\0" "\n\0\0\0\0\0\0\0"  ->  "ab\n"  (3)
  ///   "a\0b\0\0\0\0\0"                      ->  "a\0b"  (3)
  ///   eight zero bytes                       ->  ""     (0)
  static std::size_t dropPadding(unsigned char* data, std::size_t length);
};

} // namespace tern

#endif
