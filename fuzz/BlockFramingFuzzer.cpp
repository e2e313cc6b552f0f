//===- BlockFramingFuzzer.cpp - The enciphered framing under libFuzzer ----===//
//
// A message framed for the wire occupies whole blocks, deciphering what was
// enciphered gives the framed message back, for any key and any bytes, and
// dropping the padding gives back a message without zero bytes as it was.
//
//===----------------------------------------------------------------------===//
#include "rconsole_base/CBlockFraming.h"
#include "security/CBlowfish.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using tern::CBlockFraming;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1)
    return 0;
  // The first byte says how many of the next bytes are the key (1..56).
  const std::size_t keyLength = 1 + data[0] % 56;
  if (size < 1 + keyLength)
    return 0;
  const uint8_t* message = data + 1 + keyLength;
  const std::size_t length = size - 1 - keyLength;

  const std::size_t padded = CBlockFraming::paddedLength(length);
  if (padded % CBlockFraming::kBlock != 0 || padded < length || padded == 0 ||
      padded - length >= CBlockFraming::kBlock + (length == 0 ? 1 : 0))
    std::abort();

  tern::CBlowfish cipher;
  cipher.init(data + 1, keyLength);
  std::vector<unsigned char> frame(padded, 0);
  if (length > 0)
    std::memcpy(frame.data(), message, length);
  const std::vector<unsigned char> plain = frame;
  CBlockFraming::encipher(cipher, frame.data(), frame.size());
  CBlockFraming::decipher(cipher, frame.data(), frame.size());
  if (frame != plain)
    std::abort();

  if (length > 0 && std::memchr(message, 0, length) == nullptr) {
    const std::size_t kept = CBlockFraming::dropPadding(frame.data(), frame.size());
    if (kept != length || std::memcmp(frame.data(), message, length) != 0)
      std::abort();
  }
  return 0;
}
